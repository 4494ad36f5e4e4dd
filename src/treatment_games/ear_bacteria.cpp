/*
 * Adds a random offset to the bacterium's position each physics step and turns a press into a
 * single kill. The kill stops the drift, then tells the hunt's manager to hold the light and count
 * the point; without a manager neither the edge test nor the scoring runs.
 */
#include "treatment_games/ear_bacteria.hpp"

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/world.hpp"
#include "tools/tool_util.hpp"
#include "treatment_games/ear_bacteria_game.hpp"

namespace games {

void EarBacteria::OnStart() {
    alreadyDestroyed = false;
    movingSpeed = 0.01f;
    NewDirection();
}

void EarBacteria::NewDirection() {
    // Each component is drawn by itself, so the speed varies too: 0.5 and -1 give (0.005, -0.01).
    const float a = world().random().Range(-1.0f, 1.0f);
    const float b = world().random().Range(-1.0f, 1.0f);
    directionVector = {a * 0.01f, b * 0.01f, 0};
}

void EarBacteria::OnPhysicsStep() {
    object().SetPosition(object().position() + directionVector);
    auto* game = EarGame(world()).seekManager.get();
    // Back the way it came: both components turn, so it never slides along an edge.
    if (game && game->OutsideField(object().anchoredPosition())) directionVector = directionVector * -1.0f;
}

void EarBacteria::EarBacteriaClicked() {
    if (alreadyDestroyed) return;
    directionVector = {0, 0, 0};
    alreadyDestroyed = true;
    tools::Cue(world(), &tools::SM::PlayBacteriaKillSound);
    if (auto* a = object().Get<eng::Animator>()) a->Play("EarbacteriaGameKilled", 0, 0);
    if (auto* game = EarGame(world()).seekManager.get()) {
        game->BacteriaDestroyedSignal();
        game->UpdateProgressBar();
    }
}

}  // namespace games
