/*
 * Answers the claw's contact with a bacterium by marking the crane as loaded and hanging the
 * bacterium on the claw, where the grab's later events find it as a child.
 */
#include "treatment_games/crane_candy_detection.hpp"

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/world.hpp"
#include "treatment_games/crane_controls.hpp"
#include "treatment_games/crane_game.hpp"

namespace games {

void CraneCandyDetection::OnContactBegin(eng::Object& other) {
    auto* game = CraneGame(world()).gameManager.get();
    auto* crane = game && game->craneObject ? game->craneObject->Get<CraneControlls>() : nullptr;
    if (!crane || other.tag() != "Candy" || crane->candyGrabed) return;
    // Frozen in the claw until the grab squashes it.
    if (auto* a = other.Get<eng::Animator>()) a->SetEnabled(false);
    crane->candyGrabed = true;
    if (!game->craneCollider) return;
    other.SetParent(game->craneCollider.get());
    other.SetLocalPosition({0, 0, 0});
    // The body may sit off centre under its root, so it is centred too.
    if (eng::Object* body = other.child(0)) body->SetLocalPosition({0, 0, 0});
}

}  // namespace games
