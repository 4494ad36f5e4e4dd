// The arcade clock on a real game scene: it counts the start value down, ends the game once with the
// game-over pop-up, clamps penalties at zero, lets bonus seconds rescue a game at 00:xx, and stands
// still (numbers, colour, size) while paused.
#include "arcade_rig.hpp"

namespace arcadetest {
namespace {

TEST(ArcadeTimer, TakesTheGamesStartingTimeAndEndsOnceAfterIt) {
    ArcadeRig rig("MemoryGame");
    arcade::Timer& t = rig.timer();
    EXPECT_EQ(t.seconds, 60);
    EXPECT_EQ(rig.Get<eng::Text>("Timer")->text, "60:00");
    rig.PastStart();
    t.seconds = 3;  // a short game
    rig.Seconds(3.5f);
    EXPECT_FALSE(t.gameoverCalled);
    rig.Seconds(1.0f);
    EXPECT_TRUE(t.gameoverCalled);
    EXPECT_TRUE(t.gamePaused);
    EXPECT_EQ(rig.Get<eng::Text>("Timer")->text, "0:00");
    EXPECT_TRUE(rig.shown("Canvas/PopUps/PopUpGameOver"));
    // Over is final: adding time afterwards restarts nothing.
    t.AddTime(10);
    rig.Seconds(1.0f);
    EXPECT_EQ(rig.Get<eng::Text>("Timer")->text, "0:00");
}

TEST(ArcadeTimer, PenaltiesStopAtZeroAndBonusAtTheEndExtendsTheGame) {
    ArcadeRig rig("MemoryGame");
    arcade::Timer& t = rig.timer();
    rig.PastStart();
    t.seconds = 2;
    t.AddTime(-5);
    EXPECT_EQ(t.seconds, 0);
    rig.Seconds(0.5f);  // the display shows 00:xx
    EXPECT_EQ(rig.Get<eng::Text>("Timer")->text.substr(0, 3), "00:");
    t.AddTime(4);
    rig.Seconds(3.0f);
    EXPECT_FALSE(t.gameoverCalled);
    rig.Seconds(2.5f);
    EXPECT_TRUE(t.gameoverCalled);
}

TEST(ArcadeTimer, TurnsRedForTheLastSecondsAndPauseFreezesNumbersAndColour) {
    ArcadeRig rig("MemoryGame");
    arcade::Timer& t = rig.timer();
    eng::Text* label = rig.Get<eng::Text>("Timer");
    rig.PastStart();
    EXPECT_EQ(label->color.g, 1);  // white
    t.seconds = 4;
    rig.Seconds(0.3f);
    EXPECT_EQ(label->color.r, 1);
    EXPECT_EQ(label->color.g, 0);  // red
    t.gamePaused = true;
    const std::string text = label->text;
    const eng::Vec3 scale = label->object().localScale();
    rig.Seconds(2.0f);
    EXPECT_EQ(label->text, text);
    EXPECT_EQ(label->color.g, 0);
    EXPECT_EQ(label->object().localScale().x, scale.x);
    // A bonus while paused shows as white only once the clock runs again.
    t.AddTime(10);
    EXPECT_EQ(label->color.g, 0);
    t.gamePaused = false;
    rig.Frames(1);
    EXPECT_EQ(label->color.g, 1);
}

}  // namespace
}  // namespace arcadetest
