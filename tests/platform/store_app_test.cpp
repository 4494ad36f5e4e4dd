// The game binary with a data directory: a damaged store never stops it, a second copy leaves the
// first one's data alone, and without --data-dir a scripted run touches no file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../app/run_game.hpp"
#include "platform/store.hpp"
#include "store_fixture.hpp"

namespace {

using namespace storetest;
using apptest::RunGame;

// Runs the real game binary with a short script and checks its exit status, its output and the
// files it leaves. A run's script both changes the store and states what it expects to read back;
// afterwards the tests look at the data directory themselves or start another run on it. The runs
// share one scene, and those with a data directory differ only in that directory and the script.
const std::string kScene = "--scene " + std::string(TILLOMED_TEST_DIR) + "/fixtures/scenes/drag_and_treat.json";

std::string Args(const DataDir& d) { return "--headless --data-dir " + d.dir() + " " + kScene + " --script -"; }

class GameWithDamagedStore : public ::testing::TestWithParam<Damage> {};

TEST_P(GameWithDamagedStore, StartsLogsAndKeepsTheFileAside) {
    DataDir d(std::string("app_damaged_") + GetParam().name);
    GetParam().apply(d.file());
    auto r = RunGame(std::string("store_damaged_") + GetParam().name, Args(d),
                     "setstore Stars int 7\nexpect store Stars 7\n");
    EXPECT_EQ(r.status, 0) << r.output;
    auto aside = d.Damaged();
    ASSERT_EQ(aside.size(), 1u) << r.output;
    EXPECT_NE(r.output.find("the store file " + d.file() + " cannot be read"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("moved it to " + aside[0]), std::string::npos) << r.output;

    // The script's own expect could be met from memory, so the file is opened again here after the
    // game has ended.
    plat::Log log = QuietLog();
    auto s = plat::SqliteStore::Open(d.file(), log);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("Stars"), 7);
}

INSTANTIATE_TEST_SUITE_P(Files, GameWithDamagedStore, ::testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameStore, SecondCopyRunsInMemoryAndTheFirstKeepsItsData) {
    DataDir d("app_two_copies");
    plat::Log log = QuietLog();
    // Held open by the test process, which makes the game started below the second copy.
    auto first = plat::OpenDataDirStore(d.dir(), log);
    first->SetInt("Stars", 5);
    ASSERT_TRUE(first->Save());

    auto r = RunGame("store_second_copy", Args(d),
                     "expect store Stars 5\nsetstore Stars int 99\nsetstore Extra string x\nexpect store Stars 99\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("another copy of Tillomed is using " + d.dir() + "; this run keeps its changes in memory"),
              std::string::npos)
        << r.output;
    // This reads the first store's own view; what the file holds is checked by the next run.
    EXPECT_EQ(first->GetInt("Stars"), 5);
    first.reset();

    // Once the first copy has quit, the next run owns the directory and finds the first copy's data.
    r = RunGame("store_after_copies", Args(d), "expect store Stars 5\nstore\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("another copy"), std::string::npos) << r.output;
    // Extra was set only by the second copy, so seeing it here would mean that copy had written to
    // disk.
    EXPECT_EQ(r.output.find("Extra="), std::string::npos) << r.output;
    EXPECT_TRUE(d.Damaged().empty());
}

TEST(GameStore, ScriptedRunWithoutDataDirWritesNoFile) {
    DataDir home("app_home");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = oldHome ? oldHome : "";
    setenv("HOME", home.dir().c_str(), 1);
    // By the XDG convention this variable takes precedence over HOME, so it could lead a default
    // data path away from the directory being checked.
    unsetenv("XDG_DATA_HOME");
    auto r = RunGame("store_no_data_dir", kScene + " --script -", "setstore Stars int 3\nrestart\nexpect store Stars 3\n");
    if (oldHome) setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_empty(home.dir()));
}

}  // namespace
