// The store on disk: a save of 30 changed keys (the most the game changes at one pause) with its
// median and 99th percentile, and opening a store of 30 keys with its check and load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/log.hpp"
#include "platform/sqlite_store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 30;

// A store file in its own temporary directory, removed afterwards. The directory is on the same
// kind of disk as a player's data directory, so each save pays its real sync.
struct BenchDir {
    fs::path dir = fs::temp_directory_path() / ("tillomed_store_bench_" + std::to_string(::getpid()));
    BenchDir() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~BenchDir() { fs::remove_all(dir); }
    std::string file() const { return (dir / plat::kStoreFileName).string(); }
};

void Change(plat::Store& s, int n) {
    for (int k = 0; k < kKeys; ++k) {
        std::string key = "Key" + std::to_string(k);
        if (k % 3 == 0) s.SetInt(key, n);
        if (k % 3 == 1) s.SetFloat(key, float(n) * 0.5f);
        if (k % 3 == 2) s.SetString(key, "value " + std::to_string(n));
    }
}

// Each iteration's own time, so the figures can show its spread and not only its mean.
class Samples {
public:
    using Clock = std::chrono::steady_clock;
    void Add(benchmark::State& state, Clock::time_point t0) {
        double sec = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(sec);
        us_.push_back(sec * 1e6);
    }
    void Report(benchmark::State& state) {
        if (us_.empty()) return;
        std::sort(us_.begin(), us_.end());
        auto at = [&](double p) { return us_[std::min(us_.size() - 1, size_t(p * double(us_.size() - 1) + 0.5))]; };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
    }

private:
    std::vector<double> us_;
};

void BM_SaveThirtyChangedKeys(benchmark::State& state) {
    BenchDir d;
    plat::Log log;
    auto s = plat::SqliteStore::Open(d.file(), log);
    if (!s) {
        state.SkipWithError("no store");
        return;
    }
    Samples samples;
    int n = 0;
    for (auto _ : state) {
        Change(*s, ++n);
        auto t0 = Samples::Clock::now();
        if (!s->Save()) {
            state.SkipWithError("save failed");
            return;
        }
        samples.Add(state, t0);
    }
    samples.Report(state);
}
BENCHMARK(BM_SaveThirtyChangedKeys)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_OpenAndLoadThirtyKeys(benchmark::State& state) {
    BenchDir d;
    plat::Log log;
    {
        auto s = plat::SqliteStore::Open(d.file(), log);
        Change(*s, 1);
        s->Save();
    }
    Samples samples;
    for (auto _ : state) {
        auto t0 = Samples::Clock::now();
        auto s = plat::SqliteStore::Open(d.file(), log);
        benchmark::DoNotOptimize(s->GetInt("Key0"));
        s.reset();  // closing is part of a run's start and end
        samples.Add(state, t0);
    }
    samples.Report(state);
}
BENCHMARK(BM_OpenAndLoadThirtyKeys)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
