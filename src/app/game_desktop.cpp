// The desktop front end: a headless device or an SDL window, the store in the data directory.
#include <memory>

#include "app/asset_check.hpp"
#include "app/game.hpp"
#include "app/main_loop.hpp"
#include "platform/headless_device.hpp"
#include "platform/sdl_device.hpp"
#include "platform/sqlite_store.hpp"

namespace app {

namespace frontend {

std::vector<std::string> StartupProblems() { return StartupAssetProblems(); }

namespace {
// Scripted and headless runs stay repeatable and leave the player's data alone unless given a
// data directory; a window keeps its store (and the sounds it synthesises) in the user's.
std::string DataDir(const Options& options) {
    const bool scripted = options.headless || !options.script.empty();
    if (!options.dataDir.empty()) return options.dataDir;
    return scripted ? std::string() : plat::UserDataDir("tillomed");
}
}  // namespace

std::unique_ptr<plat::Store> OpenStore(const Options& options, plat::Log& log) {
    const std::string dir = DataDir(options);
    if (!dir.empty()) return plat::OpenDataDirStore(dir, log);
    return std::make_unique<plat::MemoryStore>();
}

std::unique_ptr<plat::UrlOpener> SystemUrlOpener(plat::Log& log) { return std::make_unique<plat::SystemUrlOpener>(log); }

}  // namespace frontend

bool Game::OpenDevice() {
    if (options_.headless) {
        plat::HeadlessOptions ho;
        ho.width = options_.width;
        ho.height = options_.height;
        ho.dpi = options_.dpi.value_or(96.0f);
        auto d = std::make_unique<plat::HeadlessDevice>(log_, ho);
        headless_ = d.get();
        device_ = std::move(d);
        return true;
    }
    plat::SdlDeviceOptions so;
    so.width = options_.width;
    so.height = options_.height;
    so.fullscreen = options_.fullscreen;
    so.dpi = options_.dpi.value_or(0.0f);
    so.cacheDir = frontend::DataDir(options_);
    auto d = plat::SdlDevice::Open(log_, so);
    if (!d) return false;
    sdl_ = d.get();
    device_ = std::move(d);
    return true;
}

int Game::RunWindowed() {
    if (!sdl_) return 1;
    return app::RunWindowed(*world_, *sdl_);
}

}  // namespace app
