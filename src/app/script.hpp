// Scripted play: one command a line, '#' starts a comment. See README for the command list.
// Exit status: 0 when every expectation held, 1 (with the line and what was seen) when one failed,
// 2 for a script that cannot be read (an unknown command or a bad argument).
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/ref.hpp"

namespace eng {
class Object;
}

namespace app {

class Game;

class ScriptRunner {
public:
    ScriptRunner(Game& game, std::ostream& out, std::ostream& err);

    // Runs every line; stops at the first failure. interactive: answer each command at once,
    // ending its answer with a line "ok", and flush.
    int Run(std::istream& in, bool interactive);
    int RunFile(const std::string& path);
    // Runs one line; returns 0, 1 or 2 as the script's exit status would be.
    int Execute(const std::string& line, int lineNo);
    bool Screenshot(const std::string& path);
    // Where a script's screenshot goes: absolute paths as given, relative ones under --out (by
    // default the system's temporary folder, in "tillomed").
    std::string OutputPath(const std::string& file) const;
    // Where a tap on the object lands: its centre in screen pixels (origin bottom-left).
    eng::Vec2 ScreenCenter(const eng::Object& o);

private:
    int Fail(int lineNo, const std::string& what);
    int Bad(int lineNo, const std::string& what);
    eng::Object* Target(const std::string& t, int lineNo, int& rc);
    eng::Vec2 CanvasToScreen(eng::Vec2 canvas);
    void Frames(int n);
    void Seconds(double s);
    void PointerTo(eng::Vec2 p);
    std::string Describe(const eng::Object& o);

    Game& game_;
    std::ostream& out_;
    std::ostream& err_;
    bool held_ = false;
    eng::Vec2 pointer_;
    // What the held pointer pressed, for dragto; empty once it is gone (or its world is).
    eng::Ref<eng::Object> pressed_;
    int interstitialsAtStart_ = 0;
    size_t urlsAtStart_ = 0;
    uint64_t cuesAtStart_ = 0;
};

// Formats numbers the way scripts print them: up to 4 decimals, no trailing zeros.
std::string Num(double v);

}  // namespace app
