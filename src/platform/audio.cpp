/*
 * Finds clips by name, works out their lengths without decoding any sound, and plays them either
 * as pure bookkeeping or through an SDL audio callback. In the mixer, Play takes file and length
 * from the catalog and adds a voice at once; samples not yet loaded are queued for a preparing
 * thread, which hands them to the waiting voices when done. One mutex guards voices, queue and
 * results between the caller, that thread, the device opener and the callback. The catalog has no
 * lock, so it is used only from the caller's side, and the threads leave their messages in a list
 * for the caller to log.
 */
#include "platform/audio.hpp"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/asset_paths.hpp"
#include "platform/log.hpp"
#include "synth.hpp"

namespace plat {

namespace {

constexpr int kRate = sfx::kSampleRate;
// Clips longer than this are read from their file as they play instead of being held whole: the
// page cache holds them instead of the game, and a read per audio callback is cheap.
constexpr uint64_t kStreamFrames = uint64_t(kRate);

// The bytes are widened before shifting: as a plain int, a top byte of 128 or more shifted by 24
// would run into the sign bit.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Low byte first: 0x44 0xAC gives 0xAC44, which is 44100.
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Checks whole path elements, so "a..b" passes while "a/../b" and "a/.." are refused. An absolute
// path, a backslash or an embedded zero byte is refused too.
bool SafeClipName(const std::string& clip) {
    if (clip.empty() || clip.front() == '/' || clip.find('\\') != std::string::npos) return false;
    if (clip.find('\0') != std::string::npos) return false;
    // No ".." path element: clip names may name subfolders but never leave the sound folders.
    size_t start = 0;
    // The test is <= so that an empty element after a final slash is still visited; start then
    // becomes size + 1 and ends the loop.
    while (start <= clip.size()) {
        size_t end = clip.find('/', start);
        if (end == std::string::npos) end = clip.size();
        if (clip.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Goes by the suffix alone, which is enough because FindClipFile returns nothing but .wav and
// .json paths. A bare ".json" does not count.
bool IsRecipe(const std::string& file) { return file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0; }

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return bool(in) || in.eof();
}

// std::clamp would hand a NaN straight back, so non-finite volumes are caught first. Infinity
// therefore becomes 0, not 1.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// One row of the table made by the build: which recipe text it saw, by fingerprint and byte count,
// and how many samples that recipe yields.
struct RecipeLength {
    uint64_t fingerprint;
    size_t bytes;
    size_t samples;
};
constexpr RecipeLength kRecipeLengths[] = {
#include "recipe_lengths.inc"
};

}  // namespace

// Both fingerprint and size must match, so a recipe edited after the build finds no row and
// ClipCatalog::Length parses it instead.
std::optional<size_t> BuiltRecipeSamples(std::string_view text) {
    const uint64_t f = sfx::text_fingerprint(text);
    for (const RecipeLength& r : kRecipeLengths)
        if (r.fingerprint == f && r.bytes == text.size()) return r.samples;
    return std::nullopt;
}

// Reads Assets() at the moment of the call, and the outputs keep the result, so SetAssetPaths has
// to come before an output is built with the default folders.
std::vector<std::string> DefaultSoundDirs() { return {Assets().root + "/sounds"}; }

// Rounds the sample width up to whole bytes and drops a partial last frame. For 16-bit stereo at
// 44100 Hz a frame is 4 bytes, so 176400 bytes are 44100 frames, or one second.
double WavInfo::seconds() const {
    int frameBytes = channels * ((bitsPerSample + 7) / 8);
    if (frameBytes <= 0 || sampleRate <= 0) return 0;
    return double(dataBytes / uint32_t(frameBytes)) / double(sampleRate);
}

// Stops at the first data chunk and never reads the samples. The fmt chunk has to come before it,
// since the data size means nothing without the format; err is set on each path that returns
// nullopt.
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
            // Just the first 16 bytes of the chunk are needed: channels at 2, rate at 4, bits at
            // 14. Longer fmt chunks are allowed.
            unsigned char f[16];
            if (!in.read(reinterpret_cast<char*>(f), 16)) break;
            info.channels = Le16(f + 2);
            info.sampleRate = int(Le32(f + 4));
            info.bitsPerSample = Le16(f + 14);
            haveFmt = true;
            // Skips what is left of the chunk plus its padding byte if the size is odd: size 18
            // skips 2 bytes, size 16 none.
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
            // The smaller of the two wins: a size of 0xFFFFFFFF with 1000 bytes left in the file
            // gives 1000.
            info.dataBytes = std::min(size, avail);
            // Taken before the seek to the end. In a plain file it is 12 + 8 + 16 + 8 = 44.
            info.dataOffset = uint32_t(here);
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

// Folder order counts before extension: a .json in an earlier folder beats a .wav in a later one,
// and within one folder the .wav wins. A file counts as existing if it can be opened for reading.
std::string FindClipFile(const std::vector<std::string>& dirs, const std::string& clip) {
    if (!SafeClipName(clip)) return {};
    for (const auto& d : dirs)
        for (const char* ext : {".wav", ".json"}) {
            std::string p = d + "/" + clip + ext;
            std::ifstream f(p, std::ios::binary);
            if (f) return p;
        }
    return {};
}

// ---- ClipCatalog

void ClipCatalog::ReportOnce(const std::string& clip, const std::string& what) {
    // File and Length share this set, so a clip gets one line in the log however many things go
    // wrong with it. The first fault is the one reported.
    if (reported_.insert(clip).second) log_.Error("sound \"" + clip + "\": " + what);
}

// Remembers failures as an empty path, so a missing clip is searched for once. The returned
// reference stays good while other clips are added, because an unordered_map does not move its
// elements and no entry is erased here.
const std::string& ClipCatalog::File(const std::string& clip) {
    auto it = files_.find(clip);
    if (it != files_.end()) return it->second;
    std::string f = FindClipFile(dirs_, clip);
    if (f.empty()) {
        std::string where;
        for (const auto& d : dirs_) where += (where.empty() ? "" : ", ") + d;
        ReportOnce(clip, SafeClipName(clip) ? "no " + clip + ".wav or " + clip + ".json in " + where
                                            : "not a valid clip name");
    }
    return files_.emplace(clip, std::move(f)).first->second;
}

// Works out each length once and caches it, with 0 standing for a clip that failed. The callers
// treat 0 as not playable, so a recipe or WAV file without samples gets no voice either.
float ClipCatalog::Length(const std::string& clip) {
    auto it = lengths_.find(clip);
    if (it != lengths_.end()) return it->second;
    float len = 0;
    const std::string& f = File(clip);
    if (!f.empty() && IsRecipe(f)) {
        // A recipe knows its length without being synthesised.
        std::string text;
        if (!ReadText(f, text)) {
            ReportOnce(clip, "cannot read " + f);
        } else if (auto samples = BuiltRecipeSamples(text)) {
            // The build parsed this very text: a parse here would find the same (and no fault).
            len = float(double(*samples) / kRate);
        } else {
            // Parsing throws on a bad recipe. The exception ends here as a log line and a length
            // of 0.
            try {
                len = float(double(sfx::output_samples(sfx::parse_recipe(text, f))) / kRate);
            } catch (const std::exception& e) {
                ReportOnce(clip, e.what());
            }
        }
    } else if (!f.empty()) {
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

// Goes through the same catalog checks as MixerAudio::Play, so a bad clip returns 0 with or
// without a device. Just clips that really start are added to the history.
int SilentAudio::Play(const std::string& clip, float volume, bool loop) {
    float len = catalog_.Length(clip);
    if (catalog_.File(clip).empty() || len <= 0) return 0;
    // Makes room before adding, so the history never grows past kPlayedKept.
    if (played_.size() == kPlayedKept) played_.pop_front();
    played_.push_back(clip);
    return voices_.Start(clip, double(len), Clamp01(volume), loop);
}

void SilentAudio::Stop(int voice) { voices_.Stop(voice); }

void SilentAudio::SetVolume(int voice, float volume) {
    // A voice that has ended or never existed is not found, and the call does nothing.
    if (VoiceClock::Voice* v = voices_.Find(voice)) v->volume = Clamp01(volume);
}

bool SilentAudio::IsPlaying(int voice) const { return voices_.IsPlaying(voice); }

void SilentAudio::Advance(double seconds) { voices_.Advance(seconds); }

std::optional<float> SilentAudio::VoiceVolume(int voice) const {
    const VoiceClock::Voice* v = voices_.Find(voice);
    return v ? std::optional<float>(v->volume) : std::nullopt;
}

std::optional<bool> SilentAudio::VoiceLoops(int voice) const {
    const VoiceClock::Voice* v = voices_.Find(voice);
    return v ? std::optional<bool>(v->loop) : std::nullopt;
}

// ---- clip data

struct ClipData {
    std::vector<int16_t> pcm;  // in memory
    int fd = -1;               // or read from here as it plays
    std::FILE* temp = nullptr;  // an unnamed file holding the samples (fd is its descriptor)
    uint64_t offset = 0;       // of the samples in the file
    uint64_t frames = 0;
    // With temp set, fclose also closes fd, which belongs to it; closing fd as well would close
    // the same descriptor twice.
    ~ClipData() {
        if (temp)
            std::fclose(temp);
        else if (fd >= 0)
            ::close(fd);
    }
    // Samples [pos, pos + n) into out; fewer at the end of the file.
    int Read(uint64_t pos, int16_t* out, int n) const {
        // Being past the end is normal: a voice may sit exactly at the end, or beyond it after
        // Advance has moved it by an estimated length. The result is then 0.
        if (pos >= frames) return 0;
        n = int(std::min<uint64_t>(uint64_t(n), frames - pos));
        if (fd < 0) {
            std::memcpy(out, pcm.data() + pos, size_t(n) * 2);
            return n;
        }
        // pread takes its own position and leaves the descriptor's alone, so several voices can
        // play from one ClipData at different places. With a 44-byte header, sample 1000 is at
        // byte 2044. A read error counts as no samples.
        ssize_t got = ::pread(fd, out, size_t(n) * 2, off_t(offset + pos * 2));
        return got > 0 ? int(got / 2) : 0;
    }
};

namespace {

// The 44-byte header of a 16-bit mono WAV file at the game's rate, as the build's synthesiser
// writes it.
std::vector<uint8_t> WavHeader(size_t frames) {
    // Encodes an empty sound to get the layout, then fills in the two size fields. For 44100
    // frames the data size is 88200 and the RIFF size 88236, which leaves out the first 8 bytes of
    // the file.
    std::vector<uint8_t> h = sfx::encode_wav({}, kRate);
    const uint32_t data = uint32_t(frames * 2);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(4, 36 + data);
    put(40, data);
    return h;
}

// write may take fewer bytes than asked for, so this goes on from where it stopped until all are
// written.
bool WriteAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n) {
        ssize_t w = ::write(fd, c, n);
        if (w <= 0) return false;
        c += w;
        n -= size_t(w);
    }
    return true;
}

bool NativeWav(const WavInfo& w) { return w.channels == 1 && w.sampleRate == kRate && w.bitsPerSample == 16; }

// A stream from a file holding 16-bit mono samples at the game's rate.
std::shared_ptr<ClipData> StreamFrom(const std::string& path, const WavInfo& info) {
    // O_NOFOLLOW makes the open fail if the path's last part is a symbolic link. Load then takes
    // another way to the samples.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    auto d = std::make_shared<ClipData>();
    // From here on the ClipData owns the descriptor and closes it when the last voice or map entry
    // lets go.
    d->fd = fd;
    d->offset = info.dataOffset;
    d->frames = info.dataBytes / 2;
    return d;
}

// Any WAV file SDL reads, as 16-bit mono samples at the game's rate, in memory.
std::shared_ptr<ClipData> DecodeWav(const std::string& path, std::string& err) {
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buf, &len)) {
        err = std::string("cannot read ") + path + ": " + SDL_GetError();
        return nullptr;
    }
    SDL_AudioStream* s = SDL_NewAudioStream(format.format, format.channels, format.freq, AUDIO_S16SYS, 1, kRate);
    auto d = std::make_shared<ClipData>();
    // The flush pushes out the samples the converter still holds back. Without it the count taken
    // below would miss the end of the clip.
    bool ok = s && SDL_AudioStreamPut(s, buf, int(len)) == 0 && SDL_AudioStreamFlush(s) == 0;
    if (ok) {
        d->pcm.resize(size_t(SDL_AudioStreamAvailable(s)) / 2);
        int got = SDL_AudioStreamGet(s, d->pcm.data(), int(d->pcm.size() * 2));
        // Shrinks to what was really delivered, so that frames never counts samples that were not
        // filled in.
        d->pcm.resize(got > 0 ? size_t(got) / 2 : 0);
        d->frames = d->pcm.size();
    } else {
        err = std::string("cannot convert ") + path + ": " + SDL_GetError();
    }
    if (s) SDL_FreeAudioStream(s);
    SDL_FreeWAV(buf);
    return ok ? d : nullptr;
}

// FNV-1a: names the cached rendering of exactly this recipe text and synthesiser.
uint64_t Fingerprint(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    for (unsigned char c : text) mix(c);
    // The revision goes in after the text, so a changed synthesiser looks for a new file name and
    // does not pick up a rendering made by the old one.
    for (unsigned char c : std::to_string(sfx::kRevision)) mix(c);
    return h;
}

}  // namespace

// ---- MixerAudio

std::unique_ptr<MixerAudio> MixerAudio::Open(Log& log, MixerOptions options) {
    // The constructor is private, which rules out make_unique. The threads start once the object
    // is complete and hold a bare pointer to it; that works because the destructor joins both.
    std::unique_ptr<MixerAudio> m(new MixerAudio(log, std::move(options)));
    // SDL keeps an error buffer per thread, freed at exit only for threads it made itself.
    m->opener_ = std::thread([p = m.get()] {
        p->OpenDevice();
        SDL_TLSCleanup();
    });
    m->preparer_ = std::thread([p = m.get()] {
        p->Prepare();
        SDL_TLSCleanup();
    });
    return m;
}

MixerAudio::MixerAudio(Log& log, MixerOptions options)
    : log_(log), options_(std::move(options)), catalog_(log, options_.soundDirs) {}

// The order matters. The flag is set under the lock so the preparer cannot miss it between its
// test and its wait, and both threads are joined before device_ is read. Closing the device waits
// for a running callback, so it is done without the lock, which Mix needs. A clip being loaded is
// finished first, as Prepare looks at the flag only between clips.
MixerAudio::~MixerAudio() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (preparer_.joinable()) preparer_.join();
    if (opener_.joinable()) opener_.join();
    if (device_) SDL_CloseAudioDevice(device_);
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::OpenDevice() {
    // Sets the final state under the lock and wakes anyone in WaitForDevice. The text is only
    // queued, since this runs on the opener thread.
    auto fail = [this](const std::string& why) {
        std::lock_guard<std::mutex> g(lock_);
        messages_.push_back(why);
        state_ = DeviceState::Absent;
        wake_.notify_all();
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fail(std::string("audio: no audio device (") + SDL_GetError() + "); the game plays silent");
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.userdata = this;
    want.callback = [](void* self, Uint8* stream, int bytes) {
        // A frame is two channels of 2 bytes, so 4096 bytes are 1024 frames.
        static_cast<MixerAudio*>(self)->Mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
    };
    // SDL converts from this format to the device's own.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!dev) {
        std::string why = std::string("audio: cannot open the audio device (") + SDL_GetError() +
                          "); the game plays silent";
        // Shutting the audio down again can take a while (SDL joins its device watcher): it
        // happens here, away from the game.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        fail(why);
        return;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        audioInit_ = true;
        // Sized for four times the requested buffer, so that Mix need not allocate inside the
        // callback unless SDL asks for more.
        mixBuffer_.assign(size_t(want.samples) * 4, 0);
        state_ = DeviceState::Open;
    }
    device_ = dev;
    wake_.notify_all();
    // (SDL's own lock is never taken while holding ours: its audio thread takes them the other
    // way round.)
    if (!paused_) SDL_PauseAudioDevice(dev, 0);
}

// Swaps the list out under the lock and logs after letting go, so slow log output never holds up
// the audio callback. The caller must not hold lock_, which is not recursive.
void MixerAudio::FlushMessages() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> g(lock_);
        lines.swap(messages_);
    }
    for (auto& l : lines) log_.Warn(l);
}

bool MixerAudio::WaitForDevice(double seconds) {
    {
        std::unique_lock<std::mutex> g(lock_);
        wake_.wait_for(g, std::chrono::duration<double>(seconds), [this] { return state_ != DeviceState::Opening; });
    }
    FlushMessages();
    return state_ == DeviceState::Open;
}

// An entry in ready_ ends the wait whether loading worked or not; a null one means failure and
// gives false, as does running out of time.
bool MixerAudio::WaitForClip(const std::string& clip, double seconds) {
    const std::string& file = catalog_.File(clip);
    if (file.empty()) return false;
    std::unique_lock<std::mutex> g(lock_);
    Request(clip, file);
    auto found = [&] { return ready_.count(clip) > 0; };
    wake_.wait_for(g, std::chrono::duration<double>(seconds), found);
    auto it = ready_.find(clip);
    return it != ready_.end() && it->second;
}

// asked_ is never emptied, so each clip is loaded at most once, even if it failed. All waiters are
// woken because wake_ serves several conditions, and waking just one might pick a thread that
// waits for something else.
void MixerAudio::Request(const std::string& clip, const std::string& file) {
    if (!asked_.insert(clip).second) return;
    wanted_.push_back({clip, file});
    wake_.notify_all();
}

void MixerAudio::Preload(const std::string& clip) {
    const std::string& file = catalog_.File(clip);
    if (file.empty()) return;
    std::lock_guard<std::mutex> g(lock_);
    Request(clip, file);
}

void MixerAudio::Prepare() {
    std::unique_lock<std::mutex> g(lock_);
    while (true) {
        wake_.wait(g, [this] { return stopping_ || !wanted_.empty(); });
        if (stopping_) return;
        // Copies the pair, since the queue entry is gone after the pop and Load uses both strings
        // without the lock.
        auto [clip, file] = wanted_.front();
        wanted_.pop_front();
        // Loading can mean synthesising a whole clip. Holding the lock through it would stall the
        // callback and each Play.
        g.unlock();
        std::string err;
        std::shared_ptr<const ClipData> data = Load(clip, file, err);
        g.lock();
        ready_[clip] = data;
        if (!data) messages_.push_back("sound \"" + clip + "\": " + (err.empty() ? "cannot be read" : err));
        for (auto v = voices_.begin(); v != voices_.end();) {
            // Touches only voices that were started with this clip and are still waiting for its
            // samples.
            if (v->clip != clip || v->data) {
                ++v;
            } else if (data) {
                v->data = data;
                // Replaces the length Play had estimated from seconds with the true frame count.
                // The position is kept, so time already passed through Advance stays passed.
                v->length = data->frames;
                ++v;
            } else {
                // A clip that failed takes its waiting voices with it, so IsPlaying turns false
                // instead of staying true for good.
                v = voices_.erase(v);
            }
        }
        wake_.notify_all();
    }
}

// Runs on the preparing thread without the lock, so it may touch options_, which does not change
// after construction, but not the voices or the catalog.
std::shared_ptr<const ClipData> MixerAudio::Load(const std::string& clip, const std::string& file, std::string& err) {
    if (!IsRecipe(file)) {
        WavInfo info;
        if (auto i = ReadWavInfo(file, err)) info = *i;
        else return nullptr;
        // Only a file already in the mixer's format can be streamed. At 44100 Hz the limit is
        // 88200 bytes: one more sample and it is streamed. If opening fails, it is decoded into
        // memory after all.
        if (NativeWav(info) && info.dataBytes / 2 > kStreamFrames)
            if (auto d = StreamFrom(file, info)) return d;
        return DecodeWav(file, err);
    }
    std::string text;
    if (!ReadText(file, text)) {
        err = "cannot read " + file;
        return nullptr;
    }
    // A rendering kept from an earlier run, named after what made it.
    std::string cached;
    if (!options_.cacheDir.empty()) {
        std::string name = clip;
        // Keeps clips from subfolders in one flat folder. "a/b" and "a_b" get the same name part,
        // but the fingerprint tells different recipes apart.
        std::replace(name.begin(), name.end(), '/', '_');
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fingerprint(text)));
        cached = options_.cacheDir + "/sounds/" + name + "-" + hex + ".wav";
        std::string ignored;
        // A cached file that is missing, damaged or in another format is no error: the recipe is
        // simply rendered again.
        if (auto info = ReadWavInfo(cached, ignored); info && NativeWav(*info)) {
            if (info->dataBytes / 2 > kStreamFrames) {
                if (auto d = StreamFrom(cached, *info)) return d;
            } else if (auto d = DecodeWav(cached, ignored)) {
                return d;
            }
        }
    }
    std::vector<int16_t> pcm;
    try {
        pcm = sfx::render_pcm16(sfx::parse_recipe(text, file));
    } catch (const std::exception& e) {
        err = e.what();
        return nullptr;
    }
    const std::vector<uint8_t> header = WavHeader(pcm.size());
    if (!cached.empty()) {
        // Written aside and renamed, so a game that stops half way, or another copy of it,
        // never finds half a file; never through a link someone put in its place.
        std::string dir = options_.cacheDir + "/sounds";
        struct stat st {};
        // Makes just the last folder. If cacheDir itself does not exist, the open below fails and
        // the clip plays without being cached.
        if (::lstat(dir.c_str(), &st) != 0) ::mkdir(dir.c_str(), 0700);
        std::string temp = cached + ".part" + std::to_string(::getpid());
        // O_EXCL refuses a file that is already there, and the process id in the name keeps two
        // running copies from writing to the same one.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool ok = fd >= 0 && WriteAll(fd, header.data(), header.size()) &&
                  WriteAll(fd, pcm.data(), pcm.size() * 2);
        // close stands first in the condition so that it runs even when a write has failed.
        if (fd >= 0) ok = ::close(fd) == 0 && ok;
        ok = ok && std::rename(temp.c_str(), cached.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            // An empty name tells the code below that there is no cache file to stream from.
            cached.clear();
        }
    }
    auto d = std::make_shared<ClipData>();
    d->frames = pcm.size();
    if (d->frames <= kStreamFrames) {
        d->pcm = std::move(pcm);
        return d;
    }
    // Long: played from a file, the cache's or an unnamed one that goes with the game.
    if (!cached.empty()) {
        std::string ignored;
        if (auto info = ReadWavInfo(cached, ignored))
            if (auto s = StreamFrom(cached, *info)) return s;
    }
    if (std::FILE* t = std::tmpfile()) {
        int fd = ::fileno(t);
        if (WriteAll(fd, pcm.data(), pcm.size() * 2)) {
            d->temp = t;
            d->fd = fd;
            // The temporary file holds bare samples with no header, so they start at 0.
            d->offset = 0;
            return d;
        }
        std::fclose(t);
    }
    // Last resort for a long clip: with no file to stream from, it stays in memory whole.
    d->pcm = std::move(pcm);
    return d;
}

// The caller holds lock_, and the pointer is good only until voices_ next changes.
MixerAudio::Voice* MixerAudio::Find(int voice) {
    for (auto& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

const MixerAudio::Voice* MixerAudio::Find(int voice) const {
    for (auto& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

float MixerAudio::ClipLength(const std::string& clip) { return catalog_.Length(clip); }

// Messages are flushed and the catalog asked before locking, because FlushMessages takes the same
// lock and a first lookup reads files. The voice is added even if its samples are not ready, so
// the caller gets a valid number at once.
int MixerAudio::Play(const std::string& clip, float volume, bool loop) {
    FlushMessages();
    float len = catalog_.Length(clip);
    const std::string& file = catalog_.File(clip);
    if (file.empty() || len <= 0) return 0;
    std::lock_guard<std::mutex> g(lock_);
    std::shared_ptr<const ClipData> data;
    if (auto it = ready_.find(clip); it != ready_.end()) {
        if (!it->second) return 0;  // known not to play
        data = it->second;
    } else {
        Request(clip, file);
    }
    Voice v;
    v.id = nextVoice_;
    // Wraps to 1 and not 0, since 0 means that nothing was started.
    nextVoice_ = nextVoice_ == INT32_MAX ? 1 : nextVoice_ + 1;
    v.clip = clip;
    v.data = data;
    // Until the samples arrive the length is an estimate, 22050 frames for half a second, which
    // lets Advance end the voice on time without them.
    v.length = data ? data->frames : uint64_t(std::llround(double(len) * kRate));
    v.volume = Clamp01(volume);
    v.loop = loop;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void MixerAudio::Stop(int voice) {
    std::lock_guard<std::mutex> g(lock_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; }),
                  voices_.end());
}

void MixerAudio::StopAll() {
    std::lock_guard<std::mutex> g(lock_);
    voices_.clear();
}

void MixerAudio::SetVolume(int voice, float volume) {
    std::lock_guard<std::mutex> g(lock_);
    if (Voice* v = Find(voice)) v->volume = Clamp01(volume);
}

bool MixerAudio::IsPlaying(int voice) const {
    std::lock_guard<std::mutex> g(lock_);
    return Find(voice) != nullptr;
}

int MixerAudio::voiceCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return int(voices_.size());
}

void MixerAudio::Advance(double seconds) {
    FlushMessages();
    // With an open device Mix moves the voices, and moving them here as well would count the time
    // twice.
    if (state_ == DeviceState::Open || !std::isfinite(seconds) || seconds <= 0) return;
    // No device (yet): voices keep game time, as the silent output's do.
    const uint64_t frames = uint64_t(std::llround(seconds * kRate));
    std::lock_guard<std::mutex> g(lock_);
    for (auto v = voices_.begin(); v != voices_.end();) {
        v->pos += frames;
        // Keeps the remainder, so a loop of 1000 frames at 2500 goes on at 500. The length test
        // avoids dividing by zero.
        if (v->loop && v->length) v->pos %= v->length;
        if (!v->loop && v->pos >= v->length)
            v = voices_.erase(v);
        else
            ++v;
    }
}

void MixerAudio::PauseAll() {
    // Stored before device_ is read. If the device is not there yet, the opener finds the flag
    // after publishing it and leaves the device paused, as SDL opens it.
    paused_ = true;
    if (SDL_AudioDeviceID d = device_) SDL_PauseAudioDevice(d, 1);
}

void MixerAudio::ResumeAll() {
    paused_ = false;
    if (SDL_AudioDeviceID d = device_) SDL_PauseAudioDevice(d, 0);
}

// Called by SDL on its audio thread and holds the lock throughout, file reads included, so
// whatever else takes lock_ has to be brief.
void MixerAudio::Mix(int16_t* out, int frames) {
    std::lock_guard<std::mutex> g(lock_);
    if (int(mixBuffer_.size()) < frames) mixBuffer_.resize(size_t(frames));
    std::fill(mixBuffer_.begin(), mixBuffer_.begin() + frames, 0);
    int16_t chunk[1024];
    for (auto v = voices_.begin(); v != voices_.end();) {
        // The voice does not move while it waits, so the clip starts late instead of losing its
        // beginning.
        if (!v->data) {  // still being read or synthesised
            ++v;
            continue;
        }
        const ClipData& d = *v->data;
        // Volume as a whole number out of 256: 0.5 becomes 128. A full sample at full volume stays
        // within 2^23, which leaves room in 32 bits for 255 such voices.
        const int32_t gain = int32_t(std::lround(v->volume * 256.0f));
        bool ended = false;
        for (int done = 0; done < frames && !ended;) {
            int want = std::min<int>(frames - done, int(sizeof chunk / sizeof chunk[0]));
            int got = d.Read(v->pos, chunk, want);
            for (int i = 0; i < got; ++i) mixBuffer_[size_t(done + i)] += int32_t(chunk[i]) * gain;
            done += got;
            v->pos += uint64_t(got);
            if (got < want) {
                // A loop restarts within the same callback: with 300 of 1024 frames left it mixes
                // 300, goes back to 0 and fetches the other 724, so there is no gap. A short read
                // before the end means the file failed and ends even a looping voice. Both that
                // and the test for an empty clip keep this from going round forever.
                if (v->loop && d.frames > 0 && got >= 0 && v->pos >= d.frames) {
                    v->pos = 0;
                } else {
                    ended = true;
                }
            }
        }
        if (ended)
            v = voices_.erase(v);
        else
            ++v;
    }
    for (int i = 0; i < frames; ++i) {
        // Takes the factor of 256 out again and limits the sum, so two voices at 30000 give 32767
        // and do not wrap to a negative value. Left and right get the same sample.
        const int32_t s = std::clamp(mixBuffer_[size_t(i)] / 256, -32768, 32767);
        out[2 * i] = out[2 * i + 1] = int16_t(s);
    }
}

}  // namespace plat
