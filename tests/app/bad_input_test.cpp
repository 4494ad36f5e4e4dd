// Hostile input: broken scene and template files, absurd script commands and command lines end with a
// message and exit status 1 or 2, never with a signal, a sanitizer report or a hang.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run_game.hpp"

namespace {

using apptest::RunGame;
using apptest::RunResult;

const std::string kBroken = std::string(TILLOMED_TEST_DIR) + "/fixtures/broken/";
const std::string kScene = "--scene " + std::string(TILLOMED_TEST_DIR) + "/fixtures/scenes/drag_and_treat.json";

struct Case {
    const char* name;
    std::string args;
    // nullopt: any orderly exit (0, 1 or 2); whether a scene with errors still plays is not the point.
    std::optional<int> status;
    std::vector<std::string> mentions;
    std::string input = "";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AppBadInput : public ::testing::TestWithParam<Case> {};

TEST_P(AppBadInput, EndsWithAMessage) {
    const Case& c = GetParam();
    RunResult r = RunGame(std::string("bad_") + c.name, c.args, c.input);
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
    if (c.status) {
        EXPECT_EQ(r.status, *c.status) << r.output;
    } else {
        EXPECT_TRUE(r.status >= 0 && r.status <= 2) << "status " << r.status << ":\n" << r.output;
    }
    for (auto& m : c.mentions) EXPECT_NE(r.output.find(m), std::string::npos) << "missing \"" << m << "\" in:\n" << r.output;
}

const std::string kLongName(300, 'p');

INSTANTIATE_TEST_SUITE_P(
    SceneFiles, AppBadInput,
    ::testing::Values(
        // A device named as a template was read for ever.
        Case{"template_device", "--check " + kBroken + "template_device.json", 1, {"/dev/zero: not a regular file"}},
        Case{"template_device_play", "--headless --scene " + kBroken + "template_device.json", std::nullopt,
             {"not a regular file"}},
        // A number beyond double range is not a parse error to the JSON library, and went uncaught.
        Case{"number_overflow", "--check " + kBroken + "number_overflow.json", 1,
             {"number_overflow.json: malformed JSON", "1e999"}},
        // Printing the offending value for the message recursed once per level and overflowed the stack.
        Case{"deep_nesting", "--check " + kBroken + "deep_nesting.json", 1, {"deep_nesting.json:1:", "levels deep"}},
        // Each copy holds two copies of itself: 2^64 objects before the depth limit stopped it.
        Case{"template_twice_self", "--check " + kBroken + "template_twice_self.json", 1,
             {"Twins/Left: template:", "includes itself"}},
        Case{"template_loop", "--headless --scene " + kBroken + "template_loop_scene.json", std::nullopt,
             {"template_loop_b.json: B: template: \"../tests/fixtures/broken/template_loop_a.json\" includes itself"}},
        // A file name longer than the file system takes made the existence check throw.
        Case{"long_template_name", "--check " + kBroken + "long_template_name.json", 1,
             {"Ward: template:", ".json: cannot be read"}},
        Case{"long_check_file", "--check " + kLongName + ".json", 1, {"cannot be read"}},
        // A grid over a huge rectangle and a huge font size overflowed their conversions to int when laid
        // out and drawn.
        Case{"huge_layout", "--headless --scene " + kBroken + "huge_layout.json --screenshot " +
                                ::testing::TempDir() + "tillomed_huge_layout.png", 0, {}},
        // Out-of-range numbers were converted to int, which is undefined.
        Case{"number_range", "--check " + kBroken + "number_range.json", 1,
             {"Ward: rotation: expected degrees", "SpriteRenderer.sortingOrder: expected a whole number within the int range",
              "\"SetSortingOrder\" takes int, got 1000000000000"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Scripts, AppBadInput,
    ::testing::Values(
        // Absurd durations played for hours (or overflowed the frame count) instead of being refused.
        Case{"wait_forever", "--script - " + kScene, 2, {"line 1: wait: at most 86400 seconds"}, "wait 1e30\n"},
        Case{"wait_over_a_day", "--script - " + kScene, 2, {"line 1: wait: at most"}, "wait 86401\n"},
        Case{"frames_forever", "--script - " + kScene, 2, {"line 1: frames: at most 5184000 frames"},
             "frames 99999999999\n"},
        Case{"moveto_forever", "--script - " + kScene, 2, {"line 2: moveto: bad number of seconds"},
             "press Syringe\nmoveto Heart 1e30\n"},
        Case{"move_off_every_screen", "--script - " + kScene, 2, {"line 1: move: bad canvas point"}, "move 3e38 0\n"},
        Case{"clock_beyond_a_century", "--script - " + kScene, 2, {"line 1: clock: bad seconds"}, "clock +1e30\n"},
        // Pointer commands out of order, and a restart between press and drag.
        Case{"drag_after_restart", "--script - " + kScene, 1, {"line 3: dragto: the pointer is not held"},
             "press Syringe\nrestart\ndragto Heart\n"},
        Case{"screenshot_unwritable", "--script - " + kScene, 1, {"line 1: screenshot: could not write"},
             "screenshot /nonexistent/dir/shot.png\n"},
        // A device read as a script never reached its end; a directory read as an empty script and passed.
        Case{"script_device", "--script /dev/zero " + kScene, 2, {"/dev/zero: cannot be read"}},
        Case{"script_directory", "--script " + std::string(TILLOMED_TEST_DIR) + " " + kScene, 2, {"cannot be read"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    CommandLines, AppBadInput,
    ::testing::Values(
        // sscanf's %d on a number too large for int is undefined.
        Case{"size_overflow", "--headless --size 99999999999x960", 2, {"--size needs WxH"}},
        // An all-digit scene beyond int went to std::stoi, which threw.
        Case{"scene_number_overflow", "--headless --scene 99999999999999999999", 2, {"--scene: scene number"}},
        // A name the file system refuses threw from the existence check; now a message and status 1.
        Case{"scene_name_too_long", "--headless --scene " + kLongName, 1, {"no scene \"ppp", "nor a file"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
