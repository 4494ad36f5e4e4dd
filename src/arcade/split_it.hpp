// Split it: drag each picture onto the target that shows the same picture, against the clock. A
// right drop scores and the picture vanishes, a wrong drop costs points; when every target of the
// level is matched the next level, with more targets, is set up and time is added.
// SplitItGameManager sets up levels and scores; SplitItGameItem is every target and every picture.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {
class Text;
class World;
}

namespace arcade {

class SplitItGameItem;

class SplitItGameManager : public eng::Component {
public:
    struct Shared {
        int points = 0;        // points of drops, never below 0
        int levelsPassed = 0;  // levels counted as completed
        eng::Ref<SplitItGameManager> splitItGameManager;
    };
    static Shared& shared(eng::World& world);
    static SplitItGameManager* instance(eng::World& world);

    struct Shape {
        int targets;
        int decoys;
    };
    // The level's shape by the levels passed when it is set up.
    static Shape ShapeFor(int levelsPassed);
    // Right drops that end a level, by the levels passed at the time of the check.
    static int DropsNeeded(int levelsPassed);

    eng::Ref<eng::Text> scoreText;
    float startingTime = 0;
    bool gamePaused = true;
    float timeForLevelCompleted = 0;
    int pointsForLevelCompleted = 0;
    int pointsForMatchedObjects = 0;
    int pointsLostForBadMatchedObjects = 0;
    std::vector<std::string> offeredSprites;
    std::vector<std::string> allItemSprites;
    std::vector<eng::Ref<eng::Object>> offeredObjects;
    std::vector<eng::Ref<eng::Object>> missionObjects;
    float offeredObjectsReturningSpeed = 5;
    int objectsMatched = 0;
    eng::Ref<eng::Object> pausePopupPanel;

    void OnCreate() override;
    void OnPause() override;

    void StartGame();
    void SetLevel();
    void CheckIfLevelIsFinished();
    void AddPointsForMatchedPair(int pts);
    void PauseGame();
    void UnpauseGame(float delay);

    int score() const;
    std::vector<std::string> Check() const;

private:
    eng::Sequence Unpause(float delay);
    void ShowScore();
};

class SplitItGameItem : public eng::Component {
public:
    bool missionItem = false;  // a target (true) or a picture to drag (false)
    eng::Vec3 returningPoint;
    bool objectMatched = false;
    bool insideAppropriateObject = false;
    bool insideUnappropriateObject = false;
    bool dragging = false;

    void OnCreate() override;
    void OnFrame() override;
    void OnPointerPress(const eng::PointerEvent& ev) override;
    void OnPointerDragBegin(const eng::PointerEvent&) override {}
    void OnPointerDrag(const eng::PointerEvent& ev) override;
    void OnPointerRelease(const eng::PointerEvent&) override;
    void OnContactBegin(eng::Object& other) override;
    void OnContactEnd(eng::Object& other) override;

    std::string sprite() const;
    void ShowSprite(const std::string& s);

    std::vector<std::string> Check() const;

private:
    void FollowPointer(eng::Vec2 screen);
};

}  // namespace arcade
