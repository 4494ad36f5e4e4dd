// The monkey (monkey.hpp) in two lengths: a short seeded run in the default suite, and a long one
// over many seeds outside it (about two game hours per seed; some minutes under the sanitizers), run with
//   build/tillomed_tests --gtest_also_run_disabled_tests --gtest_filter='*Monkey*'
// TILLOMED_MONKEY_SEEDS=first-last and TILLOMED_MONKEY_ACTIONS=N choose what the long run plays; each
// seed's steps are written to $TMPDIR/tillomed_monkey_SEED.play as it plays.
#include <cstdlib>
#include <iostream>

#include "monkey.hpp"

namespace {

std::string TracePath(unsigned seed) {
    return (std::filesystem::temp_directory_path() / ("tillomed_monkey_" + std::to_string(seed) + ".play")).string();
}

void PlaySeed(unsigned seed, int actions) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", steps in " + TracePath(seed));
    monkey::Monkey m(seed, TracePath(seed));
    m.Play(actions);
    std::string scenes;
    for (auto& s : m.scenesSeen()) scenes += " " + s;
    std::cout << "[ seed " << seed << ": " << m.actions() << " actions, " << int(m.gameSeconds() / 60) << " game minutes, scenes" << scenes << "; "
              << m.itemsSeen().size() << " kinds of item played ]\n";
    EXPECT_TRUE(m.faults().empty()) << monkey::Report(m);
}

// Two seeds whose runs reach the treatment room's items and whole visits, about half an hour of
// game time each.
TEST(Monkey, ShortSeededRunsFindNothingWrong) {
    for (unsigned seed : {4u, 10u}) PlaySeed(seed, 3000);
}

TEST(Monkey, DISABLED_LongRunsOverManySeeds) {
    unsigned first = 1, last = 20;  // about two game hours each
    if (const char* s = std::getenv("TILLOMED_MONKEY_SEEDS")) std::sscanf(s, "%u-%u", &first, &last);
    if (last < first) last = first;
    int actions = 10000;
    if (const char* a = std::getenv("TILLOMED_MONKEY_ACTIONS")) actions = std::atoi(a);
    for (unsigned seed = first; seed <= last; ++seed) PlaySeed(seed, actions);
}

}  // namespace
