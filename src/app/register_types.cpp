#include "app/register_types.hpp"

#include "app/demo_types.hpp"
#include "engine/animation.hpp"
#include "engine/audio_source.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"

namespace app {

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::RegisterViewTypes();
    eng::RegisterTriggerTypes();
    eng::RegisterUiTypes();
    eng::RegisterSpriteTypes();
    eng::RegisterParticleTypes();
    eng::RegisterAudioTypes();
    eng::RegisterAnimationTypes();
    RegisterDemoTypes();
}

}  // namespace app
