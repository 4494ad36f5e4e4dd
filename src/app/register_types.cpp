#include "app/register_types.hpp"

#include "engine/trigger.hpp"
#include "engine/view.hpp"

namespace app {

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::RegisterViewTypes();
    eng::RegisterTriggerTypes();
}

}  // namespace app
