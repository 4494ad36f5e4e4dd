// The browser device: a 2D canvas, WebAudio, pointer and page events, all in the page's device.js.
//
// The page hands events in through Push (touch and mouse already merged into one pointer there, in
// canvas pixels with the origin at the bottom-left); the world reads them at its next Poll. A
// played run draws every frame on the canvas; a scripted run draws only when a screenshot needs a
// frame, and plays no sound (its voices are kept by game time, as on the headless device).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device.hpp"
#include "platform/services.hpp"
#include "platform/voice_clock.hpp"

namespace plat {

class Log;

// Clip lengths from the sound recipes under a folder (<dir>/<clip>.json), read once each; a clip
// without a readable recipe is reported once and lasts 0 s.
class RecipeLengths {
public:
    RecipeLengths(Log& log, std::string dir) : log_(log), dir_(std::move(dir)) {}
    float Length(const std::string& clip);

private:
    Log& log_;
    std::string dir_;
    std::unordered_map<std::string, float> lengths_;
};

// Voices by game time, as SilentAudio keeps them; `live` also plays them in the page.
class WebAudioOut : public AudioOut {
public:
    WebAudioOut(Log& log, std::string recipeDir, bool live) : lengths_(log, std::move(recipeDir)), live_(live) {}
    int Play(const std::string& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    float ClipLength(const std::string& clip) override { return lengths_.Length(clip); }
    void Advance(double seconds) override;
    void StopAll() override;

private:
    RecipeLengths lengths_;
    bool live_;
    VoiceClock voices_;
};

// Encodes draw lists for the page's canvas.
class CanvasRenderer : public Renderer {
public:
    explicit CanvasRenderer(bool everyFrame) : everyFrame_(everyFrame) {}
    bool drawsEveryFrame() const override { return everyFrame_; }
    void SetDrawsEveryFrame(bool on) { everyFrame_ = on; }
    void Draw(const DrawList& list) override;
    bool Screenshot(const std::string& path) override;
    // The words of the last frame sent (for tests of the encoding).
    const std::vector<uint32_t>& words() const { return words_; }

private:
    uint32_t SpriteId(const std::string& name);
    bool everyFrame_;
    bool drewFrame_ = false;
    std::vector<uint32_t> words_;
    std::unordered_map<std::string, uint32_t> spriteIds_;
};

// Opens a checked address (IsSafeUrl) in a new browsing context that cannot reach back to the game.
class BrowserUrlOpener : public UrlOpener {
public:
    explicit BrowserUrlOpener(Log& log) : log_(log) {}
    bool Open(const std::string& url) override;

private:
    Log& log_;
};

struct WebDeviceOptions {
    int width = 540, height = 960;  // canvas pixels
    float dpi = 96;
    bool scripted = false;          // fixed screen, no sound, frames drawn only for screenshots
    std::string recipeDir = "/assets/sounds";
};

class WebDevice : public Device {
public:
    WebDevice(Log& log, const WebDeviceOptions& options);

    // From the page. A Resize takes effect when it is polled (a scripted run keeps its size).
    void Push(const DeviceEvent& e) { queue_.push_back(e); }
    void Inject(const DeviceEvent& e) override { queue_.push_back(e); }
    void Poll(std::vector<DeviceEvent>& out) override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    float dpi() const override { return dpi_; }
    bool headless() const override { return scripted_; }
    void SetKeepScreenOn(bool on) override;
    void Vibrate() override;
    AudioOut& audio() override { return audio_; }
    Renderer* renderer() override { return &renderer_; }
    void SetDpi(float dpi) { dpi_ = dpi; }

private:
    Log& log_;
    int width_, height_;
    float dpi_;
    bool scripted_;
    WebAudioOut audio_;
    CanvasRenderer renderer_;
    std::vector<DeviceEvent> queue_;
};

}  // namespace plat
