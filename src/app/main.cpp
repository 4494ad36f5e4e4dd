// tillomed: the game in a window, headless scripted play, or the scene checker.
#include <malloc.h>

#include <filesystem>
#include <iostream>

#include "app/asset_check.hpp"
#include "app/game.hpp"
#include "app/register_types.hpp"
#include "app/script.hpp"
#include "engine/scene_data.hpp"
#include "platform/asset_paths.hpp"

namespace {

int Run(int argc, char** argv) {
    std::string err;
    auto options = app::ParseOptions(argc, argv, err);
    if (!options) {
        std::cerr << "tillomed: " << err << "\n" << app::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << app::Usage();
        return 0;
    }
    // Every later step reads assets: find them first, or say where they were looked for.
    {
        plat::AssetPaths paths;
        std::vector<std::string> tried;
        if (!plat::LocateAssets(options->assets, paths, tried)) {
            std::cerr << "tillomed: the game's data (scenes/scenes.json) is in none of:";
            for (auto& t : tried) std::cerr << " " << t;
            std::cerr << "\n  (give its folder with --assets DIR or TILLOMED_ASSETS)\n";
            return 2;
        }
        plat::SetAssetPaths(paths);
    }
    if (options->check) {
        app::RegisterAllTypes();
        app::RegisterAssetChecks();
        eng::SceneData data(app::AssetRoot());
        std::vector<std::string> problems;
        if (options->files.empty()) {
            problems = app::StartupAssetProblems();
            for (auto& p : data.CheckAll()) problems.push_back(p);
        }
        for (auto& f : options->files) {
            // Files named on the command line are the caller's, relative to where it stands.
            std::error_code ec;
            std::string path = std::filesystem::exists(f, ec) ? std::filesystem::absolute(f, ec).string() : f;
            for (auto& p : data.CheckFile(path)) problems.push_back(p);
        }
        for (auto& p : problems) std::cerr << p << "\n";
        if (!problems.empty()) {
            std::cerr << "tillomed --check: " << problems.size() << " problem(s)\n";
            return 1;
        }
        std::cout << "tillomed --check: all scenes and templates are sound\n";
        return 0;
    }

    // A script may name its start-up options in "#!" lines at its top (a fixture scene, a seed),
    // so that it plays the same however it is started; the command line wins.
    if (!options->script.empty() && options->script != "-") {
        if (!app::ApplyScriptHeader(options->script, *options, err)) {
            std::cerr << "tillomed: " << err << "\n";
            return 2;
        }
    }
    app::Game game(*options);
    if (!game.OpenDevice()) {
        std::cerr << "tillomed: no window could be opened (try --headless)\n";
        return 1;
    }
    if (!game.Launch()) return 1;

    if (!options->script.empty()) {
        app::ScriptRunner runner(game, std::cout, std::cerr);
        int rc = runner.RunFile(options->script);
        if (!options->screenshot.empty() && !runner.Screenshot(options->screenshot)) rc = rc ? rc : 1;
        game.Shutdown();
        return rc;
    }
    if (game.headless()) {
        // Headless without a script: run one frame (a smoke test), screenshot if asked.
        game.Step();
        if (!options->screenshot.empty()) {
            app::ScriptRunner runner(game, std::cout, std::cerr);
            if (!runner.Screenshot(options->screenshot)) return 1;
        }
        return 0;
    }
    int rc = game.RunWindowed();
    game.Shutdown();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures come and go with the scenes: allocations this large are mapped on their own and
    // handed back when freed, instead of from the heap, where glibc would by default start keeping
    // them (and their pages) once the first few have been freed.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Last line of defence for bad input: a library exception (a file name the file system refuses,
    // say) ends the run with its message rather than an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "tillomed: " << e.what() << "\n";
        return 1;
    }
}
