// The game's cross-scene state. It lives on the world (core::Game(world)), one per launch, so a
// new world, and with it a scripted restart, starts from the defaults by construction. The
// component GlobalVariables runs the start-of-launch set-up and survives every scene load; it
// belongs in the first scene, which is loaded once per launch.
#pragma once
#include <array>
#include <climits>
#include <string>

#include "core/keys.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class World;
}
namespace plat {
class Store;
}

namespace core {

class GlobalVariables;

// Hospitals 2..8 and their persistent keys. Hospital 1 is always open.
constexpr int kFirstLockedHospital = 2;
constexpr int kLastHospital = 8;
inline std::string UnlockMarkerKey(int hospital) { return keys::UnlockedHospital(hospital); }
inline std::string UnlockAnimationKey(int hospital) { return keys::UnlockAnimationPlayed(hospital); }
// The hospital's own unlock marker. Stored values must keep matching, so these never change.
const std::string& UnlockMarker(int hospital);
// Stars needed for hospital 2..8 (0 for any other: hospital 1 is always open). Constants of the
// game: nothing changes them while it runs.
int HospitalRequirement(int hospital);
// Unlocked only when the key holds exactly this hospital's marker.
bool IsHospitalUnlocked(const plat::Store& store, int hospital);
// Stores the marker of every hospital whose requirement `stars` meets and whose key still holds
// "0" (or a number, which is no marker). Does not save.
void StoreUnlocksFor(plat::Store& store, int stars);
// n + 1, staying at the top of int: a count read from a damaged store must not wrap round.
constexpr int PlusOne(int n) { return n == INT_MAX ? n : n + 1; }

// The shared fields of the game, by the names the game uses.
struct GameState {
    int numberOfStars = 0;
    int selectedHospital = 0;
    int loadingLevelToLoad = 0;
    int lastLoadedLevel = 0;
    int hospital2requirement = 0, hospital3requirement = 0, hospital4requirement = 0, hospital5requirement = 0,
        hospital6requirement = 0, hospital7requirement = 0, hospital8requirement = 0;
    int lastPlayedGame = 0;
    std::string applicationID;
    eng::Ref<GlobalVariables> globalVariables;

    // The rate prompt's view of the launch counter and of the player's answer.
    int appStartedNumber = 0;
    int alreadyRated = 0;

    // The hospital map's holder of hospital cards, published by the map while it is up, so that
    // leaving the map can disable every hospital's buttons.
    eng::Ref<eng::Object> hospitalsHolder;

    // The requirement field of hospital 2..8 (0 for others, and before the set-up has run).
    int Requirement(int hospital) const;
};

// The game state of this world, made on first use.
GameState& Game(eng::World& world);

class GlobalVariables : public eng::Component {
public:
    // Stars needed for hospital 2..8, as the set-up writes them (HospitalRequirement).
    static int Requirement(int hospital) { return HospitalRequirement(hospital); }

    void OnCreate() override;
    void DisableLog(const std::string& msg);
};

void RegisterGlobalVariables();

}  // namespace core
