// The game binary as scripts and the checker use it: exit status and the message that names the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "run_game.hpp"

namespace {

using apptest::RunGame;
using apptest::RunResult;

const std::string kFixtures = std::string(TILLOMED_TEST_DIR) + "/fixtures";

struct Case {
    const char* name;
    std::string args;
    int status;
    std::vector<std::string> mentions;
    std::string input = "";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AppCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(AppCommandLine, ExitsAndNamesTheFault) {
    const Case& c = GetParam();
    RunResult r = RunGame(std::string("cli_") + c.name, c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (auto& m : c.mentions) EXPECT_NE(r.output.find(m), std::string::npos) << "missing \"" << m << "\" in:\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppCommandLine,
    ::testing::Values(
        Case{"check_assets", "--check", 0, {"sound"}},
        Case{"malformed_json", "--check " + kFixtures + "/broken/malformed.json", 1, {"malformed.json:4:", "malformed JSON"}},
        Case{"unknown_type", "--check " + kFixtures + "/broken/unknown_type.json", 1,
             {"unknown_type.json: Canvas/Panel", "unknown component type \"Imagee\""}},
        Case{"unknown_key", "--check " + kFixtures + "/broken/unknown_key.json", 1,
             {"Canvas/Panel: unknown key \"postion\" (known: active, children, components, name, position,"}},
        Case{"unknown_field", "--check " + kFixtures + "/broken/unknown_field.json", 1,
             {"Canvas/Panel: Image.sprit", "unknown field"}},
        Case{"wrong_type", "--check " + kFixtures + "/broken/wrong_type.json", 1,
             {"Canvas/Bar: Image.fillAmount", "expected a number"}},
        Case{"bad_reference", "--check " + kFixtures + "/broken/bad_reference.json", 1,
             {"Heart: DemoTarget.bar", "no object \"Canvas/Missing/Fill\""}},
        Case{"bad_binding", "--check " + kFixtures + "/broken/bad_binding.json", 1,
             {"Canvas/Play: Button.onClick", "operation \"Launch\""}},
        Case{"missing_files", "--check " + kFixtures + "/broken/missing_sprite.json", 1,
             {"Canvas/Logo: Image: sprite: no sprite \"no_such_sprite\"", "Canvas/Music: AudioSource: clip: no sound"}},
        Case{"missing_scene", "--headless --scene NoSuchScene", 1, {"no scene \"NoSuchScene\""}},
        Case{"wrong_expectation", "--script " + kFixtures + "/scenes/wrong_expectation.play", 1,
             {"line 4:", "expected text \"Healed!\"", "saw \"Drag the syringe to the heart\""}},
        Case{"unknown_command", "--script " + kFixtures + "/scenes/unknown_command.play", 2,
             {"line 3:", "unknown command \"fly\""}},
        Case{"bad_argument", "--script - --scene " + kFixtures + "/scenes/drag_and_treat.json", 2,
             {"line 1:", "wait"}, "wait soon\n"},
        Case{"bad_option", "--size huge", 2, {"--size"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input: each command is answered at once, so a driver can read before it writes again.
TEST(AppInteractiveScript, AnswersEachCommand) {
    RunResult r = RunGame("interactive", "--script - --scene " + kFixtures + "/scenes/drag_and_treat.json",
                    "print Canvas/Bar/Fill\nsetstore Stars int 3\nstore\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Canvas/Bar/Fill active=1 pos="), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("fill=0 sprite=bar_fill\nok\nok\nStars=3\nok\n"), std::string::npos) << r.output;
}

// A relative screenshot goes under --out, or the temporary folder without it, never where the game
// was started (scripts are run from the source tree).
TEST(AppScriptOutput, RelativeScreenshotsStayOutOfTheCurrentFolder) {
    namespace fs = std::filesystem;
    const std::string scene = " --scene " + kFixtures + "/scenes/drag_and_treat.json";
    const fs::path out = fs::path(::testing::TempDir()) / "tillomed_out_test";
    const std::string name = "out_test_" + std::to_string(::getpid()) + ".png";
    fs::remove_all(out);
    RunResult given = RunGame("out_given", "--script - --out " + out.string() + scene, "screenshot " + name + "\n");
    EXPECT_EQ(given.status, 0) << given.output;
    EXPECT_TRUE(fs::is_regular_file(out / name));

    RunResult byDefault = RunGame("out_default", "--script -" + scene, "screenshot " + name + "\n");
    EXPECT_EQ(byDefault.status, 0) << byDefault.output;
    const fs::path temp = fs::temp_directory_path() / "tillomed" / name;
    EXPECT_TRUE(fs::is_regular_file(temp));
    EXPECT_FALSE(fs::exists(name));
    fs::remove(temp);
    fs::remove_all(out);
}

}  // namespace

namespace {

// The showcase scenario flings the shelf and prints its content three times: at the release, after
// 0.2 s and after 1.7 s. With inertia the content keeps moving after the finger has gone.
TEST(AppShowcase, ScrollViewCoastsAfterRelease) {
    RunResult r = RunGame("showcase", "--script " + std::string(TILLOMED_TEST_DIR) + "/scenarios/engine_showcase.play");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<float> xs;
    for (size_t at = 0; (at = r.output.find("Canvas/Shelf/Items active=1", at)) != std::string::npos; ++at) {
        size_t a = r.output.find("anchored=", at);
        ASSERT_NE(a, std::string::npos);
        xs.push_back(std::stof(r.output.substr(a + 9)));
    }
    ASSERT_EQ(xs.size(), 3u) << r.output;
    EXPECT_LT(xs[1], xs[0] - 50) << "no coasting after release:\n" << r.output;
    EXPECT_LE(xs[2], xs[1]);
    // It comes to rest within the scroll range rather than flying off.
    EXPECT_GT(xs[2], -2100);
}

}  // namespace
