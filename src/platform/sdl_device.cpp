/*
 * Opens the SDL window with its renderer and sound, and turns SDL's event stream into the game's
 * device events. Open builds everything in order, and the destructor undoes whatever part of it
 * was reached. After that, each Poll drains SDL's queue: it refreshes the window metrics when the
 * size or display changed, passes the event to the translator, then pauses or resumes the mixer if
 * the translator's paused state flipped. The translator holds the state between events: who owns
 * the pointer, its last position, and whether a pause or quit was already reported. Only the icon
 * is loaded on a second thread, which must be joined before the device goes.
 */
#include "platform/sdl_device.hpp"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.hpp"
#include "platform/log.hpp"

namespace plat {

// ---- EventTranslator

DeviceEvent EventTranslator::Pointer(DeviceEvent::Kind k, float windowX, float windowY) {
    // The ratio of drawable to window size scales the position, and y is then turned over. With a
    // 540x960 window on a 1080x1920 drawable, a click at (100, 100) becomes (200, 1920 - 200) =
    // (200, 1720). A drag past the edge sticks to the edge.
    const WindowMetrics& m = metrics_;
    float sx = m.windowW > 0 ? float(m.drawableW) / float(m.windowW) : 1.0f;
    float sy = m.windowH > 0 ? float(m.drawableH) / float(m.windowH) : 1.0f;
    float x = std::clamp(windowX * sx, 0.0f, float(m.drawableW));
    float y = std::clamp(float(m.drawableH) - windowY * sy, 0.0f, float(m.drawableH));
    // NaN passes through clamp unchanged, so it is caught here and the last good position is sent
    // instead.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        x = lastX_;
        y = lastY_;
    }
    lastX_ = x;
    lastY_ = y;
    return DeviceEvent{k, x, y};
}

void EventTranslator::CancelPointer(std::vector<DeviceEvent>& out) {
    // With no press held there is nothing to end, so the game never gets an unmatched PointerUp
    // from here. The release has no event of its own to read a position from and uses the last one
    // sent.
    if (owner_ == Owner::None) return;
    owner_ = Owner::None;
    out.push_back(DeviceEvent{DeviceEvent::Kind::PointerUp, lastX_, lastY_});
}

void EventTranslator::Translate(const SDL_Event& e, std::vector<DeviceEvent>& out) {
    using K = DeviceEvent::Kind;
    // Minimising and going to the background can both arrive for one interruption; the flag lets
    // just the first through. The held press is ended before Pause goes out, so the game sees the
    // release while still running.
    auto pause = [&] {
        if (paused_) return;
        CancelPointer(out);
        paused_ = true;
        out.push_back(DeviceEvent{K::Pause});
    };
    auto resume = [&] {
        if (!paused_) return;
        paused_ = false;
        out.push_back(DeviceEvent{K::Resume});
    };
    // Closing the last window also makes SDL send SDL_QUIT, so the request is latched and the game
    // gets one Quit.
    auto quit = [&] {
        if (quit_) return;
        quit_ = true;
        out.push_back(DeviceEvent{K::Quit});
    };
    switch (e.type) {
    // SDL repeats every touch as a mouse event (which == SDL_TOUCH_MOUSEID); the finger events
    // already tell us, so those copies are dropped, and so are mouse copies made into touches.
    case SDL_MOUSEBUTTONDOWN:
        // A press is taken only while nobody owns the pointer; a click during a touch is ignored,
        // and so is its release, because the owner is still the finger.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::None)
            return;
        owner_ = Owner::Mouse;
        out.push_back(Pointer(K::PointerDown, float(e.button.x), float(e.button.y)));
        return;
    case SDL_MOUSEMOTION:
        // Movement counts only during a press, so hovering sends nothing.
        if (e.motion.which == SDL_TOUCH_MOUSEID || owner_ != Owner::Mouse) return;
        out.push_back(Pointer(K::PointerMove, float(e.motion.x), float(e.motion.y)));
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::Mouse)
            return;
        owner_ = Owner::None;
        out.push_back(Pointer(K::PointerUp, float(e.button.x), float(e.button.y)));
        return;
    case SDL_FINGERDOWN:
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || owner_ != Owner::None) return;
        owner_ = Owner::Finger;
        // Both ids are kept, and later motion or lifting must match them: a second finger can
        // neither move nor end the first one's press.
        touch_ = e.tfinger.touchId;
        finger_ = e.tfinger.fingerId;
        // SDL gives finger positions as fractions of the window, while Pointer expects window
        // coordinates: 0.5 across a 540-wide window is 270.
        out.push_back(Pointer(K::PointerDown, e.tfinger.x * float(metrics_.windowW), e.tfinger.y * float(metrics_.windowH)));
        return;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (owner_ != Owner::Finger || e.tfinger.touchId != touch_ || e.tfinger.fingerId != finger_) return;
        bool up = e.type == SDL_FINGERUP;
        if (up) owner_ = Owner::None;
        out.push_back(Pointer(up ? K::PointerUp : K::PointerMove, e.tfinger.x * float(metrics_.windowW),
                              e.tfinger.y * float(metrics_.windowH)));
        return;
    }
    case SDL_KEYDOWN:
        // Repeats are skipped, so holding the key down gives a single Back.
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
            out.push_back(DeviceEvent{K::Back});
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: pause(); return;
        case SDL_WINDOWEVENT_RESTORED: resume(); return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back(DeviceEvent{K::Resize, float(metrics_.drawableW), float(metrics_.drawableH)});
            return;
        case SDL_WINDOWEVENT_CLOSE: quit(); return;
        default: return;
        }
    case SDL_APP_WILLENTERBACKGROUND: pause(); return;
    case SDL_APP_DIDENTERFOREGROUND: resume(); return;
    case SDL_QUIT:
    case SDL_APP_TERMINATING: quit(); return;
    default: return;
    }
}

// ---- SdlDevice

std::unique_ptr<SdlDevice> SdlDevice::Open(Log& log, const SdlDeviceOptions& options) {
    // Let the screen sleep unless the game asks otherwise (SDL keeps it awake by default), keep
    // the back key for the game, and leave touches as touches.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The game loop handles the stop signals itself (all of them, so that each saves).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // Owned from the start, so each early return below runs the destructor, which skips the parts
    // not made yet.
    std::unique_ptr<SdlDevice> d(new SdlDevice(log));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log.Error(std::string("window: no display (") + SDL_GetError() + ")");
        return nullptr;
    }
    d->subsystems_ = true;
    // The sound device opens in the background while the window is made (video is up first:
    // SDL's subsystem counts are not for two threads at once).
    std::vector<std::string> dirs = options.soundDirs.empty() ? DefaultSoundDirs() : options.soundDirs;
    if (options.audio) {
        auto mixer = MixerAudio::Open(log, MixerOptions{dirs, options.cacheDir});
        // The plain pointer is taken before ownership moves to audio_; both then refer to the same
        // object.
        d->mixer_ = mixer.get();
        d->audio_ = std::move(mixer);
    } else {
        d->audio_ = std::make_unique<SilentAudio>(log, dirs);
    }

    int w = options.width, h = options.height;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) {
        log.Warn("window: size " + std::to_string(w) + "x" + std::to_string(h) + " is not usable; opening 540x960");
        w = 540;
        h = 960;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    d->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!d->window_) {
        log.Error(std::string("window: cannot open a window (") + SDL_GetError() + ")");
        return nullptr;
    }
    // A quarter of the default 540x960 on each side, so the same 9:16 shape.
    SDL_SetWindowMinimumSize(d->window_, 135, 240);
    // The game's own icon in the task bar and the window switcher; without it the window keeps the
    // desktop's default, which is harmless. Made on a thread of its own, set by the first events
    // read after it is ready.
    d->iconThread_ = std::thread([dev = d.get(), file = options.paths.assetDir + "/sprites/ui/app_icon.svg"] {
        // The thread writes only icon_ and iconReady_, and has its own copy of the file name
        // because options may be gone once Open returns.
        if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
            dev->icon_ = IMG_LoadSizedSVG_RW(rw, 128, 128);
            SDL_RWclose(rw);
        }
        // Set last, and also when loading failed: whoever sees it true can read icon_, which stays
        // null if there is no picture.
        dev->iconReady_ = true;
        SDL_TLSCleanup();
    });

    Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    d->sdl_ = SDL_CreateRenderer(d->window_, -1, rflags);
    if (!d->sdl_) {
        log.Warn(std::string("window: no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        d->sdl_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!d->sdl_) {
        log.Error(std::string("window: cannot make a renderer (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(d->sdl_, &info) == 0) {
        // Taken from what the renderer reports, not from the option, since the request may not be
        // granted; the main loop paces frames itself when this is false.
        d->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        log.Debug(std::string("window: renderer ") + info.name + (d->vsync_ ? " with vsync" : ""));
    }
    d->renderer_ = std::make_unique<SdlRenderer>(d->sdl_, log, options.paths);
    d->renderer_->SetPictureCache(options.cacheDir);

    // A finite positive option wins, then the display's own density; if neither is usable, dpi_
    // keeps its default of 96.
    if (options.dpi > 0 && std::isfinite(options.dpi)) {
        d->dpi_ = options.dpi;
    } else {
        float ddpi = 0;
        int display = SDL_GetWindowDisplayIndex(d->window_);
        if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0 && std::isfinite(ddpi))
            d->dpi_ = ddpi;
    }

    // Needs both window and renderer, so it comes last; without it width() and height() would give
    // the default 540x960 until the first size change.
    d->UpdateMetrics();
    return d;
}

SdlDevice::~SdlDevice() {
    // First, because the thread writes into this object and the icon is set on a window that must
    // still exist. Destroying a std::thread that was not joined would end the program.
    TakeIcon(true);
    renderer_.reset();  // its textures belong to the SDL renderer
    audio_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    if (subsystems_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlDevice::UpdateMetrics() {
    WindowMetrics m;
    SDL_GetWindowSize(window_, &m.windowW, &m.windowH);
    // If the output size is unknown or empty, the window's size stands in, which makes the pointer
    // scale 1.
    if (SDL_GetRendererOutputSize(sdl_, &m.drawableW, &m.drawableH) != 0 || m.drawableW <= 0 || m.drawableH <= 0) {
        m.drawableW = m.windowW;
        m.drawableH = m.windowH;
    }
    translator_.SetMetrics(m);
}

void SdlDevice::TakeIcon(bool wait) {
    // Once joined, the thread is no longer joinable, so later calls return at once. Without wait,
    // the join happens only after the picture is ready and hardly blocks the frame.
    if (!iconThread_.joinable() || (!wait && !iconReady_)) return;
    iconThread_.join();
    if (icon_) {
        if (window_) SDL_SetWindowIcon(window_, icon_);
        SDL_FreeSurface(icon_);
        icon_ = nullptr;
    }
}

void SdlDevice::Poll(std::vector<DeviceEvent>& out) {
    TakeIcon(false);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Done before Translate, so the Resize it sends carries the new drawable size. A move to
        // another display only refreshes the metrics and sends no event.
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED))
            UpdateMetrics();
        if (e.type == SDL_RENDER_DEVICE_RESET || e.type == SDL_RENDER_TARGETS_RESET) {
            // The textures are gone with the device; they are made again on the next draw.
            renderer_->ClearCaches();
        }
        // Comparing before and after each event calls the mixer only on a real change, so a
        // repeated minimise does not pause it twice. mixer_ is null when the output is silent.
        bool wasPaused = translator_.paused();
        translator_.Translate(e, out);
        if (mixer_ && wasPaused != translator_.paused()) {
            if (translator_.paused())
                mixer_->PauseAll();
            else
                mixer_->ResumeAll();
        }
    }
    // Appended after the real events and then cleared, so each is delivered once.
    out.insert(out.end(), injected_.begin(), injected_.end());
    injected_.clear();
}

void SdlDevice::SetKeepScreenOn(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void SdlDevice::Vibrate() { log_.Debug("vibrate"); }

void SdlDevice::SetMultiTouch(bool on) {
    if (on) log_.Debug("multi-touch: only the first finger is used");
}

// With a null event pointer SDL leaves the event in its queue, where the next Poll finds it.
void SdlDevice::WaitForEvent(int ms) { SDL_WaitEventTimeout(nullptr, ms); }

}  // namespace plat
