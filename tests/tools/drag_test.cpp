// The drag component: following the finger, the glide home, freezing, highlights, pop-ups, pause.
#include "tool_rig.hpp"

namespace toolstest {
namespace {

// Each row plays the same gesture on a fresh rig: press, drag, let go, wait. Speed 0 must hold the
// tool still both under the finger and after release, so its row expects neither following nor a
// glide, though returning is switched on.
TEST(ToolDrag, ReturnGlideFollowsItsSettings) {
    struct Row {
        const char* name;
        bool returns;
        float speed;
        bool followsFinger;
        bool endsHome;
    } rows[] = {
        {"returning tool glides home", true, 10, true, true},
        {"non-returning tool stays where it was let go", false, 10, true, false},
        {"speed 0 freezes the tool in both states", true, 0, false, false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        ToolRig rig;
        Object& tool = rig.Tool("Spoon", {-2, -2, 0});
        auto& drag = ToolRig::Drag(tool);
        drag.returnToStartPosition = r.returns;
        drag.draggingSpeed = r.speed;
        // The press point is taken from the tool's own place on the screen, so the finger lands on
        // the tool and the later moves are relative to it.
        Vec2 p = rig.ScreenOf(tool);
        rig.Down(p);
        rig.Step();
        EXPECT_TRUE(drag.isHoldingItem);
        // Forty moves of 5 pixels make 200 pixels each way. At 50 pixels a unit that is 4 units,
        // so the finger goes from -2 to 2.
        for (int i = 1; i <= 40; ++i) {
            rig.Move(p + Vec2{float(i) * 5, float(i) * 5});
            rig.Step();
        }
        Vec3 letGo = tool.position();
        // A tool that follows at speed 10 may lag behind the finger, so the check asks just for
        // more than one unit of travel from -2. The frozen tool is still at -2 and gives false.
        EXPECT_EQ(letGo.x > -1, r.followsFinger) << letGo.x;
        rig.Up(p + Vec2{200, 200});
        rig.Step();
        EXPECT_FALSE(drag.isHoldingItem);
        // Five seconds are enough for the glide to settle within the tolerance, and they also show
        // that a tool which should stay does not creep.
        rig.Seconds(5);
        if (r.endsHome) {
            EXPECT_NEAR(tool.position().x, -2, 1e-3);
            EXPECT_NEAR(tool.position().y, -2, 1e-3);
            EXPECT_NEAR(tool.position().z, 20, 1e-3);  // the glide's own depth
        } else {
            // The position read before the release is the reference, so the release itself must
            // not shift the tool either.
            EXPECT_NEAR(tool.position().x, letGo.x, 1e-4);
            EXPECT_NEAR(tool.position().y, letGo.y, 1e-4);
        }
    }
}

// With a speed this high the tool reaches its goal within one step, so the result shows the goal
// alone and none of the lag.
TEST(ToolDrag, AHugeSpeedPutsTheToolOnTheFingerPlusItsOffset) {
    ToolRig rig;
    Object& tool = rig.Tool("Spoon", {0, 0, 0});
    auto& drag = ToolRig::Drag(tool);
    drag.draggingSpeed = 1000;
    drag.offsetVector = {50, 100, 0};  // one unit right, two up
    const Vec2 at = rig.ScreenOf(tool);
    rig.Down(at);
    rig.Step();
    rig.Move(at + Vec2{100, 0});
    rig.Step();
    // The finger moved 100 pixels, which is 2 units, and the offset adds 1, so x is 3. The finger
    // did not move up, so y is the offset's 2.
    EXPECT_NEAR(tool.position().x, 3, 1e-3);
    EXPECT_NEAR(tool.position().y, 2, 1e-3);
    EXPECT_NEAR(tool.position().z, 0, 1e-3);  // 10 in front of the camera at -10
}

TEST(ToolDrag, PressWithAPopUpOpenIsIgnored) {
    ToolRig rig;
    Object& place = rig.Part("BandagePlace", {3, 3, 0});
    auto& highlight = rig.Highlight(place);
    rig.ward.parts[tools::PatientPart::BandagePlace] = &place;
    Object& tool = rig.Tool("BandageItem", {-3, -3, 0});
    rig.ward.popup = true;
    rig.Down(rig.ScreenOf(tool));
    rig.Step();
    EXPECT_FALSE(ToolRig::Drag(tool).isHoldingItem);
    EXPECT_FALSE(highlight.enabled());
    // The finger is still down here. A press that was refused must not turn into a drag when the
    // finger moves on.
    rig.Move(rig.ScreenOf(tool) + Vec2{100, 100});
    rig.Step(5);
    EXPECT_NEAR(tool.position().x, -3, 1e-4);

    // The finger has to lift before the pop-up closes, so that the next touch is a new press and
    // not the rest of the refused one.
    rig.Up({0, 0});
    rig.Step();
    rig.ward.popup = false;
    rig.Down(rig.ScreenOf(tool));
    rig.Step();
    EXPECT_TRUE(ToolRig::Drag(tool).isHoldingItem);
    EXPECT_TRUE(highlight.enabled());
}

TEST(ToolDrag, CreamHighlightsOnlyUnhealedWoundsAndReleaseHidesAll) {
    ToolRig rig;
    Object& tool = rig.Tool("Creme", {-4, -4, 0});
    auto& hold = tool.Add<tools::HoldingItemOverItem>();
    std::vector<eng::Image*> marks;
    for (int k = 0; k < 4; ++k) {
        Object& w = rig.Part("Wound", {float(k), 2, 0});
        // The sprite tells a healed wound from an open one. Wound 1 is the healed one, so its mark
        // is the one expected to stay dark.
        w.Add<eng::Image>().sprite = k == 1 ? "FixedThornAndWound" : "scratch";
        Object& h = rig.world.Create("Highlight", &w);
        marks.push_back(&rig.Highlight(h));
        hold.wounds.push_back(&w);
    }
    rig.Down(rig.ScreenOf(tool));
    rig.Step();
    std::vector<bool> shown;
    for (auto* m : marks) shown.push_back(m->enabled());
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, true}));
    marks[1]->SetEnabled(true);  // shown some other way: release still hides it
    rig.Up(rig.ScreenOf(tool));
    rig.Step();
    for (auto* m : marks) EXPECT_FALSE(m->enabled());
}

TEST(ToolDrag, PotionCannotBePickedWhileOneIsPoured) {
    ToolRig rig;
    Object& tool = rig.Tool("Potion", {0, 0, 0});
    ToolRig::Drag(tool).pieceKind = tools::PieceKind::Potion;
    bool pouring = true;
    // The hook reads the local flag by reference, so changing the flag later changes the answer
    // without setting the hook again.
    tools::Tools(rig.world).potionPouring = [&] { return pouring; };
    rig.Down(rig.ScreenOf(tool));
    rig.Step();
    EXPECT_FALSE(ToolRig::Drag(tool).isHoldingItem);
    rig.Up({0, 0});
    rig.Step();
    pouring = false;
    rig.Down(rig.ScreenOf(tool));
    rig.Step();
    EXPECT_TRUE(ToolRig::Drag(tool).isHoldingItem);
    // The flag is declared after the rig and so is destroyed before it. The hook is cleared here
    // so that nothing can call it with a dead reference.
    tools::Tools(rig.world).potionPouring = nullptr;
}

TEST(ToolDrag, PauseReleasesAHeldToolWhichThenGlidesHome) {
    ToolRig rig;
    Object& place = rig.Part("StomackPlace", {3, 3, 0});
    auto& highlight = rig.Highlight(place);
    rig.ward.parts[tools::PatientPart::StomackPlace] = &place;
    Object& tool = rig.Tool("UltraSound", {-3, -3, 0});
    Vec2 p = rig.ScreenOf(tool);
    rig.Down(p);
    rig.Step();
    // Twenty moves of 10 pixels lead the finger 4 units to the right, so the tool has a real way
    // to go back.
    for (int i = 1; i <= 20; ++i) {
        rig.Move(p + Vec2{float(i) * 10, 0});
        rig.Step();
    }
    EXPECT_TRUE(highlight.enabled());
    // No finger is lifted in this test. The pause alone must end the hold and hide the highlight,
    // and the glide home follows after the resume.
    rig.world.Pause();
    rig.Step();
    EXPECT_FALSE(ToolRig::Drag(tool).isHoldingItem);
    EXPECT_FALSE(highlight.enabled());
    rig.world.Resume();
    rig.Seconds(5);
    EXPECT_NEAR(tool.position().x, -3, 1e-3);
}

TEST(ToolDrag, RestOnThePatientFollowsThePatient) {
    ToolRig rig;
    Object& tool = rig.world.Create("Spoon", rig.patient);
    tool.SetLocalPosition({1, 1, 0});
    tool.Add<eng::TriggerArea>();
    auto made = std::make_unique<tools::ItemDragScritp>();
    made->returnToPlaceOnPatient = true;  // read when the component is created
    auto& drag = static_cast<tools::ItemDragScritp&>(tool.Attach(std::move(made)));
    // The component gets a step at the first pose of the patient, so the move and the scaling
    // below happen to a tool that is already at rest.
    rig.Step();
    rig.patient->SetLocalPosition({5, 0, 0});
    rig.patient->SetLocalScale({2, 2, 1});
    rig.Seconds(4);
    // The tool sits at local (1, 1). With the patient at x 5 and scale 2 that is 5 + 1 * 2 = 7
    // across and 0 + 1 * 2 = 2 up.
    EXPECT_NEAR(drag.startPosition.x, 7, 1e-4);
    EXPECT_NEAR(tool.position().x, 7, 1e-3);
    EXPECT_NEAR(tool.position().y, 2, 1e-3);
}

}  // namespace
}  // namespace toolstest

namespace toolstest {
namespace {

TEST(ToolDrag, AToolClosesInOnAFingerThatHoldsStillAfterAFlick) {
    ToolRig rig;
    Object& tool = rig.Tool("Spoon", {0, 0, 0});
    auto& drag = ToolRig::Drag(tool);
    drag.draggingSpeed = 10;
    const Vec2 at = rig.ScreenOf(tool);
    rig.Down(at);
    rig.Step();
    rig.Move(at + Vec2{200, 0});  // one quick flick, four units right, then the finger stays
    // No move event arrives during these 60 steps, so the tool can reach 4 only if it keeps
    // heading for the last finger position.
    rig.Step(60);
    EXPECT_NEAR(tool.position().x, 4, 1e-3);
    EXPECT_NEAR(tool.position().y, 0, 1e-3);
    // A tool only marked held (no finger pressed it) still moves with drag events alone.
    rig.Up(at + Vec2{200, 0});
    rig.Step();
    // Returning is switched off so that a glide home cannot be what moves the tool in the check
    // below.
    drag.returnToStartPosition = false;
    drag.isHoldingItem = true;
    // Read after the release step, so whatever the tool did in that step does not count as
    // movement.
    const Vec3 before = tool.position();
    rig.Down({5, 5});
    rig.Step(10);
    EXPECT_NEAR(tool.position().x, before.x, 1e-5);
}

}  // namespace
}  // namespace toolstest
