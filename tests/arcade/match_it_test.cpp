// Match it on its real scene: pictures dropped on targets, the way a released picture rejoins its
// track, the sixth match, and dragging while paused or past the end of a track.
#include "arcade/match_it.hpp"
#include "arcade_rig.hpp"

namespace arcadetest {
namespace {

using arcade::MatchiItItem;
using arcade::MatchItManager;
using arcade::MatchItMissionItem;

// Every test built on this starts past the frozen start, when the game already takes input. The
// manager belongs to the rig's world, so m is a borrowed pointer that is valid only as long as the
// rig.
struct Match : ArcadeRig {
    Match() : ArcadeRig("MatchIt") {
        m = MatchItManager::instance(world());
        PastStart();
    }
    MatchItManager::Shared& s() { return MatchItManager::shared(world()); }
    MatchItMissionItem& Target(int k) { return *m->missionObjects[size_t(k)]->Get<MatchItMissionItem>(); }
    std::string PictureOf(int k) { return m->missionObjects[size_t(k)]->Get<eng::SpriteRenderer>()->sprite; }
    // Finds a picture by its sprite, wherever it is on the tracks. With no match the test is
    // marked failed, and the first item is returned only so that the reference stays valid.
    MatchiItItem& Showing(const std::string& picture) {
        for (auto& o : m->offeredItems)
            if (auto* it = o->Get<MatchiItItem>(); it->sprite() == picture) return *it;
        ADD_FAILURE() << "no picture " << picture;
        return *m->offeredItems[0]->Get<MatchiItItem>();
    }
    // Compares each offered picture with all six targets and returns the first that matches none.
    // If every one matched, it would fall back to the first item without reporting a failure.
    MatchiItItem& NotATarget() {
        for (auto& o : m->offeredItems) {
            auto* it = o->Get<MatchiItItem>();
            bool target = false;
            for (int k = 0; k < 6; ++k) target |= it->sprite() == PictureOf(k);
            if (!target) return *it;
        }
        return *m->offeredItems[0]->Get<MatchiItItem>();
    }
    MatchItManager* m = nullptr;
};

TEST(MatchIt, APictureLetGoGoesToTheEndOfItsOwnTrack) {
    Match g;
    for (bool lower : {false, true}) {
        SCOPED_TRACE(lower ? "lower track" : "upper track");
        MatchiItItem& p = *g.m->offeredItems[lower ? 12 : 2]->Get<MatchiItItem>();
        eng::Object* last = (lower ? g.m->lastLowerElement : g.m->lastUpperElement).get();
        // The picture must not be last already, or its place one gap behind the last would be
        // measured from itself.
        ASSERT_NE(last, &p.object());
        // Only the height of this copy is used later, since x changes while the track moves.
        const eng::Vec3 end = last->position();
        g.Drop(p, {0, -1, 0});
        const float gap = g.m->distanceBetweenItemsInTracks;
        // The track moved on for the two frames of the drop.
        const eng::Vec3 now = last->position();
        // Behind means to the left on the upper track and to the right on the lower one: with a
        // gap of 2, a last picture at x = -5 puts the upper one at -7, and one at 5 puts the lower
        // one at 7.
        EXPECT_NEAR(p.object().position().x, now.x + (lower ? gap : -gap), 1e-3);
        EXPECT_NEAR(p.object().position().y, end.y, 1e-3);
        EXPECT_EQ((lower ? g.m->lastLowerElement : g.m->lastUpperElement).get(), &p.object());
        EXPECT_FALSE(p.dragging);
    }
}

TEST(MatchIt, OnlyTheRightPictureOnAnOpenTargetScores) {
    Match g;
    g.Drop(g.NotATarget(), g.m->missionObjects[0]->position());
    EXPECT_EQ(g.s().points, 0);  // a wrong drop costs nothing
    g.Drop(g.Showing(g.PictureOf(0)), g.m->missionObjects[0]->position());
    EXPECT_EQ(g.s().points, 1);
    EXPECT_TRUE(g.Target(0).matched);
    EXPECT_TRUE(g.shown("Targets/MissionObjects1/Tick"));
    // Full opacity marks a matched target; an open one is drawn at 0.5.
    EXPECT_EQ(g.m->missionObjects[0]->Get<eng::SpriteRenderer>()->color.a, 1);
    g.Seconds(0.1f);
    g.Drop(g.Showing(g.PictureOf(0)), g.m->missionObjects[0]->position());
    EXPECT_EQ(g.s().points, 1);  // matched already
}

TEST(MatchIt, TheSixthMatchStartsTheNextLevelWithItsBonus) {
    Match g;
    const float before = g.timer().seconds;
    for (int k = 0; k < 6; ++k) {
        g.Drop(g.Showing(g.PictureOf(k)), g.m->missionObjects[size_t(k)]->position());
        g.Frames(2);
    }
    EXPECT_EQ(g.s().points, 6);
    EXPECT_EQ(g.s().levelsPassed, 1);
    // The clock runs on through the drops, four frames for each of the six matches, hence the wide
    // tolerance.
    EXPECT_NEAR(g.timer().seconds, before + g.m->timeForLevelCompleted, 1.0f);
    // The bonus shows in the score text but not in points, which stays at 6.
    EXPECT_EQ(g.Get<eng::Text>("ScoreText")->text, std::to_string(6 + g.m->pointsForLevelCompleted));
    // PictureOf reads the sprites as they are now, so this checks the pictures of the new level.
    for (int k = 0; k < 6; ++k) {
        EXPECT_FALSE(g.Target(k).matched);
        EXPECT_EQ(g.m->missionObjects[size_t(k)]->Get<eng::SpriteRenderer>()->color.a, 0.5f);
        // Every target picture rides the tracks once.
        int rides = 0;
        for (auto& o : g.m->offeredItems) rides += o->Get<MatchiItItem>()->sprite() == g.PictureOf(k);
        EXPECT_EQ(rides, 1);
    }
}

TEST(MatchIt, LettingGoWhilePausedKeepsThePictureWhereItIs) {
    Match g;
    MatchiItItem& p = g.Showing(g.PictureOf(1));
    const eng::Vec3 at{1, -1, 0};
    p.OnPointerPress(g.At(p.object().position()));
    p.OnPointerDrag(g.At(at));
    g.m->PauseGame();
    p.OnPointerRelease(g.At(at));
    EXPECT_NEAR(p.object().position().x, 1, 1e-3);
    // A release while paused does not end the drag, so the picture neither scores nor rejoins its
    // track.
    EXPECT_TRUE(p.dragging);
    g.Seconds(1.0f);
    EXPECT_NEAR(p.object().position().x, 1, 1e-3);  // the tracks stand still too
    g.m->UnpauseGame(0);
    g.Frames(1);
    // A fresh press and release must still work on a picture left in the dragging state.
    g.Drop(p, g.m->missionObjects[1]->position());
    EXPECT_EQ(g.s().points, 1);
}

TEST(MatchIt, OnlyPicturesOnTheMoveWrapAtTheEndOfTheTrack) {
    Match g;
    eng::Object* end = g.Find("RightColliderUp");
    MatchiItItem& held = *g.m->offeredItems[0]->Get<MatchiItItem>();
    held.OnPointerPress(g.At(held.object().position()));
    held.OnPointerDrag(g.At(end->position()));
    g.Frames(3);
    EXPECT_NEAR(held.object().position().x, end->position().x, 0.05f);
    held.OnPointerRelease(g.At(end->position()));
    // The first picture of the upper track reaches the end by itself and jumps behind the last.
    MatchiItItem& next = *g.m->offeredItems[1]->Get<MatchiItItem>();
    // One unit short of the end, so that half a second of track movement carries it over; its
    // height is kept so that it stays on the upper track.
    next.object().SetPosition({end->position().x - 1.0f, next.object().position().y, 0});
    g.Seconds(0.5f);
    EXPECT_LT(next.object().position().x, -10);
    EXPECT_EQ(g.m->lastUpperElement.get(), &next.object());
}

}  // namespace
}  // namespace arcadetest
