// The magic potion game on its real screen: recipes, right and wrong pours, the lock while a potion
// pours, the liquid's colour and the hand-back to the ward.
#include <algorithm>
#include <set>

#include "game_rig.hpp"
#include "tools/item_drag.hpp"
#include "treatment_games/magic_potion.hpp"

namespace gamestest {
namespace {

using games::MagicPotionManager;
using games::PotionScript;

// Drives the real potion screen by potion kind instead of shelf position. The recipe and its ticks
// are read afresh from the manager's missionItems on each call, so a test sees a redrawn recipe as
// soon as it asks again.
struct PotionRig : GameRig {
    PotionRig() : GameRig("treatment_games/magic_potion.json") {}
    MagicPotionManager& game() { return *screen->Get<MagicPotionManager>(); }
    // Returns a copy in missionItems order, so a test can keep the first recipe and compare it
    // with a later one.
    std::vector<int> Recipe() {
        std::vector<int> out;
        for (auto& item : game().missionItems) out.push_back(item->Get<PotionScript>()->potionIndex);
        return out;
    }
    std::vector<bool> Used() {
        std::vector<bool> out;
        for (auto& item : game().missionItems) out.push_back(item->Get<PotionScript>()->potionUsed);
        return out;
    }
    // The first shelf spot holding a potion of this kind wins. With no match the test is marked
    // failed and the screen is returned, because a reference has to refer to something.
    Object& Shelf(int kind) {
        for (Object* spot : At("Shelves").children())
            if (Object* p = spot->Find("Potion"); p && p->Get<PotionScript>()->potionIndex == kind) return *p;
        ADD_FAILURE() << "no shelf potion of kind " << kind;
        return *screen;
    }
    // Gives the lowest of the eight kinds, 0 to 7, that the recipe lacks: for a recipe of 0, 1 and
    // 3 it is 2. A three-item recipe leaves five to choose from, so -1 is not expected.
    int NotOnRecipe() {
        auto r = Recipe();
        for (int k = 0; k < 8; ++k)
            if (std::find(r.begin(), r.end(), k) == r.end()) return k;
        return -1;
    }
    // Drags a potion onto the cauldron, lets go and waits until the pour has been judged.
    void Pour(int kind) {
        Object& potion = Shelf(kind);
        PressAndMove(potion, At("Cauldron"));
        Lift();
        // The cap of 200 steps keeps a pour that never ends from hanging the run. If no pour
        // began, the loop ends at once and the caller's own checks fail.
        for (int i = 0; i < 200 && potion.Get<PotionScript>()->pouring; ++i) Step();
    }
    // And until it is back on the shelf.
    void PourAndWait(int kind) {
        Pour(kind);
        Seconds(1);
    }
};

TEST(MagicPotion, TheFirstRecipeComesQuietlyAndThreeRightPoursWinOnce) {
    PotionRig rig;
    rig.Start();
    // Two short waits bracket the first draw: nothing is drawn about 0.06 s after the start, and
    // the whole recipe is there by about 0.12 s.
    rig.Seconds(0.06f);
    EXPECT_TRUE(rig.game().usedIndices.empty());
    rig.Seconds(0.06f);
    std::vector<int> recipe = rig.Recipe();
    ASSERT_EQ(recipe.size(), 3u);
    EXPECT_EQ(std::set<int>(recipe.begin(), recipe.end()).size(), 3u) << "the recipe's kinds are distinct";
    EXPECT_EQ(rig.game().usedIndices, recipe);
    // Drawn kinds leave the pool: 8 kinds less the 3 on the recipe leaves 5.
    EXPECT_EQ(rig.game().indices.size(), 5u);
    EXPECT_FALSE(rig.game().pouringSequenceStarted);
    rig.Seconds(2);
    EXPECT_EQ(rig.CueCount("PlayWrongLiquidSound"), 0);
    EXPECT_FALSE(rig.Emitting(&rig.At("PuffParticleHolder")));

    for (size_t i = 0; i < recipe.size(); ++i) {
        // The last pour must not wait the extra second, because the cheering starts when it is
        // judged and the timed checks below count from that moment. Here i = 2 takes the other
        // branch.
        if (i + 1 < recipe.size()) rig.PourAndWait(recipe[i]);
        else rig.Pour(recipe[i]);
        EXPECT_EQ(rig.CueCount("PlayLiquidPourSound"), int(i) + 1);
        EXPECT_EQ(rig.CueCount("PlayBacteriaKillSound"), int(i) + 1);
        EXPECT_EQ(toolstest::StateOf(*rig.game().missionItems[i]), "MissionPotionUsed");
    }
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);
    EXPECT_TRUE(rig.Emitting(rig.gw.success));
    EXPECT_TRUE(rig.Emitting(&rig.At("Celebration")));
    EXPECT_EQ(rig.CueCount("PlayWrongLiquidSound"), 0);
    // 1.5 s of cheering, the transition, and 0.45 s later the treatment room and the hand-back.
    rig.Seconds(1.46f);
    EXPECT_EQ(rig.gw.calls, "");
    // This brings the time since the win to 1.54 s, just past the 1.5 s of cheering. The next wait
    // brings it to 1.98 s, just past 1.5 + 0.45 = 1.95 s.
    rig.Seconds(0.08f);
    EXPECT_EQ(rig.gw.calls, "T");
    rig.Seconds(0.44f);
    EXPECT_EQ(rig.gw.calls, "TDF");
    // Three idle seconds more would show a second hand-back, if one were still scheduled.
    rig.Seconds(3);
    EXPECT_EQ(rig.gw.finished, 1);
}

TEST(MagicPotion, AWrongPourPuffsAndDrawsAWholeNewRecipe) {
    struct Row {
        const char* name;
        bool repeat;  // pour the first recipe kind again, or a kind not on the recipe
    } rows[] = {{"a kind that is not on the recipe", false}, {"the same kind poured twice", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PotionRig rig;
        rig.Start();
        rig.Seconds(0.2f);
        std::vector<int> first = rig.Recipe();
        // Two right pours come first so that there is progress for the wrong one to discard.
        rig.PourAndWait(first[0]);
        rig.PourAndWait(first[1]);
        EXPECT_EQ(rig.Used(), (std::vector<bool>{true, true, false}));
        // A repeated kind is on the recipe but already used, so it has to be judged as wrong as a
        // kind that was never asked for.
        int wrong = row.repeat ? first[0] : rig.NotOnRecipe();
        Object& potion = rig.Shelf(wrong);
        rig.PressAndMove(potion, rig.At("Cauldron"));
        rig.Lift();
        // The judgement comes 1.18 s into the pour; the lock stays on through the swap.
        while (potion.Get<PotionScript>()->pouring) rig.Step();
        EXPECT_EQ(rig.CueCount("PlayBacteriaKillSound"), 2);
        EXPECT_TRUE(rig.game().pouringSequenceStarted);
        // The waits add up from the judgement: the puff is seen at 0.72 s, the panel is turning
        // with the old recipe still on it at 1.92 s, and by 2.28 s the new recipe is in place and
        // the lock is off.
        rig.Seconds(0.72f);
        EXPECT_TRUE(rig.Emitting(&rig.At("PuffParticleHolder")));
        EXPECT_EQ(rig.CueCount("PlayWrongLiquidSound"), 1);
        rig.Seconds(1.2f);
        EXPECT_EQ(toolstest::StateOf(rig.At("RecipePanel")), "SwapMissionPotions");
        EXPECT_EQ(rig.Recipe(), first) << "the recipe changes while the panel is turned away";
        rig.Seconds(0.36f);
        EXPECT_FALSE(rig.game().pouringSequenceStarted);
        EXPECT_EQ(rig.Used(), (std::vector<bool>{false, false, false})) << "progress is discarded";
        // Joins the unused kinds to the recipe's kinds. The set drops duplicates, so it reaches 8
        // only if the redraw has lost no kind.
        std::vector<int> pool = rig.game().indices;
        pool.insert(pool.end(), rig.game().usedIndices.begin(), rig.game().usedIndices.end());
        EXPECT_EQ(std::set<int>(pool.begin(), pool.end()).size(), 8u) << "every kind is in the pool or on the recipe";
        EXPECT_EQ(rig.gw.finished, 0);
    }
}

TEST(MagicPotion, NothingIsPickedUpWhileAPotionPoursOrTheRecipeTurns) {
    PotionRig rig;
    rig.Start();
    rig.Seconds(0.2f);
    std::vector<int> recipe = rig.Recipe();
    Object& pouring = rig.Shelf(recipe[0]);
    Object& other = rig.Shelf(recipe[1]);
    rig.PressAndMove(pouring, rig.At("Cauldron"));
    // The pour starts on reaching the cauldron, with the finger still down; it does not wait for
    // the release.
    ASSERT_TRUE(pouring.Get<PotionScript>()->pouring);
    // Letting go, and the app leaving the foreground, change nothing about a pour under way.
    rig.Lift();
    rig.world.Pause();
    rig.world.Resume();
    EXPECT_TRUE(pouring.Get<PotionScript>()->pouring);
    // A copy of the resting place, taken before the attempt, to show that the locked potion did
    // not follow the finger.
    Vec3 rest = other.position();
    rig.PressAndMove(other, rig.At("Cauldron"));
    EXPECT_FALSE(toolstest::ToolRig::Drag(other).isHoldingItem);
    EXPECT_NEAR(other.position().x, rest.x, 1e-3);
    EXPECT_NEAR(other.position().y, rest.y, 1e-3);
    rig.Lift();
    rig.Seconds(2.5f);
    EXPECT_EQ(rig.Used(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(rig.game().pouringSequenceStarted);
    // The poured potion is back on the shelf and can be picked up again.
    EXPECT_NEAR(pouring.localPosition().x, 0, 0.5f);
    EXPECT_NEAR(pouring.localPosition().y, 0, 0.5f);
    rig.PourAndWait(recipe[1]);
    EXPECT_EQ(rig.Used(), (std::vector<bool>{true, true, false}));
    // A wrong pour: during its puff and swap nothing can be picked up either.
    rig.PressAndMove(rig.Shelf(rig.NotOnRecipe()), rig.At("Cauldron"));
    rig.Lift();
    // Long enough for the wrong pour to be judged, about 1.18 s in, but too short for the swap to
    // end, so the lock is still on.
    rig.Seconds(2.5f);
    ASSERT_TRUE(rig.game().pouringSequenceStarted);
    // This kind is still wanted by the recipe, so only the lock can be what keeps it on the shelf.
    Object& third = rig.Shelf(recipe[2]);
    rest = third.position();
    rig.PressAndMove(third, rig.At("Cauldron"));
    EXPECT_NEAR(third.position().y, rest.y, 1e-3);
    EXPECT_FALSE(third.Get<PotionScript>()->pouring);
    rig.Lift();
}

TEST(MagicPotion, TheLiquidTakesThePouredColourIn71Steps) {
    PotionRig rig;
    rig.Start();
    rig.Seconds(0.2f);
    int kind = rig.Recipe()[0];
    Object& potion = rig.Shelf(kind);
    const eng::Color stream = potion.child(0)->Get<eng::ParticleEmitter>()->startColor;
    eng::Image& liquid = *rig.game().liquidImage;
    rig.PressAndMove(potion, rig.At("Cauldron"));
    rig.Lift();
    // A frame of -1 means not seen yet. Had the colour never changed, firstChange would stay -1
    // and the lower time bound below would fail.
    int frame = 0, poured = -1, firstChange = -1, changes = 0;
    eng::Color last = liquid.color;
    // Runs all 400 frames without stopping at the 71st change, so that any further change would be
    // counted too.
    for (; frame < 400; ++frame) {
        rig.Step();
        if (poured < 0 && rig.CueCount("PlayLiquidPourSound") == 1) poured = frame;
        if (!(liquid.color == last)) {
            if (firstChange < 0) firstChange = frame;
            ++changes;
            last = liquid.color;
        }
    }
    ASSERT_GE(poured, 0);
    // The first change may come from 0.2 s after the pour sound up to one step later, since the
    // screen is only looked at once a step. The 1e-4 absorbs float rounding.
    EXPECT_GE((firstChange - poured) * kStep, 0.2f - 1e-4f);
    EXPECT_LE((firstChange - poured) * kStep, 0.2f + kStep + 1e-4f);
    EXPECT_EQ(changes, 71);
    EXPECT_NEAR(liquid.color.r, stream.r, 0.06f);
    EXPECT_NEAR(liquid.color.g, stream.g, 0.06f);
    EXPECT_NEAR(liquid.color.b, stream.b, 0.06f);
}

TEST(MagicPotion, AGameShownAgainStartsFromAFullShelf) {
    PotionRig rig;
    rig.Start();
    rig.Seconds(0.2f);
    std::vector<int> recipe = rig.Recipe();
    rig.PourAndWait(recipe[0]);
    rig.PourAndWait(recipe[1]);
    // The screen is put away in the middle of the last pour.
    Object& last = rig.Shelf(recipe[2]);
    rig.PressAndMove(last, rig.At("Cauldron"));
    // Half a second is well short of the judgement at 1.18 s, so the third pour is under way but
    // has not won the game.
    rig.Seconds(0.5f);
    ASSERT_TRUE(last.Get<PotionScript>()->pouring);
    // The screen goes while the finger is still down, so the release arrives with the game already
    // hidden.
    rig.screen->SetActive(false);
    rig.Lift();
    rig.Seconds(1);

    rig.Start();
    for (Object* spot : rig.At("Shelves").children())
        if (Object* p = spot->Find("Potion")) {
            EXPECT_NEAR(p->localPosition().x, 0, 1e-3) << spot->name();
            EXPECT_NEAR(p->localPosition().y, 0, 1e-3) << spot->name();
            EXPECT_FALSE(p->Get<PotionScript>()->pouring);
            EXPECT_GT(toolstest::ToolRig::Drag(*p).draggingSpeed, 0);
        }
    rig.Seconds(0.2f);
    EXPECT_EQ(rig.Used(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(rig.game().pouringSequenceStarted);
    EXPECT_EQ(rig.CueCount("PlayWrongLiquidSound"), 0) << "a new game's first recipe comes without a puff";
    for (int kind : rig.Recipe()) rig.PourAndWait(kind);
    // With the second waited after the last pour this makes 2.5 s, past the hand-back at about
    // 1.95 s. A count of 1 also shows that the abandoned game was never handed back.
    rig.Seconds(1.5f);
    EXPECT_EQ(rig.gw.finished, 1);
}

}  // namespace
}  // namespace gamestest
