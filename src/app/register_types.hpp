// One place that registers every component type with the registry, engine and game alike.
#pragma once

namespace app {
void RegisterAllTypes();
// The game's shared fields back to what a fresh process starts with, before each launch (a scripted
// restart launches again in the same process).
void ResetGameState();
}
