/*
 * Turns star counts into stored hospital unlocks and fills the shared GameState at launch.
 * GlobalVariables::OnCreate first gives missing store keys their defaults; StoreUnlocksFor can
 * then replace a hospital's "0" with its marker, which IsHospitalUnlocked compares with the stored
 * text. Markers and requirements are arrays that start at hospital 2, so their order and length
 * must follow kFirstLockedHospital and kLastHospital. Nothing here calls Save on the store.
 */
#include "core/global_variables.hpp"

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

namespace core {

// Returns a reference to a static string, so it stays valid after the call. Hospital 3 gives index
// 3 - 2 = 1, "hospital-3-open"; a number outside 2 to 8 gives an empty string.
const std::string& UnlockMarker(int hospital) {
    static const std::array<std::string, 7> markers = {
        "hospital-2-open", "hospital-3-open", "hospital-4-open", "hospital-5-open",
        "hospital-6-open", "hospital-7-open", "hospital-8-open"};
    static const std::string none;
    if (hospital < kFirstLockedHospital || hospital > kLastHospital) return none;
    return markers[size_t(hospital - kFirstLockedHospital)];
}

bool IsHospitalUnlocked(const plat::Store& store, int hospital) {
    if (hospital == 1) return true;
    const std::string& marker = UnlockMarker(hospital);
    // The emptiness test rejects numbers outside the range, whose empty marker could otherwise
    // equal an empty stored text.
    return !marker.empty() && store.GetString(UnlockMarkerKey(hospital)) == marker;
}

void StoreUnlocksFor(plat::Store& store, int stars) {
    // A text other than "0" is left alone: it is either unlocked already or not ours. A number is no
    // marker at all, so it counts as locked.
    for (int h = kFirstLockedHospital; h <= kLastHospital; ++h) {
        // With 30 stars, hospitals 2, 3 and 4 (5, 10 and 25 stars) pass and hospital 5 (50) is
        // skipped.
        if (stars < HospitalRequirement(h)) continue;
        auto v = store.Read(UnlockMarkerKey(h));
        // An absent key does not count as locked and is left absent; OnCreate is what writes the
        // first "0".
        const bool locked = v && (!std::holds_alternative<std::string>(*v) || std::get<std::string>(*v) == "0");
        if (locked) store.SetString(UnlockMarkerKey(h), UnlockMarker(h));
    }
}

int HospitalRequirement(int hospital) {
    static constexpr int requirements[] = {5, 10, 25, 50, 75, 95, 140};
    if (hospital < kFirstLockedHospital || hospital > kLastHospital) return 0;
    return requirements[hospital - kFirstLockedHospital];
}

int GameState::Requirement(int hospital) const {
    switch (hospital) {
        case 2: return hospital2requirement;
        case 3: return hospital3requirement;
        case 4: return hospital4requirement;
        case 5: return hospital5requirement;
        case 6: return hospital6requirement;
        case 7: return hospital7requirement;
        case 8: return hospital8requirement;
        default: return 0;
    }
}

GameState& Game(eng::World& world) { return world.Slot<GameState>(); }

void GlobalVariables::OnCreate() {
    GameState& g = Game(world());
    g.applicationID = "com.quorvel.tillomed";
    // Multi-touch: the engine's input reports one pointer (the first finger) only.
    plat::Store& store = world().store();
    if (store.Has(keys::StarsNumber)) {
        g.numberOfStars = store.GetInt(keys::StarsNumber);
    } else {
        store.SetInt(keys::StarsNumber, 0);
        g.numberOfStars = 0;
    }
    // Only absent keys are written here and below, so earlier unlocks and animations already shown
    // survive a new launch.
    for (int h = kFirstLockedHospital; h <= kLastHospital; ++h)
        if (!store.Has(UnlockAnimationKey(h))) store.SetInt(UnlockAnimationKey(h), 0);
    for (int h = kFirstLockedHospital; h <= kLastHospital; ++h)
        if (!store.Has(UnlockMarkerKey(h))) store.SetString(UnlockMarkerKey(h), "0");
    g.selectedHospital = 1;
    // MenuManager::OnStart reads 0 as a fresh launch and then does not play the loading curtain.
    g.lastLoadedLevel = 0;
    int* fields[] = {&g.hospital2requirement, &g.hospital3requirement, &g.hospital4requirement,
                     &g.hospital5requirement, &g.hospital6requirement, &g.hospital7requirement,
                     &g.hospital8requirement};
    // The order of the pointers decides which field is filled: hospital 4 goes to fields[2],
    // hospital4requirement, and gets 25.
    for (int h = kFirstLockedHospital; h <= kLastHospital; ++h) *fields[h - kFirstLockedHospital] = HospitalRequirement(h);
    g.lastPlayedGame = 1000;
    g.globalVariables = this;
    world().KeepAcrossLoads(object());
}

void GlobalVariables::DisableLog(const std::string&) { world().log().SetEnabled(false); }

void RegisterGlobalVariables() {
    eng::Registry::Global().Add<GlobalVariables>("GlobalVariables").Op("DisableLog", &GlobalVariables::DisableLog);
}

}  // namespace core
