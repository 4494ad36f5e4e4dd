/*
 * Plays the part of a screen without a window: events wait in a queue until Poll hands them out,
 * and drawing goes through LazyRenderer to a single software renderer. The screen size changes
 * only in Poll, and the renderer catches up with it when the next frame is drawn.
 */
#include "platform/headless_device.hpp"

#include <cmath>

#include "platform/log.hpp"

namespace plat {

namespace {
// NaN fails these comparisons too, so a size that passes converts to int without trouble.
bool UsableSize(float w, float h) { return w >= 1 && h >= 1 && w <= 16384 && h <= 16384; }
}  // namespace

HeadlessDevice::HeadlessDevice(Log& log, HeadlessOptions options)
    : log_(log),
      paths_(std::move(options.paths)),
      width_(options.width),
      height_(options.height),
      dpi_(options.dpi > 0 && std::isfinite(options.dpi) ? options.dpi : 96.0f),
      renderEveryFrame_(options.renderEveryFrame),
      audio_(log, options.soundDirs.empty() ? DefaultSoundDirs() : std::move(options.soundDirs)) {
    if (!UsableSize(float(width_), float(height_))) {
        log_.Warn("headless: screen size " + std::to_string(width_) + "x" + std::to_string(height_) +
                  " is not usable; using 540x960");
        width_ = 540;
        height_ = 960;
    }
}

HeadlessDevice::~HeadlessDevice() = default;

void HeadlessDevice::Poll(std::vector<DeviceEvent>& out) {
    for (const DeviceEvent& e : queue_) {
        if (e.kind == DeviceEvent::Kind::Resize) {
            // A refused resize is not passed on either, so the receiver never hears of a size that
            // width() and height() do not report.
            if (!UsableSize(e.x, e.y)) {
                log_.Warn("headless: ignoring resize to " + std::to_string(e.x) + "x" + std::to_string(e.y));
                continue;
            }
            width_ = int(e.x);
            height_ = int(e.y);
        }
        out.push_back(e);
    }
    queue_.clear();
}

void HeadlessDevice::Vibrate() {
    ++vibrations_;
    log_.Debug("vibrate");
}

SdlRenderer* HeadlessDevice::softwareRenderer() {
    // A failed creation is remembered, so it is not tried again for every frame.
    if (!software_ && !softwareFailed_) {
        software_ = SdlRenderer::CreateSoftware(width_, height_, log_, paths_);
        softwareFailed_ = !software_;
    }
    if (software_ && (software_->outputWidth() != width_ || software_->outputHeight() != height_))
        software_->Resize(width_, height_);
    return software_.get();
}

void HeadlessDevice::LazyRenderer::Draw(const DrawList& list) {
    // Without a renderer the frame is dropped and not counted.
    if (SdlRenderer* r = d_.softwareRenderer()) {
        r->Draw(list);
        ++d_.framesDrawn_;
    }
}

bool HeadlessDevice::LazyRenderer::Screenshot(const std::string& path) {
    // Not softwareRenderer(): a resize since the last frame would clear the picture first.
    if (!d_.software_) {
        d_.log_.Error("screenshot " + path + (d_.softwareFailed_ ? ": no software renderer" : ": no frame has been drawn"));
        return false;
    }
    return d_.software_->Screenshot(path);
}

}  // namespace plat
