#include "treatment_games/hole_controls.hpp"

#include <algorithm>

#include "engine/object.hpp"
#include "engine/world.hpp"
#include "treatment_games/ear_bacteria_game.hpp"

namespace games {

void HoleControls::OnFrame() {
    auto& in = world().input();
    auto* game = EarGame(world()).seekManager.get();
    if (!in.held() || (game && game->bacteriaDestroyedRecently)) return;
    const eng::Vec3 target = world().ScreenToWorld(in.position(), 10);
    // The glide follows the finger at the same speed on every screen density.
    const float t = std::clamp(world().deltaTime() * holeMovingSpeed * world().dpi() / 96.0f, 0.0f, 1.0f);
    object().SetPosition(eng::Lerp(object().position(), target, t));
}

}  // namespace games
