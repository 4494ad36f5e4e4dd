// The ear bacteria hunt: a few bacteria drift inside the ear, the child moves the lamp's circle of
// light (the hole) with a held finger and taps the bacteria away. At the target the game cheers,
// takes the dirt out of the patient's ear and hands the item back to the ward.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {
class Image;
}

namespace games {

class SeekAndDestroyBacteriaGameManager;

// The hunt's shared values, one set per world.
struct EarGameState {
    eng::Ref<SeekAndDestroyBacteriaGameManager> seekManager;
    int points = 0;
};
EarGameState& EarGame(eng::World& world);

class SeekAndDestroyBacteriaGameManager : public eng::Component {
public:
    // The candidate starting places; entry 11 repeats entry 0, so that place comes up twice as
    // often as the others.
    static const std::vector<eng::Vec2>& StartingPlaces();
    static constexpr int kPlacesPerGame = 5;

    eng::Ref<eng::Image> progressBar;
    float progressBarFillSpeed = 0.02f;
    float onePointFillAmount = 0;
    int maxPoints = 5;
    eng::Ref<eng::Object> holeGameobject;
    bool bacteriaDestroyedRecently = false;
    std::vector<eng::Ref<eng::Object>> earBacterias;
    std::vector<eng::Vec2> positions;
    std::vector<eng::Vec2> currentPositions;
    eng::Ref<eng::Object> topBoundary, bottomBoundary, leftBoundary, rightBoundary;
    eng::Ref<eng::Object> celebrationParticle;

    void OnCreate() override;
    void OnDestroy() override;

    void StartGame();
    void BacteriaDestroyedSignal();
    void UpdateProgressBar();
    bool CheckForLevelFinished();
    void GameCompleted();

    // Whether an anchored position lies on or past an edge of the field.
    bool OutsideField(eng::Vec2 anchored) const;
    // True from the win until the next start: the end runs once however many bar glides see it.
    bool completionStarted() const { return completionStarted_; }

    std::vector<std::string> Check() const;

private:
    eng::Sequence StartGameCoroutine();
    eng::Sequence BacteriaDestroyedCoroutine();
    eng::Sequence FillProgressBar();
    eng::Sequence GameCompletedCoroutine();
    void DrawPlaces();
    bool completionStarted_ = false;
};

void RegisterEarBacteriaTypes();

}  // namespace games
