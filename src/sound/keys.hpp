// The persistent keys of the sound switches. They belong to the sound player, which sits below the
// rest of the game; core/keys.hpp lists them with every other key.
#pragma once
#include <string>

namespace sound::keys {

// Sound effects and music switches, 1 = on (int).
inline const std::string SoundOn = "SoundOn";
inline const std::string MusicOn = "MusicOn";

}  // namespace sound::keys
