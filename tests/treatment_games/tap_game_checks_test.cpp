// The scene checks of the tapping games: the real screens pass, and a target the screen cannot give
// (or a swing that never turns) is reported.
#include <functional>

#include "engine/registry.hpp"
#include "tap_game_rig.hpp"
#include "treatment_games/crane_game.hpp"
#include "treatment_games/ear_bacteria_game.hpp"
#include "treatment_games/mouth_bacteria_game.hpp"

namespace tapgamestest {
namespace {

// Runs the check registered for the component's type and collects its messages. A type with no
// check gives an empty list, the same as a pass; the spoiled cases show that all three managers do
// have one.
std::vector<std::string> CheckOf(const eng::Component& c) {
    std::vector<std::string> out;
    if (const eng::TypeInfo* t = c.typeInfo(); t && t->check) t->check(c, out);
    return out;
}

// Puts each message on its own line, so one search covers them all and a failure prints the whole
// list.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& m : v) s += m + "\n";
    return s;
}

TEST(TapGameChecks, ReportWhatTheScreenCannotGive) {
    struct Case {
        const char* templ;
        const char* type;
        std::function<void(Object&)> spoil;  // empty: the screen as it ships
        // Part of the expected message, or null when the check must report nothing.
        const char* says;
    };
    // The spoiled values break one rule each. A target of 9.5, for example, is never met by a
    // score that goes up in whole points, from 9 straight to 10.
    const Case cases[] = {
        {"ear_bacteria", "SeekAndDestroyBacteriaGameManager", {}, nullptr},
        {"ear_bacteria", "SeekAndDestroyBacteriaGameManager",
         [](Object& s) { s.Get<games::SeekAndDestroyBacteriaGameManager>()->maxPoints = 6; }, "cannot be reached"},
        {"ear_bacteria", "SeekAndDestroyBacteriaGameManager",
         [](Object& s) { s.Get<games::SeekAndDestroyBacteriaGameManager>()->rightBoundary->SetAnchoredPosition({200, 0}); },
         "outside the field"},
        {"mouth_bacteria", "MouthBacteriaItemGameManager", {}, nullptr},
        {"mouth_bacteria", "MouthBacteriaItemGameManager",
         [](Object& s) { s.Get<games::MouthBacteriaItemGameManager>()->pointsForLevelComplete = 9.5f; }, "cannot be reached"},
        {"mouth_bacteria", "MouthBacteriaItemGameManager",
         [](Object& s) { s.Get<games::MouthBacteriaItemGameManager>()->minBacteriaCreationTime = 0; }, "must be above 0"},
        {"crane_game", "CraneGameManager", {}, nullptr},
        {"crane_game", "CraneGameManager", [](Object& s) { s.Get<games::CraneGameManager>()->maxPoints = 6; },
         "cannot be reached"},
        {"crane_game", "CraneGameManager", [](Object& s) { s.Get<games::CraneGameManager>()->maxCraneAngle = 18.3f; },
         "exactly"},
        {"crane_game", "CraneGameManager", [](Object& s) { s.Get<games::CraneGameManager>()->progressBarFillSpeed = 0; },
         "progressBarFillSpeed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templ) + (c.says ? std::string(": ") + c.says : ": as it ships"));
        // Each case loads its own screen, so one spoiled value cannot reach the next. The game is
        // not started: the check reads the values as loaded and then spoiled.
        TapGameRig rig(c.templ);
        ASSERT_TRUE(rig.screen);
        if (c.spoil) c.spoil(*rig.screen);
        auto out = CheckOf(*rig.screen->GetByTypeName(c.type));
        // An untouched screen must give no message at all, while a spoiled one needs only to
        // include the expected words and may report more.
        if (!c.says) EXPECT_TRUE(out.empty()) << Joined(out);
        else EXPECT_NE(Joined(out).find(c.says), std::string::npos) << Joined(out);
    }
}

}  // namespace
}  // namespace tapgamestest
