// The browser front end of Game: the page's canvas device, the localStorage store.
#include <filesystem>

#include "app/game.hpp"
#include "platform/asset_paths.hpp"
#include "platform/web/local_storage.hpp"
#include "platform/web/web_device.hpp"

namespace app {

namespace frontend {

std::vector<std::string> StartupProblems() {
    // The page packs every asset with the game; only a broken package can miss them.
    std::vector<std::string> out;
    std::error_code ec;
    for (const char* dir : {"scenes", "templates", "sprites", "sounds"})
        if (!std::filesystem::is_directory(plat::Assets().root + "/" + dir, ec))
            out.push_back(std::string("the game's package has no ") + dir + " folder under " + plat::Assets().root);
    return out;
}

std::unique_ptr<plat::Store> OpenStore(const Options& options, plat::Log& log) {
    // Scripted runs stay repeatable and leave the player's progress alone.
    if (options.headless || !options.script.empty()) return std::make_unique<plat::MemoryStore>();
    return plat::OpenLocalStorageStore(log);
}

std::unique_ptr<plat::UrlOpener> SystemUrlOpener(plat::Log& log) { return std::make_unique<plat::BrowserUrlOpener>(log); }

}  // namespace frontend

bool Game::OpenDevice() {
    plat::WebDeviceOptions wo;
    wo.width = options_.width;
    wo.height = options_.height;
    wo.dpi = options_.dpi.value_or(96.0f);
    wo.scripted = options_.headless || !options_.script.empty();
    wo.recipeDir = plat::Assets().root + "/sounds";
    device_ = std::make_unique<plat::WebDevice>(log_, wo);
    return true;
}

}  // namespace app
