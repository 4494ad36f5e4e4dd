// Tweezers and clamp: picking, putting away, letting go, and the thorn's way home.
#include "tool_rig.hpp"

namespace toolstest {
namespace {

// Builds a pulling tool with four things to pull and an area with slots, then moves the tool by
// setting its position and stepping the world. Build must run once before the other helpers, since
// it fills the pointers they use.
struct PullRig : ToolRig {
    Object* tool = nullptr;
    tools::PincetteItem* pincette = nullptr;
    Object* area = nullptr;
    std::vector<Object*> thorns;

    // Four things on the patient in a row at y = 3, the area at (6, -4) with five slots.
    void Build(const char* toolName, const char* thing, const char* areaName) {
        // The things stand at x = -5, -2, 1 and 4. The tests read their homes from these places
        // before picking.
        for (int k = 0; k < 4; ++k) {
            Object& t = Part(thing, {float(k) * 3 - 5, 3, 0}, {0.5f, 0.5f});
            t.Add<tools::ThornScrpt>().movingSpeed = 0.3f;
            thorns.push_back(&t);
        }
        area = &Part(areaName, {6, -4, 0}, {2, 1});
        tool = &Tool(toolName, {-6, -6, 0}, {0.6f, 0.6f});
        Object& tip = world.Create("Tip", tool);
        tip.Add<eng::Animator>().SetController(Poses({"Idle", "PincetteGrab", "PincetteRelease"}));
        auto& p = tool->Add<tools::PincetteItem>();
        p.pickedObjectHolder = &tip;
        for (auto* t : thorns) p.thorns.push_back(t);
        // The slots lie 0.3 apart, from -0.6 to 0.6 around the middle of the area. There is one
        // more than there are things, and they fill in list order.
        for (int k = 0; k < 5; ++k) {
            Object& slot = world.Create("Slot", area);
            slot.SetLocalPosition({float(k) * 0.3f - 0.6f, 0, 0});
            p.removedThorns.push_back(&slot);
        }
        pincette = &p;
        p.StartPinceteAndThornsGame();
        Seconds(0.22f);
    }
    void At(Vec3 p, int steps = 1) {
        tool->SetPosition(p);
        Step(steps);
    }
    // The tool first goes to an empty corner, so it touches nothing when it lands on the thing and
    // the contact is a new one.
    void Pick(int k) {
        At({-6, -6, 0});
        At(thorns[k]->position());
    }
    void PutAway() { At(area->position()); }
};

TEST(ToolPull, FourPutAwayEndTheItem) {
    struct Row {
        const char* tool;
        const char* thing;
        const char* area;
        const char* pickCue;
        // The amounts reported to the bar, one for each thing put away. The tweezers report a full
        // 1 for the fourth thorn, while the clamp reports a quarter each time and reaches 1 by
        // adding up.
        std::vector<float> fills;
    } rows[] = {
        {"PincetteItem", "Thorn", "RemovedThorns", "PlayThornPullSound", {0.25f, 0.25f, 0.25f, 1}},
        {"ClampItem", "Creature", "RemovedCreatures", "PlaySnakeCaughtSound", {0.25f, 0.25f, 0.25f, 0.25f}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.tool);
        PullRig rig;
        rig.Build(r.tool, r.thing, r.area);
        EXPECT_TRUE(rig.ward.bar->activeSelf());
        for (int k = 0; k < 4; ++k) {
            rig.Pick(k);
            EXPECT_TRUE(rig.pincette->holdingThorn);
            EXPECT_EQ(rig.thorns[k]->parent(), rig.pincette->pickedObjectHolder.get());
            EXPECT_EQ(StateOf(*rig.tool->child(0)), "PincetteGrab");
            rig.PutAway();
            EXPECT_EQ(rig.thorns[k]->parent(), rig.pincette->removedThorns[k].get());
            EXPECT_TRUE(rig.thorns[k]->Get<tools::ThornScrpt>()->thornRemoved);
            EXPECT_EQ(StateOf(*rig.tool->child(0)), "PincetteRelease");
        }
        EXPECT_EQ(rig.ward.fills, r.fills);
        EXPECT_EQ(rig.CueCount(r.pickCue), 4);
    }
}

TEST(ToolPull, APutAwayThornStaysThereAndAFullTipIgnoresOthers) {
    PullRig rig;
    rig.Build("PincetteItem", "Thorn", "RemovedThorns");
    rig.Pick(0);
    // The tool goes straight from the first thorn to the second without Pick's detour, so the tip
    // is still full on arrival.
    rig.At(rig.thorns[1]->position());  // already holding one
    EXPECT_EQ(rig.thorns[1]->parent(), rig.patient);
    rig.PutAway();
    rig.At({-6, -6, 0});
    rig.At(rig.thorns[0]->position());  // in its slot now
    EXPECT_FALSE(rig.pincette->holdingThorn);
    EXPECT_EQ(rig.ward.fills.size(), 1u);
    rig.At({-6, -6, 0});
    rig.PutAway();  // an empty tip puts nothing away
    EXPECT_EQ(rig.ward.fills.size(), 1u);
    // The clamp does not pick thorns.
    PullRig clamp;
    // The things are in the clamp's own list but are named "Thorn", so being listed is not enough
    // to be picked.
    clamp.Build("ClampItem", "Thorn", "RemovedCreatures");
    clamp.Pick(0);
    EXPECT_FALSE(clamp.pincette->holdingThorn);
}

TEST(ToolPull, AThornLetGoGoesHomeAndTheTipRestsBriefly) {
    PullRig rig;
    rig.Build("PincetteItem", "Thorn", "RemovedThorns");
    // Home is read before the pick, because a held thorn hangs under the tip and moves with it.
    Vec3 home = rig.thorns[1]->position();
    rig.Pick(1);
    rig.tool->SetPosition({-6, -6, 0});  // carried far away
    rig.Tap(rig.ScreenOf(*rig.tool));  // pressed and let go of
    EXPECT_FALSE(rig.pincette->holdingThorn);
    EXPECT_EQ(rig.thorns[1]->parent(), rig.tool->parent());
    // The tip's trigger area is off right after the drop, so it cannot catch the thorn again while
    // that is still on it. It is back on within 0.2 s.
    EXPECT_FALSE(rig.tool->Get<eng::TriggerArea>()->enabled());
    rig.Seconds(0.2f);
    EXPECT_TRUE(rig.tool->Get<eng::TriggerArea>()->enabled());
    rig.Seconds(1);
    EXPECT_NEAR(rig.thorns[1]->position().x, home.x, 1e-5);
    EXPECT_NEAR(rig.thorns[1]->position().y, home.y, 1e-5);
    // Let go nearby it goes home too; only within a hair of its place does it stay.
    const float hair = rig.thorns[1]->Get<tools::ThornScrpt>()->HomeRadius();
    // The first two offsets lie outside the home radius and must end exactly at home. The last is
    // half the radius, so the thorn stays where it was dropped, at home.x + off.
    for (float off : {1.5f, 3 * hair, 0.5f * hair}) {
        SCOPED_TRACE(off);
        rig.Pick(1);
        // The tool stood on the thorn's home when it picked, so shifting it by off shifts the held
        // thorn by the same amount. No step runs before the drop, so nothing changes that
        // distance.
        rig.tool->SetPosition(home + Vec3{off, 0, 0});
        rig.pincette->DropItem();
        rig.Seconds(0.5f);
        EXPECT_NEAR(rig.thorns[1]->position().x, off < hair ? home.x + off : home.x, 1e-5);
        // The thorn left slightly off its place is put back by hand, and the wait lets the tip's
        // trigger area come on again before another pick.
        rig.thorns[1]->SetPosition(home);
        rig.Seconds(0.3f);
    }
}

TEST(ToolPull, PauseSendsAHeldThornHome) {
    PullRig rig;
    rig.Build("ClampItem", "Creature", "RemovedCreatures");
    Vec3 home = rig.thorns[2]->position();
    rig.Pick(2);
    rig.tool->SetPosition({-6, -6, 0});
    rig.Step();
    rig.world.Pause();
    // One step runs while the world is paused, so that the pause takes effect before Resume. The
    // way home is then checked in running time.
    rig.Step();
    rig.world.Resume();
    rig.Seconds(1);
    EXPECT_FALSE(rig.pincette->holdingThorn);
    EXPECT_NEAR(rig.thorns[2]->position().x, home.x, 1e-5);
}

TEST(ToolPull, TheWayHomeScalesWithScreenDensity) {
    float moved[2];
    float densities[] = {96, 192};
    for (int i = 0; i < 2; ++i) {
        PullRig rig;
        rig.device.density = densities[i];
        rig.Build("PincetteItem", "Thorn", "RemovedThorns");
        Object& t = *rig.thorns[0];
        t.SetPosition({5, 3, 0});  // 10 units from home
        // A single call makes a single move. The way is 10 units along x alone, so neither run
        // arrives early and the change in x is the whole move: 0.3, the thorn's movingSpeed, at
        // density 96 and twice that at 192.
        t.Get<tools::ThornScrpt>()->ReturnToStartPosition();
        moved[i] = 5 - t.position().x;
    }
    EXPECT_NEAR(moved[0], 0.3f, 1e-4);
    EXPECT_NEAR(moved[1], 0.6f, 1e-4);
}

}  // namespace
}  // namespace toolstest
