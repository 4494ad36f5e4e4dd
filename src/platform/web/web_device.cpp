/*
 * Carries the game's sound, drawing and input over to the page while keeping the state on this
 * side. Voices end by the game's clock, a frame is encoded into one word buffer and sent whole,
 * and page events wait in a queue until Poll. A clip's length is looked up before its voice
 * starts, because that length decides when the voice ends. A scripted run does the same
 * bookkeeping but makes no sound, vibration or screen-on calls.
 */
#include "platform/web/web_device.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/draw_list.hpp"
#include "platform/log.hpp"
#include "platform/web/bridge.hpp"
#include "synth.hpp"

namespace plat {

// ---- sound

float RecipeLengths::Length(const std::string& clip) {
    auto it = lengths_.find(clip);
    if (it != lengths_.end()) return it->second;
    float seconds = 0;
    // The name becomes part of a file path under dir_, so one with a slash or ".." is refused
    // before any file is read.
    if (clip.empty() || clip.find('/') != std::string::npos || clip.find("..") != std::string::npos) {
        log_.Error("sound \"" + clip + "\": not a clip name; it plays as silence");
    } else {
        try {
            sfx::Recipe r = sfx::load_recipe(dir_ + "/" + clip + ".json");
            seconds = float(double(sfx::output_samples(r)) / sfx::kSampleRate);
        } catch (const std::exception& e) {
            log_.Error("sound \"" + clip + "\": " + e.what() + "; it plays as silence");
        }
    }
    // Failures are kept too, as 0 s, so a bad clip is neither loaded nor reported again.
    lengths_.emplace(clip, seconds);
    return seconds;
}

int WebAudioOut::Play(const std::string& clip, float volume, bool loop) {
    float length = lengths_.Length(clip);
    // 0 is the number that means no voice, so a silent clip takes up no entry in the clock.
    if (length <= 0) return 0;
    const int v = voices_.Start(clip, length, volume, loop);
    if (live_) tw_audio_play(v, clip.c_str(), volume, loop ? 1 : 0);
    return v;
}

void WebAudioOut::Stop(int voice) {
    // The clock's Stop comes first so that the voice is forgotten in a scripted run as well. For a
    // voice that has already run out it returns false, and the page is not called.
    if (voices_.Stop(voice) && live_) tw_audio_stop(voice);
}

void WebAudioOut::SetVolume(int voice, float volume) {
    if (voices_.Find(voice) && live_) tw_audio_volume(voice, volume);
}

bool WebAudioOut::IsPlaying(int voice) const { return voices_.IsPlaying(voice); }

void WebAudioOut::Advance(double seconds) { voices_.Advance(seconds); }

void WebAudioOut::StopAll() {
    voices_.StopAll();
    if (live_) tw_audio_stop_all();
}

// ---- drawing
//
// A frame is a run of 32-bit words, floats by their bits:
//   width, height, clear r g b a, command count, then per command:
//   kind (1 triangles, 2 text), clipped (0/1), clip x y w h,
//   triangles: sprite number (0: plain colour), raster w h, vertex count, then x y u v r g b a each;
//   text: UTF-8 address, byte length, font pixels, r g b a, align (TextAlign order), wrap, bold,
//         box x y w h.

namespace {

// Copies the bits unchanged, so 1.0f becomes 0x3F800000; a plain cast would round to the integer
// 1.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void PutColor(std::vector<uint32_t>& w, const Color& c) {
    w.push_back(Bits(c.r));
    w.push_back(Bits(c.g));
    w.push_back(Bits(c.b));
    w.push_back(Bits(c.a));
}

}  // namespace

uint32_t CanvasRenderer::SpriteId(const std::string& name) {
    // The size is taken before the insertion, so the first name gets 1 and 0 stays free for plain
    // colour. The name goes to the page while the frame is still being encoded, and so ahead of
    // the tw_draw that uses its number.
    auto [it, inserted] = spriteIds_.try_emplace(name, uint32_t(spriteIds_.size() + 1));
    if (inserted) tw_sprite(int(it->second), name.c_str());
    return it->second;
}

void CanvasRenderer::Draw(const DrawList& list) {
    auto& w = words_;
    w.clear();
    w.push_back(uint32_t(list.width));
    w.push_back(uint32_t(list.height));
    PutColor(w, list.clearColor);
    w.push_back(uint32_t(list.commands.size()));
    for (const DrawCommand& c : list.commands) {
        w.push_back(c.kind == DrawCommand::Kind::Text ? 2u : 1u);
        w.push_back(c.clip ? 1u : 0u);
        // The four clip words are written even without a clip, as zeros, so what follows sits at
        // the same offset in each command.
        Rect clip = c.clip.value_or(Rect{});
        for (float f : {clip.x, clip.y, clip.w, clip.h}) w.push_back(Bits(f));
        if (c.kind == DrawCommand::Kind::Text) {
            const DrawText& t = c.text;
            // The address points into the list's own string, so it is good only while the list
            // lives unchanged.
            w.push_back(uint32_t(reinterpret_cast<uintptr_t>(t.text.data())));
            w.push_back(uint32_t(t.text.size()));
            w.push_back(Bits(t.fontPixels));
            PutColor(w, t.color);
            w.push_back(uint32_t(t.align));
            w.push_back(t.wrap ? 1u : 0u);
            w.push_back(t.bold ? 1u : 0u);
            for (float f : {t.box.x, t.box.y, t.box.w, t.box.h}) w.push_back(Bits(f));
            continue;
        }
        const DrawTriangles& tr = c.tris;
        w.push_back(tr.sprite.empty() ? 0u : SpriteId(tr.sprite));
        // A negative size would wrap to a huge unsigned number, so it is sent as 0.
        w.push_back(uint32_t(std::max(tr.rasterW, 0)));
        w.push_back(uint32_t(std::max(tr.rasterH, 0)));
        // Each vertex takes eight words: a single triangle is 6 + 4 + 3 * 8 = 34 words after the 7
        // of the frame's head.
        w.push_back(uint32_t(tr.vertices.size()));
        for (const DrawVertex& v : tr.vertices) {
            for (float f : {v.pos.x, v.pos.y, v.uv.x, v.uv.y}) w.push_back(Bits(f));
            PutColor(w, v.color);
        }
    }
    tw_draw(w.data(), int(w.size()));
    drewFrame_ = true;
}

bool CanvasRenderer::Screenshot(const std::string& path) {
    if (!drewFrame_) return false;
    return tw_screenshot(path.c_str()) != 0;
}

// ---- the device

bool BrowserUrlOpener::Open(const std::string& url) {
    if (!IsSafeUrl(url)) {
        log_.Error("not opening \"" + url + "\": not a plain https or market address");
        return false;
    }
    tw_open_url(url.c_str());
    return true;
}

WebDevice::WebDevice(Log& log, const WebDeviceOptions& options)
    : log_(log),
      width_(options.width > 0 ? options.width : 540),
      height_(options.height > 0 ? options.height : 960),
      dpi_(options.dpi > 0 && std::isfinite(options.dpi) ? options.dpi : 96.0f),
      scripted_(options.scripted),
      audio_(log, options.recipeDir, !options.scripted),
      renderer_(!options.scripted) {}

void WebDevice::Poll(std::vector<DeviceEvent>& out) {
    for (const DeviceEvent& e : queue_) {
        // The size changes as the event is handed out, so width() and height() agree with the last
        // Resize the world was given. The negated test also drops NaN, which fails each
        // comparison; a dropped Resize is not passed on.
        if (e.kind == DeviceEvent::Kind::Resize) {
            // A script plays on the screen it started with, as on the headless device.
            if (scripted_ || !(e.x >= 1 && e.y >= 1 && e.x <= 16384 && e.y <= 16384)) continue;
            width_ = int(e.x);
            height_ = int(e.y);
        }
        out.push_back(e);
    }
    queue_.clear();
}

void WebDevice::SetKeepScreenOn(bool on) {
    if (!scripted_) tw_keep_screen_on(on ? 1 : 0);
}

void WebDevice::Vibrate() {
    log_.Debug("vibrate");
    if (!scripted_) tw_vibrate();
}

}  // namespace plat
