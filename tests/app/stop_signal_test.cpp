// The game in a window ends on a closed terminal, Ctrl-C or a kill as it does on its close button:
// what it holds is saved. The window is SDL's dummy display, so no screen is needed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../platform/store_fixture.hpp"

namespace {

using namespace storetest;

struct Running {
    pid_t pid = -1;
    int out = -1;
};

Running StartWindowed(const std::string& dataDir) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(TILLOMED_BINARY, TILLOMED_BINARY, "--data-dir", dataDir.c_str(), "--size", "270x480", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// Reads the game's output until `line` appears (true) or it ends (false).
bool ReadUntil(int fd, const std::string& line, std::string& seen) {
    char buf[512];
    while (seen.find(line) == std::string::npos) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, size_t(n));
    }
    return true;
}

TEST(AppStopSignal, EachStopSignalSavesTheWindowedGame) {
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        DataDir d("signal_" + std::to_string(sig));
        Running g = StartWindowed(d.dir());
        ASSERT_GT(g.pid, 0);
        std::string seen;
        // The launch counter is counted (in memory) on the game's first frames, inside its loop.
        bool started = ReadUntil(g.out, "appStartedNumber 1", seen);
        if (!started && seen.find("no window could be opened") != std::string::npos) {
            waitpid(g.pid, nullptr, 0);
            close(g.out);
            GTEST_SKIP() << "no dummy display: " << seen;
        }
        ASSERT_TRUE(started) << seen;
        kill(g.pid, sig);
        char buf[512];
        while (read(g.out, buf, sizeof buf) > 0) {
        }
        close(g.out);
        int status = 0;
        waitpid(g.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << seen;
        plat::Log log = QuietLog();
        auto s = plat::SqliteStore::Open(d.file(), log);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetInt("appStartedNumber"), 1);
    }
}

}  // namespace
