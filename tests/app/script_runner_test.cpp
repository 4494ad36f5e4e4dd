// The script runner in the game's own process: what its limits let through, to the second, and that
// no stored value can forge a line of its answers.
#include <gtest/gtest.h>

#include <sstream>

#include "app/game.hpp"
#include "app/script.hpp"

namespace {

struct Runner {
    app::Game game{[] {
        app::Options o;
        o.headless = true;
        o.seed = 1;
        o.scene = std::string(TILLOMED_TEST_DIR) + "/fixtures/scenes/drag_and_treat.json";
        return o;
    }()};
    std::ostringstream out, err;
    app::ScriptRunner runner{game, out, err};
    Runner() {
        game.log().SetQuiet(true);
        EXPECT_TRUE(game.OpenDevice());
        EXPECT_TRUE(game.Launch());
    }
};

TEST(ScriptRunner, LimitsHoldToTheSecondTheyName) {
    struct Row {
        const char* line;
        int status;
        int64_t advanced;  // seconds the device clock moved
    } rows[] = {
        {"clock +3155760000", 0, 3155760000},  // a century, the documented most
        {"clock +3155759999", 0, 3155759999},
        {"clock +3155760000.5", 2, 0},
        {"clock +3155760001", 2, 0},
        {"wait 86400.001", 2, 0},
        {"moveto Heart 86400.001", 2, 0},
        {"move 0 0 86400.001", 2, 0},
    };
    Runner r;
    for (auto& row : rows) {
        SCOPED_TRACE(row.line);
        int64_t before = plat::ToSeconds(r.game.manualClock()->Now());
        EXPECT_EQ(r.runner.Execute(row.line, 1), row.status) << r.err.str();
        EXPECT_EQ(plat::ToSeconds(r.game.manualClock()->Now()) - before, row.advanced);
    }
}

TEST(ScriptRunner, StoreEscapesWhatItPrints) {
    Runner r;
    r.game.store().DeleteAll();
    r.game.store().SetString("Name", "x\nok\r\nStarsNumber=999 \"q\" \\");
    r.game.store().SetString("Line\nBreak", "1");
    EXPECT_EQ(r.runner.Execute("store", 1), 0);
    EXPECT_EQ(r.out.str(), "Line\\nBreak=1\nName=x\\nok\\r\\nStarsNumber=999 \\\"q\\\" \\\\\n");
}

}  // namespace
