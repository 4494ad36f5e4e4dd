/*
 * Sends all lines through Write, which drops disabled debug lines, then captures, then prints;
 * capturing comes before the quiet test, so a quiet log still collects lines.
 */
#include "platform/log.hpp"

#include <cstdio>

namespace plat {

void Log::Write(const std::string& line, bool always) {
    if (!always && !enabled_) return;
    if (capture_) lines_.push_back(line);
    if (quiet_) return;
    if (sink_) {
        sink_(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void Log::Debug(const std::string& line) { Write(line, false); }
void Log::Warn(const std::string& line) { Write("warning: " + line, true); }
void Log::Error(const std::string& line) { Write("error: " + line, true); }

}  // namespace plat
