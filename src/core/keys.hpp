// Every persistent key the game reads or writes, and nothing else: a key not named here is not
// ours (the advertising service may keep entries of its own in the same store). Stored values must
// keep matching from one version to the next, so these strings never change.
#pragma once
#include <string>

#include "sound/keys.hpp"

namespace core::keys {

// Stars owned (int).
inline const std::string StarsNumber = "StarsNumber";
// Per hospital 2..8: 0 until the map has shown the unlock animation, 7 afterwards (int).
inline std::string UnlockAnimationPlayed(int hospital) {
    return "World" + std::to_string(hospital) + "UnlockAnimationPlayed";
}
// Per hospital 2..8: "0" = locked, the hospital's own marker = unlocked (string).
inline std::string UnlockedHospital(int hospital) { return "OtkljucanaBolnica" + std::to_string(hospital); }
// Launch counter that schedules the rate prompt (int).
inline const std::string AppStartedNumber = "appStartedNumber";
// 1 once the player rated or declined (int).
inline const std::string AlreadyRated = "alreadyRated";
// Sound effects and music switches, 1 = on (int); named by the sound player (sound/keys.hpp).
using sound::keys::MusicOn;
using sound::keys::SoundOn;
// Local date and time of the last pause or quit (string).
inline const std::string VremeQuit = "VremeQuit";
// Seconds left on the countdown-reward timer (float).
inline const std::string VremeBrojaca = "VremeBrojaca";
// 1 = a pause or quit time was stored and is compared with the clock on resume (int).
inline const std::string ProveriVreme = "ProveriVreme";
// Current day of the daily-reward streak (int).
inline const std::string LevelReward = "LevelReward";
// Read only: the daily-reward panel's day counter, 1 when absent (int).
inline const std::string SixDayCount = "SixDayCount";

}  // namespace core::keys
