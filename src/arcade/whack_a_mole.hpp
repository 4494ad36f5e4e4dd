// Whack-a-mole against the clock: from each hole a character pops up at random moments and speeds,
// showing one of three faces: the target (tap it for points and seconds), the friend to spare
// (tapping it costs both) or a clock (tapping it adds seconds). WhackAMoleManager scores and
// pauses; MoleScript runs one hole.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Animator;
class Text;
class World;
}

namespace arcade {

class MoleScript;

class WhackAMoleManager : public eng::Component {
public:
    struct Shared {
        int points = 0;
        eng::Ref<WhackAMoleManager> whackAMoleManager;
    };
    static Shared& shared(eng::World& world);
    static WhackAMoleManager* instance(eng::World& world);

    eng::Ref<eng::Text> scoreText;
    float startingTime = 0;
    float timeForClockSmashed = 0;
    float moleWhackedTimeAdd = 0;
    int pointsForGoodMoleWhacked = 0;
    float wrongMoleWhackedDecreaseTime = 0;
    int pointsDecreasedForWrongMoleWhacked = 0;
    bool gamePaused = true;
    eng::Ref<eng::Object> allMoles;
    eng::Ref<eng::Object> pausePopupPanel;

    void OnCreate() override;
    void OnPause() override;

    void StartGame();
    void PauseGame();
    void UnpauseGame(float delay);
    void ShowScore();
    // The character of every hole (child 0 of each child of allMoles).
    std::vector<MoleScript*> Moles() const;

    std::vector<std::string> Check() const;

private:
    eng::Sequence Unpause(float delay);
};

class MoleScript : public eng::Component {
public:
    enum Face { Target, Spare, Clock };

    std::string goodSprite;  // the friend to spare
    std::string badSprite;   // the target
    std::string timeSprite;  // the clock
    float invokeTime = 0;
    float animationSpeed = 0;  // 0 until the first pop-up
    int moleType = 0;          // 0..39: 8 a clock, odd the friend, other even the target
    bool moleWhacked = false;

    static Face FaceOf(int moleType);

    void OnCreate() override;
    void OnPointerPress(const eng::PointerEvent&) override;

    void ActivateMole();
    void PauseMole();
    void UnpauseMole();
    Face face() const { return FaceOf(moleType); }

    std::vector<std::string> Check() const;

private:
    eng::Animator* Hole() const;
    eng::Ref<eng::Animator> hole_;
};

}  // namespace arcade
