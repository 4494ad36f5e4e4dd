// The crane game: a claw crane swings like a pendulum over five bacteria; a tap stops the swing and
// the claw grabs down; a bacterium it touches is caught, squashed and scores. At the target the game
// cheers and hands the item back to the ward.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {
class Image;
struct TemplateData;
}  // namespace eng

namespace games {

class CraneGameManager;

// The game's shared values, one set per world.
struct CraneGameState {
    eng::Ref<CraneGameManager> gameManager;
    int points = 0;
};
CraneGameState& CraneGame(eng::World& world);

class CraneGameManager : public eng::Component {
public:
    // Where the five bacteria sit, in the game screen's units.
    static const std::vector<eng::Vec3>& BacteriaPlaces();

    float craneRotationSpeed = 0.5f;  // degrees per swing step
    float maxCraneAngle = 20;
    eng::Ref<eng::Object> craneObject;
    eng::Ref<eng::Object> craneCollider;
    int maxPoints = 5;
    std::vector<std::shared_ptr<const eng::TemplateData>> candys;
    std::vector<eng::Vec3> candyPositions;
    eng::Ref<eng::Image> progressBar;
    float progressBarFillSpeed = 0.02f;
    float onePointFillAmount = 0;
    bool gameFinished = false;
    eng::Ref<eng::Object> celebrationParticle;

    void OnCreate() override;
    void OnDestroy() override;

    void StartGame();
    void UpdateProgressBar();
    void GameCompleted();
    bool completionStarted() const { return completionStarted_; }

    std::vector<std::string> Check() const;

private:
    eng::Sequence StartGameCoroutine();
    eng::Sequence FillProgressBar();
    eng::Sequence GameCompletedCoroutine();
    bool completionStarted_ = false;
};

void RegisterCraneGameTypes();

}  // namespace games
