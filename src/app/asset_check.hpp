// Checks that the files scenes and the device rely on are there: sprites named by images and world
// sprites, sound clips named by audio sources, the font, and the generated sounds.
#pragma once
#include <string>
#include <vector>

namespace app {

// Adds sprite and clip checks to the scene checker (idempotent).
void RegisterAssetChecks();
// Font and generated sounds; one message per missing file.
std::vector<std::string> StartupAssetProblems();

}  // namespace app
