// The magic potion game: a recipe of a few potion kinds, a shelf of potions to drag onto the
// cauldron, and a cauldron whose liquid takes each poured colour. A kind that is not wanted (or
// already poured) puffs, and a whole new recipe is drawn.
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

class MagicPotionManager : public eng::Component {
public:
    static constexpr int kKinds = 8;

    std::vector<eng::Ref<eng::Object>> missionItems;  // the recipe potions, in panel order
    std::vector<std::string> allPotions;              // the picture of each kind 0..7
    std::vector<int> indices;                         // kinds not on the recipe
    std::vector<int> usedIndices;                     // kinds on the recipe, in panel order
    float potionsDraggingSpeed = 20;
    float potionsReturningSpeed = 0;  // kept for the scenes; the drag component brings potions home
    bool firstTimeStarted = false;
    bool pouringSequenceStarted = false;
    eng::Ref<eng::Image> liquidImage;
    eng::Ref<eng::Object> puffParticleHolder;
    // The ward's success effect lies on the treatment room, hidden behind this screen, so the
    // screen has a burst of its own as well.
    eng::Ref<eng::Object> celebrationParticle;

    // The live game of a world, or null.
    static MagicPotionManager* Live(const eng::World& world);

    void OnStart() override;
    void OnDestroy() override;

    void StartGameCoroutine();
    void StartGame() { StartGameCoroutine(); }
    void CheckIfPotionIsMission(int index);
    void CheckIfGameIsFinished();
    void RestartMissionPotions();
    void ChangeLiquidColor(eng::Color c);
    void GameCompleted();

    std::vector<std::string> Check() const;

private:
    void DrawRecipe();
    eng::Sequence StartGameSequence();
    eng::Sequence RestartMissionCoroutine();
    eng::Sequence ChangeColorCoroutine(eng::Color c);
    eng::Sequence GameCompletedCoroutine();
};

class PotionScript : public eng::Component {
public:
    int potionIndex = 0;
    bool potion = true;  // a shelf potion; false: a recipe potion
    bool potionUsed = false;
    eng::Vec3 startPosition;
    bool holdingThisPotion = false;
    float startSpeed = 0;
    bool pouring = false;

    void OnStart() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnPointerPress(const eng::PointerEvent&) override;
    void OnPointerRelease(const eng::PointerEvent&) override { Release(); }
    void OnContactBegin(eng::Object& other) override;

    void GoToPouringPositionAndPour();
    // Back on the shelf at rest, for a new game.
    void Reset();

private:
    void Release();
    void SetDragSpeed(float s);
    eng::Sequence GoToPouringPositionAndPourCoroutine();
    // The rest place in the parent's space: the screen opens with a small zoom and the canvas
    // stretches with the screen, so a world position taken once would drift from the shelf.
    eng::Vec3 restLocal_;
    bool restKnown_ = false;
    void KeepStartPosition();
};

void RegisterMagicPotionTypes();

}  // namespace games
