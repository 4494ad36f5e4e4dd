// The game's cross-scene state. Everything lives in shared fields so that every scene's code reads
// and writes it directly; the component only runs the start-of-launch set-up and survives every
// scene load. It belongs in the first scene, which is loaded once per launch.
#pragma once
#include <array>
#include <climits>
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace plat {
class Store;
}

namespace core {

// Hospitals 2..8 and their persistent keys. Hospital 1 is always open.
constexpr int kFirstLockedHospital = 2;
constexpr int kLastHospital = 8;
std::string UnlockMarkerKey(int hospital);          // "OtkljucanaBolnica<h>"
std::string UnlockAnimationKey(int hospital);       // "World<h>UnlockAnimationPlayed"
// The hospital's own unlock marker. Stored values must keep matching, so these never change.
const std::string& UnlockMarker(int hospital);
// Unlocked only when the key holds exactly this hospital's marker.
bool IsHospitalUnlocked(const plat::Store& store, int hospital);
// Stores the marker of every hospital whose requirement `stars` meets and whose key still holds
// "0" (or a number, which is no marker). Does not save.
void StoreUnlocksFor(plat::Store& store, int stars);
// n + 1, staying at the top of int: a count read from a damaged store must not wrap round.
constexpr int PlusOne(int n) { return n == INT_MAX ? n : n + 1; }

class GlobalVariables : public eng::Component {
public:
    static inline int numberOfStars = 0;
    static inline int selectedHospital = 0;
    static inline int loadingLevelToLoad = 0;
    static inline int lastLoadedLevel = 0;
    static inline int hospital2requirement = 0, hospital3requirement = 0, hospital4requirement = 0,
                      hospital5requirement = 0, hospital6requirement = 0, hospital7requirement = 0,
                      hospital8requirement = 0;
    static inline int lastPlayedGame = 0;
    static inline std::string applicationID;
    static inline eng::Ref<GlobalVariables> globalVariables;

    // Stars needed for hospital 2..8 (0 for others: hospital 1 is always open).
    static int Requirement(int hospital);
    // A new launch starts from the language defaults, as a fresh process would.
    static void ResetShared();

    void OnCreate() override;
    void DisableLog(const std::string& msg);
};

void RegisterGlobalVariables();

}  // namespace core
