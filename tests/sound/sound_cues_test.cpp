// Measures the generated game sounds, since nobody listens to them in a
// build: every cue the game plays must exist, decode, be of a sensible
// length and level, and the held-tool loops must join without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "synth.hpp"

namespace {

struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<double> samples;
};

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Walks the RIFF chunks rather than assuming a 44-byte header, so a writer
// that adds a chunk does not make the check misread the samples.
bool decode(const std::filesystem::path& path, Wav& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return why = "missing", false;
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return why = "not a RIFF/WAVE file", false;
    bool have_fmt = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
        const std::size_t size = le(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > b.size()) return why = "chunk " + id + " runs past the end", false;
        if (id == "fmt " && size >= 16) {
            if (le(b, body, 2) != 1) return why = "not PCM", false;
            out.channels = static_cast<int>(le(b, body + 2, 2));
            out.rate = static_cast<int>(le(b, body + 4, 4));
            out.bits = static_cast<int>(le(b, body + 14, 2));
            have_fmt = true;
        } else if (id == "data") {
            if (!have_fmt || out.bits != 16) return why = "data before fmt, or not 16-bit", false;
            for (std::size_t i = body; i + 1 < body + size; i += 2)
                out.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)) / 32768.0);
            return true;
        }
        at = body + size + (size & 1);
    }
    return why = "no data chunk", false;
}

enum Kind {
    kOnce,
    kLoop,    // repeats with rests in it (drips, beeps, music)
    kSteady,  // a loop with no rests: a hiss, a hum, a rustle
};

struct Cue {
    const char* name;
    double min_s, max_s;
    Kind kind;
};

// Every cue the game plays. Effects are short; held-tool loops 1-2 s.
const Cue kCues[] = {
    {"button_click", 0.03, 0.3, kOnce},     {"popup_arrive", 0.2, 0.9, kOnce},
    {"popup_depart", 0.15, 0.7, kOnce},     {"unlock_hospital", 0.6, 1.8, kOnce},
    {"hospital_swipe", 0.1, 0.5, kOnce},    {"cat_play", 0.3, 1.2, kOnce},
    {"thermometer_fill", 0.8, 1.3, kOnce},  {"icebag", 0.3, 1.2, kOnce},
    {"nose_drops", 1.0, 2.0, kLoop},         {"syrup", 0.3, 1.2, kOnce},
    {"high_five", 0.2, 1.0, kOnce},         {"cat_walking", 0.8, 1.4, kOnce},
    {"mouth_bacteria_jump", 0.15, 0.7, kOnce}, {"bacteria_kill", 0.2, 0.9, kOnce},
    {"success_particle", 0.4, 1.4, kOnce},  {"spray", 1.0, 2.0, kSteady},
    {"thorn_pull", 0.15, 0.7, kOnce},       {"tick_remove", 0.2, 0.9, kOnce},
    {"creme", 1.0, 2.0, kSteady},              {"rubbing", 1.0, 2.0, kSteady},
    {"broken_bone_found", 0.4, 1.3, kOnce}, {"bone_matched", 0.3, 1.2, kOnce},
    {"bandage", 1.0, 2.0, kSteady},            {"shaving", 1.0, 2.0, kSteady},
    {"wound_patched", 0.5, 1.4, kOnce},     {"plaster", 0.08, 0.4, kOnce},
    {"chewing", 0.7, 1.4, kOnce},           {"turn_on_lamp", 0.5, 1.4, kOnce},
    {"teeth_drill", 1.0, 2.0, kSteady},        {"teeth_polisher", 1.0, 2.0, kSteady},
    {"ultrasound", 1.0, 2.0, kLoop},         {"crane", 0.7, 1.6, kOnce},
    {"snake_cought", 0.2, 0.8, kOnce},      {"liquid_pouring", 0.6, 1.6, kOnce},
    {"wrong_liquid", 0.3, 1.1, kOnce},      {"vakcine", 0.3, 1.0, kOnce},
    {"loading_swoosh", 0.4, 1.2, kOnce},    {"loading_text_come", 0.15, 0.6, kOnce},
    {"loading_jump", 0.2, 0.8, kOnce},      {"bell", 0.6, 1.8, kOnce},
    {"character_kuka", 0.3, 1.0, kOnce},    {"card_turn", 0.08, 0.3, kOnce},
    {"match", 0.3, 0.8, kOnce},             {"miss", 0.3, 0.8, kOnce},
    {"hit", 0.15, 0.5, kOnce},              {"bonus", 0.4, 1.2, kOnce},
    {"game_over", 0.8, 2.0, kOnce},         {"menu_music", 8.0, 40.0, kLoop},
    {"gameplay_music", 20.0, 40.0, kLoop},  {"map_music", 15.0, 40.0, kLoop},
    {"ward_music", 15.0, 40.0, kLoop},      {"success", 0.5, 2.0, kOnce},
    {"star", 0.4, 1.4, kOnce},              {"bubble", 0.1, 0.6, kOnce},
    {"swoosh", 0.2, 0.8, kOnce},            {"confetti", 0.2, 1.0, kOnce},
    // The patients' voices: hurt, relieved and laughing, one set per animal.
    {"voice_kitten_hurt", 0.3, 1.2, kOnce}, {"voice_kitten_relieved", 0.3, 1.2, kOnce},
    {"voice_kitten_laugh", 0.3, 1.2, kOnce}, {"voice_puppy_hurt", 0.3, 1.2, kOnce},
    {"voice_puppy_relieved", 0.3, 1.2, kOnce}, {"voice_puppy_laugh", 0.3, 1.2, kOnce},
    {"voice_bunny_hurt", 0.3, 1.2, kOnce},  {"voice_bunny_relieved", 0.3, 1.2, kOnce},
    {"voice_bunny_laugh", 0.3, 1.2, kOnce}, {"voice_panda_hurt", 0.3, 1.2, kOnce},
    {"voice_panda_relieved", 0.3, 1.2, kOnce}, {"voice_panda_laugh", 0.3, 1.2, kOnce},
};

bool load(const char* name, Wav& w) {
    std::string why;
    if (decode(std::filesystem::path(TILLOMED_SOUND_DIR) / (std::string(name) + ".wav"), w, why)) return true;
    ADD_FAILURE() << name << ".wav: " << why;
    return false;
}

TEST(SoundCues, EachDecodesWithASensibleLengthAndLevel) {
    for (const Cue& c : kCues) {
        SCOPED_TRACE(c.name);
        Wav w;
        ASSERT_TRUE(load(c.name, w));
        ASSERT_EQ(w.rate, 44100);
        ASSERT_EQ(w.channels, 1);
        const auto& x = w.samples;
        const double seconds = static_cast<double>(x.size()) / w.rate;
        EXPECT_GE(seconds, c.min_s);
        EXPECT_LE(seconds, c.max_s);

        double peak = 0.0, sum = 0.0;
        for (double s : x) {
            peak = std::max(peak, std::abs(s));
            sum += s;
        }
        const double n = static_cast<double>(x.size());
        EXPECT_LE(peak, 0.91);  // under the limiter's ceiling, clear of clipping
        EXPECT_LT(std::abs(sum / n), 0.01) << "DC offset";
        if (c.kind == kOnce) {
            // A one-shot starts at rest and has died away by its end, or the
            // mixer clicks when it starts or cuts it off.
            EXPECT_LT(std::abs(x.front()), 0.02);
            double tail = 0.0;
            const std::size_t last = 88;  // 2 ms
            for (std::size_t i = x.size() - last; i < x.size(); ++i) tail += x[i] * x[i];
            EXPECT_LT(std::sqrt(tail / last), 0.01) << "still sounding when it ends";
        }
    }
}

// Every generated sound, the listed cues and any added since, shares one loudness: no cue jumps
// out or gets lost under the others (the clap of the high five as loud as the drill).
TEST(SoundCues, EveryGeneratedSoundSharesOneLoudness) {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(TILLOMED_SOUND_DIR))
        if (e.path().extension() == ".wav") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), std::size(kCues));
    for (const auto& f : files) {
        Wav w;
        std::string why;
        ASSERT_TRUE(decode(f, w, why)) << f << ": " << why;
        const std::string name = f.stem().string();
        bool loop = name.ends_with("_music");
        for (const Cue& c : kCues)
            if (name == c.name) loop = c.kind != kOnce;
        EXPECT_NEAR(sfx::loudness(w.samples, loop), sfx::kLoudness, 2.0) << name;
    }
}

// Played on repeat, the last sample is followed by the first: that step must
// look like any other step in the sound, and the level must not collapse
// around the seam (a fade to silence would gap audibly on every pass).
TEST(SoundCues, LoopsJoinWithoutASeam) {
    for (const Cue& c : kCues) {
        if (c.kind == kOnce) continue;
        SCOPED_TRACE(c.name);
        Wav w;
        ASSERT_TRUE(load(c.name, w));
        const auto& x = w.samples;
        ASSERT_GT(x.size(), 4410u);
        std::vector<double> steps;
        for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 99 / 100),
                         steps.end());
        const double typical = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::abs(x.front() - x.back()), typical + 1.0 / 32768);

        // The second differences catch a kink even where the step is small.
        const double kink = std::abs((x[1] - x[0]) - (x[0] - x[x.size() - 1])) +
                            std::abs((x[0] - x[x.size() - 1]) - (x[x.size() - 1] - x[x.size() - 2]));
        EXPECT_LE(kink, 2.0 * typical + 2.0 / 32768);

        if (c.kind == kSteady) {
            // No 20 ms stretch near the seam may be quieter than the quietest
            // one elsewhere (tremolo troughs included): a cross-fade of two
            // out-of-phase halves dips there, and so does a fade out and in.
            const std::size_t w = 882, n = x.size() / w;
            auto window_rms = [&](std::size_t k) {
                double e = 0.0;
                for (std::size_t i = k * w; i < (k + 1) * w; ++i) e += x[i] * x[i];
                return std::sqrt(e / static_cast<double>(w));
            };
            double seam = 1.0, rest = 1.0;
            for (std::size_t k = 0; k < n; ++k) {
                const bool near_seam = k < 4 || k + 4 >= n;
                (near_seam ? seam : rest) = std::min(near_seam ? seam : rest, window_rms(k));
            }
            EXPECT_GT(seam, 0.8 * rest) << "level dips at the seam";
        }
    }
}

}  // namespace
