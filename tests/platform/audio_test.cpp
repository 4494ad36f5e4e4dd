#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_source.hpp"
#include "engine/world.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/headless_device.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "synth.hpp"

namespace {

namespace fs = std::filesystem;

// A silent 16-bit PCM WAV of the given length, with a LIST chunk before the data as editors write.
void WriteWav(const fs::path& p, double seconds, int rate = 8000, int channels = 1) {
    std::vector<uint8_t> b;
    auto tag = [&](const char* s) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(s[i]));
    };
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    uint32_t frames = uint32_t(seconds * rate), data = frames * 2 * uint32_t(channels);
    tag("RIFF");
    u32(4 + 24 + 14 + 8 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(uint32_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * 2 * channels));
    u16(uint32_t(2 * channels));
    u16(16);
    tag("LIST");
    u32(5);  // odd size: padded to 6
    for (char c : {'I', 'N', 'F', 'O', '!', '\0'}) b.push_back(uint8_t(c));
    tag("data");
    u32(data);
    b.resize(b.size() + data, 0);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tillomed_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        WriteWav(dir / "beep.wav", 0.5);
        WriteWav(dir / "tick.wav", 0.05, 44100, 2);
        std::ofstream(dir / "garbage.wav") << "definitely not a wave file";
        log.SetCapture(true);
        log.SetQuiet(true);
    }
    void TearDown() override { fs::remove_all(dir); }
    int Lines(const std::string& needle) const {
        int n = 0;
        for (auto& l : log.captured()) n += l.find(needle) != std::string::npos;
        return n;
    }
    fs::path dir;
    plat::Log log;
};

TEST_F(AudioTest, WavHeaderGivesTheLength) {
    std::string err;
    auto info = plat::ReadWavInfo((dir / "beep.wav").string(), err);
    ASSERT_TRUE(info) << err;
    EXPECT_EQ(info->sampleRate, 8000);
    EXPECT_NEAR(info->seconds(), 0.5, 1e-6);
    auto stereo = plat::ReadWavInfo((dir / "tick.wav").string(), err);
    ASSERT_TRUE(stereo) << err;
    EXPECT_NEAR(stereo->seconds(), 0.05, 1e-4);
    for (const char* bad : {"garbage.wav", "absent.wav"}) {
        err.clear();
        EXPECT_FALSE(plat::ReadWavInfo((dir / bad).string(), err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

TEST_F(AudioTest, SilentVoicesEndAfterTheClipLength) {
    plat::SilentAudio audio(log, {(dir / "none").string(), dir.string()});
    EXPECT_FLOAT_EQ(audio.ClipLength("beep"), 0.5f);
    int once = audio.Play("beep", 1, false);
    int looped = audio.Play("beep", 0.5f, true);
    ASSERT_NE(once, 0);
    ASSERT_NE(looped, once);
    audio.Advance(0.3);
    EXPECT_TRUE(audio.IsPlaying(once));
    audio.Advance(0.25);
    EXPECT_FALSE(audio.IsPlaying(once));
    audio.Advance(10);
    EXPECT_TRUE(audio.IsPlaying(looped));
    audio.Stop(looped);
    EXPECT_FALSE(audio.IsPlaying(looped));
    EXPECT_EQ(audio.played(), (std::vector<std::string>{"beep", "beep"}));
    // A long run keeps only the latest clips started.
    for (int i = 0; i < 1000; ++i) audio.Stop(audio.Play("beep", 1, false));
    EXPECT_EQ(audio.played().size(), plat::SilentAudio::kPlayedKept);

    // Unknown and unreadable clips: nothing plays, one line each however often they are asked for.
    for (const char* clip : {"missing", "garbage", "../beep"}) {
        SCOPED_TRACE(clip);
        EXPECT_EQ(audio.Play(clip, 1, false), 0);
        EXPECT_EQ(audio.Play(clip, 1, true), 0);
        EXPECT_EQ(audio.ClipLength(clip), 0);
        EXPECT_EQ(Lines(std::string("\"") + clip + "\""), 1);
    }
}

TEST_F(AudioTest, AudioSourceVolumeMuteLoopAndLifecycle) {
    eng::RegisterAudioTypes();
    plat::HeadlessOptions opt;
    opt.soundDirs = {dir.string()};
    plat::HeadlessDevice device(log, opt);
    plat::MemoryStore store;
    plat::ManualClock clock;
    eng::World world(eng::Services{&device, &store, &clock, nullptr, nullptr, &log});
    plat::SilentAudio& out = device.silentAudio();

    auto& obj = world.Create("Speaker");
    auto& src = obj.Add<eng::AudioSource>();
    EXPECT_EQ(src.typeName(), "AudioSource");
    EXPECT_EQ(src.voice(), 0);  // enabled with no clip yet: nothing to play
    src.clip = "beep";
    src.volume = 0.8f;
    src.Play();
    int v = src.voice();
    EXPECT_TRUE(src.IsPlaying());
    EXPECT_EQ(out.VoiceVolume(v), 0.8f);

    src.SetMute(true);  // keeps playing, silently
    EXPECT_TRUE(src.IsPlaying());
    EXPECT_EQ(out.VoiceVolume(v), 0.0f);
    src.SetMute(false);
    EXPECT_EQ(out.VoiceVolume(v), 0.8f);
    src.volume = 0.3f;  // written directly, as scene data and animations do
    world.Frame(0.01f);
    EXPECT_EQ(out.VoiceVolume(v), 0.3f);

    for (int i = 0; i < 60; ++i) world.Frame(1 / 60.0f);
    EXPECT_FALSE(src.IsPlaying());  // half a second has passed

    src.loop = true;
    src.Play();
    int looping = src.voice();
    EXPECT_EQ(out.VoiceLoops(looping), true);
    for (int i = 0; i < 120; ++i) world.Frame(1 / 60.0f);
    EXPECT_TRUE(src.IsPlaying());
    src.Play();  // from the start: the earlier voice ends
    EXPECT_FALSE(out.IsPlaying(looping));
    EXPECT_TRUE(src.IsPlaying());

    ASSERT_TRUE(src.CallOperation("Stop"));
    EXPECT_FALSE(src.IsPlaying());
    // Silent for some frames (while another source comes and goes), it catches up with direct
    // writes again once it plays.
    auto& other = world.Create("Other");
    other.Add<eng::AudioSource>();
    world.Frame(1 / 60.0f);
    other.SetActive(false);
    for (int i = 0; i < 3; ++i) world.Frame(1 / 60.0f);
    src.Play();
    src.volume = 0.5f;
    world.Frame(1 / 60.0f);
    EXPECT_EQ(out.VoiceVolume(src.voice()), 0.5f);
    src.Stop();
    ASSERT_TRUE(src.CallOperation("Play"));
    EXPECT_TRUE(src.IsPlaying());
    obj.SetActive(false);
    EXPECT_FALSE(src.IsPlaying());
    src.Play();  // an inactive source does not play
    EXPECT_FALSE(src.IsPlaying());

    // Plays on enable when asked to; stops when destroyed.
    obj.SetActive(true);
    EXPECT_TRUE(src.IsPlaying());
    int last = src.voice();
    world.Destroy(obj);
    world.Frame(1 / 60.0f);
    EXPECT_FALSE(out.IsPlaying(last));
}

// The build's table knows every shipped recipe as a parse of its text would, and no other text.
TEST(RecipeLengths, TheBuildKnowsEveryShippedRecipeAsAParseWould) {
    int recipes = 0;
    for (const auto& e : fs::directory_iterator(fs::path(TILLOMED_ASSET_DIR) / "sounds")) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(plat::BuiltRecipeSamples(text), sfx::output_samples(sfx::parse_recipe(text, "recipe")));
        EXPECT_EQ(plat::BuiltRecipeSamples(text + "\n"), std::nullopt);
        ++recipes;
    }
    EXPECT_GT(recipes, 0);
}

// The mixer, on SDL's dummy driver (a device that makes no sound) or with no device at all.
class MixerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        const char* prev = std::getenv("SDL_AUDIODRIVER");
        saved = prev ? std::optional<std::string>(prev) : std::nullopt;
    }
    void TearDown() override {
        if (saved)
            setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        AudioTest::TearDown();
    }
    // A recipe of a given length in the test folder.
    void Recipe(const std::string& name, double seconds, bool loop = false) {
        std::ofstream(dir / (name + ".json"))
            << R"({"length": )" << seconds << R"(, "loop": )" << (loop ? "true" : "false")
            << R"(, "layers": [{"wave": "square", "freq": "A4", "duration": )" << seconds << "}]}";
    }
    std::vector<int16_t> Rendered(const std::string& name) {
        return sfx::to_pcm16(sfx::render(sfx::load_recipe(dir / (name + ".json"))));
    }
    std::optional<std::string> saved;
};

TEST_F(MixerTest, VoicesEndWithTheirClipsAndStaleIdsTouchNothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto mixer = plat::MixerAudio::Open(log, {{dir.string()}, ""});
    if (!mixer->WaitForDevice(5)) GTEST_SKIP() << "no dummy audio driver in this SDL";
    ASSERT_TRUE(mixer->WaitForClip("tick", 5));
    ASSERT_TRUE(mixer->WaitForClip("beep", 5));

    int first = mixer->Play("tick", 1, false);
    ASSERT_NE(first, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (mixer->IsPlaying(first) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(mixer->IsPlaying(first));

    int second = mixer->Play("beep", 1, true);
    ASSERT_NE(second, 0);
    EXPECT_TRUE(mixer->IsPlaying(second));
    EXPECT_FALSE(mixer->IsPlaying(first));
    mixer->Stop(first);  // stale: must not stop the second
    EXPECT_TRUE(mixer->IsPlaying(second));
    mixer->Stop(second);
    EXPECT_FALSE(mixer->IsPlaying(second));

    // Many voices at once: none is dropped.
    std::vector<int> voices;
    for (int i = 0; i < 48; ++i) voices.push_back(mixer->Play("beep", 0.1f, true));
    for (int v : voices) EXPECT_TRUE(mixer->IsPlaying(v));
    EXPECT_EQ(mixer->voiceCount(), 48);
    EXPECT_EQ(mixer->Play("missing", 1, false), 0);
    EXPECT_EQ(Lines("\"missing\""), 1);
}

TEST_F(MixerTest, NoAudioDeviceKeepsVoicesOnGameTime) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    auto mixer = plat::MixerAudio::Open(log, {{dir.string()}, ""});
    EXPECT_FALSE(mixer->WaitForDevice(5));
    EXPECT_EQ(log.captured().size(), 1u);
    int v = mixer->Play("beep", 1, false);
    int loop = mixer->Play("beep", 1, true);
    EXPECT_TRUE(mixer->IsPlaying(v));
    mixer->Advance(0.3);
    EXPECT_TRUE(mixer->IsPlaying(v));
    mixer->Advance(0.3);
    EXPECT_FALSE(mixer->IsPlaying(v));
    EXPECT_TRUE(mixer->IsPlaying(loop));
}

// What the mixer sends to the device is the synthesiser's rendering, sample for sample, for a clip
// held in memory and for one long enough to be read from its file as it plays, looping without a
// seam; the rendering is kept in the cache folder and found there by the next run.
TEST_F(MixerTest, RecipesPlayExactlyTheirRenderingAndAreKeptForTheNextRun) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);  // the test pulls the samples itself
    Recipe("short", 0.25);
    Recipe("long", 5, true);
    const fs::path cache = dir / "cache";
    fs::create_directories(cache);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto mixer = plat::MixerAudio::Open(log, {{dir.string()}, cache.string()});
        mixer->WaitForDevice(5);
        for (const char* clip : {"short", "long"}) {
            SCOPED_TRACE(clip);
            ASSERT_TRUE(mixer->WaitForClip(clip, 30));
            const std::vector<int16_t> want = Rendered(clip);
            const int frames = int(want.size()) + 1000;  // past the end: silence, or the loop again
            mixer->StopAll();
            ASSERT_NE(mixer->Play(clip, 1, std::string(clip) == "long"), 0);
            std::vector<int16_t> out(size_t(frames) * 2);
            for (int at = 0; at < frames; at += 512) mixer->Mix(out.data() + at * 2, std::min(512, frames - at));
            int wrong = 0;
            for (int i = 0; i < frames; ++i) {
                int16_t expect = i < int(want.size()) ? want[size_t(i)]
                                 : std::string(clip) == "long" ? want[size_t(i) - want.size()] : 0;
                wrong += out[size_t(i) * 2] != expect || out[size_t(i) * 2 + 1] != expect;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    // One file per clip, the player's alone.
    int files = 0;
    for (auto& e : fs::directory_iterator(cache / "sounds")) {
        ++files;
        EXPECT_EQ(fs::status(e).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(fs::status(cache / "sounds").permissions() & fs::perms::all, fs::perms::owner_all);
}

// The game's own rendering of a shipped recipe is the file the build renders, byte for byte.
TEST_F(MixerTest, TheGameSynthesisesWhatTheBuildRenders) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    const fs::path cache = dir / "cache";
    fs::create_directories(cache);
    auto mixer = plat::MixerAudio::Open(log, {{TILLOMED_ASSET_DIR "/sounds"}, cache.string()});
    ASSERT_TRUE(mixer->WaitForClip("bell", 30));
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int found = 0;
    for (auto& e : fs::directory_iterator(cache / "sounds")) {
        ++found;
        EXPECT_EQ(bytes(e.path()), bytes(fs::path(TILLOMED_SOUND_DIR) / "bell.wav"));
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
