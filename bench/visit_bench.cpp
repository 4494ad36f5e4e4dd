// Headless play of real ward visits, in-process: the scripted hospital-1 visits (missions 0 and 1
// played by drags and holds from the reception to the high five), timed as game seconds played per
// wall-clock second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>

#include "app/game.hpp"
#include "app/register_types.hpp"
#include "app/script.hpp"
#include "platform/clock.hpp"

namespace {

void BM_WardVisitPlaySpeed(benchmark::State& state) {
    const std::string script = std::string(TILLOMED_TEST_DIR) + "/scenarios/tools_hospital1_visits.play";
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        app::Options o;
        o.headless = true;
        o.seed = 1;
        app::Game game(o);
        game.log().SetQuiet(true);
        if (!game.OpenDevice() || !game.Launch()) {
            state.SkipWithError("the game did not start");
            return;
        }
        std::ostringstream out, err;
        app::ScriptRunner runner(game, out, err);
        // Game time counts across the script's restart through the device clock, which moves
        // with every frame.
        auto clockSeconds = [&game] { return double(plat::ToSeconds(game.manualClock()->Now())); };
        const double t0 = clockSeconds();
        auto w0 = std::chrono::steady_clock::now();
        int rc = runner.RunFile(script);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        gameSeconds += clockSeconds() - t0;
        if (rc != 0) {
            state.SkipWithError(("the visit script failed: " + err.str()).c_str());
            return;
        }
    }
    state.counters["game_seconds_per_second"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
}
BENCHMARK(BM_WardVisitPlaySpeed)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
