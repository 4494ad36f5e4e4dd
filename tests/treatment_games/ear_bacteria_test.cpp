// The ear bacteria hunt on its real screen: drawn places, kills, the lamp's glide, the bounce at the
// field's edges and a win that hands the item back once.
#include <algorithm>

#include "engine/animation.hpp"
#include "tap_game_rig.hpp"
#include "treatment_games/ear_bacteria.hpp"
#include "treatment_games/ear_bacteria_game.hpp"

namespace tapgamestest {
namespace {

using games::EarBacteria;
using games::SeekAndDestroyBacteriaGameManager;

struct EarRig : TapGameRig {
    EarRig() : TapGameRig("ear_bacteria") {
        // The patient's ear dirt, which the won game takes away.
        Object& body = world.Create("Body", patient);
        Object& holder = world.Create("EarLampHolder", &body);
        world.Create("EarDirt", &holder);
    }
    SeekAndDestroyBacteriaGameManager& game() { return *screen->Get<SeekAndDestroyBacteriaGameManager>(); }
    Object& Bacterium(int i) { return Find("Field/EarBacterias" + std::to_string(i)); }
    int points() { return games::EarGame(world).points; }
    // Started, with the bacteria held still and spread out, so taps land where a test aims.
    void StartStill() {
        Start();
        Seconds(0.3f);
        const Vec2 apart[] = {{-250, 200}, {250, 200}, {-250, -200}, {250, -200}, {0, -450}};
        for (int i = 1; i <= 5; ++i) {
            Bacterium(i).Get<EarBacteria>()->directionVector = {};
            Bacterium(i).SetAnchoredPosition(apart[i - 1]);
        }
        Step();
    }
};

TEST(EarBacteriaHunt, DrawsFiveDistinctPlacesFromTheTableAndPutsTheBacteriaThere) {
    EarRig rig;
    const auto& table = SeekAndDestroyBacteriaGameManager::StartingPlaces();
    for (int round = 0; round < 40; ++round) {
        rig.Start();
        rig.Seconds(0.22f);
        const auto& drawn = rig.game().currentPositions;
        ASSERT_EQ(drawn.size(), 5u);
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_NE(std::find(table.begin(), table.end(), drawn[i]), table.end());
            // Compared by value, so the place listed twice (entries 0 and 11) is never drawn twice.
            for (size_t j = i + 1; j < drawn.size(); ++j) EXPECT_NE(drawn[i], drawn[j]) << "round " << round;
            Vec2 at = rig.Bacterium(int(i) + 1).anchoredPosition();
            EXPECT_LT(eng::Distance(at, drawn[i]), 6.0f) << "bacterium " << i + 1 << " starts at its drawn place";
        }
        rig.Seconds(0.5f);
    }
}

TEST(EarBacteriaHunt, AKilledBacteriumScoresOnceAndStops) {
    EarRig rig;
    rig.StartStill();
    Object& b = rig.Bacterium(2);
    b.Get<EarBacteria>()->directionVector = {0.01f, 0, 0};
    rig.TapOn(b);
    EXPECT_EQ(rig.points(), 1);
    EXPECT_EQ(rig.CueCount("PlayBacteriaKillSound"), 1);
    EXPECT_EQ(b.Get<eng::Animator>()->CurrentState(), "EarbacteriaGameKilled");
    const Vec2 at = b.anchoredPosition();
    rig.Seconds(0.5f);
    EXPECT_EQ(b.anchoredPosition(), at) << "a killed bacterium drifts no more";
    rig.TapOn(b);
    EXPECT_EQ(rig.points(), 1) << "a second tap on a killed bacterium scores nothing";
    EXPECT_EQ(rig.CueCount("PlayBacteriaKillSound"), 1) << "and plays no sound";

    // A live bacterium drifting under the dead one (drawn above it) is still the one a tap gets.
    Object& below = rig.Bacterium(1);
    below.SetAnchoredPosition(b.anchoredPosition());
    rig.Step();
    rig.TapOn(b);
    EXPECT_EQ(rig.points(), 2);
    EXPECT_TRUE(below.Get<EarBacteria>()->alreadyDestroyed);
}

TEST(EarBacteriaHunt, TheLightFollowsAHeldFingerAndWaitsAfterAKill) {
    EarRig rig;
    rig.StartStill();
    Object& hole = rig.Find("HoleGameobject");
    const Vec2 finger{270, 920};  // near the top middle, clear of the bacteria
    const Vec3 start = hole.position();
    rig.Down(finger);
    rig.Seconds(0.1f);
    const Vec3 part = hole.position();
    rig.Seconds(1.5f);
    const Vec3 target = rig.world.ScreenToWorld(finger, 10);
    EXPECT_GT(part.y, start.y);
    EXPECT_LT(part.y, target.y) << "it glides rather than jumps";
    EXPECT_NEAR(hole.position().y, target.y, 0.05f);
    rig.Up(finger);
    rig.Step();
    const Vec3 lifted = hole.position();
    rig.Seconds(0.5f);
    EXPECT_EQ(hole.position(), lifted) << "a lifted finger leaves it where it is";

    // A kill, with the finger kept on the bacterium: the light stays put for 0.2 s, then glides on.
    Object& b = rig.Bacterium(3);
    rig.Down(rig.ScreenOf(b));
    rig.Step();
    ASSERT_EQ(rig.points(), 1);
    const Vec3 atKill = hole.position();
    rig.Seconds(0.18f);
    EXPECT_EQ(hole.position(), atKill);
    rig.Seconds(0.06f);
    EXPECT_NE(hole.position(), atKill);
    rig.Up(rig.ScreenOf(b));
    rig.Step();
}

TEST(EarBacteriaHunt, ABacteriumThatCrossesAnEdgeTurnsBothWays) {
    struct Case {
        const char* edge;
        Vec2 at;   // just inside that edge
        Vec3 dir;  // heading out through it
    };
    EarRig rig;
    rig.StartStill();
    auto& g = rig.game();
    const float right = g.rightBoundary->anchoredPosition().x, left = g.leftBoundary->anchoredPosition().x;
    const float top = g.topBoundary->anchoredPosition().y, bottom = g.bottomBoundary->anchoredPosition().y;
    const Case cases[] = {
        {"right", {right - 0.5f, 0}, {0.01f, 0.004f, 0}},
        {"left", {left + 0.5f, 0}, {-0.01f, 0.004f, 0}},
        {"top", {0, top - 0.5f}, {0.004f, 0.01f, 0}},
        {"bottom", {0, bottom + 0.5f}, {-0.004f, -0.01f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        Object& b = rig.Bacterium(1);
        auto* eb = b.Get<EarBacteria>();
        b.SetAnchoredPosition(c.at);
        eb->directionVector = c.dir;
        rig.Step();
        EXPECT_EQ(eb->directionVector, c.dir * -1.0f);
        rig.Seconds(0.2f);
        EXPECT_FALSE(g.OutsideField(b.anchoredPosition())) << "it comes back into the field";
    }
}

TEST(EarBacteriaHunt, TwoKillsCloseTogetherAtTheEndHandBackOnce) {
    EarRig rig;
    eng::Ref<Object> dirt = rig.patient->Find("Body/EarLampHolder/EarDirt");
    rig.ward.bar->SetActive(true);
    rig.StartStill();
    for (int i = 1; i <= 3; ++i) {
        rig.TapOn(rig.Bacterium(i));
        rig.Seconds(0.5f);
    }
    // The fourth kill's bar is still gliding when the fifth comes: both glides see the win.
    rig.TapOn(rig.Bacterium(4));
    rig.TapOn(rig.Bacterium(5));
    EXPECT_EQ(rig.points(), 5);
    rig.Seconds(0.5f);
    EXPECT_NEAR(rig.Fill(), 1.0f, 0.011f);
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);
    EXPECT_TRUE(rig.Find("CelebrationParticle").Get<eng::ParticleEmitter>()->IsPlaying());
    EXPECT_EQ(rig.link.finished, 0) << "the cheer comes first";
    rig.Seconds(2.5f);
    EXPECT_EQ(rig.link.transitions, 1);
    EXPECT_EQ(rig.link.doctorMenus, 1);
    EXPECT_EQ(rig.link.finished, 1);
    EXPECT_FALSE(dirt) << "the ear's dirt is gone";
    EXPECT_FALSE(rig.ward.bar->activeSelf()) << "the ward's items bar is hidden";
    EXPECT_FALSE(rig.screen->activeSelf());
    EXPECT_TRUE(rig.Logged("Game finished!"));
}

}  // namespace
}  // namespace tapgamestest
