// Runs the game binary as a person or a driving program would, for the command-line tests.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

struct RunResult {
    int status;          // exit status; -1 when killed by a signal (124: stopped by the time limit)
    std::string output;  // stdout and stderr together
};

// input, when given, is what the game reads on standard input. Test cases run as parallel
// processes, and other builds' suites may run beside this one, so each input file is named by its
// case (tag) and the process. A fault that hangs must fail the case, not stall the suite: the run
// is cut off after a minute.
inline RunResult RunGame(const std::string& tag, const std::string& args, const std::string& input = "") {
    std::string cmd = "timeout 60 " + std::string(TILLOMED_BINARY) + " " + args;
    std::string inFile;
    if (!input.empty()) {
        inFile = ::testing::TempDir() + "tillomed_stdin_" + tag + "_" + std::to_string(::getpid()) + ".txt";
        if (FILE* f = std::fopen(inFile.c_str(), "w")) {
            std::fputs(input.c_str(), f);
            std::fclose(f);
        }
        cmd += " < " + inFile;
    }
    cmd += " 2>&1";
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int st = pclose(p);
    if (!inFile.empty()) std::remove(inFile.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace apptest
