#include "app/game.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "app/register_types.hpp"
#include "engine/scene_data.hpp"
#include "platform/asset_paths.hpp"
#include "platform/device.hpp"

namespace app {

// Scenes, sprites and fonts come from the source tree the game was built from.
std::string AssetRoot() { return plat::Assets().root; }

Game::Game(const Options& options) : options_(options) {
    RegisterAllTypes();
    // Missing files are told once at start, not discovered by a silent or textless game.
    for (auto& p : frontend::StartupProblems()) log_.Error(p);
    store_ = frontend::OpenStore(options_, log_);
    // Headless and scripted runs keep their own clock, moved by game time and by scripts; a window
    // runs on real time, from --clock if one is given.
    if (options_.headless || !options_.script.empty()) {
        plat::DateTime start{2026, 1, 1, 12, 0, 0};
        if (auto t = plat::ParseIso(options_.clock)) start = *t;
        manualClock_ = std::make_unique<plat::ManualClock>(start);
    } else if (auto t = plat::ParseIso(options_.clock)) {
        systemClock_ = std::make_unique<plat::ShiftedClock>(*t);
    } else {
        systemClock_ = std::make_unique<plat::SystemClock>();
    }
    ads_ = std::make_unique<plat::LoggingAds>(log_);
    // A script never opens a browser, not even one shown in a window: it records the address.
    if (options_.headless || !options_.script.empty()) {
        auto rec = std::make_unique<plat::RecordingUrlOpener>();
        recordingUrl_ = rec.get();
        url_ = std::move(rec);
    } else {
        url_ = frontend::SystemUrlOpener(log_);
    }
    sceneData_ = std::make_unique<eng::SceneData>(AssetRoot());
}

Game::~Game() { Shutdown(); }

bool Game::Launch() {
    ++launches_;
    log_.SetEnabled(true);
    eng::Services s;
    s.device = device_.get();
    s.store = store_.get();
    s.clock = manualClock_ ? static_cast<plat::Clock*>(manualClock_.get()) : systemClock_.get();
    s.ads = ads_.get();
    s.url = url_.get();
    s.log = &log_;
    // Only scripts and tests read the cues; a child's game keeps none.
    if (options_.headless || !options_.script.empty()) s.cueLog = &cues_;
    world_ = std::make_unique<eng::World>(s);
    // Scripted and headless runs are repeatable; a child playing in a window gets a new game each time.
    unsigned long long seed = options_.seed ? *options_.seed
                              : (options_.headless || !options_.script.empty()) ? 1ull
                                                                                : std::random_device{}();
    world_->random().Seed(seed + (launches_ - 1));
    world_->effectsRandom().Seed((seed + (launches_ - 1)) ^ 0x5eedULL);
    world_->SetSceneSource(sceneData_.get());
    std::vector<eng::SceneEntry> list;
    std::string err;
    if (!sceneData_->LoadSceneList(list, err)) {
        log_.Error(err);
    }
    world_->SetSceneList(list);

    eng::SceneEntry start;
    const std::string& want = options_.scene;
    if (want.empty()) {
        if (list.empty()) {
            log_.Error("the scene list is empty");
            return false;
        }
        start = list.front();
    } else if (const eng::SceneEntry* e = world_->FindScene(want)) {
        start = *e;
    } else if (std::error_code ec; std::filesystem::exists(want, ec)) {
        start = sceneData_->EntryForFile(want);
    } else {
        log_.Error("no scene \"" + want + "\": not a number or name in the scene list, nor a file");
        return false;
    }
    if (!world_->LoadSceneNow(start)) return false;
    // A player gets what could be built; a scripted or headless run must not pass on a broken scene.
    if (world_->lastLoadFailed() && (options_.headless || !options_.script.empty())) return false;
    return true;
}

void Game::Shutdown() {
    if (world_) {
        world_->Quit();
        store_->Save();
    }
    world_.reset();
    if (device_) device_->audio().StopAll();
}

void Game::Restart() {
    Shutdown();
    Launch();
}

void Game::Step() {
    if (manualClock_) manualClock_->Advance(frameTime_);
    world_->Frame(frameTime_);
    if (sdl_) {
        // A script shown in a window plays at the speed a person would see it.
        auto now = std::chrono::steady_clock::now();
        auto due = lastStep_ + std::chrono::microseconds(int64_t(double(frameTime_) * 1e6));
        if (lastStep_.time_since_epoch().count() && now < due) std::this_thread::sleep_until(due);
        lastStep_ = std::chrono::steady_clock::now();
    }
}

}  // namespace app
