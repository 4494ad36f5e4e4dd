// Audio outputs. MixerAudio plays clips on a real device through SDL2_mixer; SilentAudio keeps the
// same voice state with no device at all (headless runs, tests, machines without sound).
//
// A clip is a WAV file name without its extension, looked up in each sound directory in turn
// (the generated sounds first, then <asset dir>/sounds). A clip that cannot be found or read is
// reported once, by name, and then plays as silence: Play returns 0 (no voice).
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device.hpp"

struct Mix_Chunk;

namespace plat {

class Log;

// The generated sound directory, then <asset dir>/sounds.
std::vector<std::string> DefaultSoundDirs();

// What a WAV header says about its samples.
struct WavInfo {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    uint32_t dataBytes = 0;
    double seconds() const;
};

// Reads only the RIFF header and chunk table; nullopt (and err) for anything that is not a WAV
// file whose length can be known.
std::optional<WavInfo> ReadWavInfo(const std::string& path, std::string& err);

// Where a clip's file is: the first existing <dir>/<clip>.wav. Empty if none, or if the clip name
// tries to leave the sound directories.
std::string FindClipFile(const std::vector<std::string>& dirs, const std::string& clip);

// Shared by both outputs: finds clip files and reads their lengths, logging each bad clip once.
class ClipCatalog {
public:
    ClipCatalog(Log& log, std::vector<std::string> dirs) : log_(log), dirs_(std::move(dirs)) {}
    // The file of a clip, or empty (logged once per clip).
    const std::string& File(const std::string& clip);
    // Seconds; 0 for a clip that cannot be read (logged once per clip).
    float Length(const std::string& clip);
    void ReportOnce(const std::string& clip, const std::string& what);
    Log& log() { return log_; }

private:
    Log& log_;
    std::vector<std::string> dirs_;
    std::unordered_map<std::string, std::string> files_;
    std::unordered_map<std::string, float> lengths_;
    std::set<std::string> reported_;
};

// No device: every voice is bookkeeping. A voice plays from the game time it was started until
// the clip's length has passed; looping voices play until stopped. Game time moves only through
// Advance(dt), which the owner of the output (the world's frame loop, through
// Device::audio().Advance) calls once per frame with that frame's game time.
class SilentAudio : public AudioOut {
public:
    SilentAudio(Log& log, std::vector<std::string> soundDirs = DefaultSoundDirs());

    int Play(const std::string& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void StopAll() override { voices_.clear(); }
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    float ClipLength(const std::string& clip) override { return catalog_.Length(clip); }
    void Advance(double seconds) override;

    // State for tests and the script runner.
    std::optional<float> VoiceVolume(int voice) const;
    std::optional<bool> VoiceLoops(int voice) const;
    // The latest clips started (at most kPlayedKept), oldest first; a long run keeps no more.
    static constexpr size_t kPlayedKept = 64;
    std::vector<std::string> played() const { return {played_.begin(), played_.end()}; }
    double now() const { return now_; }

private:
    struct Voice {
        std::string clip;
        double start = 0;
        double length = 0;
        float volume = 1;
        bool loop = false;
    };
    ClipCatalog catalog_;
    std::map<int, Voice> voices_;
    std::deque<std::string> played_;
    double now_ = 0;
    int nextVoice_ = 1;
};

// SDL2_mixer on the default audio device. Chunks are decoded on first use and kept by clip name.
// Voices map to mixer channels; a channel that has been reused for a later voice no longer reports
// the earlier one as playing.
class MixerAudio : public AudioOut {
public:
    // The mixer output, or a SilentAudio (with one log line saying why) when there is no usable
    // audio device. Never null.
    static std::unique_ptr<AudioOut> Open(Log& log, std::vector<std::string> soundDirs = DefaultSoundDirs());
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    int Play(const std::string& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void StopAll() override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    float ClipLength(const std::string& clip) override { return catalog_.Length(clip); }

    // The app went to the background / came back: every channel pauses / resumes.
    void PauseAll();
    void ResumeAll();
    // Decodes a clip now rather than on its first Play (avoids a hitch on the first cue).
    bool Preload(const std::string& clip);
    int channelCount() const { return int(channelVoice_.size()); }

private:
    MixerAudio(Log& log, std::vector<std::string> soundDirs);
    Mix_Chunk* Chunk(const std::string& clip);
    int ChannelOf(int voice) const;

    ClipCatalog catalog_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: known bad
    std::vector<int> channelVoice_;                       // voice now on each channel, 0 none
    std::unordered_map<int, int> voiceChannel_;
    int nextVoice_ = 1;
};

}  // namespace plat
