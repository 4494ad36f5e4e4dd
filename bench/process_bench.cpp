// Whole-process figures: start-up to the first presented frame against the floor program, peak
// resident memory of a visit played in a window, and the size of what ships.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    int in = -1, out = -1;
};

// Starts a program with its standard input and output on pipes, the video on SDL's dummy driver
// (no display needed) and the audio on its dummy driver too, so the mixer's cost counts.
bool Spawn(const std::vector<std::string>& args, Child& c) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("SDL_VIDEODRIVER=", 0) != 0 && v.rfind("SDL_AUDIODRIVER=", 0) != 0) env.push_back(v);
    }
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> argv, envp;
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    int rc = posix_spawn(&c.pid, a[0].c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(toChild[0]);
    close(fromChild[1]);
    c.in = toChild[1];
    c.out = fromChild[0];
    if (rc != 0) {
        close(c.in);
        close(c.out);
        return false;
    }
    return true;
}

// Reads until a line "ok"; false at the end of the output first.
bool WaitForOk(int fd) {
    std::string line;
    char ch;
    while (read(fd, &ch, 1) == 1) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        if (line == "ok") return true;
        line.clear();
    }
    return false;
}

// Exit status and peak resident memory (KiB) of a finished child.
bool Reap(Child& c, long& maxRssKiB) {
    if (c.in >= 0) close(c.in);
    if (c.out >= 0) close(c.out);
    int status = 0;
    rusage ru{};
    if (wait4(c.pid, &status, 0, &ru) != c.pid) return false;
    maxRssKiB = ru.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Spawn to the "ok" that follows the first presented frame, in milliseconds; < 0 on failure.
double FirstFrameMs(const std::vector<std::string>& args, long& rss) {
    auto t0 = std::chrono::steady_clock::now();
    Child c;
    if (!Spawn(args, c)) return -1;
    const char cmd[] = "frames 1\n";
    bool ok = write(c.in, cmd, sizeof cmd - 1) == ssize_t(sizeof cmd - 1) && WaitForOk(c.out);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ok = Reap(c, rss) && ok;
    return ok ? ms : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The game and the floor, alternately in the same run, so both see the same machine and caches.
// The game starts with a data directory, as a player's does: the run before has kept the first
// frame's pictures there. Its first start of an empty data directory (which rasterises them) is
// timed too, in the same turns.
void BM_FirstFrameAgainstFloor(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("tillomed_bench_start_" + std::to_string(getpid()));
    const fs::path empty = data.string() + "_empty";
    const std::vector<std::string> game{TILLOMED_BINARY, "--script", "-", "--window", "--data-dir", data.string()};
    const std::vector<std::string> first{TILLOMED_BINARY, "--script", "-", "--window", "--data-dir", empty.string()};
    const std::vector<std::string> floor{TILLOMED_FLOOR_BINARY};
    std::vector<double> g, f, c;
    long rss = 0;
    fs::remove_all(data);
    // One untimed run of each warms the page cache (and fills the game's data directory).
    FirstFrameMs(game, rss);
    FirstFrameMs(floor, rss);
    for (auto _ : state) {
        fs::remove_all(empty);
        double fm = FirstFrameMs(floor, rss), gm = FirstFrameMs(game, rss), cm = FirstFrameMs(first, rss);
        if (fm < 0 || gm < 0 || cm < 0) {
            state.SkipWithError(fm < 0 ? "the floor program failed" : "the game did not present a frame");
            break;
        }
        f.push_back(fm);
        g.push_back(gm);
        c.push_back(cm);
        state.SetIterationTime(gm / 1000);
    }
    fs::remove_all(data);
    fs::remove_all(empty);
    state.counters["game_ms"] = Median(g);
    state.counters["first_start_ms"] = Median(c);
    state.counters["floor_ms"] = Median(f);
    state.counters["ratio"] = Median(g) / Median(f);
}
BENCHMARK(BM_FirstFrameAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// Peak resident memory of the scripted hospital-1 visits played in a window (in real time: about
// a minute and a half a run), with a data directory as a player has. The first run of a new data
// directory synthesises the sounds it plays and keeps them; the figure is the second run's, which
// finds them there (its saved progress removed, so that it plays the same visit), beside the
// first run's and the floor's.
void BM_VisitPeakMemory(benchmark::State& state) {
    namespace fs = std::filesystem;
    const std::string script = std::string(TILLOMED_TEST_DIR) + "/scenarios/tools_hospital1_visits.play";
    const fs::path data = fs::temp_directory_path() / ("tillomed_bench_data_" + std::to_string(getpid()));
    long firstRss = 0, gameRss = 0, floorRss = 0;
    for (auto _ : state) {
        fs::remove_all(data);
        for (long* rss : {&firstRss, &gameRss}) {
            for (const char* f : {"store.sqlite3", "store.sqlite3-journal", "store.sqlite3-wal"}) fs::remove(data / f);
            Child c;
            if (!Spawn({TILLOMED_BINARY, "--script", script, "--window", "--seed", "1", "--data-dir", data.string()}, c) ||
                !Reap(c, *rss)) {
                fs::remove_all(data);
                state.SkipWithError("the visit script failed in a window");
                return;
            }
        }
        if (FirstFrameMs({TILLOMED_FLOOR_BINARY}, floorRss) < 0) {
            state.SkipWithError("the floor program failed");
            return;
        }
    }
    fs::remove_all(data);
    state.counters["peak_rss_mib"] = double(gameRss) / 1024;
    state.counters["first_run_rss_mib"] = double(firstRss) / 1024;
    state.counters["floor_rss_mib"] = double(floorRss) / 1024;
}
BENCHMARK(BM_VisitPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

// What a player downloads: the installed binary (stripped) and the data it reads, as tar.xz.
void BM_PackageSize(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path prefix = fs::temp_directory_path() / ("tillomed_bench_install_" + std::to_string(getpid()));
    const std::string cmd = "cmake --install '" TILLOMED_BUILD_DIR "' --prefix '" + prefix.string() +
                            "' --strip >/dev/null && tar -C '" + prefix.string() +
                            "' --sort=name --owner=0 --group=0 --mtime=@0 -cf - bin share/tillomed | xz -6 | wc -c";
    double bytes = 0, raw = 0;
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        long n = -1;
        if (!p || std::fscanf(p, "%ld", &n) != 1 || pclose(p) != 0 || n <= 0) {
            fs::remove_all(prefix);
            state.SkipWithError("cannot install and pack the game (cmake, tar and xz are needed)");
            return;
        }
        bytes = double(n);
        raw = 0;
        for (auto& e : fs::recursive_directory_iterator(prefix / "share/tillomed"))
            if (e.is_regular_file()) raw += double(e.file_size());
        raw += double(fs::file_size(prefix / "bin/tillomed"));
        fs::remove_all(prefix);
    }
    state.counters["xz_mb"] = bytes / 1e6;
    state.counters["unpacked_mb"] = raw / 1e6;
}
BENCHMARK(BM_PackageSize)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
