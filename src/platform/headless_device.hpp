// The headless device: no window, no audio device, a fixed screen. Events come from whoever
// drives it (the script runner, tests) through Push and are handed to the world on its next Poll.
//
// Drawing is lazy so headless play stays fast: unless SetRenderEveryFrame(true), the renderer asks
// for no frames, so the engine builds none; whoever wants a screenshot draws one frame first. The
// software renderer is made on the first frame drawn.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/device.hpp"
#include "platform/sdl_renderer.hpp"

namespace plat {

class Log;

struct HeadlessOptions {
    int width = 540, height = 960;
    float dpi = 96;
    bool renderEveryFrame = false;
    RendererPaths paths = RendererPaths::Defaults();
    std::vector<std::string> soundDirs;  // empty: the default sound directories
};

class HeadlessDevice : public Device {
public:
    explicit HeadlessDevice(Log& log, HeadlessOptions options = {});
    ~HeadlessDevice() override;

    // Queued for the next Poll. A Resize changes the screen size when it is polled.
    void Push(DeviceEvent e) { queue_.push_back(e); }
    void Inject(const DeviceEvent& e) override { queue_.push_back(e); }
    void Poll(std::vector<DeviceEvent>& out) override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    float dpi() const override { return dpi_; }
    bool headless() const override { return true; }
    void SetKeepScreenOn(bool on) override { keepScreenOn_ = on; }
    void Vibrate() override;
    void SetMultiTouch(bool on) override { multiTouch_ = on; }
    AudioOut& audio() override { return audio_; }
    Renderer* renderer() override { return &lazy_; }

    SilentAudio& silentAudio() { return audio_; }
    void SetRenderEveryFrame(bool on) { renderEveryFrame_ = on; }
    bool renderEveryFrame() const { return renderEveryFrame_; }
    // The software renderer, made now if needed (null if SDL cannot make one).
    SdlRenderer* softwareRenderer();

    // What the game asked of the device, for tests and the script runner.
    bool keepScreenOn() const { return keepScreenOn_; }
    bool multiTouch() const { return multiTouch_; }
    int vibrations() const { return vibrations_; }
    long long framesDrawn() const { return framesDrawn_; }

private:
    class LazyRenderer : public Renderer {
    public:
        explicit LazyRenderer(HeadlessDevice& d) : d_(d) {}
        bool drawsEveryFrame() const override { return d_.renderEveryFrame_; }
        void Draw(const DrawList& list) override;
        bool Screenshot(const std::string& path) override;

    private:
        HeadlessDevice& d_;
    };

    Log& log_;
    RendererPaths paths_;
    int width_, height_;
    float dpi_;
    bool renderEveryFrame_;
    SilentAudio audio_;
    LazyRenderer lazy_{*this};
    std::unique_ptr<SdlRenderer> software_;
    bool softwareFailed_ = false;
    std::vector<DeviceEvent> queue_;
    bool keepScreenOn_ = false;
    bool multiTouch_ = false;
    int vibrations_ = 0;
    long long framesDrawn_ = 0;
};

}  // namespace plat
