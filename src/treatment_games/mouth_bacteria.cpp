#include "treatment_games/mouth_bacteria.hpp"

#include "engine/object.hpp"
#include "engine/world.hpp"
#include "treatment_games/mouth_bacteria_game.hpp"

namespace games {

void Bacteria::BacteriaClicked() {
    auto& state = MouthGame(world());
    MouthBacteriaItemGameManager* game = state.gameManager.get();
    // Once the target is reached no squash counts, so the win comes once.
    if (alreadySquashed || !game || !(state.points < game->pointsForLevelComplete)) return;
    alreadySquashed = true;
    state.points += 1;
    MouthBacteriaItemGameManager::Squash(object());
    game->UpdateProgressBar();
    if (state.points == game->pointsForLevelComplete) game->GameCompleted();
}

}  // namespace games
