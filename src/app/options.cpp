/*
 * Turns the command line, and then the "#!" lines at the top of a script, into one Options value.
 * Both go through ParseOptions, so a header obeys the same syntax and limits as the command line.
 * The command line is parsed first; ApplyScriptHeader then fills in start-up settings it left
 * unset. On bad input both put a message in err and return a failure, leaving it to the caller to
 * print it and stop.
 */
#include "app/options.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.hpp"

namespace app {

const char* Usage() {
    return "usage: tillomed [options]\n"
           "  --headless               no window, no audio device, fixed frame time\n"
           "  --script FILE | -        play a script (implies --headless unless --window is given)\n"
           "  --window                 show the window while a script plays\n"
           "  --fullscreen             fill the screen\n"
           "  --seed N                 seed for all randomness\n"
           "  --clock YYYY-MM-DDTHH:MM:SS   device clock at start, local time\n"
           "  --data-dir DIR           persistent store and caches\n"
           "  --assets DIR             read the game's data from DIR (also: TILLOMED_ASSETS)\n"
           "  --dpi N                  screen density (default: the display's; headless 96)\n"
           "  --size WxH               window or headless screen in pixels (default 540x960)\n"
           "  --scene N|NAME|FILE      start there instead of scene 0\n"
           "  --screenshot FILE        write a PNG of the last frame when the script ends\n"
           "  --out DIR                folder for a script's screenshots (default: TMPDIR/tillomed)\n"
           "  --check [FILE...]        validate every scene and asset (or the files given), then exit\n";
}

// Walks the words once from left to right; a repeated option keeps its last value, and the first
// bad word ends the parse with no Options at all.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& err) {
    Options o;
    // Steps i onto the value so that the main loop does not read it as an option. The next word is
    // taken whatever it looks like, which is how "-" can be given as a script.
    auto need = [&](int& i, const char* flag) -> const char* {
        if (i + 1 >= argc) {
            err = std::string(flag) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = nullptr;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--script") {
            if (!(v = need(i, "--script"))) return std::nullopt;
            o.script = v;
        } else if (a == "--seed") {
            if (!(v = need(i, "--seed"))) return std::nullopt;
            char* end = nullptr;
            unsigned long long n = std::strtoull(v, &end, 10);
            // The whole word must be used up: "12a" leaves end at "a". An empty word needs its own
            // test, since end then already stands at the terminator.
            if (!*v || *end) {
                err = "--seed needs a whole number, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.seed = n;
        } else if (a == "--clock") {
            if (!(v = need(i, "--clock"))) return std::nullopt;
            if (!plat::ParseIso(v)) {
                err = "--clock needs YYYY-MM-DDTHH:MM:SS, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.clock = v;
        } else if (a == "--data-dir") {
            if (!(v = need(i, "--data-dir"))) return std::nullopt;
            o.dataDir = v;
        } else if (a == "--assets") {
            if (!(v = need(i, "--assets"))) return std::nullopt;
            o.assets = v;
        } else if (a == "--dpi") {
            if (!(v = need(i, "--dpi"))) return std::nullopt;
            char* end = nullptr;
            float d = std::strtof(v, &end);
            // Written as !(d > 0) so that "nan", which strtof accepts, is refused too; the upper
            // limit catches "inf".
            if (!*v || *end || !(d > 0) || d > 2000) {
                err = "--dpi needs a positive number, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.dpi = d;
        } else if (a == "--size") {
            if (!(v = need(i, "--size"))) return std::nullopt;
            // strtol rather than sscanf: sscanf's behaviour on a number too large for int is undefined.
            char* end = nullptr;
            long w = std::strtol(v, &end, 10), h = 0;
            // For "540x960" the first strtol stops at the "x" and the second reads from just after
            // it to the end. If no digits were read or the "x" is missing, h stays 0 and the
            // second read is skipped.
            bool ok = end != v && (*end == 'x' || *end == 'X');
            if (ok) {
                const char* hs = end + 1;
                h = std::strtol(hs, &end, 10);
                ok = end != hs && !*end;
            }
            // A number too large for long comes back from strtol as the largest long, so this
            // range test refuses it, and the casts to int below cannot overflow.
            if (!ok || w < 16 || h < 16 || w > 8192 || h > 8192) {
                err = "--size needs WxH (16..8192), got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.width = int(w);
            o.height = int(h);
        } else if (a == "--scene") {
            if (!(v = need(i, "--scene"))) return std::nullopt;
            // The world reads an all-digit scene as a number with std::stoi, which throws beyond int.
            std::string s = v;
            // Nine digits reach at most 999999999, which fits a 32-bit int. Longer all-digit words
            // are refused by length alone, leading zeros included.
            if (s.size() > 9 && s.find_first_not_of("0123456789") == std::string::npos) {
                err = "--scene: scene number " + s + " is too large";
                return std::nullopt;
            }
            o.scene = v;
        } else if (a == "--screenshot") {
            if (!(v = need(i, "--screenshot"))) return std::nullopt;
            o.screenshot = v;
        } else if (a == "--out") {
            if (!(v = need(i, "--out"))) return std::nullopt;
            o.outDir = v;
        } else if (o.check && !a.empty() && a[0] != '-') {
            // Bare words count as files only once --check has been seen, so "--check a.json" works
            // and "a.json --check" is an unknown option.
            o.files.push_back(a);
        } else {
            err = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    // Decided after the loop so that --window counts whether it comes before or after --script.
    if (!o.script.empty() && !o.window) o.headless = true;
    return o;
}

}  // namespace app

namespace app {

// Returns false only when the header itself does not parse. Just the scene, seed, clock, dpi and
// size are carried over; other options in a header are parsed but have no effect.
bool ApplyScriptHeader(const std::string& scriptPath, Options& o, std::string& err) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(scriptPath, ec)) return true;  // the runner reports it
    std::ifstream in(scriptPath);
    if (!in) return true;  // the runner reports an unreadable script
    std::vector<std::string> words{"tillomed"};
    for (std::string line; std::getline(in, line);) {
        // The header ends at the first line that does not start with "#!", even a blank one. Words
        // are split at white space with no quoting, so a value cannot contain a space.
        if (line.rfind("#!", 0) != 0) break;
        std::istringstream ss(line.substr(2));
        for (std::string w; ss >> w;) words.push_back(w);
    }
    if (words.size() == 1) return true;
    // The pointers are taken only once words is complete, because adding to it could move the
    // strings they point into. The leading "tillomed" fills the program-name place that
    // ParseOptions skips.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    auto h = ParseOptions(int(argv.size()), argv.data(), err);
    if (!h) {
        err = scriptPath + ": header: " + err;
        return false;
    }
    if (o.scene.empty() && !h->scene.empty()) {
        namespace fs = std::filesystem;
        fs::path p(h->scene);
        // A header's relative scene file is found from the script's folder, not the working
        // directory: "b.json" in "plays/a.play" becomes "plays/b.json". A number or a plain name
        // such as "Ward" is passed on unchanged.
        bool looksLikeFile = h->scene.find('/') != std::string::npos || p.extension() == ".json";
        o.scene = (looksLikeFile && p.is_relative()) ? (fs::path(scriptPath).parent_path() / p).string() : h->scene;
    }
    if (!o.seed && h->seed) o.seed = h->seed;
    if (o.clock.empty()) o.clock = h->clock;
    if (!o.dpi && h->dpi) o.dpi = h->dpi;
    // The default size stands for no size given, as width and height have no unset state; a header
    // without --size brings the same default back.
    if (o.width == 540 && o.height == 960) {
        o.width = h->width;
        o.height = h->height;
    }
    return true;
}

}  // namespace app
