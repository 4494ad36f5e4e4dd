// The memory game on its real scene: judging two cards, dealing boards, the score, pausing.
#include <map>

#include "arcade/memory_game.hpp"
#include "arcade_rig.hpp"

namespace arcadetest {
namespace {

using arcade::CardScript;
using arcade::MemoryGameManager;

struct Memory : ArcadeRig {
    Memory() : ArcadeRig("MemoryGame") {
        m = MemoryGameManager::instance(world());
        PastStart();
    }
    MemoryGameManager::Shared& s() { return MemoryGameManager::shared(world()); }
    // The cards of the board on the table, grouped by picture.
    std::map<int, std::vector<CardScript*>> PairsOnTable() {
        std::map<int, std::vector<CardScript*>> out;
        for (int i = 0; i < 2 * m->pairsOnTable(); ++i) out[m->cards[size_t(i)]->index].push_back(m->cards[size_t(i)].get());
        return out;
    }
    void Press(CardScript* c) { c->OnPointerPress({}); }
    void FindAllPairs() {
        for (auto& [index, two] : PairsOnTable()) {
            Press(two[0]);
            Press(two[1]);
            Seconds(0.6f);
        }
    }
    MemoryGameManager* m = nullptr;
};

TEST(MemoryGame, AThirdCardAndFaceUpOrFoundCardsAreIgnored) {
    Memory g;
    auto pairs = g.PairsOnTable();
    ASSERT_EQ(pairs.size(), 3u);
    CardScript* a = pairs[0][0];
    CardScript* b = pairs[1][0];
    CardScript* c = pairs[2][0];
    g.Press(a);
    g.Press(a);  // face up already
    EXPECT_EQ(g.s().clickedCards.size(), 1u);
    g.Press(b);
    g.Press(c);  // two are being judged
    EXPECT_EQ(g.s().clickedCards.size(), 2u);
    EXPECT_FALSE(c->turned);
    g.Seconds(0.9f);
    // Different pictures turn back and stay playable.
    EXPECT_FALSE(a->turned);
    EXPECT_FALSE(b->turned);
    EXPECT_EQ(a->shownSprite(), g.m->backImage);
    g.Press(pairs[0][0]);
    g.Press(pairs[0][1]);
    g.Seconds(0.9f);
    EXPECT_TRUE(pairs[0][0]->done);
    EXPECT_EQ(pairs[0][0]->shownSprite(), "");  // vanished at the end of its animation
    g.Press(pairs[0][0]);
    EXPECT_TRUE(g.s().clickedCards.empty());
}

TEST(MemoryGame, ACompletedBoardDealsTheNextAddsTimeAndScores) {
    Memory g;
    const float before = g.timer().seconds;
    EXPECT_EQ(g.s().levelsPassed, 0);  // the first deal adds no time
    EXPECT_EQ(g.s().currentLevel, 2);
    g.FindAllPairs();
    g.Seconds(0.4f);  // the deal
    EXPECT_EQ(g.s().currentLevel, 3);
    EXPECT_EQ(g.s().levelsPassed, 1);
    EXPECT_NEAR(g.timer().seconds, before - 2 + g.m->timeForLevelCompleted, 1.0f);
    EXPECT_EQ(g.Get<eng::Text>("PointsText")->text,
              std::to_string(3 * g.m->pointsForPair + 1 * g.m->pointsForCompletedLevel));
    // Board 2: three pairs in three columns, every card face down again.
    EXPECT_EQ(g.m->pairsOnTable(), 3);
    EXPECT_EQ(g.m->cards[0]->object().position().y, g.m->cards[2]->object().position().y);
    EXPECT_LT(g.m->cards[3]->object().position().y, g.m->cards[0]->object().position().y);
    for (auto& c : g.m->cards) EXPECT_FALSE(c->done);
}

TEST(MemoryGame, BoardTenIsDealtAgainAfterBoardTen) {
    Memory g;
    g.s().currentLevel = 10;
    g.m->SetAppropriateLevel();
    g.Seconds(0.4f);
    EXPECT_EQ(g.m->pairsOnTable(), 18);
    EXPECT_EQ(g.s().currentLevel, 10);
    // 36 cards on a 6 x 6 grid centred on the middle.
    EXPECT_NEAR(g.m->cards[0]->object().position().x, -2.5f * g.m->distanceBetweenCards, 1e-4);
    EXPECT_NEAR(g.m->cards[35]->object().position().y, -2.5f * g.m->distanceBetweenCards, 1e-4);
    g.FindAllPairs();
    g.Seconds(0.4f);
    EXPECT_EQ(g.m->pairsOnTable(), 18);
    EXPECT_EQ(g.s().currentLevel, 10);
    EXPECT_EQ(g.s().pairs, 18);
    // The pictures went back to the pool: the board's 18 plus the rest make the whole pool again.
    EXPECT_EQ(g.m->listOfAllSprites.size() + g.m->selectedSprites.size(), 20u);
}

TEST(MemoryGame, PausingTwiceShowsThePopUpOnceAndTheAppPauseFreezesTheGame) {
    Memory g;
    g.m->PauseGame();
    g.Seconds(1.3f);
    g.m->PauseGame();
    EXPECT_TRUE(g.shown("Canvas/PopUps/PopUpPause"));
    EXPECT_EQ(g.Get<eng::Animator>("Canvas/PopUps/PopUpPause")->CurrentState(), "Open");
    EXPECT_TRUE(g.timer().gamePaused);
    g.m->UnpauseGame(0.2f);
    g.menus().ClosePopUpMenu(g.Find("Canvas/PopUps/PopUpPause"));
    g.Seconds(1.3f);
    EXPECT_FALSE(g.timer().gamePaused);

    // The app going to the background pauses the clock and the cards; so it does in the frozen start.
    g.world().Pause();
    const std::string shown = g.Get<eng::Text>("Timer")->text;
    g.Seconds(1.0f);
    EXPECT_EQ(g.Get<eng::Text>("Timer")->text, shown);
    auto pairs = g.PairsOnTable();
    g.Press(pairs.begin()->second[0]);
    EXPECT_TRUE(g.s().clickedCards.empty());
    EXPECT_TRUE(g.shown("Canvas/PopUps/PopUpPause"));
}

TEST(MemoryGame, TheAppPausedDuringTheStartStaysPausedUntilResumed) {
    ArcadeRig g("MemoryGame");
    g.Seconds(0.5f);
    g.world().Pause();
    g.Seconds(3.0f);
    EXPECT_TRUE(g.timer().gamePaused);
    EXPECT_TRUE(g.shown("Canvas/PopUps/PopUpPause"));
    g.world().Resume();
    g.Click("Canvas/PopUps/PopUpPause/AnimationHolder/Body/ResumeButton");
    g.Seconds(1.5f);
    EXPECT_FALSE(g.timer().gamePaused);
    EXPECT_FALSE(MemoryGameManager::shared(g.world()).gamePaused);
}

}  // namespace
}  // namespace arcadetest
