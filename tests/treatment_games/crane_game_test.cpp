// The crane game on its real screen: the swing, a grab through two bacteria, taps that must not
// grab, a grab that catches nothing, and five catches that win once.
#include <cmath>
#include <functional>

#include "engine/animation.hpp"
#include "engine/ui.hpp"
#include "tap_game_rig.hpp"
#include "treatment_games/crane_controls.hpp"
#include "treatment_games/crane_game.hpp"

namespace tapgamestest {
namespace {

using games::CraneControlls;
using games::CraneGameManager;

struct CraneRig : TapGameRig {
    CraneRig() : TapGameRig("crane_game") {}
    CraneGameManager& game() { return *screen->Get<CraneGameManager>(); }
    CraneControlls& crane() { return *game().craneObject->Get<CraneControlls>(); }
    Object& claw() { return *game().craneCollider; }
    int points() { return games::CraneGame(world).points; }
    std::vector<Object*> Bacteria() {
        std::vector<Object*> out;
        for (Object* o : screen->children())
            if (o->tag() == "Candy" && !o->destroyed()) out.push_back(o);
        return out;
    }
    // Started, and swinging.
    void StartSwinging() {
        Start();
        Seconds(1.15f);
        ASSERT_TRUE(crane().Swinging());
    }
    void TapScreen() { TapAt({270, 300}); }
    // Turns the crane so its claw points at a world point, as if the swing had just got there.
    void Aim(Vec3 at) {
        Vec3 pivot = game().craneObject->position();
        float deg = std::atan2(at.x - pivot.x, pivot.y - at.y) / eng::kDegToRad;
        // The claw hangs below the crane; whichever sign puts it on the bacterium's side is right.
        for (float d : {deg, -deg}) {
            crane().craneRotationEulerAngles.z = d;
            game().craneObject->SetLocalRotation(d);
            if ((claw().position().x - pivot.x) * (at.x - pivot.x) >= 0) break;
        }
    }
    float Angle() { return crane().craneRotationEulerAngles.z; }
};

TEST(CraneGame, SwingsFromNoughtDownToOneEndThenToTheOther) {
    CraneRig rig;
    rig.StartSwinging();
    float lo = 0, hi = 0, first = 0;
    for (int i = 0; i < 400; ++i) {
        rig.Step();
        if (first == 0) first = rig.Angle();
        lo = std::min(lo, rig.Angle());
        hi = std::max(hi, rig.Angle());
    }
    EXPECT_LT(first, 0) << "the first quarters take it down from 0";
    EXPECT_EQ(lo, -rig.game().maxCraneAngle) << "it turns exactly at the ends";
    EXPECT_EQ(hi, rig.game().maxCraneAngle);
    EXPECT_EQ(rig.game().craneObject->localRotation(), rig.Angle());
}

TEST(CraneGame, AGrabThroughTwoBacteriaCatchesTheFirstOnly) {
    CraneRig rig;
    rig.StartSwinging();
    ASSERT_EQ(rig.Bacteria().size(), 5u);
    // Straight down the claw passes the bacterium at (85, -203) and then the one at (121, -474).
    rig.Aim({0, -10, 0});
    rig.TapScreen();
    EXPECT_FALSE(rig.crane().canGrab);
    EXPECT_FALSE(rig.crane().Swinging()) << "the swing stops for the grab";
    EXPECT_EQ(rig.CueCount("PlayCraneSound"), 1);
    rig.Seconds(0.9f);
    ASSERT_EQ(rig.claw().childCount(), 1u) << "the claw holds one bacterium";
    EXPECT_EQ(rig.claw().child(0)->anchoredPosition(), Vec2(0, 0));
    EXPECT_EQ(rig.claw().child(0)->Get<eng::Animator>()->CurrentState(), "EarbacteriaGameKilled");
    EXPECT_EQ(rig.CueCount("PlayBacteriaKillSound"), 1);
    rig.Seconds(0.9f);
    EXPECT_EQ(rig.points(), 1);
    EXPECT_EQ(rig.claw().childCount(), 0u);
    EXPECT_EQ(rig.Bacteria().size(), 4u);
    EXPECT_TRUE(rig.crane().Swinging());
    rig.Seconds(0.3f);
    EXPECT_NEAR(rig.Fill(), 0.2f, 0.011f);
    // The lower one is still there, where it was.
    bool lower = false;
    for (Object* b : rig.Bacteria()) lower = lower || b->anchoredPosition() == Vec2(121, -474);
    EXPECT_TRUE(lower);
}

TEST(CraneGame, TapsThatMustNotGrab) {
    struct Case {
        const char* when;
        std::function<void(CraneRig&)> setUp;
        int craneSounds;  // before this tap
    };
    const Case cases[] = {
        {"during a grab", [](CraneRig& r) { r.TapScreen(); r.Seconds(0.3f); }, 1},
        {"while a pop-up is open", [](CraneRig& r) { r.link.popup = true; }, 0},
        {"after the win", [](CraneRig& r) { r.game().gameFinished = true; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        CraneRig rig;
        rig.StartSwinging();
        c.setUp(rig);
        const bool couldGrab = rig.crane().canGrab;
        const std::string state = rig.crane().anim->CurrentState();
        const float t = rig.crane().anim->StateTime();
        rig.TapScreen();
        EXPECT_EQ(rig.CueCount("PlayCraneSound"), c.craneSounds) << "no sound either";
        EXPECT_EQ(rig.crane().canGrab, couldGrab);
        EXPECT_EQ(rig.crane().anim->CurrentState(), state);
        if (state == "CraneGrabCandy") {
            EXPECT_GT(rig.crane().anim->StateTime(), t) << "the grab is not started again";
        }
    }
}

TEST(CraneGame, ATapOnAButtonIsTheButtonsNotTheCranes) {
    CraneRig rig;
    rig.StartSwinging();
    Object& button = rig.world.Create("SettingsButton", rig.canvas);
    button.rect().sizeDelta = {190, 190};
    button.SetAnchoredPosition({400, 800});
    button.Add<eng::Image>();
    int clicks = 0;
    button.Add<eng::Button>().AddListener([&] { ++clicks; });
    rig.TapOn(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rig.CueCount("PlayCraneSound"), 0);
    EXPECT_TRUE(rig.crane().canGrab);
    // The button stays the selected control; a tap on the game afterwards grabs all the same.
    rig.TapScreen();
    EXPECT_EQ(rig.CueCount("PlayCraneSound"), 1);
    EXPECT_FALSE(rig.crane().canGrab);
}

TEST(CraneGame, AGrabThatCatchesNothingResumesOneSwing) {
    CraneRig rig;
    rig.StartSwinging();
    for (Object* b : rig.Bacteria()) rig.world.Destroy(*b);
    rig.Step();
    // The largest turn in one frame: one swing turns by its speed, two side by side by twice that.
    auto fastestTurn = [&] {
        float most = 0;
        for (int i = 0; i < 30; ++i) {
            float before = rig.Angle();
            rig.Step();
            most = std::max(most, std::fabs(rig.Angle() - before));
        }
        return most;
    };
    ASSERT_EQ(fastestTurn(), rig.game().craneRotationSpeed);
    rig.TapScreen();
    rig.Seconds(1.8f);
    EXPECT_EQ(rig.points(), 0);
    ASSERT_TRUE(rig.crane().Swinging());
    EXPECT_EQ(fastestTurn(), rig.game().craneRotationSpeed) << "both resume events came, yet one swing runs";
    EXPECT_EQ(rig.crane().craneColliderHolder->localPosition(), rig.crane().craneColliderStartPosition);
}

TEST(CraneGame, FiveCatchesWinOnceAndHandBack) {
    CraneRig rig;
    rig.StartSwinging();
    for (int i = 0; i < 5; ++i) {
        std::vector<Object*> left = rig.Bacteria();
        ASSERT_FALSE(left.empty());
        rig.Aim(left.front()->position());
        rig.TapScreen();
        rig.Seconds(1.8f);
        ASSERT_EQ(rig.points(), i + 1) << "catch " << i + 1;
    }
    EXPECT_TRUE(rig.game().gameFinished);
    rig.Seconds(0.3f);
    EXPECT_NEAR(rig.Fill(), 1.0f, 0.011f);
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);
    rig.TapScreen();
    EXPECT_EQ(rig.CueCount("PlayCraneSound"), 5) << "no grab after the win";
    rig.Seconds(2);
    EXPECT_EQ(rig.link.transitions, 1);
    EXPECT_EQ(rig.link.doctorMenus, 1);
    EXPECT_EQ(rig.link.finished, 1);
}

}  // namespace
}  // namespace tapgamestest
