// Audio outputs. MixerAudio plays clips on a real device with a mixer of our own on SDL's audio;
// SilentAudio keeps the same voice state with no device at all (headless runs, tests).
//
// A clip is named without an extension and looked up in each sound directory in turn: a WAV file
// (<clip>.wav) or a recipe (<clip>.json) that the game synthesises itself, exactly as the build's
// synthesiser would. A clip that cannot be found or read is reported once, by name, and then plays
// as silence: Play returns 0 (no voice).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/device.hpp"
#include "platform/voice_clock.hpp"

namespace plat {

class Log;

// <asset dir>/sounds: the recipes.
std::vector<std::string> DefaultSoundDirs();

// What a WAV header says about its samples.
struct WavInfo {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    uint32_t dataBytes = 0;
    uint32_t dataOffset = 0;  // where the samples start in the file
    double seconds() const;
};

// Reads only the RIFF header and chunk table; nullopt (and err) for anything that is not a WAV
// file whose length can be known.
std::optional<WavInfo> ReadWavInfo(const std::string& path, std::string& err);

// Where a clip's file is: the first existing <dir>/<clip>.wav or <dir>/<clip>.json. Empty if
// none, or if the clip name tries to leave the sound directories.
std::string FindClipFile(const std::vector<std::string>& dirs, const std::string& clip);

// The output length in samples that the build noted for a recipe of exactly this text, if any.
std::optional<size_t> BuiltRecipeSamples(std::string_view text);

// Shared by both outputs: finds clip files and reads their lengths (a recipe's from the recipe,
// without synthesising it), logging each bad clip once.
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
    void StopAll() override { voices_.StopAll(); }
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
    double now() const { return voices_.now(); }

private:
    ClipCatalog catalog_;
    VoiceClock voices_;
    std::deque<std::string> played_;
};

// A clip ready to play: 16-bit mono samples at 44100 Hz, in memory, or read from a file as it
// plays (long clips: the music).
struct ClipData;

struct MixerOptions {
    std::vector<std::string> soundDirs = DefaultSoundDirs();
    // Where synthesised clips are kept between runs (<dir>/sounds); empty: nowhere (long ones go
    // to a temporary file that disappears with the game).
    std::string cacheDir;
};

// The default audio device with our own mixer. The device is opened in the background, so the
// first frame never waits for it (nor for a failing device's slow shutdown); clips are read or
// synthesised in the background on first need. Until the device is open, and for good when it
// cannot be (one log line), voices advance with game time as the silent output's do.
class MixerAudio : public AudioOut {
public:
    static std::unique_ptr<MixerAudio> Open(Log& log, MixerOptions options = {});
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    int Play(const std::string& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void StopAll() override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    float ClipLength(const std::string& clip) override;
    void Advance(double seconds) override;

    // The app went to the background / came back: the device stops and goes on.
    void PauseAll();
    void ResumeAll();
    // Reads or synthesises a clip now, in the background, rather than on its first Play.
    void Preload(const std::string& clip);
    // Waits (at most the given seconds) until opening the device has succeeded or failed, and
    // says whether it is open. For tests.
    bool WaitForDevice(double seconds);
    // Waits (at most the given seconds) until the clip is ready to be heard. For tests.
    bool WaitForClip(const std::string& clip, double seconds);
    int voiceCount() const;

    // The mixer's half of SDL's audio callback.
    void Mix(int16_t* out, int frames);

private:
    struct Voice {
        int id = 0;
        std::string clip;
        std::shared_ptr<const ClipData> data;  // null until the clip is ready
        uint64_t pos = 0;                      // frames played
        uint64_t length = 0;                   // frames in the clip
        float volume = 1;
        bool loop = false;
    };
    enum class DeviceState { Opening, Open, Absent };

    MixerAudio(Log& log, MixerOptions options);
    void OpenDevice();  // on the opener thread
    void Prepare();     // the preparing thread's loop
    std::shared_ptr<const ClipData> Load(const std::string& clip, const std::string& file, std::string& err);
    void Request(const std::string& clip, const std::string& file);  // with lock_ held
    void FlushMessages();
    Voice* Find(int voice);
    const Voice* Find(int voice) const;

    Log& log_;
    MixerOptions options_;
    ClipCatalog catalog_;

    mutable std::mutex lock_;  // everything below, shared with the callback and the threads
    std::condition_variable wake_;
    std::vector<Voice> voices_;
    std::map<std::string, std::shared_ptr<const ClipData>> ready_;  // null: cannot be read
    std::deque<std::pair<std::string, std::string>> wanted_;  // clips and their files
    std::set<std::string> asked_;
    std::vector<std::string> messages_;  // for the log, which only the game's thread writes
    std::atomic<DeviceState> state_{DeviceState::Opening};
    bool stopping_ = false;
    int nextVoice_ = 1;
    std::atomic<uint32_t> device_{0};
    std::atomic<bool> paused_{false};
    bool audioInit_ = false;
    std::vector<int32_t> mixBuffer_;

    std::thread opener_, preparer_;
};

}  // namespace plat
