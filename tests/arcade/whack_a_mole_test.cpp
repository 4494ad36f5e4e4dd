// Whack-a-mole on its real scene: what a tap on each face does to the score and the clock, a
// pop-up counting once, and the holes after a pause.
#include "arcade/whack_a_mole.hpp"
#include "arcade_rig.hpp"

namespace arcadetest {
namespace {

using arcade::MoleScript;
using arcade::WhackAMoleManager;

struct Whack : ArcadeRig {
    Whack() : ArcadeRig("WhackAMole") {
        m = WhackAMoleManager::instance(world());
        PastStart();
    }
    int& points() { return WhackAMoleManager::shared(world()).points; }
    std::string score() { return Get<eng::Text>("ScoreText")->text; }
    // A hole popped up with the given face.
    MoleScript& Popped(int moleType) {
        MoleScript* mole = m->Moles()[4];
        mole->ActivateMole();
        mole->moleType = moleType;
        return *mole;
    }
    WhackAMoleManager* m = nullptr;
};

TEST(WhackAMole, EachFaceChangesScoreAndClockItsOwnWay) {
    struct Case {
        const char* what;
        int moleType;
        int pointsBefore;
        int pointsAfter;
        float secondsChange;
    };
    // Scene values: target +10 points and +1 s, friend -5 points and -3 s, clock +5 s.
    const Case cases[] = {
        {"target", 2, 0, 10, +1},
        {"friend with no points", 1, 0, 0, -3},
        {"friend with one point", 3, 1, -4, -3},
        {"clock", 8, 20, 20, +5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Whack g;
        g.points() = c.pointsBefore;
        MoleScript& mole = g.Popped(c.moleType);
        const float before = g.timer().seconds;
        mole.OnPointerPress({});
        mole.OnPointerPress({});  // the same pop-up counts once
        EXPECT_EQ(g.points(), c.pointsAfter);
        EXPECT_FLOAT_EQ(g.timer().seconds, std::max(0.0f, before + c.secondsChange));
        if (c.pointsAfter != c.pointsBefore) {
            EXPECT_EQ(g.score(), std::to_string(c.pointsAfter));
        }
    }
}

TEST(WhackAMole, TapsAreIgnoredDuringTheStartAndWhilePaused) {
    ArcadeRig g("WhackAMole");
    auto* m = WhackAMoleManager::instance(g.world());
    MoleScript* mole = m->Moles()[0];
    mole->ActivateMole();
    mole->moleType = 0;
    mole->OnPointerPress({});
    EXPECT_EQ(WhackAMoleManager::shared(g.world()).points, 0);
    g.PastStart();
    m->PauseGame();
    mole->ActivateMole();
    mole->OnPointerPress({});
    EXPECT_FALSE(mole->moleWhacked);
}

TEST(WhackAMole, PausedHolesScheduleNothingAndPopAgainAfterResume) {
    ArcadeRig g("WhackAMole");
    auto* m = WhackAMoleManager::instance(g.world());
    // Paused before any hole popped: each gets a fresh speed on resume.
    g.Seconds(1.0f);
    g.world().Pause();
    for (MoleScript* mole : m->Moles()) {
        EXPECT_EQ(mole->animationSpeed, 0);
        EXPECT_FALSE(mole->IsCallPending("ActivateMole"));
    }
    g.Seconds(5.0f);
    for (MoleScript* mole : m->Moles()) EXPECT_EQ(mole->animationSpeed, 0) << "no hole popped while paused";
    g.world().Resume();
    m->UnpauseGame(0);
    g.Frames(1);
    for (MoleScript* mole : m->Moles()) {
        EXPECT_GE(mole->animationSpeed, 0.5f);
        EXPECT_TRUE(mole->IsCallPending("ActivateMole"));
    }
    // Each pops within its remaining animation plus 1 to 3 s of rest.
    g.Seconds(5.1f);
    for (MoleScript* mole : m->Moles()) EXPECT_GT(g.Get<eng::Animator>(mole->object().parent()->path())->NormalizedTime(0), 0);
}

}  // namespace
}  // namespace arcadetest
