// The ward as a player sees it: hospital 1 with the kitten in the chair and the doctor's tools out.
// Its software drawing at 1080x1920, and the game and engine work of one frame with what it
// allocates.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "alloc_count.hpp"
#include "app/game.hpp"
#include "app/script.hpp"
#include "engine/draw.hpp"
#include "platform/headless_device.hpp"
#include "platform/sdl_renderer.hpp"

namespace {

struct WardFixture {
    app::Game game;
    std::ostringstream out, err;
    app::ScriptRunner runner{game, out, err};
    bool ok = false;

    static app::Options Opts(int w, int h) {
        app::Options o;
        o.headless = true;
        o.seed = 1;
        o.width = w;
        o.height = h;
        return o;
    }
    WardFixture(int w, int h) : game(Opts(w, h)) {
        game.log().SetQuiet(true);
        if (!game.OpenDevice() || !game.Launch()) return;
        // The start of the scripted hospital-1 visit: the menu, the map, the ward and the first patient.
        for (const char* line : {"wait 1.2", "tap PlayButton", "wait 2.6", "tap Hospital1//PlayButton", "wait 3",
                                 "expect scene Ward", "tap PlayPatientButton1", "wait 3"}) {
            if (runner.Execute(line, 1) != 0) return;
        }
        ok = true;
    }
};

void BM_WardFrameDraw(benchmark::State& state) {
    WardFixture f(int(state.range(0)), int(state.range(1)));
    plat::SdlRenderer* r = f.ok ? f.game.headless()->softwareRenderer() : nullptr;
    if (!r) {
        state.SkipWithError(("the ward did not come up: " + f.err.str()).c_str());
        return;
    }
    // The draw list the world builds for a frame, then its rasterising, as World::Draw does.
    plat::DrawList list;
    auto frame = [&] {
        eng::BuildDrawList(f.game.world(), list);
        r->Draw(list);
    };
    frame();  // warms the caches, as every later frame of the scene finds them
    const int rasterised = r->stats().rasterisations, texts = r->stats().textRenders;
    for (auto _ : state) frame();
    state.counters["rasterised_per_frame"] = double(r->stats().rasterisations - rasterised) / double(state.iterations());
    state.counters["texts_per_frame"] = double(r->stats().textRenders - texts) / double(state.iterations());
    state.counters["sprite_mib"] = double(r->stats().spriteBytes) / (1 << 20);
    state.counters["text_mib"] = double(r->stats().textBytes) / (1 << 20);
    state.counters["texts"] = double(r->stats().texts);
}
BENCHMARK(BM_WardFrameDraw)->Args({1080, 1920})->Args({540, 960})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)->Repetitions(5);

// Game and engine work only (the headless device draws nothing): the patient idles, eyes follow,
// animations run.
void BM_WardSteadyFrame(benchmark::State& state) {
    WardFixture f(540, 960);
    if (!f.ok) {
        state.SkipWithError(("the ward did not come up: " + f.err.str()).c_str());
        return;
    }
    for (int i = 0; i < 60; ++i) f.game.Step();
    uint64_t frames = 0, a0 = bench::Allocations();
    for (auto _ : state) {
        f.game.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(bench::Allocations() - a0) / double(frames);
}
BENCHMARK(BM_WardSteadyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
