// A long session in one process: 2000 ward visits, each with a few random drags over the patient,
// the visit's items finished, the high five and the next patient walking in, with the store on
// disk. Memory must stay flat: resident memory grows by less than 1 MB from visit 100 to visit 2000.
// Disabled in the default run (it plays about four hours of game time); run it with
//   build/tillomed_tests --gtest_also_run_disabled_tests --gtest_filter='*Soak*'
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/game.hpp"
#include "app/script.hpp"
#include "engine/ui.hpp"
#include "platform/device.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace {

namespace fs = std::filesystem;

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(DISABLED_Soak, TwoThousandVisitsKeepMemoryFlat) {
    const fs::path dir = fs::temp_directory_path() / ("tillomed_soak_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    app::Options o;
    o.headless = true;
    o.seed = 1;
    o.dataDir = dir.string();
    app::Game game(o);
    game.log().SetQuiet(true);
    ASSERT_TRUE(game.OpenDevice());
    ASSERT_TRUE(game.Launch());
    std::ostringstream out, err;
    app::ScriptRunner run(game, out, err);
    auto script = [&](const std::string& lines) {
        std::istringstream in(lines);
        ASSERT_EQ(run.Run(in, false), 0) << err.str();
    };
    script("wait 1.2\ntap PlayButton\nwait 2.6\ntap Hospital1//PlayButton\nwait 3\nexpect scene Ward\n");

    long at100 = 0;
    const int kVisits = 2000;
    for (int visit = 1; visit <= kVisits; ++visit) {
        auto* lm = game.world().Find("Canvas/LevelManager")->Get<ward::LevelManager>();
        ASSERT_TRUE(lm);
        script("tap PlayPatientButton1\nwait 1.5\n");
        // A child's hands on the patient: the item on show is dragged over every part of the body,
        // so tools follow, treatments run and their sounds play, whether or not the item is done.
        for (int round = 0; round < 3; ++round) {
            int i = lm->currentMissionItemIndex;
            if (i < 0 || i >= int(lm->missionItems.size()) || !lm->missionItems[size_t(i)] ||
                !lm->missionItems[size_t(i)]->activeInHierarchy())
                break;
            std::string drag = "press \"" + lm->missionItems[size_t(i)]->path() + "\"\n";
            ward::Patient* p = lm->CurrentPatient();
            eng::Object* body = p ? p->object().Find("Body") : nullptr;
            if (body)
                for (eng::Object* part : body->children()) drag += "moveto \"" + part->path() + "\" 0.15\n";
            script(drag + "release\nwait 0.5\n");
        }
        lm->currentMissionItemIndex = int(lm->missionItems.size()) - 1;
        lm->FinishedUsingItem();
        script("wait 2.1\n");
        ward::Patient* p = lm->CurrentPatient();
        ASSERT_TRUE(p && p->highfiveHand && p->highfiveHand->activeSelf()) << "visit " << visit;
        p->HighFiveButtonObject()->Get<eng::Button>()->Click();
        script("wait 4\n");
        if (visit == 100) at100 = ResidentKb();
    }
    long at2000 = ResidentKb();
    EXPECT_GE(game.store().GetInt("StarsNumber"), kVisits);
    std::printf("resident memory: %ld kB at visit 100, %ld kB at visit %d, growth %ld kB; %llu cues\n", at100, at2000,
                kVisits, at2000 - at100, static_cast<unsigned long long>(game.cues().total()));
    EXPECT_LT(at2000 - at100, 1024);
    game.Shutdown();
    fs::remove_all(dir);
}

}  // namespace
