// The device: where events, screen size and density, audio and drawing come from. The SDL device
// drives a real window; the headless device is fed by the script runner and tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct DrawList;

struct DeviceEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Back, Pause, Resume, Quit, Resize };
    Kind kind;
    float x = 0, y = 0;  // pointer: screen pixels, origin bottom-left, y up; resize: new size
};

// Plays clips for audio sources. Voices are small integers; 0 means none.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    virtual int Play(const std::string& clip, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    // Length of a clip in seconds, 0 if it cannot be read.
    virtual float ClipLength(const std::string& clip) = 0;
    // Game time moves on (the silent device ends clips by their length).
    virtual void Advance(double /*seconds*/) {}
    // Silences every voice: a world that goes away takes its sounds with it.
    virtual void StopAll() {}
};

// Rasterises the frames it is given and takes screenshots.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Whether every frame should be built and drawn. A headless screen says no: nobody looks at it,
    // so a frame is drawn only when a screenshot needs one.
    virtual bool drawsEveryFrame() const { return true; }
    virtual void Draw(const DrawList& list) = 0;
    // Writes a PNG of the last drawn frame; false with a log line on failure (nothing drawn yet).
    virtual bool Screenshot(const std::string& path) = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual void Poll(std::vector<DeviceEvent>& out) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual float dpi() const = 0;
    virtual bool headless() const = 0;
    virtual void SetKeepScreenOn(bool) {}
    virtual void Vibrate() {}
    virtual void SetMultiTouch(bool) {}
    // Queues an event as if it came from the device (scripted play); it arrives at the next Poll.
    virtual void Inject(const DeviceEvent& e) = 0;
    virtual AudioOut& audio() = 0;
    // May be null: then frames are not drawn.
    virtual Renderer* renderer() = 0;
};

}  // namespace plat
