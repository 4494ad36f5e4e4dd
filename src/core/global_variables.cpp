#include "core/global_variables.hpp"

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

namespace core {

std::string UnlockMarkerKey(int hospital) { return "OtkljucanaBolnica" + std::to_string(hospital); }
std::string UnlockAnimationKey(int hospital) { return "World" + std::to_string(hospital) + "UnlockAnimationPlayed"; }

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
    return !marker.empty() && store.GetString(UnlockMarkerKey(hospital)) == marker;
}

void StoreUnlocksFor(plat::Store& store, int stars) {
    // A text other than "0" is left alone: it is either unlocked already or not ours. A number is no
    // marker at all, so it counts as locked.
    for (int h = kFirstLockedHospital; h <= kLastHospital; ++h) {
        if (stars < GlobalVariables::Requirement(h)) continue;
        auto v = store.Read(UnlockMarkerKey(h));
        const bool locked = v && (!std::holds_alternative<std::string>(*v) || std::get<std::string>(*v) == "0");
        if (locked) store.SetString(UnlockMarkerKey(h), UnlockMarker(h));
    }
}

int GlobalVariables::Requirement(int hospital) {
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

void GlobalVariables::ResetShared() {
    numberOfStars = selectedHospital = loadingLevelToLoad = lastLoadedLevel = 0;
    hospital2requirement = hospital3requirement = hospital4requirement = hospital5requirement = 0;
    hospital6requirement = hospital7requirement = hospital8requirement = 0;
    lastPlayedGame = 0;
    applicationID.clear();
    globalVariables = nullptr;
}

void GlobalVariables::OnCreate() {
    applicationID = "com.quorvel.tillomed";
    // Multi-touch: the engine's input reports one pointer (the first finger) only.
    plat::Store& store = world().store();
    if (store.Has("StarsNumber")) {
        numberOfStars = store.GetInt("StarsNumber");
    } else {
        store.SetInt("StarsNumber", 0);
        numberOfStars = 0;
    }
    for (int h = kFirstLockedHospital; h <= kLastHospital; ++h)
        if (!store.Has(UnlockAnimationKey(h))) store.SetInt(UnlockAnimationKey(h), 0);
    for (int h = kFirstLockedHospital; h <= kLastHospital; ++h)
        if (!store.Has(UnlockMarkerKey(h))) store.SetString(UnlockMarkerKey(h), "0");
    selectedHospital = 1;
    lastLoadedLevel = 0;
    hospital2requirement = 5;
    hospital3requirement = 10;
    hospital4requirement = 25;
    hospital5requirement = 50;
    hospital6requirement = 75;
    hospital7requirement = 95;
    hospital8requirement = 140;
    lastPlayedGame = 1000;
    globalVariables = this;
    world().KeepAcrossLoads(object());
}

void GlobalVariables::DisableLog(const std::string&) { world().log().SetEnabled(false); }

void RegisterGlobalVariables() {
    eng::Registry::Global().Add<GlobalVariables>("GlobalVariables").Op("DisableLog", &GlobalVariables::DisableLog);
}

}  // namespace core
