// Split it on its real scene: right and wrong drops, a drop between two targets, a drop away from
// every target, and the end of a level.
#include "arcade/split_it.hpp"
#include "arcade_rig.hpp"

namespace arcadetest {
namespace {

using arcade::SplitItGameItem;
using arcade::SplitItGameManager;

struct Split : ArcadeRig {
    Split() : ArcadeRig("SplitIt") {
        m = SplitItGameManager::instance(world());
        PastStart();
    }
    SplitItGameManager::Shared& s() { return SplitItGameManager::shared(world()); }
    SplitItGameItem& Target(int k) { return *m->missionObjects[size_t(k)]->Get<SplitItGameItem>(); }
    // The offered picture that shows the target's picture, or one that shows none of the targets'.
    SplitItGameItem& Offered(const std::string& picture, bool same) {
        for (auto& o : m->offeredObjects) {
            auto* it = o->Get<SplitItGameItem>();
            bool onTarget = it->sprite() == Target(0).sprite() || it->sprite() == Target(1).sprite();
            if (same ? it->sprite() == picture : !onTarget) return *it;
        }
        ADD_FAILURE() << "no such picture";
        return *m->offeredObjects[0]->Get<SplitItGameItem>();
    }
    std::string score() { return Get<eng::Text>("ScoreText")->text; }
    SplitItGameManager* m = nullptr;
};

TEST(SplitIt, AWrongDropCostsPointsButNeverGoesBelowZero) {
    for (int before : {0, 3, 20}) {
        SCOPED_TRACE(before);
        Split g;
        g.s().points = before;
        SplitItGameItem& decoy = g.Offered("", false);
        g.Drop(decoy, g.Target(0).object().position());
        EXPECT_EQ(g.s().points, std::max(0, before - g.m->pointsLostForBadMatchedObjects));
        EXPECT_FALSE(decoy.objectMatched);
        EXPECT_FALSE(decoy.sprite().empty());
    }
}

TEST(SplitIt, ARightDropScoresAndVanishesAlsoWhenItTouchesAnotherTarget) {
    Split g;
    SplitItGameItem& own = g.Offered(g.Target(0).sprite(), true);
    // Half-way between the two targets, a little towards its own: it overlaps both.
    eng::Vec3 a = g.Target(0).object().position(), b = g.Target(1).object().position();
    g.Drop(own, {a.x + 0.45f * (b.x - a.x), a.y, 0});
    EXPECT_TRUE(own.objectMatched);
    EXPECT_EQ(g.s().points, g.m->pointsForMatchedObjects);
    EXPECT_EQ(own.sprite(), "");
    EXPECT_EQ(g.score(), std::to_string(g.m->pointsForMatchedObjects));
}

TEST(SplitIt, APictureLetGoAwayFromTheTargetsOnlyGlidesBack) {
    Split g;
    SplitItGameItem& p = g.Offered(g.Target(1).sprite(), true);
    const eng::Vec3 home = p.object().position();
    g.Drop(p, {0, -1.5f, 0});
    EXPECT_EQ(g.s().points, 0);
    g.Seconds(1.5f);
    EXPECT_NEAR(p.object().position().x, home.x, 0.05f);
    EXPECT_NEAR(p.object().position().y, home.y, 0.05f);
}

TEST(SplitIt, TheFirstLevelGivesNoBonusAndItsEndSetsUpTheNext) {
    Split g;
    EXPECT_EQ(g.s().levelsPassed, 0);
    const float before = g.timer().seconds;
    for (int k = 0; k < 2; ++k) {
        SplitItGameItem& own = g.Offered(g.Target(k).sprite(), true);
        g.Drop(own, g.Target(k).object().position());
    }
    EXPECT_EQ(g.s().levelsPassed, 1);
    EXPECT_EQ(g.m->objectsMatched, 0);
    EXPECT_NEAR(g.timer().seconds, before + g.m->timeForLevelCompleted, 0.01f);
    EXPECT_EQ(g.score(), std::to_string(2 * g.m->pointsForMatchedObjects + g.m->pointsForLevelCompleted));
    // A fresh level: every picture shows again and two of them belong on the targets.
    int onTargets = 0;
    for (auto& o : g.m->offeredObjects) {
        auto* it = o->Get<SplitItGameItem>();
        EXPECT_FALSE(it->sprite().empty());
        onTargets += it->sprite() == g.Target(0).sprite() || it->sprite() == g.Target(1).sprite();
    }
    EXPECT_EQ(onTargets, 2);
}

}  // namespace
}  // namespace arcadetest
