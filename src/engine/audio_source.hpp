// Audio sources: a clip played through the device's audio output. Play() starts the clip from the
// beginning (ending the source's previous voice); volume and mute changes reach a voice that is
// already playing, within the frame; a change of clip or loop applies from the next Play().
// Disabling the source, deactivating its object or destroying it stops its voice. A source plays
// only while it is active and enabled, and plays on enable when playOnAwake is set.
#pragma once
#include <string>

#include "engine/component.hpp"

namespace plat {
class AudioOut;
}

namespace eng {

class AudioSource : public Component {
public:
    std::string clip;        // sound name: <clip>.wav in the sound directories
    float volume = 1;        // 0..1
    bool mute = false;       // keeps playing, silently
    bool loop = false;
    bool playOnAwake = true;

    void Play();
    void Stop();
    bool IsPlaying() const;
    void SetVolume(float v);
    void SetMute(bool m);
    // The voice's volume: 0 when muted.
    float effectiveVolume() const;
    // The device voice now (0: none), for tests.
    int voice() const { return voice_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnFrame() override;

    AudioSource() { SetHookIdle(kNoFrame, true); }

private:
    plat::AudioOut* Out() const;
    void Apply();
    // The per-frame catch-up has work only while a voice plays (see OnFrame).
    void SetVoice(int v) {
        voice_ = v;
        SetHookIdle(kNoFrame, v == 0);
    }
    int voice_ = 0;
    float appliedVolume_ = -1;
};

// Registers AudioSource (fields clip, volume, mute, loop, playOnAwake; operations Play, Stop,
// SetVolume, SetMute). Safe to call more than once.
void RegisterAudioTypes();

}  // namespace eng
