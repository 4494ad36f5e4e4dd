// The running game: its services, device, scene data and world. Launch() starts the game the way
// the app starts; Restart() quits as the app quits and launches again with the same store and clock.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "engine/cue_log.hpp"
#include "engine/world.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"

namespace eng {
class SceneData;
}
namespace plat {
class HeadlessDevice;
class SdlDevice;
class Device;
}  // namespace plat

namespace app {

std::string AssetRoot();

// What each front end supplies: the desktop's in game_desktop.cpp, the browser's in web/. Game's own
// OpenDevice() and RunWindowed() are defined there too.
namespace frontend {
// Missing assets worth one log line each at start-up.
std::vector<std::string> StartupProblems();
// The store a run keeps its progress in.
std::unique_ptr<plat::Store> OpenStore(const Options& options, plat::Log& log);
// Opens addresses for a player (scripts record them instead).
std::unique_ptr<plat::UrlOpener> SystemUrlOpener(plat::Log& log);
}  // namespace frontend

class Game {
public:
    explicit Game(const Options& options);
    ~Game();

    // Opens the front end's device; false (with a message) when no window can be opened.
    bool OpenDevice();
    // Creates the world and loads the start scene. False when the start scene cannot be loaded.
    bool Launch();
    void Restart();
    void Shutdown();

    // One frame of the fixed headless step (and the device clock moves with game time).
    void Step();
    float frameTime() const { return frameTime_; }
    int RunWindowed();

    eng::World& world() { return *world_; }
    plat::Log& log() { return log_; }
    plat::Store& store() { return *store_; }
    plat::ManualClock* manualClock() { return manualClock_.get(); }
    plat::LoggingAds& ads() { return *ads_; }
    // Addresses opened so far; null when a real opener is in use.
    const plat::RecordingUrlOpener* recordedUrls() const { return recordingUrl_; }
    plat::Device& device() { return *device_; }
    plat::HeadlessDevice* headless() { return headless_; }
    eng::CueLog& cues() { return cues_; }
    eng::SceneData& sceneData() { return *sceneData_; }
    const Options& options() const { return options_; }

private:
    Options options_;
    plat::Log log_;
    std::unique_ptr<plat::Store> store_;
    std::unique_ptr<plat::ManualClock> manualClock_;
    std::unique_ptr<plat::Clock> systemClock_;
    std::unique_ptr<plat::LoggingAds> ads_;
    std::unique_ptr<plat::UrlOpener> url_;
    plat::RecordingUrlOpener* recordingUrl_ = nullptr;
    std::unique_ptr<plat::Device> device_;
    plat::HeadlessDevice* headless_ = nullptr;
    plat::SdlDevice* sdl_ = nullptr;
    std::unique_ptr<eng::SceneData> sceneData_;
    std::unique_ptr<eng::World> world_;
    eng::CueLog cues_;
    float frameTime_ = 1.0f / 60.0f;
    std::chrono::steady_clock::time_point lastStep_{};
    unsigned long long launches_ = 0;
};

}  // namespace app
