// One place that registers every component type with the registry, engine and game alike.
#pragma once

namespace app {
void RegisterAllTypes();
}
