// The teeth game on its real screen: three teeth picked, drilled, filled and polished; a phase
// passes only when all three teeth have, the tooth kinds follow their pictures, and the game is
// handed back once.
#include "game_rig.hpp"
#include "tools/item_drag.hpp"
#include "treatment_games/teeth.hpp"

namespace gamestest {
namespace {

using games::TeethManager;

std::string SpriteName(Object& o) {
    const std::string& s = o.Get<eng::Image>()->sprite;
    return s.substr(s.find_last_of('/') + 1);
}

struct TeethRig : GameRig {
    TeethRig() : GameRig("treatment_games/teeth.json") {}
    TeethManager& game() { return *screen->Get<TeethManager>(); }
    Object& Tooth(int k) { return *game().selectedTeeth[size_t(k)]; }
    Object& Tool(const char* name) { return At(std::string("Tools/") + name); }
    // Holds a tool (as a finger does) with its middle on an object.
    void HoldOn(Object& tool, Object& on) {
        toolstest::ToolRig::Drag(tool).isHoldingItem = true;
        tool.SetPosition(on.position());
    }
    void LetGo(Object& tool) {
        toolstest::ToolRig::Drag(tool).Release();
        tool.SetPosition(toolstest::ToolRig::Drag(tool).startPosition);
        Step();
    }
    // Works each of the three teeth with a tool for the given time.
    void Work(const char* tool, float seconds) {
        for (int k = 0; k < 3; ++k) {
            HoldOn(Tool(tool), Tooth(k));
            Seconds(seconds);
        }
        LetGo(Tool(tool));
    }
};

TEST(Teeth, APhasePassesOnlyWhenAllThreeTeethHave) {
    TeethRig rig;
    rig.Start();
    rig.Seconds(0.1f);
    ASSERT_EQ(rig.game().selectedTeeth.size(), 3u);
    int shown = 0;
    for (auto& c : rig.game().allCavities) shown += c->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 3) << "only the three picked teeth show their trouble";
    EXPECT_TRUE(rig.Tool("Drill").activeSelf());
    EXPECT_FALSE(rig.Tool("FixMaterial").activeSelf());
    EXPECT_FALSE(rig.Tool("Polisher").activeSelf());

    Object& drill = rig.Tool("Drill");
    const Vec3 home = toolstest::ToolRig::Drag(drill).startPosition;
    for (int k = 0; k < 2; ++k) {
        rig.HoldOn(drill, rig.Tooth(k));
        rig.Seconds(1.6f);
        EXPECT_EQ(rig.Tooth(k).name(), "TeethHole");
    }
    EXPECT_EQ(rig.CueCount("PlayTeethDrillSound"), 2);
    EXPECT_EQ(rig.CueCount("StopTeethDrillSound"), 2);
    EXPECT_TRUE(drill.activeSelf()) << "two of three teeth do not end the phase";
    EXPECT_FALSE(rig.Tool("FixMaterial").activeSelf());
    // Back on a drilled tooth: nothing more happens there.
    rig.HoldOn(drill, rig.Tooth(0));
    rig.Seconds(0.5f);
    EXPECT_EQ(rig.CueCount("PlayTeethDrillSound"), 2);
    EXPECT_EQ(rig.Tooth(0).name(), "TeethHole");

    rig.HoldOn(drill, rig.Tooth(2));
    rig.Seconds(1.6f);
    EXPECT_FALSE(drill.activeSelf());
    EXPECT_TRUE(rig.Tool("FixMaterial").activeSelf());
    EXPECT_EQ(drill.position().x, home.x) << "put away at its rest place";
    EXPECT_EQ(drill.position().y, home.y);
    EXPECT_EQ(rig.game().missionCounters, (std::vector<float>{0, 0, 0})) << "counters ready for the next phase";

    rig.Work("FixMaterial", 1.6f);
    EXPECT_EQ(rig.CueCount("PlayCremeSound"), 3);
    EXPECT_EQ(rig.CueCount("StopCremeSound"), 3);
    EXPECT_TRUE(rig.Tool("Polisher").activeSelf());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rig.Tooth(k).name(), "FixedTooth");

    rig.Work("Polisher", 1.6f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rig.Tooth(k).name(), "CleanTooth");
        EXPECT_FALSE(rig.Tooth(k).Get<eng::Image>()->enabled());
    }
    EXPECT_EQ(rig.CueCount("PlayTeethPolishSound"), 3);
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);
    EXPECT_TRUE(rig.Emitting(&rig.At("Celebration")));
    rig.Seconds(2.5f);
    EXPECT_EQ(rig.gw.calls, "TDF");
}

TEST(Teeth, TheDrillWaitsForTheTeethToBePicked) {
    TeethRig rig;
    // Held on a tooth from the very start: no sound and no progress before the teeth are picked.
    rig.screen->SetActive(true);
    rig.Step();
    Object& first = *rig.game().allCavities[0];
    rig.HoldOn(rig.Tool("Drill"), first);
    const tools::ItemStarter* row = tools::FindItemStarter("TeethGame");
    ASSERT_TRUE(row && row->screen);
    row->start(*rig.screen, rig.gw);
    rig.world.Frame(0.01f);
    EXPECT_FALSE(rig.game().teethGameStarted);
    EXPECT_EQ(rig.CueCount("PlayTeethDrillSound"), 0);
    rig.Step();
    EXPECT_TRUE(rig.game().teethGameStarted);
    EXPECT_EQ(rig.game().missionCounters, (std::vector<float>{0, 0, 0}));
}

TEST(Teeth, ToothKindsFollowTheirPictures) {
    struct Row {
        const char* before;
        const char* hole;
        const char* filled;
        const char* nextGame;  // what the tooth shows when it is picked again
    } rows[] = {
        {"MiniGames1_9", "MiniGames1_15", "MiniGames1_18", "MiniGames1_9"},
        {"MiniGames1_10", "MiniGames1_16", "MiniGames1_19", "MiniGames1_10"},
        {"MiniGames1_12", "MiniGames1_17", "MiniGames1_20", "MiniGames1_12"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        TeethRig rig;
        // Every tooth of this kind, so whichever three are picked show it.
        for (auto& c : rig.screen->Get<TeethManager>()->allCavities)
            c->Get<eng::Image>()->sprite = std::string("treatment_games/teeth/") + r.before;
        rig.Start();
        rig.Seconds(0.1f);
        rig.Work("Drill", 1.6f);
        EXPECT_EQ(SpriteName(rig.Tooth(0)), r.hole);
        rig.Work("FixMaterial", 1.6f);
        EXPECT_EQ(SpriteName(rig.Tooth(0)), r.filled);
        // Shown again with only these three teeth in the mouth, so they are picked again: each
        // filled tooth gets its own kind's cavity back.
        rig.game().allCavities.assign(rig.game().selectedTeeth.begin(), rig.game().selectedTeeth.end());
        rig.screen->SetActive(false);
        rig.Start();
        rig.Seconds(0.1f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rig.Tooth(k).name(), "Cavity");
            EXPECT_TRUE(rig.Tooth(k).Get<eng::Image>()->enabled());
            EXPECT_EQ(SpriteName(rig.Tooth(k)), r.nextGame);
        }
    }
}

TEST(Teeth, SlidingFromToothToToothKeepsTheToolGoing) {
    TeethRig rig;
    rig.Start();
    rig.Seconds(0.1f);
    Object& drill = rig.Tool("Drill");
    toolstest::ToolRig::Drag(drill).isHoldingItem = true;
    // Wide enough to touch two teeth at once.
    drill.Get<eng::TriggerArea>()->size = {2000, 2000};
    drill.Get<eng::TriggerArea>()->offset = {0, 0};
    drill.SetPosition(rig.Tooth(0).position());
    rig.Step();
    EXPECT_EQ(rig.CueCount("PlayTeethDrillSound"), 1) << "one sound for all the teeth it touches";
    rig.Seconds(1.6f);
    // All three drilled together, in the same steps.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rig.Tooth(k).name(), "TeethHole");
    EXPECT_EQ(rig.CueCount("StopTeethDrillSound"), 1);
    EXPECT_TRUE(rig.Tool("FixMaterial").activeSelf());
}

}  // namespace
}  // namespace gamestest
