// Debug log. The game's debug lines can be switched off as a whole; errors (bad scene data, broken
// assets) are always written, because they are for the person running the game, not the player.
#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace plat {

class Log {
public:
    void SetEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void Debug(const std::string& line);
    void Warn(const std::string& line);
    void Error(const std::string& line);
    // Everything written, kept for tests and for the script runner.
    void SetCapture(bool on) { capture_ = on; }
    const std::vector<std::string>& captured() const { return lines_; }
    void ClearCaptured() { lines_.clear(); }
    // Where lines go; stderr by default.
    void SetSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    void SetQuiet(bool q) { quiet_ = q; }

private:
    void Write(const std::string& line, bool always);
    bool enabled_ = true;
    bool capture_ = false;
    bool quiet_ = false;
    std::vector<std::string> lines_;
    std::function<void(const std::string&)> sink_;
};

}  // namespace plat
