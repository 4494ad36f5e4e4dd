/*
 * Plays a text script against a running game, one command per line, to drive input, move time, and
 * print or check state. A file is first read whole and checked for quoting, command names and
 * argument counts; then Run hands each line to Execute, which splits it, injects device events and
 * steps frames. Standard input skips that first pass and is answered line by line. A result of 0
 * is success, 1 means the game did not match or lacked what was asked for, 2 means the script
 * could not be used as written, and the first non-zero result ends the run. The pointer state
 * lives in the runner between commands, so the pointer moves need a press before them.
 */
#include "app/script.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game.hpp"
#include "engine/audio_source.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"
#include "platform/device.hpp"

namespace app {

using eng::Object;
using eng::Vec2;
using eng::Vec3;

// Gives numbers one short, stable form for output: 2.5 comes out as "2.5" and 86400 as "86400".
// Values that would round to zero are set to zero first, so that -0.00001 does not print with a
// minus sign.
std::string Num(double v) {
    if (std::fabs(v) < 0.00005) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        // The zero trimming stops at the point, which is then dropped too: "86400.0000" becomes
        // "86400." and then "86400", keeping the zeros that belong to the whole part.
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? std::string("0") : s;
}

namespace {

// Bounds on what one command may ask for, so that a typo such as "wait 1e30" is refused at once
// instead of playing for ever: a day of game time per wait, frames or pointer move, and a century
// per clock advance.
constexpr double kMaxScriptSeconds = 86400;
// Comes to 3155760000 seconds, with 365.25 days to the year.
constexpr double kMaxClockAdvance = 100 * 365.25 * 86400;
// Canvas points farther out than this are no point on any screen.
constexpr float kMaxCanvasCoord = 1e6f;

// Splits a line into words; "quoted text" is one word (with \" and \\ escapes, and \n and \r for
// the line breaks that print shows that way).
bool Split(const std::string& line, std::vector<std::string>& out, std::string& err) {
    // The caller's vector is reused, so old words go first. A blank or comment line leaves it
    // empty and still returns true; callers must test for that before reading the first word.
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        // A # starts a comment only where a word would begin: in "tap a#b" it is part of the
        // target, in "tap a # b" it ends the line.
        if (line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // An escaped character other than n or r stands for itself, which covers \" and
                // \\. A backslash at the very end of the line has nothing to escape and is kept as
                // it is; the quote is then reported as unclosed.
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    w += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                } else if (c == '"') {
                    // The closing quote ends the word even with no space after it, so "a"b gives
                    // two words.
                    closed = true;
                    break;
                } else {
                    w += c;
                }
            }
            if (!closed) {
                err = "unclosed quote";
                return false;
            }
            out.push_back("\x01" + w);  // marks a quoted word
            continue;
        }
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
        // No word is ever stored empty: a plain one has at least one character, and a quoted one
        // has at least its marker, even for "". Code that looks at the first character of an
        // argument relies on this.
        out.push_back(w);
    }
    return true;
}

// Commands and how many arguments they take.
struct Shape {
    const char* name;
    // Lowest and highest number of arguments, both allowed, not counting the command itself.
    size_t lo, hi;
    const char* usage;
};
const Shape kShapes[] = {
    {"wait", 1, 1, "wait SECONDS"},
    {"frames", 1, 1, "frames N"},
    {"tap", 1, 1, "tap TARGET"},
    {"press", 1, 1, "press TARGET"},
    {"moveto", 1, 2, "moveto TARGET [SECONDS]"},
    {"move", 2, 3, "move X Y [SECONDS]"},
    {"dragto", 1, 2, "dragto TARGET [SECONDS]"},
    {"release", 0, 0, "release"},
    {"back", 0, 0, "back"},
    {"pause", 0, 0, "pause"},
    {"resume", 0, 0, "resume"},
    {"clock", 1, 1, "clock +SECONDS | clock YYYY-MM-DDTHH:MM:SS"},
    {"restart", 0, 0, "restart"},
    {"setstore", 3, 3, "setstore KEY int|float|string VALUE"},
    {"print", 1, 1, "print TARGET"},
    {"tree", 1, 1, "tree TARGET"},
    {"store", 0, 0, "store"},
    {"expect", 2, 4, "expect scene|active|inactive|fill|text|store|played|ads|opened ..."},
    {"screenshot", 1, 1, "screenshot FILE"},
};

// Returns an empty string when the line is well formed, otherwise the message to show. Needs at
// least one word. It looks only at the name and the count, so "wait abc" passes here and is
// refused when Execute reads the number.
std::string CheckShape(const std::vector<std::string>& words) {
    for (auto& s : kShapes)
        if (words[0] == s.name) {
            size_t n = words.size() - 1;
            if (n < s.lo || n > s.hi) return std::string("usage: ") + s.usage;
            return {};
        }
    // A quoted command name also ends here, because its marker keeps it from matching the table.
    return "unknown command \"" + words[0] + "\"";
}

// Takes off the marker that Split puts before quoted words. Arguments that are free text, such as
// targets, keys and file names, go through this, so quoted and plain spelling mean the same there.
std::string Unquote(const std::string& w) { return (!w.empty() && w[0] == '\x01') ? w.substr(1) : w; }
bool Quoted(const std::string& w) { return !w.empty() && w[0] == '\x01'; }

// The whole word must be a finite number: "1.5s", "nan" and "1e39", which overflows a float, are
// refused. The output may have been written even when this returns false, so use it only after a
// true result.
bool ParseFloat(const std::string& s, float& out) {
    // An empty string has to be caught here, since strtof would stop at its terminating zero and
    // the test below would take that for a complete number.
    if (s.empty() || Quoted(s)) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return *end == 0 && std::isfinite(out);
}

// Durations are checked against their limits before any rounding, so a limit means what it says.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty() || Quoted(s)) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == 0 && std::isfinite(out);
}

// strtoll clamps a number too large for it to the nearest limit and this still returns true. The
// range checks in frames and setstore then refuse the clamped value, so they must stay ahead of
// the casts to int.
bool ParseInt(const std::string& s, long long& out) {
    if (s.empty() || Quoted(s)) return false;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return *end == 0;
}

// The reverse of what Split does inside quotes: a text holding a line break prints as \n on one
// line, and the printed form can be pasted between quotes into a script to get the same text back.
std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        if (c == '\n') {
            o += "\\n";
            continue;
        }
        if (c == '\r') {
            o += "\\r";
            continue;
        }
        o += c;
    }
    return o;
}

}  // namespace

// Notes how many ads, opened addresses and sound cues there were before the script, so that the
// expect checks count only what came after. With 2 interstitials at this point and 5 later,
// "expect ads interstitial 3" holds.
ScriptRunner::ScriptRunner(Game& game, std::ostream& out, std::ostream& err) : game_(game), out_(out), err_(err) {
    interstitialsAtStart_ = game_.ads().interstitials();
    if (auto* u = game_.recordedUrls()) urlsAtStart_ = u->opened.size();
    cuesAtStart_ = game_.cues().total();
}

// For a line that was understood but did not hold or could not be carried out, such as a missing
// object or a failed check. Writes the message and returns 1 for the caller to pass on.
int ScriptRunner::Fail(int lineNo, const std::string& what) {
    err_ << "line " << lineNo << ": " << what << std::endl;
    return 1;
}

// For a line that is wrong in itself, such as a bad number or unknown word. Differs from Fail in
// its result of 2, which lets the caller tell a faulty script from a failed check.
int ScriptRunner::Bad(int lineNo, const std::string& what) {
    err_ << "line " << lineNo << ": " << what << std::endl;
    return 2;
}

// Returns Run's result, or 2 if the file cannot be opened or a line is malformed. The path "-"
// goes straight to interactive mode, since lines typed one at a time cannot be checked ahead.
int ScriptRunner::RunFile(const std::string& path) {
    if (path == "-") return Run(std::cin, true);
    // A directory reads as an empty script, a device as an endless line.
    std::error_code ec;
    // A path that does not exist passes this test and is reported by the open below.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        err_ << path << ": cannot be read (not a regular file)" << std::endl;
        return 2;
    }
    std::ifstream in(path);
    if (!in) {
        err_ << path << ": cannot be read" << std::endl;
        return 2;
    }
    // A script with an unknown command or a wrong number of arguments fails before it plays.
    std::vector<std::string> lines;
    // The whole file is held in memory before the first command plays, so changing it during a
    // long run has no effect on that run.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> words;
        std::string err;
        int lineNo = int(i) + 1;
        if (!Split(lines[i], words, err)) return Bad(lineNo, err);
        if (words.empty()) continue;
        if (std::string why = CheckShape(words); !why.empty()) return Bad(lineNo, why);
    }
    std::string all;
    // One line break per stored line, blank ones included, so Run counts the same line numbers as
    // the check above.
    for (auto& l : lines) all += l + "\n";
    std::istringstream ss(all);
    return Run(ss, false);
}

// Executes lines until one fails, the input ends or the game asks to quit; the last two both
// return 0.
int ScriptRunner::Run(std::istream& in, bool interactive) {
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        int rc = Execute(line, lineNo);
        if (interactive) {
            // Each line that succeeds is answered with "ok", blank and comment lines too, so a
            // program at the other end can wait for one answer per line. A failure sends its
            // message to the error stream instead.
            if (rc == 0) out_ << "ok" << std::endl;
            out_.flush();
        }
        if (rc != 0) return rc;
        // Looked at after each line, so the remaining commands are dropped once the game has asked
        // to quit, without counting as a failure.
        if (game_.world().quitRequested()) break;
    }
    return 0;
}

void ScriptRunner::Frames(int n) {
    for (int i = 0; i < n; ++i) game_.Step();
}

void ScriptRunner::Seconds(double s) {
    int n = int(std::lround(s / double(game_.frameTime())));
    Frames(n);
}

// The point used for pressing and aiming. For an object with a rectangle it is the middle between
// two opposite corners, which does not depend on where the position lies within the rectangle;
// other objects use their position.
Vec2 ScriptRunner::ScreenCenter(const Object& o) {
    auto& w = game_.world();
    if (o.hasRect()) {
        Vec3 c[4];
        o.WorldCorners(c);
        Vec3 mid{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0};
        return w.WorldToScreen(mid);
    }
    return w.WorldToScreen(o.position());
}

// Canvas coordinates start at the middle of the screen. On a 540 by 960 screen with a canvas 1920
// high, one unit is half a pixel, so (100, 200) becomes (270 + 50, 480 + 100) = (320, 580).
Vec2 ScriptRunner::CanvasToScreen(Vec2 canvas) {
    auto& w = game_.world();
    Vec2 size = w.canvasSize();
    // The canvas always spans the screen's height (a landscape screen keeps it narrower than the
    // screen), so its units per pixel come from there.
    float perUnit = float(w.screenHeight()) / size.y;
    return {float(w.screenWidth()) / 2 + canvas.x * perUnit, float(w.screenHeight()) / 2 + canvas.y * perUnit};
}

// Keeps the remembered position equal to the one last injected; the next move starts from it and
// release sends it. It steps no frame itself, so callers follow it with one.
void ScriptRunner::PointerTo(Vec2 p) {
    pointer_ = p;
    game_.device().Inject({plat::DeviceEvent::Kind::PointerMove, p.x, p.y});
}

// Looks an object up and reports it if missing. rc is written only on failure, so the caller
// returns rc when it gets null. The plain pointer should not be used after a frame has run,
// because that frame may destroy the object.
Object* ScriptRunner::Target(const std::string& t, int lineNo, int& rc) {
    Object* o = game_.world().Find(Unquote(t));
    if (!o) rc = Fail(lineNo, "no object \"" + Unquote(t) + "\"");
    return o;
}

// Builds the single line that print shows and that several expect failures quote. Parts that
// depend on a component appear only if the object has it.
std::string ScriptRunner::Describe(const Object& o) {
    std::ostringstream s;
    Vec3 p = o.position();
    s << o.path() << " active=" << (o.activeInHierarchy() ? 1 : 0) << " pos=" << Num(p.x) << "," << Num(p.y) << ","
      << Num(p.z);
    if (o.hasRect()) {
        Vec2 a = o.anchoredPosition();
        s << " anchored=" << Num(a.x) << "," << Num(a.y);
    }
    if (auto* img = o.Get<eng::Image>()) s << " fill=" << Num(img->fillAmount);
    if (auto* txt = o.Get<eng::Text>()) s << " text=\"" << Escape(txt->text) << "\"";
    if (auto* src = o.Get<eng::AudioSource>()) s << " playing=" << (src->IsPlaying() ? 1 : 0);
    // An image takes precedence over a sprite renderer: if both are present, only the image's
    // sprite is considered, even when it is empty.
    if (auto* img = o.Get<eng::Image>()) {
        if (!img->sprite.empty()) s << " sprite=" << img->sprite;
    } else if (auto* sr = o.Get<eng::SpriteRenderer>()) {
        if (!sr->sprite.empty()) s << " sprite=" << sr->sprite;
    }
    return s.str();
}

// Absolute paths are used unchanged. A relative one is placed under the output folder from the
// options, or under a folder in the system's temporary directory if none is set.
std::string ScriptRunner::OutputPath(const std::string& file) const {
    namespace fs = std::filesystem;
    if (file.empty() || fs::path(file).is_absolute()) return file;
    // Scripts are often run from the source tree; their pictures must not land in it.
    std::error_code ec;
    fs::path dir = game_.options().outDir;
    if (dir.empty()) dir = fs::temp_directory_path(ec) / "tillomed";
    // Errors are collected in ec and not reported from here; the caller goes by the result of the
    // screenshot itself.
    fs::create_directories(dir, ec);
    return (dir / file).string();
}

bool ScriptRunner::Screenshot(const std::string& path) {
    auto& dev = game_.device();
    plat::Renderer* r = dev.renderer();
    if (!r) {
        err_ << "screenshot: no renderer" << std::endl;
        return false;
    }
    // Draws without stepping, so taking a picture does not advance the game by a frame.
    game_.world().Draw();
    return r->Screenshot(path);
}

// Runs one line and returns 0, 1 or 2 as described at the top. The checks made before playing a
// file are repeated here because interactive lines come in without them.
int ScriptRunner::Execute(const std::string& raw, int lineNo) {
    std::vector<std::string> w;
    std::string err;
    if (!Split(raw, w, err)) return Bad(lineNo, err);
    if (w.empty()) return 0;
    // The command and its number of arguments; each command below checks what its arguments say.
    if (std::string why = CheckShape(w); !why.empty()) return Bad(lineNo, why);
    const std::string cmd = w[0];
    auto argc = w.size() - 1;
    // The table gives expect one wide range for all its checks; this narrows it for each check.
    // The count includes the name of the check, so "expect scene NAME" has 2.
    auto needArgs = [&](size_t lo, size_t hi, const char* usage) -> int {
        if (argc < lo || argc > hi) return Bad(lineNo, std::string("usage: ") + usage);
        return 0;
    };
    plat::Device* dev = &game_.device();
    using K = plat::DeviceEvent::Kind;
    auto& world = game_.world();
    int rc = 0;

    if (cmd == "wait") {
        double s;
        if (!ParseDouble(w[1], s) || s < 0) return Bad(lineNo, "wait: bad number of seconds \"" + w[1] + "\"");
        if (s > kMaxScriptSeconds)
            return Bad(lineNo, "wait: at most " + Num(kMaxScriptSeconds) + " seconds (a day of game time), got " + w[1]);
        Seconds(s);
        return 0;
    }
    if (cmd == "frames") {
        long long n;
        if (!ParseInt(w[1], n) || n < 0) return Bad(lineNo, "frames: bad count \"" + w[1] + "\"");
        // With a frame time of 1/60 second this is 5184000. The count is compared as a long long,
        // and only a value within the limit is cast to int.
        long long most = std::llround(kMaxScriptSeconds / double(game_.frameTime()));
        if (n > most)
            return Bad(lineNo, "frames: at most " + std::to_string(most) + " frames (a day of game time), got " + w[1]);
        Frames(int(n));
        return 0;
    }
    // Both put the pointer down at the object's centre and play a frame; tap then lifts it and
    // plays another. Down and up are in separate frames, so the game gets to run once with the
    // pointer held.
    if (cmd == "tap" || cmd == "press") {
        Object* o = Target(w[1], lineNo, rc);
        if (!o) return rc;
        pointer_ = ScreenCenter(*o);
        eng::Ref<Object> target(o);  // the frame below may destroy it
        // An earlier press is ended first, so the game does not get two downs in a row.
        if (held_) dev->Inject({K::PointerUp, pointer_.x, pointer_.y});
        dev->Inject({K::PointerDown, pointer_.x, pointer_.y});
        held_ = true;
        // What the finger lands on; dragto aims it. Without a pointer target there, the object named.
        pressed_ = world.HitTest(pointer_);
        // Settled before the frame runs, because the frame may move or destroy what is under the
        // pointer.
        if (!pressed_) pressed_ = target;
        Frames(1);
        if (cmd == "tap") {
            dev->Inject({K::PointerUp, pointer_.x, pointer_.y});
            held_ = false;
            pressed_ = nullptr;
            Frames(1);
        }
        return 0;
    }
    // Arguments are read before the held test, so a malformed number gives 2 even when nothing is
    // pressed. The goal is worked out once, at the start; a target that moves meanwhile is not
    // followed.
    if (cmd == "moveto" || cmd == "move" || cmd == "dragto") {
        Vec2 goal;
        size_t timeArg;
        if (cmd == "move") {
            float x, y;
            if (!ParseFloat(w[1], x) || !ParseFloat(w[2], y) || std::fabs(x) > kMaxCanvasCoord ||
                std::fabs(y) > kMaxCanvasCoord)
                return Bad(lineNo, "move: bad canvas point (each coordinate within " + Num(kMaxCanvasCoord) + ")");
            goal = CanvasToScreen({x, y});
            timeArg = 3;
        } else {
            Object* o = Target(w[1], lineNo, rc);
            if (!o) return rc;
            goal = ScreenCenter(*o);
            // The optional duration comes after X and Y for move, but right after the target for
            // the other two.
            timeArg = 2;
        }
        double secs = 0.3;
        if (w.size() > timeArg && (!ParseDouble(w[timeArg], secs) || secs < 0 || secs > kMaxScriptSeconds))
            return Bad(lineNo, cmd + ": bad number of seconds \"" + w[timeArg] + "\" (0 to " +
                                   Num(kMaxScriptSeconds) + ")");
        if (!held_) return Fail(lineNo, cmd + ": the pointer is not held (press first)");
        // At least one frame, so that a duration of 0 still gets to the goal and the divisions by
        // n are defined.
        int n = std::max(1, int(std::lround(secs / double(game_.frameTime()))));
        if (cmd != "dragto") {
            Vec2 from = pointer_;
            // Counts from 1 to n, so the first frame already moves and the last one lands on the
            // goal. With n = 4 the pointer is at 1/4, 2/4, 3/4 and the end.
            for (int i = 1; i <= n; ++i) {
                PointerTo(eng::Lerp(from, goal, float(i) / float(n)));
                Frames(1);
            }
            return 0;
        }
        // Aim the pressed object, not the finger: each frame move the pointer by how far the object
        // still is from where it should be by now.
        eng::Ref<Object> obj = pressed_;
        if (!obj) return Fail(lineNo, "dragto: nothing was pressed");
        Vec2 start = ScreenCenter(*obj);
        // The first n frames follow the timed path; up to 600 more let an object that lags behind
        // settle. Running out of them does not fail the command, so a script that needs the object
        // in place should check that with expect.
        for (int i = 1; i <= n + 600; ++i) {
            // The dragged object may be destroyed on the way (eaten, dropped into a bin): the drag ends.
            if (!obj) break;
            float t = std::min(1.0f, float(i) / float(n));
            Vec2 want = eng::Lerp(start, goal, t);
            Vec2 now = ScreenCenter(*obj);
            // Along one axis: the object starts at 100, the goal is 200, n is 10 and the finger is
            // at 103. The first frame wants 110 and sees 100, so the finger moves to 113. If the
            // object follows, the next frame moves it to 123, and the 3 pixels between finger and
            // centre are kept.
            Vec2 err2 = want - now;
            // Stops once the object is within half a pixel of the goal, but not before the
            // requested time has been played.
            if (i > n && err2.length() < 0.5f) break;
            PointerTo(pointer_ + err2);
            Frames(1);
        }
        return 0;
    }
    // Sends the up at the last pointer position, whether or not a press is being held.
    if (cmd == "release") {
        dev->Inject({K::PointerUp, pointer_.x, pointer_.y});
        held_ = false;
        pressed_ = nullptr;
        Frames(1);
        return 0;
    }
    if (cmd == "back" || cmd == "pause" || cmd == "resume") {
        dev->Inject({cmd == "back" ? K::Back : cmd == "pause" ? K::Pause : K::Resume, 0, 0});
        Frames(1);
        return 0;
    }
    if (cmd == "clock") {
        auto* clock = game_.manualClock();
        if (!clock) return Bad(lineNo, "clock: the device clock is the system's");
        // Only a leading + means an advance; anything else is read as a full date and time. A lone
        // + leaves an empty number, which is refused. No frame is played, so the game first runs
        // with the new time at the next command that steps.
        if (w[1][0] == '+') {
            double s;
            if (!ParseDouble(w[1].substr(1), s) || s < 0 || s > kMaxClockAdvance)
                return Bad(lineNo, "clock: bad seconds \"" + w[1] + "\" (0 to " + Num(kMaxClockAdvance) + ", a century)");
            clock->Advance(s);
        } else {
            auto t = plat::ParseIso(w[1]);
            if (!t) return Bad(lineNo, "clock: expected +SECONDS or YYYY-MM-DDTHH:MM:SS, got \"" + w[1] + "\"");
            clock->Set(*t);
        }
        return 0;
    }
    if (cmd == "restart") {
        // No up event is sent. The press is simply forgotten, so a later moveto or dragto needs a
        // new press.
        held_ = false;
        pressed_ = nullptr;  // its world is gone
        game_.Restart();
        return 0;
    }
    // Numbers are parsed from the word as written, so a quoted number is refused for int and
    // float. A refused value returns before the store is touched.
    if (cmd == "setstore") {
        std::string key = Unquote(w[1]), type = w[2], value = Unquote(w[3]);
        auto& store = game_.store();
        if (type == "int") {
            long long v;
            if (!ParseInt(w[3], v) || v < INT32_MIN || v > INT32_MAX) return Bad(lineNo, "setstore: bad int \"" + value + "\"");
            store.SetInt(key, int(v));
        } else if (type == "float") {
            float v;
            if (!ParseFloat(w[3], v)) return Bad(lineNo, "setstore: bad float \"" + value + "\"");
            store.SetFloat(key, v);
        } else if (type == "string") {
            store.SetString(key, value);
        } else {
            return Bad(lineNo, "setstore: type must be int, float or string, got \"" + type + "\"");
        }
        store.Save();
        return 0;
    }
    if (cmd == "print") {
        Object* o = Target(w[1], lineNo, rc);
        if (!o) return rc;
        out_ << Describe(*o) << std::endl;
        return 0;
    }
    if (cmd == "tree") {
        Object* o = Target(w[1], lineNo, rc);
        if (!o) return rc;
        // The lambda receives itself as an argument because it cannot refer to its own name. Each
        // parent is written before its children, and inactive objects are listed as well, with
        // active=0.
        auto walk = [&](auto&& self, const Object& x) -> void {
            out_ << x.path() << " active=" << (x.activeInHierarchy() ? 1 : 0) << "\n";
            for (Object* c : x.children()) self(self, *c);
        };
        walk(walk, *o);
        out_.flush();
        return 0;
    }
    if (cmd == "store") {
        // Escaped as print escapes text, so that no stored value can pass for an "ok" or a key line.
        for (auto& [k, v] : game_.store().All()) out_ << Escape(k) << "=" << Escape(plat::StoreValueText(v)) << "\n";
        out_.flush();
        return 0;
    }
    if (cmd == "screenshot") {
        std::string file = OutputPath(Unquote(w[1]));
        if (!Screenshot(file)) return Fail(lineNo, "screenshot: could not write \"" + file + "\"");
        return 0;
    }
    if (cmd == "expect") {
        const std::string what = w[1];
        if (what == "scene") {
            if ((rc = needArgs(2, 2, "expect scene NAME"))) return rc;
            std::string want = Unquote(w[2]);
            const std::string& name = world.currentSceneName();
            std::string number = std::to_string(world.currentSceneNumber());
            // Either the name or the number may match, both compared as text, so "3" fits scene
            // number 3 but "03" does not.
            if (name != want && number != want)
                return Fail(lineNo, "expected scene \"" + want + "\", saw \"" + name + "\" (number " + number + ")");
            return 0;
        }
        if (what == "active" || what == "inactive") {
            if ((rc = needArgs(2, 2, "expect active|inactive TARGET"))) return rc;
            // A missing object fails both checks: "inactive" requires that the object exists.
            Object* o = Target(w[2], lineNo, rc);
            if (!o) return rc;
            bool want = what == "active";
            if (o->activeInHierarchy() != want)
                return Fail(lineNo, "expected \"" + o->path() + "\" " + what + ", saw " + Describe(*o));
            return 0;
        }
        if (what == "playing" || what == "silent") {
            if ((rc = needArgs(2, 2, "expect playing|silent TARGET"))) return rc;
            Object* o = Target(w[2], lineNo, rc);
            if (!o) return rc;
            auto* src = o->Get<eng::AudioSource>();
            // Reported for silent as well, so an object without a source does not count as silent.
            if (!src) return Fail(lineNo, "\"" + o->path() + "\" has no audio source");
            bool want = what == "playing";
            if (src->IsPlaying() != want)
                return Fail(lineNo, "expected \"" + o->path() + "\" " + what + ", saw " + Describe(*o));
            return 0;
        }
        if (what == "fill") {
            if ((rc = needArgs(4, 4, "expect fill TARGET OP VALUE"))) return rc;
            std::string op = w[3];
            float v;
            if (!ParseFloat(w[4], v)) return Bad(lineNo, "expect fill: bad value \"" + Unquote(w[4]) + "\"");
            // The operator is checked before the object is looked up. This also lets the chain
            // below treat its last branch as >=.
            if (op != "==" && op != "!=" && op != "<" && op != "<=" && op != ">" && op != ">=")
                return Bad(lineNo, "expect fill: OP must be one of == != < <= > >=, got \"" + op + "\"");
            Object* o = Target(w[2], lineNo, rc);
            if (!o) return rc;
            auto* img = o->Get<eng::Image>();
            if (!img) return Fail(lineNo, "\"" + o->path() + "\" has no image to read a fill from");
            float f = img->fillAmount;
            const float eps = 1e-4f;
            // The margin applies to every operator, so a value within 0.0001 of the wanted one
            // counts as equal. Against 0.5, a fill of 0.49995 passes == and >= but fails <. Each
            // operator stays the exact opposite of its counterpart: < of >=, > of <=, == of !=.
            bool ok = op == "==" ? std::fabs(f - v) <= eps
                    : op == "!=" ? std::fabs(f - v) > eps
                    : op == "<"  ? f < v - eps
                    : op == "<=" ? f <= v + eps
                    : op == ">"  ? f > v + eps
                                 : f >= v - eps;
            if (!ok) return Fail(lineNo, "expected fill " + op + " " + Num(v) + ", saw fill=" + Num(f) + " on " + o->path());
            return 0;
        }
        if (what == "text") {
            if ((rc = needArgs(3, 3, "expect text TARGET \"TEXT\""))) return rc;
            Object* o = Target(w[2], lineNo, rc);
            if (!o) return rc;
            auto* t = o->Get<eng::Text>();
            if (!t) return Fail(lineNo, "\"" + o->path() + "\" has no text label");
            // The whole text must match exactly, line breaks included. The message escapes both
            // sides so that they stay on one line.
            if (t->text != Unquote(w[3]))
                return Fail(lineNo, "expected text \"" + Escape(Unquote(w[3])) + "\", saw \"" + Escape(t->text) + "\"");
            return 0;
        }
        if (what == "store") {
            if ((rc = needArgs(3, 3, "expect store KEY VALUE"))) return rc;
            std::string key = Unquote(w[2]), want = Unquote(w[3]);
            auto v = game_.store().Read(key);
            if (!v) return Fail(lineNo, "expected store " + key + "=" + want + ", saw no such key");
            std::string seen = plat::StoreValueText(*v);
            bool ok = seen == want;
            float a, b;
            // Text is compared first; only a stored float gets a second chance as a number, so 0.3
            // also matches "0.30". An int or string must match as text.
            if (!ok && std::holds_alternative<float>(*v) && ParseFloat(want, b)) {
                a = std::get<float>(*v);
                ok = std::fabs(a - b) <= 1e-4f;
            }
            if (!ok) return Fail(lineNo, "expected store " + key + "=" + want + ", saw " + key + "=" + seen);
            return 0;
        }
        if (what == "played") {
            if ((rc = needArgs(2, 2, "expect played CUE"))) return rc;
            std::string cue = Unquote(w[2]);
            auto& cues = game_.cues();
            // Counts from the start of the script, not from the last check, so a cue heard early
            // still satisfies a later line.
            if (cues.PlayedSince(cue, cuesAtStart_)) return 0;
            std::string seen;
            for (auto& c : cues.Since(cuesAtStart_, 20)) seen += " " + c;
            return Fail(lineNo, "expected cue " + cue + " to have played, saw:" + (seen.empty() ? " none" : seen));
        }
        if (what == "ads") {
            if ((rc = needArgs(3, 3, "expect ads interstitial N"))) return rc;
            long long n;
            if (w[2] != "interstitial" || !ParseInt(w[3], n)) return Bad(lineNo, "usage: expect ads interstitial N");
            int seen = game_.ads().interstitials() - interstitialsAtStart_;
            if (seen != n)
                return Fail(lineNo, "expected " + std::to_string(n) + " interstitial requests, saw " + std::to_string(seen));
            return 0;
        }
        if (what == "opened") {
            if ((rc = needArgs(2, 3, "expect opened N [ADDRESS]"))) return rc;
            long long n;
            if (!ParseInt(w[2], n)) return Bad(lineNo, "usage: expect opened N [ADDRESS]");
            const auto* rec = game_.recordedUrls();
            std::vector<std::string> seen;
            // Skips the addresses recorded before the script, which requires that the list has not
            // become shorter since. Without a recorder the list stays empty, so "expect opened 0"
            // holds.
            if (rec) seen.assign(rec->opened.begin() + long(urlsAtStart_), rec->opened.end());
            std::string list;
            for (auto& u : seen) list += " " + u;
            if (static_cast<long long>(seen.size()) != n)
                return Fail(lineNo, "expected " + std::to_string(n) + " addresses opened, saw " +
                                        std::to_string(seen.size()) + ":" + (list.empty() ? " none" : list));
            // The count has already matched; the address is compared with the last one only. The
            // empty test comes first because back() needs an element, and it makes "expect opened
            // 0 ADDRESS" fail.
            if (w.size() > 3 && (seen.empty() || seen.back() != Unquote(w[3])))
                return Fail(lineNo, "expected the last address opened to be " + Unquote(w[3]) + ", saw:" +
                                        (list.empty() ? " none" : list));
            return 0;
        }
        return Bad(lineNo, "expect: unknown check \"" + what + "\"");
    }
    return Bad(lineNo, "unknown command \"" + cmd + "\"");  // not reached: CheckShape knows every command
}

}  // namespace app
