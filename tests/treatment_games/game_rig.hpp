// A treatment game's real screen, loaded from its template onto a canvas in the tools' small world,
// with a stand-in ward that owns the objects the games borrow (the pouring spot, the success effect)
// and counts how each game hands back.
#pragma once
#include <string>

#include "../tools/tool_rig.hpp"
#include "engine/scene_data.hpp"
#include "engine/view.hpp"

namespace gamestest {

using eng::Object;
using eng::Vec2;
using eng::Vec3;
using toolstest::kStep;

struct GameWard : toolstest::StandInWard {
    Object* pouringSpot = nullptr;
    Object* success = nullptr;
    int transitions = 0;
    int doctorMenus = 0;
    // The order of the hand-back calls, to see the treatment room shown before the item is put away.
    std::string calls;

    Object* wardObject(tools::WardObject w) override {
        if (w == tools::WardObject::PotionPouringPosition) return pouringSpot;
        if (w == tools::WardObject::SuccessParticle) return success;
        return nullptr;
    }
    void PlayTransition() override {
        ++transitions;
        calls += "T";
    }
    void ShowDoctorMenu() override {
        ++doctorMenus;
        calls += "D";
    }
    void FinishedUsingItem() override {
        ++finished;
        calls += "F";
    }
};

struct GameRig : toolstest::ToolRig {
    GameWard gw;
    Object* canvas = nullptr;
    Object* screen = nullptr;

    // Loads a screen's (or a tool's) template, under assets/templates/.
    explicit GameRig(const std::string& file) {
        gw.bar = ward.bar;
        gw.barFill = ward.barFill;
        gw.sparkle = ward.sparkle;
        tools::SetWard(world, &gw);
        canvas = &world.Create("Canvas");
        canvas->Add<eng::Canvas>();
        world.LayoutCanvases();
        gw.pouringSpot = &world.Create("PotionPouringPosition", canvas);
        gw.pouringSpot->EnableRect();
        gw.pouringSpot->SetAnchoredPosition({80, 236});
        gw.success = &world.Create("SuccessParticle", canvas);
        auto& e = gw.success->Add<eng::ParticleEmitter>();
        e.playOnAwake = false;
        e.looping = false;
        e.duration = 30;
        // Copies keep a pointer to the data they came from, so it outlives every world.
        static eng::SceneData data(TILLOMED_ASSET_DIR);
        std::string err;
        auto tmpl = data.LoadTemplate("templates/" + file, err);
        EXPECT_TRUE(tmpl) << err;
        if (tmpl) screen = &world.Instantiate(tmpl, canvas);
    }
    ~GameRig() { tools::SetWard(world, nullptr); }

    // Shows the item and calls its item starter, as the ward does when the item's turn comes.
    void Start() {
        screen->SetActive(true);
        const tools::ItemStarter* row = tools::FindItemStarter(screen->name());
        ASSERT_TRUE(row) << screen->name();
        row->start(*screen, gw);
    }
    Object& At(const std::string& path) {
        Object* o = screen->Find(path);
        EXPECT_TRUE(o) << path;
        return *o;
    }
    // Presses an object, moves the finger onto another over a few frames (the piece lags the finger
    // as it does under a child's), and keeps it held.
    void PressAndMove(Object& piece, Object& onto, int frames = 15) {
        Vec2 from = ScreenOf(piece), to = ScreenOf(onto);
        Down(from);
        Step();
        for (int i = 1; i <= frames; ++i) {
            Move(from + (to - from) * (float(i) / float(frames)));
            Step();
        }
        finger = to;
    }
    void Lift() {
        Up(finger);
        Step();
    }
    bool Emitting(Object* o) const {
        auto* e = o ? o->Get<eng::ParticleEmitter>() : nullptr;
        return e && e->isEmitting();
    }
    Vec2 finger;
};

}  // namespace gamestest
