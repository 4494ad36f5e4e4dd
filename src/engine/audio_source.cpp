#include "engine/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/world.hpp"
#include "platform/device.hpp"
#include "platform/log.hpp"

namespace eng {

plat::AudioOut* AudioSource::Out() const {
    plat::Device* d = world().device();
    return d ? &d->audio() : nullptr;
}

float AudioSource::effectiveVolume() const {
    if (mute || !std::isfinite(volume)) return 0;
    return std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play() {
    plat::AudioOut* out = Out();
    if (!out) return;
    if (voice_) out->Stop(voice_);
    // Not SetVoice(0): a source played again would leave the frame walk and come back at once,
    // which has the world make its hook lists again. One left without a voice idles in OnFrame.
    voice_ = 0;
    if (!isActiveAndEnabled()) {
        world().log().Debug("audio: " + object().path() + " cannot play while it is inactive or disabled");
        return;
    }
    if (clip.empty()) return;
    appliedVolume_ = effectiveVolume();
    SetVoice(out->Play(clip, appliedVolume_, loop));
}

void AudioSource::Stop() {
    if (!voice_) return;
    if (plat::AudioOut* out = Out()) out->Stop(voice_);
    SetVoice(0);
}

bool AudioSource::IsPlaying() const {
    if (!voice_) return false;
    plat::AudioOut* out = Out();
    return out && out->IsPlaying(voice_);
}

void AudioSource::Apply() {
    if (!voice_) return;
    float v = effectiveVolume();
    if (v == appliedVolume_) return;
    appliedVolume_ = v;
    if (plat::AudioOut* out = Out()) out->SetVolume(voice_, v);
}

void AudioSource::SetVolume(float v) {
    volume = v;
    Apply();
}

void AudioSource::SetMute(bool m) {
    mute = m;
    Apply();
}

// Fields may also be written directly (scene data, animation): catch up once a frame.
void AudioSource::OnFrame() {
    Apply();
    // The device forgets a voice once it has ended, and a forgotten voice takes no volume: there
    // is nothing to catch up on until the next Play.
    if (!IsPlaying()) SetHookIdle(kNoFrame, true);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void RegisterAudioTypes() {
    auto& r = Registry::Global();
    if (r.Find("AudioSource")) return;
    r.Add<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("mute", &AudioSource::mute)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop)
        .Op("SetVolume", &AudioSource::SetVolume)
        .Op("SetMute", &AudioSource::SetMute);
}

}  // namespace eng
