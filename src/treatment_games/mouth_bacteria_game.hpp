// The mouth bacteria game: bacteria keep jumping up at random places in the open mouth, each after
// a random pause and at a random speed, and the child squashes them. At the target every bacterium
// left is squashed at once, the game cheers and hands the item back to the ward.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Image;
struct TemplateData;
}  // namespace eng

namespace games {

class MouthBacteriaItemGameManager;

// The game's shared values, one set per world.
struct MouthGameState {
    eng::Ref<MouthBacteriaItemGameManager> gameManager;
    float points = 0;
};
MouthGameState& MouthGame(eng::World& world);

class MouthBacteriaItemGameManager : public eng::Component {
public:
    std::vector<std::shared_ptr<const eng::TemplateData>> bacterias;
    eng::Ref<eng::Object> rootObjectsForBacterias;
    float maxBacteriaCreationTime = 1.2f, minBacteriaCreationTime = 0.6f;
    float maxBacteriaAnimationSpeed = 1.1f, minBacteriaAnimationSpeed = 0.8f;
    eng::Ref<eng::Object> topLeftBorderForBacteriaCreation, bottomRightBorderForBacteriaCreation;
    float pointsForLevelComplete = 10;
    eng::Ref<eng::Image> progressBar;
    float progressBarFillSpeed = 0.02f;
    float onePointFillAmount = 0;
    eng::Ref<eng::Object> celebrationParticle;

    void OnCreate() override;
    void OnDestroy() override;

    void StartGame();
    void CreateOneBacteria();
    void UpdateProgressBar();
    void GameCompleted();
    bool completionStarted() const { return completionStarted_; }

    // The squash of one bacterium, as its tappable part asks for it: the body comes to where the
    // bacterium was hit and plays the squash at normal speed.
    static void Squash(eng::Object& tappablePart);

    std::vector<std::string> Check() const;

private:
    eng::Sequence StartGameCoroutine();
    eng::Sequence FillProgressBar();
    eng::Sequence GameCompletedCoroutine();
    bool completionStarted_ = false;
};

void RegisterMouthBacteriaTypes();

}  // namespace games
