#include "platform/audio.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/asset_paths.hpp"
#include "platform/log.hpp"


namespace plat {

std::vector<std::string> DefaultSoundDirs() {
    return {Assets().soundDir, Assets().root + "/sounds"};
}

double WavInfo::seconds() const {
    int frameBytes = channels * ((bitsPerSample + 7) / 8);
    if (frameBytes <= 0 || sampleRate <= 0) return 0;
    return double(dataBytes / uint32_t(frameBytes)) / double(sampleRate);
}

namespace {

uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

bool SafeClipName(const std::string& clip) {
    if (clip.empty() || clip.front() == '/' || clip.find('\\') != std::string::npos) return false;
    if (clip.find('\0') != std::string::npos) return false;
    // No ".." path element: clip names may name subfolders but never leave the sound folders.
    size_t start = 0;
    while (start <= clip.size()) {
        size_t end = clip.find('/', start);
        if (end == std::string::npos) end = clip.size();
        if (clip.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

int ToMixVolume(float v) {
    if (!std::isfinite(v)) return 0;
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::optional<WavInfo> ReadWavInfo(const std::string& path, std::string& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = "cannot open " + path;
        return std::nullopt;
    }
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        err = path + " is not a RIFF/WAVE file";
        return std::nullopt;
    }
    WavInfo info;
    bool haveFmt = false;
    // Walk the chunk table; chunks are word aligned. A bounded walk, so a corrupt size can't loop.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char ch[8];
        if (!in.read(reinterpret_cast<char*>(ch), 8)) break;
        uint32_t size = Le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            if (size < 16) {
                err = path + ": fmt chunk too short";
                return std::nullopt;
            }
            unsigned char f[16];
            if (!in.read(reinterpret_cast<char*>(f), 16)) break;
            info.channels = Le16(f + 2);
            info.sampleRate = int(Le32(f + 4));
            info.bitsPerSample = Le16(f + 14);
            haveFmt = true;
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (!haveFmt) {
                err = path + ": data before fmt";
                return std::nullopt;
            }
            // A writer that streamed the file may leave the size unset; trust the file length.
            auto here = in.tellg();
            in.seekg(0, std::ios::end);
            auto end = in.tellg();
            uint32_t avail = uint32_t(std::max<std::streamoff>(0, end - here));
            info.dataBytes = std::min(size, avail);
            if (info.channels <= 0 || info.sampleRate <= 0 || info.bitsPerSample <= 0) {
                err = path + ": bad sample format";
                return std::nullopt;
            }
            return info;
        } else {
            in.seekg(std::streamoff(size) + std::streamoff(size & 1), std::ios::cur);
        }
        if (!in) break;
    }
    err = path + ": no data chunk";
    return std::nullopt;
}

std::string FindClipFile(const std::vector<std::string>& dirs, const std::string& clip) {
    if (!SafeClipName(clip)) return {};
    for (const auto& d : dirs) {
        std::string p = d + "/" + clip + ".wav";
        std::ifstream f(p, std::ios::binary);
        if (f) return p;
    }
    return {};
}

// ---- ClipCatalog

void ClipCatalog::ReportOnce(const std::string& clip, const std::string& what) {
    if (reported_.insert(clip).second) log_.Error("sound \"" + clip + "\": " + what);
}

const std::string& ClipCatalog::File(const std::string& clip) {
    auto it = files_.find(clip);
    if (it != files_.end()) return it->second;
    std::string f = FindClipFile(dirs_, clip);
    if (f.empty()) {
        std::string where;
        for (const auto& d : dirs_) where += (where.empty() ? "" : ", ") + d;
        ReportOnce(clip, SafeClipName(clip) ? "no " + clip + ".wav in " + where : "not a valid clip name");
    }
    return files_.emplace(clip, std::move(f)).first->second;
}

float ClipCatalog::Length(const std::string& clip) {
    auto it = lengths_.find(clip);
    if (it != lengths_.end()) return it->second;
    float len = 0;
    const std::string& f = File(clip);
    if (!f.empty()) {
        std::string err;
        if (auto info = ReadWavInfo(f, err)) {
            len = float(info->seconds());
        } else {
            ReportOnce(clip, err);
        }
    }
    lengths_.emplace(clip, len);
    return len;
}

// ---- SilentAudio

SilentAudio::SilentAudio(Log& log, std::vector<std::string> soundDirs) : catalog_(log, std::move(soundDirs)) {}

int SilentAudio::Play(const std::string& clip, float volume, bool loop) {
    float len = catalog_.Length(clip);
    if (catalog_.File(clip).empty() || len <= 0) return 0;
    if (played_.size() == kPlayedKept) played_.pop_front();
    played_.push_back(clip);
    int id = nextVoice_;
    nextVoice_ = nextVoice_ == INT32_MAX ? 1 : nextVoice_ + 1;
    voices_[id] = Voice{clip, now_, double(len), std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f, loop};
    return id;
}

void SilentAudio::Stop(int voice) { voices_.erase(voice); }

void SilentAudio::SetVolume(int voice, float volume) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

bool SilentAudio::IsPlaying(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    return it->second.loop || now_ - it->second.start < it->second.length;
}

void SilentAudio::Advance(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return;
    now_ += seconds;
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (!it->second.loop && now_ - it->second.start >= it->second.length)
            it = voices_.erase(it);
        else
            ++it;
    }
}

std::optional<float> SilentAudio::VoiceVolume(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return std::nullopt;
    return it->second.volume;
}

std::optional<bool> SilentAudio::VoiceLoops(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return std::nullopt;
    return it->second.loop;
}

// ---- MixerAudio

namespace {
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;
}  // namespace

std::unique_ptr<AudioOut> MixerAudio::Open(Log& log, std::vector<std::string> soundDirs) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.Warn(std::string("audio: no audio device (") + SDL_GetError() + "); the game plays silent");
        return std::make_unique<SilentAudio>(log, std::move(soundDirs));
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log.Warn(std::string("audio: cannot open the audio device (") + Mix_GetError() + "); the game plays silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<SilentAudio>(log, std::move(soundDirs));
    }
    return std::unique_ptr<AudioOut>(new MixerAudio(log, std::move(soundDirs)));
}

MixerAudio::MixerAudio(Log& log, std::vector<std::string> soundDirs) : catalog_(log, std::move(soundDirs)) {
    channelVoice_.assign(size_t(Mix_AllocateChannels(kFirstChannels)), 0);
}

MixerAudio::~MixerAudio() {
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::Chunk(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    const std::string& f = catalog_.File(clip);
    if (!f.empty()) {
        c = Mix_LoadWAV(f.c_str());
        if (!c) catalog_.ReportOnce(clip, "cannot read " + f + ": " + Mix_GetError());
    }
    chunks_.emplace(clip, c);
    return c;
}

bool MixerAudio::Preload(const std::string& clip) { return Chunk(clip) != nullptr; }

int MixerAudio::Play(const std::string& clip, float volume, bool loop) {
    Mix_Chunk* c = Chunk(clip);
    if (!c) return 0;
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0 && int(channelVoice_.size()) < kMaxChannels) {
        // Every channel busy: grow rather than drop the cue.
        int n = std::min(kMaxChannels, int(channelVoice_.size()) * 2);
        channelVoice_.resize(size_t(Mix_AllocateChannels(n)), 0);
        ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (ch < 0 || ch >= int(channelVoice_.size())) {
        catalog_.log().Debug("audio: no free channel for \"" + clip + "\"");
        return 0;
    }
    Mix_Volume(ch, ToMixVolume(volume));
    if (int old = channelVoice_[size_t(ch)]) voiceChannel_.erase(old);
    int id = nextVoice_;
    nextVoice_ = nextVoice_ == INT32_MAX ? 1 : nextVoice_ + 1;
    channelVoice_[size_t(ch)] = id;
    voiceChannel_[id] = ch;
    return id;
}

int MixerAudio::ChannelOf(int voice) const {
    auto it = voiceChannel_.find(voice);
    if (it == voiceChannel_.end()) return -1;
    return channelVoice_[size_t(it->second)] == voice ? it->second : -1;
}

void MixerAudio::Stop(int voice) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    channelVoice_[size_t(ch)] = 0;
    voiceChannel_.erase(voice);
}

void MixerAudio::StopAll() {
    Mix_HaltChannel(-1);
    std::fill(channelVoice_.begin(), channelVoice_.end(), 0);
    voiceChannel_.clear();
}

void MixerAudio::SetVolume(int voice, float volume) {
    int ch = ChannelOf(voice);
    if (ch >= 0) Mix_Volume(ch, ToMixVolume(volume));
}

bool MixerAudio::IsPlaying(int voice) const {
    int ch = ChannelOf(voice);
    return ch >= 0 && Mix_Playing(ch) != 0;
}

void MixerAudio::PauseAll() { Mix_Pause(-1); }
void MixerAudio::ResumeAll() { Mix_Resume(-1); }

}  // namespace plat
