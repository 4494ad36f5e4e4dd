// The command line.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    bool window = false;
    bool fullscreen = false;
    std::string script;          // file, or "-" for standard input
    std::optional<unsigned long long> seed;
    std::string clock;           // YYYY-MM-DDTHH:MM:SS
    std::string dataDir;
    std::string assets;          // the asset root, overriding where the game looks
    std::optional<float> dpi;
    int width = 540, height = 960;
    std::string scene;           // number, name or file
    std::string screenshot;
    std::string outDir;          // a script's relative screenshot paths are taken from here
    bool check = false;
    std::vector<std::string> files;  // extra files for --check
    bool help = false;
};

// Parses argv; on a bad option returns nullopt and fills err.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& err);
const char* Usage();
// Reads "#! --scene FILE --seed N ..." lines at the top of a script; relative scene files are taken
// from the script's folder. Options already given on the command line are kept.
bool ApplyScriptHeader(const std::string& scriptPath, Options& o, std::string& err);

}  // namespace app
