// Wound sewing on the real screen: the needle, held and moved by the finger, sews a thread only when
// it goes from the thread's first end to its second; every thread sewn, the game hands the sewn
// wound back to the ward once.
#include <algorithm>

#include "../tools/tool_rig.hpp"
#include "engine/scene_data.hpp"
#include "treatment_games/wound_sewing.hpp"

namespace sewingtest {
namespace {

using toolstest::Object;
using toolstest::Vec2;
using toolstest::Vec3;

struct SewingWard : toolstest::StandInWard {
    Object* wound = nullptr;
    int doctorMenus = 0, transitions = 0;
    Object* woundForSewing() override { return wound; }
    void ShowDoctorMenu() override { ++doctorMenus; }
    void PlayTransition() override { ++transitions; }
};

struct SewingRig : toolstest::ToolRig {
    SewingWard sewingWard;
    Object* screen = nullptr;
    games::NeedleControls* game = nullptr;
    Object* needle = nullptr;
    Vec2 finger;

    SewingRig() {
        sewingWard.bar = ward.bar;
        sewingWard.barFill = ward.barFill;
        tools::SetWard(world, &sewingWard);
        // The patient's wound that the needle handed over: its open cut, then its sewn picture.
        sewingWard.wound = &world.Create("ShawedWound", patient);
        world.Create("OpenCut", sewingWard.wound);
        world.Create("Stitches", sewingWard.wound).Add<eng::Image>().SetEnabled(false);

        Object& canvas = world.Create("Canvas");
        canvas.Add<eng::Canvas>();
        world.LayoutCanvases();
        // Copies keep a pointer to the data they came from, so it outlives every world.
        static eng::SceneData data(TILLOMED_ASSET_DIR);
        std::string err;
        auto tmpl = data.LoadTemplate("templates/treatment_games/wound_sewing.json", err);
        EXPECT_TRUE(tmpl) << err;
        screen = &world.Instantiate(tmpl, &canvas);
        screen->SetActive(true);
        game = screen->Find("NeedleControler")->Get<games::NeedleControls>();
        needle = screen->Find("Needle");
        game->StartGame();
        Seconds(0.3f);
    }
    ~SewingRig() { tools::SetWard(world, nullptr); }

    Object& End(int thread, int end) {
        return *screen->Find("Threads/Thread" + std::to_string(thread) + "/Collider" + std::to_string(end));
    }
    void Press() {
        finger = ScreenOf(*needle);
        Down(finger);
        Step();
    }
    // Moves the finger in a straight line over the given frames.
    void FingerTo(Vec2 to, int frames = 20) {
        Vec2 from = finger;
        for (int i = 1; i <= frames; ++i) {
            finger = eng::Lerp(from, to, float(i) / float(frames));
            Move(finger);
            Step();
        }
    }
    void FingerTo(Object& o, int frames = 20) { FingerTo(ScreenOf(o), frames); }
    // Down to the bottom of the screen, along it and then straight up to the point, so the needle
    // crosses no other thread on the way there.
    void Reach(Vec2 p) {
        const float low = 150;  // pixels from the bottom: below every thread
        FingerTo({finger.x, low});
        FingerTo({p.x, low});
        FingerTo(p);
        Seconds(0.2f);
    }
    void Lift() {
        Up(finger);
        Step();
    }
    // Brings the needle to a thread's end, then pulls it to the other end, as a child would.
    void Pass(int thread, int from, int to, int frames = 20) {
        Press();
        Reach(ScreenOf(End(thread, from)));
        FingerTo(End(thread, to), frames);
        Seconds(0.2f);
        Lift();
    }
    std::string Wound() { return toolstest::StateOf(*screen->Find("Wound")); }
    std::string Thread(int t) { return toolstest::StateOf(*screen->Find("Threads/Thread" + std::to_string(t))); }
};

TEST(WoundSewing, OnlyAPullFromTheFirstEndToTheSecondSews) {
    // Finger routes as points relative to the thread's first end, in screen pixels: the second end
    // is 170 pixels (340 canvas units) straight up; 120 pixels to the left is clear of every thread.
    const Vec2 first{0, 0}, second{0, 170}, leftOfFirst{-120, 0}, leftOfSecond{-120, 170};
    struct Case {
        const char* what;
        std::vector<Vec2> route;  // the first point is reached calmly, the rest in framesPerLeg each
        int framesPerLeg;
        bool sews;
    } cases[] = {
        {"first end to second end", {first, second}, 20, true},
        {"second end to first end", {leftOfSecond, second, first}, 20, false},
        // Out to the side and round onto the second end: the first end was left on the way.
        {"leaving the first end, then the second", {first, leftOfFirst, leftOfSecond, second}, 20, false},
        // So fast that the needle trails more than two units behind: its area is off as it crosses.
        {"a flick far past the second end", {first, {0, 400}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SewingRig rig;
        const Vec2 end = rig.ScreenOf(rig.End(1, 1));
        rig.Press();
        rig.Reach(end + c.route[0]);
        for (size_t i = 1; i < c.route.size(); ++i) rig.FingerTo(end + c.route[i], c.framesPerLeg);
        rig.Seconds(0.5f);
        rig.Lift();
        EXPECT_EQ(rig.game->threadsPatched, c.sews ? 1 : 0);
        EXPECT_EQ(rig.CueCount("PlayWoundPatchedSound"), c.sews ? 1 : 0);
        EXPECT_EQ(rig.Thread(1), c.sews ? "Stiched" : "Empty");
        EXPECT_EQ(rig.Wound(), c.sews ? "FirstStich" : "Empty");
    }
}

TEST(WoundSewing, ThreeStitchesCloseTheWoundOnceAndHandItBack) {
    SewingRig rig;
    rig.Pass(3, 1, 2);
    // A thread already sewn gives no second point.
    rig.Pass(3, 1, 2);
    EXPECT_EQ(rig.game->threadsPatched, 1);
    rig.Pass(1, 1, 2);
    EXPECT_EQ(rig.Wound(), "SecondStich");
    // The last pass, frame by frame to the moment it sews.
    rig.Press();
    rig.Reach(rig.ScreenOf(rig.End(2, 1)));
    rig.Move(rig.ScreenOf(rig.End(2, 2)));
    for (int i = 0; i < 60 && rig.game->threadsPatched < 3; ++i) rig.Step();
    EXPECT_EQ(rig.Wound(), "ThirdStich");
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);

    // The success effects, 1.5 s, the transition, 0.45 s, then the wound shows sewn.
    rig.Seconds(1.45f);
    EXPECT_EQ(rig.sewingWard.transitions, 0);
    rig.Seconds(0.1f);
    EXPECT_EQ(rig.sewingWard.transitions, 1);
    rig.Seconds(0.3f);
    EXPECT_TRUE(rig.sewingWard.wound->child(0)->activeSelf());
    rig.Seconds(0.2f);
    EXPECT_FALSE(rig.sewingWard.wound->child(0)->activeSelf());
    EXPECT_TRUE(rig.sewingWard.wound->child(1)->Get<eng::Image>()->enabled());
    EXPECT_EQ(rig.sewingWard.doctorMenus, 1);
    EXPECT_EQ(rig.sewingWard.finished, 1);
    EXPECT_TRUE(rig.Logged("Game finished!"));

    rig.Lift();
    rig.Seconds(2);
    EXPECT_EQ(rig.sewingWard.finished, 1);

    // A second game on the same screen starts clean: the needle home, every thread to sew again.
    Vec3 home = rig.game->needleStartPosition;
    rig.game->StartGame();
    rig.Seconds(0.3f);
    EXPECT_NEAR(rig.needle->position().x, home.x, 1e-3);
    EXPECT_NEAR(rig.needle->position().y, home.y, 1e-3);
    EXPECT_EQ(rig.game->threadsPatched, 0);
    EXPECT_EQ(rig.Thread(3), "Empty");
    EXPECT_FALSE(rig.screen->Find("Threads/Thread3")->child(1)->Get<eng::Image>()->enabled());
    EXPECT_EQ(rig.Wound(), "Empty");
    rig.Pass(3, 1, 2);
    EXPECT_EQ(rig.game->threadsPatched, 1);
    EXPECT_EQ(rig.sewingWard.finished, 1);
}

}  // namespace
}  // namespace sewingtest
