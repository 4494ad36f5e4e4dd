// The game opens no network connection: its binary calls none of the socket functions, and a whole
// scripted session traced by strace opens no socket.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "run_game.hpp"

namespace {

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

std::string Slurp(const std::string& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Privacy, TheGameBinaryCallsNoSocketFunction) {
    if (!Have("nm")) GTEST_SKIP() << "nm is not installed";
    const std::set<std::string> network = {"socket",   "socketpair",    "connect",     "getaddrinfo", "getnameinfo",
                                           "gethostbyname", "gethostbyname_r", "gethostbyname2", "bind",
                                           "listen",   "accept",        "accept4",     "sendto",      "sendmsg",
                                           "recvfrom", "recvmsg"};
    FILE* p = popen(("nm -D --undefined-only " + std::string(TILLOMED_BINARY) + " 2>&1").c_str(), "r");
    ASSERT_TRUE(p);
    char line[512];
    int symbols = 0;
    std::string found;
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string kind, name;
        if (!(in >> kind >> name) || kind != "U") continue;
        ++symbols;
        name = name.substr(0, name.find('@'));  // socket@GLIBC_2.2.5
        if (network.count(name)) found += " " + name;
    }
    pclose(p);
    // Without this count, an nm that failed or listed nothing would leave found empty and the test
    // would pass.
    EXPECT_GT(symbols, 20) << "nm listed the binary's imports";
    EXPECT_EQ(found, "") << "the game binary imports network functions";
}

TEST(Privacy, AScriptedSessionOpensNoSocket) {
    if (!Have("strace")) GTEST_SKIP() << "strace is not installed";
    // A folder of this run's own: several test runs may share the temporary folder.
    const std::string dir = ::testing::TempDir() + "tillomed_privacy_" + std::to_string(getpid());
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/data'").c_str());
    // The script is written below through a temporary stream that closes at the end of its
    // statement, so the whole text is in the file before the game starts.
    const std::string script = dir + "/session.play", trace = dir + "/network.trace";
    // Launches, the rate prompt and the grown-ups' gate passed, the map and a ward, with a store on disk.
    std::ofstream(script) << "wait 1.2\n"
                             "setstore appStartedNumber int 4\n"
                             "restart\n"
                             "wait 1.2\n"
                             "tap StarBG5\n"
                             "wait 0.6\n"
                             "expect text Words \"eight, seven, seven\"\n"
                             "tap Key8\ntap Key7\ntap Key7\n"
                             "wait 1.8\n"
                             "expect opened 1\n"
                             "tap PlayButton\n"
                             "wait 2.6\n"
                             "expect scene HospitalSelect\n"
                             "tap Hospital1//PlayButton\n"
                             "wait 2.6\n"
                             "expect scene Ward\n"
                             "pause\nresume\n";
    // LeakSanitizer cannot run under ptrace: a sanitizer build is traced without it.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 120 strace -f -qq -e trace=network -e signal=none -o '" + trace + "' " + TILLOMED_BINARY +
                            " --script '" + script + "' --seed 1 --data-dir '" + dir + "/data' 2>&1";
    // The status stays -1 if popen fails and becomes -1 if the shell ends abnormally, so the
    // assertion below cannot mistake either for success.
    apptest::RunResult r{-1, {}};
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Only a failed run that mentions ptrace is skipped, as where tracing is forbidden; other
    // failures go on to the assertion.
    if (r.status != 0 && r.output.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    // Slurp returns the same empty string for a missing trace as for one without calls, so the
    // file must be shown to exist first.
    std::ifstream probe(trace);
    ASSERT_TRUE(probe.good()) << "strace wrote no trace";
    // The options -qq and signal=none keep strace's own exit and signal lines out of the file, so
    // an empty trace means no network call was recorded.
    EXPECT_EQ(Slurp(trace), "") << "network calls during the session";
    // A failed ASSERT or a skip returns before this and leaves the folder behind, with the script
    // and any trace still there to inspect.
    std::system(("rm -rf '" + dir + "'").c_str());
}
