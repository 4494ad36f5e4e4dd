// The real ward scene, entered after a real launch (so the game state and the sound player exist),
// with helpers to reach its controller and the current patient.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/game_rig.hpp"
#include "core/global_variables.hpp"
#include "core/menu.hpp"
#include "engine/animation.hpp"
#include "engine/ui.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace wardtest {

class WardRig : public coretest::GameRig {
public:
    // Launches, waits for the main menu, then enters the ward of the given hospital.
    explicit WardRig(int hospital = 1) {
        ToMainMenu();
        core::Game(world()).selectedHospital = hospital;
        world().LoadScene("Ward");
        Frames(2);
        EXPECT_EQ(world().currentSceneName(), "Ward");
    }
    ward::LevelManager& lm() { return *ward::Level(world()).levelManager; }
    ward::Patient& patient() { return *lm().CurrentPatient(); }
    eng::Image& fill() { return *lm().ItemsBarFill()->Get<eng::Image>(); }
    core::MenuManager& menus() { return *Get<core::MenuManager>("Canvas"); }
    bool ButtonOn(const eng::Ref<eng::Object>& o) { return o && o->Get<eng::Button>()->interactable; }
    std::string State(eng::Object* o, int layer = 0) { return o->Get<eng::Animator>()->CurrentState(layer); }
    // Starts a visit and waits until the treatment room shows its first item.
    void StartVisit() {
        lm().SetCurrentLevel();
        Seconds(0.6f);
    }
    // Presses the current patient's high-five hand.
    void HighFive() { patient().HighFiveButtonObject()->Get<eng::Button>()->Click(); }
    // Replaces the visit's items with the given ones (first shown), for item-by-item checks.
    void UseItems(std::vector<eng::Object*> items) {
        lm().missionItems.clear();
        for (auto* o : items) lm().missionItems.push_back(o);
        for (size_t i = 0; i < items.size(); ++i) items[i]->SetActive(i == 0);
        lm().currentMissionItemIndex = 0;
    }
    // Frames until pred holds (at most max seconds); returns the seconds it took, or -1.
    template <class F>
    float Until(F pred, float max = 10) {
        for (int i = 0; i * frameTime() < max; ++i) {
            if (pred()) return i * frameTime();
            Frames(1);
        }
        return -1;
    }
    float frameTime() { return game().frameTime(); }
};

// Object names of a patient's mission list.
inline std::vector<std::string> Names(const std::vector<eng::Ref<eng::Object>>& items) {
    std::vector<std::string> out;
    for (auto& i : items) out.push_back(i ? i->name() : "(none)");
    return out;
}

}  // namespace wardtest
