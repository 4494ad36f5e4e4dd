/*
 * Runs the registration function of the engine modules first, then those of the demo, core and
 * game modules, once per process. RegisterAllTypes is the single entry point and keeps nothing but
 * a flag that says it has run, so repeated calls cost nothing.
 */
#include "app/register_types.hpp"

#include "app/demo_types.hpp"
#include "arcade/arcade_types.hpp"
#include "core/global_variables.hpp"
#include "core/menu.hpp"
#include "core/rate.hpp"
#include "core/scene_flow.hpp"
#include "map/map_types.hpp"
#include "rewards/reward_types.hpp"
#include "sound/sound_manager.hpp"
#include "tools/plaster.hpp"
#include "tools/rendgen.hpp"
#include "tools/tool_hint.hpp"
#include "tools/tool_types.hpp"
#include "treatment_games/bone_puzzle.hpp"
#include "treatment_games/crane_game.hpp"
#include "treatment_games/ear_bacteria_game.hpp"
#include "treatment_games/magic_potion.hpp"
#include "treatment_games/mouth_bacteria_game.hpp"
#include "treatment_games/teeth.hpp"
#include "treatment_games/wound_sewing.hpp"
#include "ward/cheer.hpp"
#include "ward/ward_types.hpp"
#include "engine/animation.hpp"
#include "engine/audio_source.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"

namespace app {

// A module's types get registered from here only if its register function is in this list, so a
// new module needs both its include and its call added.
void RegisterAllTypes() {
    // A plain flag without a lock: the first call must have finished before another thread calls
    // this.
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a nested call from one of them would return at once instead
    // of starting the list again.
    done = true;
    eng::RegisterViewTypes();
    eng::RegisterTriggerTypes();
    eng::RegisterUiTypes();
    eng::RegisterSpriteTypes();
    eng::RegisterParticleTypes();
    eng::RegisterAudioTypes();
    eng::RegisterAnimationTypes();
    RegisterDemoTypes();
    core::RegisterGlobalVariables();
    core::RegisterSceneFlowTypes();
    core::RegisterMenuTypes();
    sound::RegisterSoundTypes();
    ward::RegisterWardTypes();
    tools::RegisterToolTypes();
    map::RegisterMapTypes();
    rewards::RegisterRewardTypes();
    arcade::RegisterArcadeTypes();
    games::RegisterMagicPotionTypes();
    tools::RegisterRendgenTypes();
    games::RegisterBonePuzzleTypes();
    games::RegisterTeethTypes();
    tools::RegisterPlasterTypes();
    games::RegisterWoundSewingTypes();
    games::RegisterEarBacteriaTypes();
    games::RegisterMouthBacteriaTypes();
    games::RegisterCraneGameTypes();
    ward::RegisterCheerTypes();
    tools::RegisterToolHintTypes();
}

}  // namespace app
