// The real screen of a tapping game (ear bacteria, mouth bacteria, crane) on a small world: a canvas
// over a 540 x 960 screen, the sound player that records cues, and a stand-in ward that counts the
// transitions, the returns to the treatment room and the finished items.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../tools/tool_rig.hpp"
#include "engine/scene_data.hpp"
#include "engine/view.hpp"
#include "tools/ward_link.hpp"

namespace tapgamestest {

using eng::Object;
using eng::Vec2;
using eng::Vec3;

struct GameWard : toolstest::StandInWard {
    Object* screen = nullptr;
    Object* success = nullptr;
    int transitions = 0;
    int doctorMenus = 0;
    void PlayTransition() override { ++transitions; }
    void ShowScreen(Object& s) override { s.SetActive(true); }
    // As the ward's menus do: the treatment room comes back and the game's screen goes.
    void ShowDoctorMenu() override {
        ++doctorMenus;
        if (screen) screen->SetActive(false);
    }
    Object* wardObject(tools::WardObject w) override { return w == tools::WardObject::SuccessParticle ? success : nullptr; }
};

struct TapGameRig : toolstest::ToolRig {
    GameWard link;
    // Templates keep a pointer to the data they came from; the games copy theirs while they run.
    eng::SceneData data{TILLOMED_ASSET_DIR};
    Object* canvas = nullptr;
    Object* screen = nullptr;

    explicit TapGameRig(const std::string& templ) {
        link.bar = ward.bar;
        link.barFill = ward.barFill;
        link.patientObj = patient;
        link.success = &world.Create("SuccessParticle");
        link.success->Add<eng::ParticleEmitter>().playOnAwake = false;
        tools::SetWard(world, &link);
        canvas = &world.Create("Canvas");
        canvas->Add<eng::Canvas>();
        world.LayoutCanvases();
        std::string err;
        auto t = data.LoadTemplate("templates/treatment_games/" + templ + ".json", err);
        EXPECT_TRUE(t) << err;
        if (!t) return;
        screen = &world.Instantiate(t, canvas);
        link.screen = screen;
    }
    // Shows the screen and starts the game as the ward does for the item.
    void Start() {
        const tools::ItemStarter* row = tools::FindItemStarter(screen->name());
        ASSERT_TRUE(row && row->screen);
        link.ShowScreen(*screen);
        row->start(*screen, link);
    }
    Object& Find(const std::string& path) {
        Object* o = screen->Find(path);
        EXPECT_TRUE(o) << path;
        return *o;
    }
    void TapAt(Vec2 screenPoint) {
        Down(screenPoint);
        Step();
        Up(screenPoint);
        Step();
    }
    void TapOn(const Object& o) { TapAt(ScreenOf(o)); }
    float Fill() { return Find("GameProgress/ProgressBar").Get<eng::Image>()->fillAmount; }
};

}  // namespace tapgamestest
