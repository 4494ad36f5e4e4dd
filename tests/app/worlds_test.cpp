// The game's shared state belongs to its world: a second game, built after the first or beside it,
// sees none of the first one's stars, switches, ward or live instances.
#include <gtest/gtest.h>

#include "../ward/ward_rig.hpp"
#include "core/global_variables.hpp"
#include "map/hospital_select_manager.hpp"
#include "sound/sound_manager.hpp"
#include "tools/item_drag.hpp"
#include "tools/plaster.hpp"
#include "tools/ward_link.hpp"
#include "ward/level_manager.hpp"

using wardtest::WardRig;

namespace {

// Leaves a mark on every kind of shared state the game has.
void Dirty(WardRig& rig) {
    eng::World& w = rig.world();
    core::GameState& g = core::Game(w);
    g.numberOfStars = 42;
    g.selectedHospital = 3;
    g.lastPlayedGame = 1;
    g.loadingLevelToLoad = 7;
    g.alreadyRated = 1;
    sound::Sound(w).soundOn = 0;
    sound::Sound(w).musicOn = 0;
    tools::Plaster::plastersPasted(w) = 4;
    tools::Tools(w).potionPouring = [] { return true; };
    rig.StartVisit();
}

// What a world that has only just reached the main menu must show.
void ExpectFresh(coretest::GameRig& rig) {
    eng::World& w = rig.world();
    const core::GameState& g = core::Game(w);
    EXPECT_EQ(g.numberOfStars, 0);
    EXPECT_EQ(g.selectedHospital, 1);
    EXPECT_EQ(g.lastPlayedGame, 1000);
    EXPECT_EQ(g.loadingLevelToLoad, 0);
    EXPECT_EQ(g.alreadyRated, 0);
    EXPECT_EQ(g.globalVariables ? &g.globalVariables->world() : nullptr, &w);
    EXPECT_EQ(sound::Sound(w).soundOn, 1);
    EXPECT_EQ(sound::Sound(w).musicOn, 1);
    sound::SoundManager* sm = sound::SoundManager::Instance(w);
    ASSERT_TRUE(sm);
    EXPECT_EQ(&sm->world(), &w);
    EXPECT_FALSE(ward::Level(w).levelManager);
    EXPECT_EQ(tools::Plaster::plastersPasted(w), 0);
    EXPECT_EQ(tools::Ward(w), nullptr);
    EXPECT_FALSE(tools::Tools(w).potionPouring);
    EXPECT_FALSE(map::Map(w).hospitalSelectManager);
    EXPECT_FALSE(g.hospitalsHolder);
}

}  // namespace

TEST(GameWorlds, ASecondGameStartsCleanAfterOrBesideTheFirst) {
    {
        WardRig first;
        Dirty(first);
        ASSERT_NE(tools::Ward(first.world()), nullptr);
    }
    coretest::GameRig after;
    after.ToMainMenu();
    SCOPED_TRACE("after");
    ExpectFresh(after);

    WardRig beside;
    Dirty(beside);
    // The map of a third world publishes its cards in that world only.
    coretest::GameRig third;
    third.ToMainMenu();
    third.world().LoadScene("HospitalSelect");
    third.Frames(2);
    ASSERT_TRUE(map::Map(third.world()).hospitalSelectManager);
    {
        SCOPED_TRACE("beside");
        ExpectFresh(after);
    }
    EXPECT_EQ(core::Game(beside.world()).numberOfStars, 42);
    EXPECT_EQ(&ward::Level(beside.world()).levelManager->world(), &beside.world());
    EXPECT_FALSE(map::Map(beside.world()).hospitalSelectManager);
}

TEST(GameWorlds, TheToolsOfOneWardReportToThatWardOnly) {
    WardRig a, b;
    a.StartVisit();
    b.StartVisit();
    ASSERT_NE(tools::Ward(a.world()), tools::Ward(b.world()));
    a.fill().fillAmount = 0;
    b.fill().fillAmount = 0;
    tools::Ward(a.world())->FillProgressBarForAmount(0.25f);
    a.Seconds(0.5f);
    b.Seconds(0.5f);
    EXPECT_NEAR(a.fill().fillAmount, 0.26f, 1e-4);
    EXPECT_EQ(b.fill().fillAmount, 0);
    // A ward that goes away takes its link with it; the other stays linked.
    a.world().LoadScene("MainScene");
    a.Frames(2);
    EXPECT_EQ(tools::Ward(a.world()), nullptr);
    EXPECT_NE(tools::Ward(b.world()), nullptr);
}
