/*
 * Handles the events of one grab: an empty claw lets the crane swing on early, while a full one
 * has its catch squashed, then counted and destroyed as the swing resumes. Each handler looks up
 * the game, crane and claw afresh through the world's crane game state and does nothing if a part
 * it needs is absent.
 */
#include "treatment_games/crane_animation_events.hpp"

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/world.hpp"
#include "tools/tool_util.hpp"
#include "treatment_games/crane_controls.hpp"
#include "treatment_games/crane_game.hpp"

namespace games {

namespace {
struct Parts {
    CraneGameManager* game = nullptr;
    CraneControlls* crane = nullptr;
    eng::Object* claw = nullptr;  // the holding point; its children are what the claw caught
};
Parts Find(eng::World& world) {
    Parts p;
    p.game = CraneGame(world).gameManager.get();
    if (!p.game) return p;
    p.crane = p.game->craneObject ? p.game->craneObject->Get<CraneControlls>() : nullptr;
    p.claw = p.game->craneCollider.get();
    return p;
}
// The caught bacterium, unless it is already going at the end of this frame.
eng::Object* Held(eng::Object* claw) {
    if (!claw) return nullptr;
    for (eng::Object* c : claw->children())
        if (!c->destroyed()) return c;
    return nullptr;
}
}  // namespace

void CraneGameAnimationEvents::IfNotCachedThanContinue() {
    Parts p = Find(world());
    if (p.crane && p.claw && !Held(p.claw)) p.crane->ContinueMoving();
}

void CraneGameAnimationEvents::PlayKilledAnimation() {
    Parts p = Find(world());
    eng::Object* held = Held(p.claw);
    if (!held) return;
    tools::Cue(world(), &tools::SM::PlayBacteriaKillSound);
    if (auto* a = held->Get<eng::Animator>()) {
        // CraneCandyDetection switched this animator off at the catch, so it must be on again
        // before it plays.
        a->SetEnabled(true);
        a->Play("EarbacteriaGameKilled", 0, 0);
    }
}

void CraneGameAnimationEvents::AlowCraneToGrabAndContinueMoving() {
    Parts p = Find(world());
    if (!p.crane || !p.game) return;
    p.crane->ContinueMoving();
    if (!p.crane->candyGrabed) return;
    // Clear the flag so this catch counts once and the claw can take the next. The point is added
    // before UpdateProgressBar, whose fill reads it.
    p.crane->candyGrabed = false;
    int& points = CraneGame(world()).points;
    ++points;
    p.game->UpdateProgressBar();
    if (points == p.game->maxPoints) p.game->GameCompleted();
    if (eng::Object* held = Held(p.claw)) world().Destroy(*held);
}

}  // namespace games
