// A collected bonus star is on disk the moment the tap is answered: the game killed right after it
// (no quit, no pause) starts again with the star and the hospital it opened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../platform/store_fixture.hpp"
#include "core/global_variables.hpp"
#include "core/keys.hpp"

namespace {

using namespace storetest;

// The game driven through --script -, one command at a time.
class Driven {
public:
    explicit Driven(const std::string& dataDir) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            execl(TILLOMED_BINARY, TILLOMED_BINARY, "--data-dir", dataDir.c_str(), "--seed", "1", "--script", "-",
                  (char*)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Driven() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(to_);
        close(from_);
    }
    // Sends one command and reads up to its "ok"; false (with what was seen) when the game fails it.
    bool Run(const std::string& command, std::string& seen) {
        std::string line = command + "\n";
        if (write(to_, line.data(), line.size()) != ssize_t(line.size())) return false;
        char c;
        std::string last;
        while (read(from_, &c, 1) == 1) {
            seen += c;
            if (c != '\n') {
                last += c;
                continue;
            }
            if (last == "ok") return true;
            last.clear();
        }
        return false;
    }
    void Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

TEST(BonusStarOnDisk, ACollectedStarSurvivesAKillRightAfterTheTap) {
    DataDir d("bonus_star_kill");
    std::string seen;
    {
        Driven g(d.dir());
        for (const char* c : {"setstore StarsNumber int 4", "setstore VremeBrojaca float 0",
                              "setstore VremeQuit string \"Thursday, 01 January 2026 11:00:00\"", "restart", "wait 1.2",
                              "tap PlayButton", "wait 3.5",
                              "expect text BonusStarButton//AnimationHolder/TextHolderImage/TimeLeftText \"Collect\"",
                              "tap BonusStarButton"})
            ASSERT_TRUE(g.Run(c, seen)) << c << "\n" << seen;
        g.Kill();
    }
    plat::Log log = QuietLog();
    auto s = plat::SqliteStore::Open(d.file(), log);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt(core::keys::StarsNumber), 5);
    EXPECT_EQ(s->GetString(core::keys::UnlockedHospital(2)), core::UnlockMarker(2));
    EXPECT_EQ(s->GetFloat(core::keys::VremeBrojaca), 7200);
}

}  // namespace
