// The bone puzzle: the pieces of a broken bone are dragged into their slots on an X-ray film. A
// piece that touches its own slot glides in and stays; one let go elsewhere glides back to where it
// started. The game's own bar counts the pieces placed.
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

class BonePuzzleManager : public eng::Component {
public:
    std::vector<eng::Ref<eng::Object>> boneParts;  // the pieces
    eng::Ref<eng::Image> progressBar;
    float progressBarFillSpeed = 0.02f;  // fill added per bar step
    float onePointFillAmount = 0;
    float bonePartsReturningSpeed = 20;  // canvas units per step of the glide back, at 96 dpi
    float bonePartsDraggingSpeed = 25;
    int maxPoints = 4;
    int points = 0;
    // The ward's success effect lies on the hidden treatment room; the screen cheers with its own.
    eng::Ref<eng::Object> celebrationParticle;

    static BonePuzzleManager* Live(const eng::World& world);

    void OnStart() override;
    void OnDestroy() override;

    void StartGame();
    void UpdateProgressBar();
    bool CheckForLevelFinished();
    void GameCompleted();

    std::vector<std::string> Check() const;

private:
    eng::Sequence StartGameCoroutine();
    eng::Sequence FillProgressBar();
    eng::Sequence GameCompletedCoroutine();
};

class BonePartScript : public eng::Component {
public:
    int boneIndex = 0;
    bool boneMatched = false;
    eng::Vec3 startPosition;  // local
    bool holdingThisPart = false;
    bool part = true;  // a piece; false: a slot

    void OnCreate() override;
    void OnPointerPress(const eng::PointerEvent&) override;
    void OnPointerRelease(const eng::PointerEvent&) override;
    void OnContactBegin(eng::Object& other) override;

    void GoToAppropriatePosition(eng::Vec3 target);
    void ReturnToStartPosition();
    // Back at its start, free and unmatched, for a new game.
    void ResetPiece(float draggingSpeed);

private:
    eng::Sequence GoToAppropriatePositionCoroutine(eng::Vec3 target);
    eng::Sequence ReturnToStartPositionCoroutine();
};

void RegisterBonePuzzleTypes();

}  // namespace games
