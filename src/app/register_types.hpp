// One place that registers every component type with the registry, engine and game alike.
#pragma once

namespace app {
// The game's shared state lives on each world (world.Slot), so there is nothing to reset between
// launches: a new world starts clean.
void RegisterAllTypes();
}
