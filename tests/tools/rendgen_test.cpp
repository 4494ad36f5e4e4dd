// The X-ray scanner on its real template: it follows the finger exactly while the bones stay still
// on the screen, finds the fracture once, hands its item back a second later and starts afresh.
#include "../treatment_games/game_rig.hpp"
#include "tools/rendgen.hpp"

namespace gamestest {
namespace {

// Loads the scanner's real template. The bones are a child of the window, so they would travel
// with the scanner if it did not move them back by the same amount.
struct ScannerRig : GameRig {
    ScannerRig() : GameRig("ward/rendgen.json") {}
    tools::Rendgen& scanner() { return *screen->Get<tools::Rendgen>(); }
    Object& bones() { return At("Window/BonesImage"); }
    // Where the finger must hold the scanner for its window to be centred on the fracture.
    Vec2 FingerOverFracture() {
        // The fracture's offset from the middle of the bones picture is in canvas units, and
        // canvasUnit turns it into world units before it is added.
        Vec3 fracture = bones().position() + Vec3{-164, -242, 0} * world.canvasUnit();
        Vec3 window = At("Window").position();
        // The finger holds the scanner's own position, not its window's, so the distance between
        // the two is taken off. With a window 1 unit above the scanner, the finger belongs 1 unit
        // below the fracture.
        return world.WorldToScreen(fracture - (window - screen->position()));
    }
};

TEST(XRayScanner, FollowsTheFingerExactlyWhileTheBonesStayStill) {
    ScannerRig rig;
    rig.Start();
    EXPECT_FALSE(tools::FindItemStarter("Rendgen")->screen) << "the scanner works in the treatment room";
    EXPECT_EQ(toolstest::StateOf(*rig.screen), "RendgenIdle");
    rig.Step();
    const Vec3 bonesOnScreen = rig.bones().position();
    Vec2 p = rig.ScreenOf(*rig.screen);
    rig.Down(p);
    rig.Step();
    // The finger jumps far between the points and gets one step at each, so a scanner that trailed
    // behind it would miss the tight limits.
    for (Vec2 to : {Vec2{200, 300}, Vec2{120, 520}, Vec2{330, 410}}) {
        rig.Move(to);
        rig.Step();
        Vec3 under = rig.world.ScreenToWorld(to, 10);
        EXPECT_NEAR(rig.screen->position().x, under.x, 1e-4);
        EXPECT_NEAR(rig.screen->position().y, under.y, 1e-4);
        EXPECT_NEAR(rig.bones().position().x, bonesOnScreen.x, 1e-3);
        EXPECT_NEAR(rig.bones().position().y, bonesOnScreen.y, 1e-3);
    }
    rig.Up({330, 410});
    rig.Step();
    Vec3 letGo = rig.screen->position();
    rig.Seconds(2);
    EXPECT_NEAR(rig.screen->position().x, letGo.x, 1e-4) << "it does not glide home";
    EXPECT_NEAR(rig.screen->position().y, letGo.y, 1e-4);
    EXPECT_EQ(rig.gw.finished, 0);
}

TEST(XRayScanner, FindsTheFractureOnceAndHandsBackASecondLater) {
    ScannerRig rig;
    rig.Start();
    rig.Step();
    rig.Down(rig.ScreenOf(*rig.screen));
    rig.Step();
    Vec2 over = rig.FingerOverFracture();
    int frames = 0;
    // Each round covers a quarter of the way left, so 100 pixels become 75 and then about 56. The
    // approach stops at the first cue, and the limit of 60 frames ends the loop if the cue never
    // comes, which the assertion after it then reports.
    while (rig.CueCount("PlayBrokenBoneFoundSound") == 0 && frames < 60) {
        rig.Move(rig.ScreenOf(*rig.screen) + (over - rig.ScreenOf(*rig.screen)) * 0.25f);
        rig.Step();
        ++frames;
    }
    ASSERT_EQ(rig.CueCount("PlayBrokenBoneFoundSound"), 1);
    EXPECT_TRUE(rig.Logged("Pronadjen prelom!"));
    EXPECT_EQ(toolstest::StateOf(*rig.screen), "RendgenFound");
    EXPECT_TRUE(rig.scanner().brokenBoneFound);
    EXPECT_FALSE(rig.screen->Get<eng::TriggerArea>()->enabled());
    // Frozen: the finger goes on and back over the fracture; nothing moves, nothing is found again.
    Vec3 found = rig.screen->position();
    rig.Move({40, 40});
    rig.Step();
    rig.Move(over);
    // Together with the step before it this is just over 0.9 s since the find, so the item must
    // not be back yet. The 0.12 s that follow carry it past the full second.
    rig.Seconds(0.9f);
    EXPECT_NEAR(rig.screen->position().x, found.x, 1e-4);
    EXPECT_NEAR(rig.screen->position().y, found.y, 1e-4);
    EXPECT_EQ(rig.gw.finished, 0);
    rig.Seconds(0.12f);
    EXPECT_EQ(rig.gw.finished, 1);
    EXPECT_FALSE(rig.scanner().brokenBoneFound);
    rig.Up(over);
    rig.Seconds(2);
    EXPECT_EQ(rig.gw.finished, 1);
    EXPECT_EQ(rig.CueCount("PlayBrokenBoneFoundSound"), 1);
}

TEST(XRayScanner, StartingAgainPutsWindowAndBonesBackWhereTheyWere) {
    ScannerRig rig;
    rig.Start();
    rig.Step();
    // Both places are noted before the finger moves anything. They are compared exactly later, so
    // a restart that left even a small drift would fail.
    const Vec2 scannerAt = rig.screen->anchoredPosition(), bonesAt = rig.bones().anchoredPosition();
    rig.Down(rig.ScreenOf(*rig.screen));
    rig.Step();
    rig.Move(rig.FingerOverFracture());
    rig.Step();
    rig.Up(rig.FingerOverFracture());
    rig.Seconds(1.1f);
    ASSERT_EQ(rig.gw.finished, 1);
    rig.screen->SetActive(false);  // the ward puts it away

    rig.Start();
    rig.Step();
    EXPECT_EQ(rig.screen->anchoredPosition(), scannerAt);
    EXPECT_EQ(rig.bones().anchoredPosition(), bonesAt);
    EXPECT_EQ(toolstest::StateOf(*rig.screen), "RendgenIdle");
    EXPECT_TRUE(rig.screen->Get<eng::TriggerArea>()->enabled());
    rig.Down(rig.ScreenOf(*rig.screen));
    rig.Step();
    // The second search shows that the found state was cleared too: a scanner still marked as
    // found would not finish again.
    rig.Move(rig.FingerOverFracture());
    rig.Step();
    rig.Up(rig.FingerOverFracture());
    rig.Seconds(1.1f);
    EXPECT_EQ(rig.gw.finished, 2);
}

}  // namespace
}  // namespace gamestest
