// Engine frame cost and headless play speed on a busy fixture: 500 objects, 50 trigger areas
// (half of them moving through the others) and 100 running timed sequences.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "alloc_count.hpp"
#include "app/register_types.hpp"
#include "engine/registry.hpp"
#include "engine/trigger.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "platform/clock.hpp"
#include "platform/headless_device.hpp"
#include "platform/log.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"

namespace {

// Bounces inside a box every frame (the objects with trigger areas), or runs one timed sequence
// that waits and counts. Most objects of a real scene are static art: they carry a component that
// needs no per-frame hook.
class Busy : public eng::Component {
public:
    eng::Vec2 velocity{0, 0};
    int ticks = 0;
    bool moves = false;
    bool withSequence = false;
    void OnStart() override {
        if (withSequence) StartSequence("Tick", Tick());
    }
    void OnFrame() override {
        if (!moves) return;
        float dt = world().deltaTime();
        eng::Vec3 p = object().localPosition();
        p.x += velocity.x * dt;
        p.y += velocity.y * dt;
        if (p.x < -4 || p.x > 4) velocity.x = -velocity.x;
        if (p.y < -7 || p.y > 7) velocity.y = -velocity.y;
        object().SetLocalPosition(p);
    }
    void OnContactStay(eng::Object&) override { ++ticks; }

private:
    eng::Sequence Tick() {
        while (true) {
            co_await eng::Wait(0.05f);
            ++ticks;
            co_await eng::NextFrame();
        }
    }
};

class Static : public eng::Component {};

struct Fixture {
    plat::Log log;
    plat::MemoryStore store;
    plat::ManualClock clock;
    std::unique_ptr<plat::LoggingAds> ads;
    plat::RecordingUrlOpener url;
    std::unique_ptr<plat::HeadlessDevice> device;
    std::unique_ptr<eng::World> world;

    Fixture() {
        app::RegisterAllTypes();
        static bool registered = false;
        if (!registered) {
            eng::Registry::Global().Add<Busy>("BenchBusy");
            eng::Registry::Global().Add<Static>("BenchStatic");
            registered = true;
        }
        log.SetQuiet(true);
        ads = std::make_unique<plat::LoggingAds>(log);
        device = std::make_unique<plat::HeadlessDevice>(log);
        eng::Services s;
        s.device = device.get();
        s.store = &store;
        s.clock = &clock;
        s.ads = ads.get();
        s.url = &url;
        s.log = &log;
        world = std::make_unique<eng::World>(s);
        auto& cam = world->Create("Main Camera");
        cam.SetLocalPosition({0, 0, -10});
        cam.Add<eng::Camera>();
        int areas = 0, sequences = 0;
        // 50 groups of 10 objects: a parent and nine children; the first child of each group moves
        // with a trigger area, a hundred others run a sequence, the rest are static.
        for (int g = 0; g < 50; ++g) {
            auto& parent = world->Create("Group" + std::to_string(g));
            parent.SetLocalPosition({float(g % 10) - 5, float(g / 10) * 2 - 5, 0});
            parent.Add<Static>();
            for (int c = 0; c < 9; ++c) {
                auto& o = world->Create("Item" + std::to_string(c), &parent);
                if (c == 0 && areas < 50) {
                    auto& b = o.Add<Busy>();
                    b.moves = true;
                    b.velocity = {float((g * 7) % 5) - 2.0f, float((g * 3) % 7) - 3.0f};
                    auto& a = o.Add<eng::TriggerArea>();
                    a.shape = (g % 2) ? eng::AreaShape::Circle : eng::AreaShape::Box;
                    a.size = {0.8f, 0.8f};
                    a.radius = 0.4f;
                    ++areas;
                } else if (sequences < 100) {
                    o.Add<Busy>().withSequence = true;
                    ++sequences;
                } else {
                    o.Add<Static>();
                }
            }
        }
        for (int i = 0; i < 3; ++i) world->Frame(1.0f / 60.0f);
    }
};

void BM_EngineFrame(benchmark::State& state) {
    Fixture f;
    // Ten seconds of play first: buffers reach the sizes the fixture needs.
    for (int i = 0; i < 600; ++i) f.world->Frame(1.0f / 60.0f);
    uint64_t frames = 0, a0 = bench::Allocations();
    for (auto _ : state) {
        f.world->Frame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(bench::Allocations() - a0) / double(frames);
    state.counters["objects"] = double(f.world->AllObjects().size());
    state.counters["areas"] = double(f.world->areaCount());
    state.counters["sequences"] = double(f.world->sequenceCount());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Headless play as the script runner does it: the device clock moves with game time.
void BM_HeadlessPlaySpeed(benchmark::State& state) {
    Fixture f;
    const float dt = 1.0f / 60.0f;
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 600; ++i) {
            f.clock.Advance(dt);
            f.world->Frame(dt);
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += 600 * double(dt);
    }
    state.counters["game_seconds_per_second"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_HeadlessPlaySpeed)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

extern "C" char** environ;

// The whole game process, cold: start, load the showcase fixture, draw its first frame into a PNG
// and exit.
void BM_ProcessColdStartToFirstFrame(benchmark::State& state) {
    std::string bin = TILLOMED_BINARY;
    std::string scene = std::string(TILLOMED_TEST_DIR) + "/fixtures/scenes/showcase.json";
    std::string shot = "/tmp/tillomed_bench_first_frame.png";
    std::vector<std::string> args{bin, "--headless", "--scene", scene, "--screenshot", shot};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the game binary");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not draw its first frame");
            return;
        }
    }
    std::remove(shot.c_str());
}
BENCHMARK(BM_ProcessColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
