// The real device: one portrait SDL window with its renderer, input, and the mixer output.
//
// Screen size and pointer positions are in drawable pixels (on a high-density display these are
// more than the window's logical size), pointer origin bottom-left, y up. Mouse and touch are one
// pointer and only the first finger counts. Escape and the Android back key are Back; minimising
// the window or sending the app to the background is Pause (and pauses the sound), coming back is
// Resume; closing the window is Quit.
#pragma once
#include <SDL2/SDL.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.hpp"
#include "platform/sdl_renderer.hpp"

namespace plat {

class Log;
class MixerAudio;

// Window and drawable sizes, for turning SDL's window coordinates into drawable pixels.
struct WindowMetrics {
    int windowW = 540, windowH = 960;      // logical size (mouse coordinates)
    int drawableW = 540, drawableH = 960;  // pixels (renderer output)
};

// Turns SDL events into device events. Separate from the window so it can be fed made-up events.
class EventTranslator {
public:
    void SetMetrics(const WindowMetrics& m) { metrics_ = m; }
    const WindowMetrics& metrics() const { return metrics_; }
    // Appends what the event means, if anything. A Resize carries the current drawable size, so
    // set the metrics first.
    void Translate(const SDL_Event& e, std::vector<DeviceEvent>& out);
    // Ends a press that can no longer finish normally (the app went to the background).
    void CancelPointer(std::vector<DeviceEvent>& out);
    bool paused() const { return paused_; }
    bool pointerHeld() const { return owner_ != Owner::None; }

private:
    enum class Owner { None, Mouse, Finger };
    // Window coordinates to drawable pixels, origin bottom-left, clamped to the screen.
    DeviceEvent Pointer(DeviceEvent::Kind k, float windowX, float windowY);
    WindowMetrics metrics_;
    Owner owner_ = Owner::None;
    SDL_TouchID touch_ = 0;
    SDL_FingerID finger_ = 0;
    float lastX_ = 0, lastY_ = 0;  // pixels, last pointer position sent
    bool paused_ = false;
    bool quit_ = false;
};

struct SdlDeviceOptions {
    int width = 540, height = 960;  // window size in logical units
    bool fullscreen = false;
    float dpi = 0;                  // > 0 overrides the display's density (--dpi)
    bool vsync = true;
    bool audio = true;              // false: silent output without opening a device
    std::string title = "Tillomed";
    RendererPaths paths = RendererPaths::Defaults();
    std::vector<std::string> soundDirs;  // empty: the default sound directories
    std::string cacheDir;                // where synthesised sounds and the first frame's pictures are
                                         // kept; empty: nowhere
};

class SdlDevice : public Device {
public:
    // Opens the window, its renderer and the sound. Null, with a log line saying why, when there
    // is no display or no renderer. A missing audio device only makes the game silent.
    static std::unique_ptr<SdlDevice> Open(Log& log, const SdlDeviceOptions& options = {});
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    void Poll(std::vector<DeviceEvent>& out) override;
    // Scripted events, handed out after the window's own at the next Poll.
    void Inject(const DeviceEvent& e) override { injected_.push_back(e); }
    int width() const override { return translator_.metrics().drawableW; }
    int height() const override { return translator_.metrics().drawableH; }
    float dpi() const override { return dpi_; }
    bool headless() const override { return false; }
    void SetKeepScreenOn(bool on) override;
    void Vibrate() override;
    void SetMultiTouch(bool on) override;
    AudioOut& audio() override { return *audio_; }
    Renderer* renderer() override { return renderer_.get(); }

    SdlRenderer& sdlRenderer() { return *renderer_; }
    SDL_Window* window() const { return window_; }
    // Minimised or in the background: the main loop sleeps instead of drawing.
    bool suspended() const { return translator_.paused(); }
    // Whether presenting waits for the display (otherwise the main loop paces frames itself).
    bool vsync() const { return vsync_; }
    // Sleeps until the window has an event to read, or at most ms milliseconds.
    void WaitForEvent(int ms);

private:
    explicit SdlDevice(Log& log) : log_(log) {}
    void UpdateMetrics();
    void TakeIcon(bool wait);

    Log& log_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<AudioOut> audio_;
    MixerAudio* mixer_ = nullptr;  // audio_ when it is the mixer, for pause and resume
    EventTranslator translator_;
    std::vector<DeviceEvent> injected_;
    float dpi_ = 96;
    bool vsync_ = false;
    bool subsystems_ = false;
    // The window's icon is rasterised beside the first frame rather than before it.
    std::thread iconThread_;
    std::atomic<bool> iconReady_{false};
    SDL_Surface* icon_ = nullptr;
};

}  // namespace plat
