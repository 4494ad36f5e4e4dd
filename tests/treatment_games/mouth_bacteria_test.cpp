// The mouth bacteria game on its real screen: the first bacterium's timing, squashes that count
// once, the creation area between two corners given either way round, and the win.
#include "engine/animation.hpp"
#include "tap_game_rig.hpp"
#include "treatment_games/mouth_bacteria.hpp"
#include "treatment_games/mouth_bacteria_game.hpp"

namespace tapgamestest {
namespace {

using games::Bacteria;
using games::MouthBacteriaItemGameManager;

// Finds bacteria by their place in the tree: each child of the root is one bacterium, its first
// child carries the animator, and that child's first child carries the Bacteria component and
// takes the taps.
struct MouthRig : TapGameRig {
    MouthRig() : TapGameRig("mouth_bacteria") {}
    MouthBacteriaItemGameManager& game() { return *screen->Get<MouthBacteriaItemGameManager>(); }
    Object& root() { return *game().rootObjectsForBacterias; }
    // The score is looked up through the world, not on the manager, so it is read anew on each
    // call.
    float points() { return games::MouthGame(world).points; }
    static Object* TapPart(Object& bacterium) {
        Object* body = bacterium.child(0);
        return body ? body->child(0) : nullptr;
    }
    static eng::Animator& BodyAnim(Object& bacterium) { return *bacterium.child(0)->Get<eng::Animator>(); }
    // A bacterium well up out of its jump and not squashed, or null.
    Object* Jumping() {
        // Destroyed bacteria can still be listed among the children, so they are skipped along
        // with the squashed ones. The time window leaves out both ends of the jump.
        for (Object* b : root().children()) {
            Object* tap = TapPart(*b);
            if (!tap || tap->Get<Bacteria>()->alreadySquashed || b->destroyed()) continue;
            const float t = BodyAnim(*b).StateTime();
            if (BodyAnim(*b).CurrentState() == "MouthBacteriaJump" && t > 0.4f && t < 1.9f) return b;
        }
        return nullptr;
    }
    // Waits for a bacterium up in the mouth and taps it: the one squashed, or null.
    eng::Ref<Object> SquashOne() {
        // Gives up after 300 steps. A tap that does not add exactly one point also returns null,
        // so callers can assert on the result alone. The Ref becomes empty once the bacterium is
        // removed, which a plain pointer could not show.
        for (int i = 0; i < 300; ++i) {
            if (Object* b = Jumping()) {
                const float before = points();
                TapOn(*TapPart(*b));
                return points() == before + 1 ? eng::Ref<Object>(b) : eng::Ref<Object>();
            }
            Step();
        }
        return {};
    }
};

TEST(MouthBacteria, NoBacteriumForTheFirstSecondThenOneAtOnce) {
    MouthRig rig;
    rig.Start();
    // Brackets the first arrival: none at 1.08 s, exactly one at 1.14 s.
    rig.Seconds(1.08f);
    EXPECT_EQ(rig.root().childCount(), 0u);
    rig.Seconds(0.06f);
    ASSERT_EQ(rig.root().childCount(), 1u);
    Object& b = *rig.root().child(0);
    EXPECT_EQ(b.tag(), "Bacteria");
    EXPECT_EQ(MouthRig::BodyAnim(b).CurrentState(), "MouthBacteriaJump");
    EXPECT_GE(MouthRig::BodyAnim(b).speed, rig.game().minBacteriaAnimationSpeed);
    EXPECT_LE(MouthRig::BodyAnim(b).speed, rig.game().maxBacteriaAnimationSpeed);
    EXPECT_EQ(rig.CueCount("PlayBacteriaJumpSound"), 1);
}

TEST(MouthBacteria, ASquashCountsOnceWhereTheBacteriumWasHit) {
    MouthRig rig;
    rig.Start();
    eng::Ref<Object> b = rig.SquashOne();
    ASSERT_TRUE(b);
    Object* tap = MouthRig::TapPart(*b);
    EXPECT_EQ(MouthRig::BodyAnim(*b).CurrentState(), "MouthBacteriaSquashed");
    // The jump ran at a speed between the manager's minimum and maximum; the squash has to run at
    // normal speed whatever that was.
    EXPECT_EQ(MouthRig::BodyAnim(*b).speed, 1.0f);
    rig.Step();
    EXPECT_LT(eng::Distance(tap->position(), b->child(0)->position()), 0.01f) << "the squash sits where the tap was";
    EXPECT_FALSE(tap->Get<eng::Image>()->HitsPointer(tap->position().xy())) << "taps go through to the live ones";
    EXPECT_EQ(rig.CueCount("PlayBacteriaKillSound"), 1) << "the squash animation's sound";
    // The squashed bacterium is still there at this point, so the second tap lands on its place
    // before the animation removes it.
    rig.TapOn(*tap);
    EXPECT_EQ(rig.points(), 1.0f) << "tapping a squashed bacterium again scores nothing";
    rig.Seconds(1);
    EXPECT_FALSE(b) << "the squash animation removes it";
}

TEST(MouthBacteria, TheCreationAreaWorksWithItsCornersEitherWayRound) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "corners swapped" : "corners as in the scene");
        MouthRig rig;
        auto& g = rig.game();
        // Both corners are read before any swap, so a and b keep the scene's values and the bounds
        // checked below are the same in both rounds.
        Vec2 a = g.topLeftBorderForBacteriaCreation->anchoredPosition();
        Vec2 b = g.bottomRightBorderForBacteriaCreation->anchoredPosition();
        if (swapped) {
            g.topLeftBorderForBacteriaCreation->SetAnchoredPosition(b);
            g.bottomRightBorderForBacteriaCreation->SetAnchoredPosition(a);
        }
        rig.screen->SetActive(true);
        for (int i = 0; i < 40; ++i) g.CreateOneBacteria();
        // Creating a bacterium also leaves a timed call for the next one. It is cancelled so that
        // exactly the forty made here are counted.
        g.CancelCall("CreateOneBacteria");
        ASSERT_EQ(rig.root().childCount(), 40u);
        for (Object* c : rig.root().children()) {
            Vec2 p = c->anchoredPosition();
            EXPECT_GE(p.x, std::min(a.x, b.x));
            EXPECT_LE(p.x, std::max(a.x, b.x));
            EXPECT_GE(p.y, std::min(a.y, b.y));
            EXPECT_LE(p.y, std::max(a.y, b.y));
        }
    }
}

TEST(MouthBacteria, TheTenthSquashWinsSquashesTheRestAndTheEleventhCountsNothing) {
    MouthRig rig;
    rig.Start();
    // The squash counts below rely on this target: nine leave the game open and the tenth wins it.
    ASSERT_EQ(rig.game().pointsForLevelComplete, 10.0f);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(rig.SquashOne()) << "squash " << i + 1;
    rig.Seconds(0.2f);
    // Nine of ten points is 9 / 10 = 0.9 of the bar, read after 0.2 s to let the fill catch up.
    EXPECT_NEAR(rig.Fill(), 0.9f, 0.011f);
    // Another one is up and jumping when the last squash comes.
    Object* last = nullptr;
    // Waits until at least two live bacteria are up and one of them can be tapped. The tap then
    // leaves at least one other for the win itself to squash; with a single one the check below
    // would prove nothing.
    for (int i = 0; i < 400 && !last; ++i) {
        int up = 0;
        for (Object* b : rig.root().children())
            if (!MouthRig::TapPart(*b)->Get<Bacteria>()->alreadySquashed && !b->destroyed()) ++up;
        if (up >= 2) last = rig.Jumping();
        if (!last) rig.Step();
    }
    ASSERT_TRUE(last);
    rig.TapOn(*MouthRig::TapPart(*last));
    ASSERT_EQ(rig.points(), 10.0f);
    for (Object* b : rig.root().children()) {
        if (b->destroyed()) continue;
        EXPECT_EQ(MouthRig::BodyAnim(*b).CurrentState(), "MouthBacteriaSquashed") << "every bacterium is squashed at the win";
        EXPECT_EQ(MouthRig::BodyAnim(*b).speed, 1.0f);
    }
    EXPECT_FALSE(rig.game().IsCallPending("CreateOneBacteria"));
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);

    // An eleventh bacterium, made by hand, cannot be scored during the cheer.
    rig.game().CreateOneBacteria();
    // The win has already stopped the timed creation, and the call made by hand would set it going
    // again.
    rig.game().CancelCall("CreateOneBacteria");
    // The newest bacterium is the last child of the root.
    Object* extra = rig.root().child(rig.root().childCount() - 1);
    // Gives it time to rise, so that a tap without effect is due to the game being won and not to
    // a bacterium still low in its jump.
    rig.Seconds(0.5f);
    rig.TapOn(*MouthRig::TapPart(*extra));
    EXPECT_EQ(rig.points(), 10.0f);
    EXPECT_FALSE(MouthRig::TapPart(*extra)->Get<Bacteria>()->alreadySquashed);

    rig.Seconds(2);
    EXPECT_EQ(rig.link.transitions, 1);
    EXPECT_EQ(rig.link.doctorMenus, 1);
    EXPECT_EQ(rig.link.finished, 1);
    EXPECT_FALSE(rig.screen->activeSelf());
}

}  // namespace
}  // namespace tapgamestest
