/*
 * Checks the sound synthesiser from JSON recipe to WAV bytes. Envelopes, glides, note names, the
 * loudness meter and the WAV writer are called directly with hand-worked values. The rendering
 * tests pass a small recipe through the parser and the renderer, then measure the samples by peak,
 * upward zero crossings, RMS or loudness instead of comparing them with stored audio. Expected
 * numbers rest on 44100 samples per second, so a change of rate touches most of the tests. The
 * tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "synth.hpp"

namespace {

// The second argument is the name the parser puts at the front of its error messages; no file is
// opened. A recipe the parser rejects throws out of here and fails the calling test.
std::vector<double> render_text(const std::string& json) {
    return sfx::render(sfx::parse_recipe(json, "test.json"));
}

// Takes magnitudes, so a negative crest counts as much as a positive one. An empty buffer gives 0.
double peak_of(const std::vector<double>& x) {
    double p = 0.0;
    for (double s : x) p = std::max(p, std::abs(s));
    return p;
}

// Counts cycles as steps from below zero to zero or above, over the half-open range [from, to).
// The start is raised to 1 because each step reads x[i - 1]. A wave that starts at zero has no
// negative sample before it, so its first cycle may go uncounted; callers therefore allow a
// difference of one. The caller must keep `to` within the buffer.
int rising_crossings(const std::vector<double>& x, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0) ++n;
    return n;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened to unsigned before the shift: as a promoted int, a value of 128 or
    // more shifted by 24 would run into the sign bit. The caller must make sure that four bytes
    // exist from `at`.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(SfxgenEnvelope, KeyPointsOfAttackDecaySustainRelease) {
    // The values are attack, decay, sustain level and release, with times in seconds. At t = 0.2
    // the decay is 0.1 s into its 0.2 s, so the level is halfway from 1 to 0.5, which is 0.75.
    const sfx::Envelope env{0.1, 0.2, 0.5, 0.4};
    struct Case {
        // `gate` is the moment the note is let go, measured from the note's start like `t`. With a
        // gate of 1.0, t = 1.2 is 0.2 s into a 0.4 s release, so the sustain level of 0.5 has
        // halved to 0.25.
        double t, gate, level;
    };
    const Case cases[] = {
        {-0.01, 1.0, 0.0},   // before the note
        {0.0, 1.0, 0.0},     // attack starts silent
        {0.05, 1.0, 0.5},    // half way up
        {0.1, 1.0, 1.0},     // top of the attack
        {0.2, 1.0, 0.75},    // half way through the decay
        {0.3, 1.0, 0.5},     // reached sustain
        {0.9, 1.0, 0.5},     // holds while the gate is open
        {1.2, 1.0, 0.25},    // half way through the release
        {1.4, 1.0, 0.0},     // silent once released
        {0.05, 0.05, 0.5},   // gate shut during the attack: release from where it got to
        {0.25, 0.05, 0.25},  // half way through its release
        {0.45, 0.05, 0.0},   // ...which still takes the full `release` seconds
    };
    for (const Case& c : cases)
        EXPECT_NEAR(env.level(c.t, c.gate), c.level, 1e-9) << "t=" << c.t << " gate=" << c.gate;

    // Stages of zero length must be stepped over without dividing by their duration. The note is
    // at full level on its very first instant and already silent when t equals the gate.
    const sfx::Envelope instant{0.0, 0.0, 1.0, 0.0};
    EXPECT_DOUBLE_EQ(instant.level(0.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(instant.level(1.0, 1.0), 0.0);
}

TEST(SfxgenSweep, LinearAndExponentialGlides) {
    const sfx::Sweep lin{100.0, 400.0, sfx::Curve::Linear, 0.0};
    const sfx::Sweep exp{100.0, 400.0, sfx::Curve::Exponential, 0.0};
    // A fourth value above zero sets the glide's own time and overrides the duration passed to
    // at(). Here 0.25 s is half of 0.5 s, giving 250, while `lin` has zero there and reaches 250
    // at half of the 2.0 it is passed.
    const sfx::Sweep timed{100.0, 400.0, sfx::Curve::Linear, 0.5};
    EXPECT_DOUBLE_EQ(lin.at(0.0, 2.0), 100.0);
    EXPECT_DOUBLE_EQ(lin.at(1.0, 2.0), 250.0);
    EXPECT_DOUBLE_EQ(lin.at(5.0, 2.0), 400.0);  // holds the target through the release
    EXPECT_NEAR(exp.at(1.0, 2.0), 200.0, 1e-9);  // geometric midpoint
    EXPECT_DOUBLE_EQ(timed.at(0.25, 2.0), 250.0);
    EXPECT_DOUBLE_EQ(timed.at(1.0, 2.0), 400.0);
}

TEST(SfxgenSweep, PointsFormAPath) {
    // Once points are given, the from and to values (both zero here) play no part. Before the
    // first point and after the last one the nearest value holds. The duration of 0.05 passed
    // below is shorter than the path and must not squeeze it: t = 0.2 still lies halfway between
    // 100 and 500, giving 300.
    sfx::Sweep path{0.0, 0.0, sfx::Curve::Linear, 0.0, {{0.1, 100.0}, {0.3, 500.0}, {0.4, 200.0}}};
    struct Case {
        double t, value;
    };
    const Case linear[] = {{0.0, 100.0}, {0.1, 100.0}, {0.2, 300.0}, {0.3, 500.0},
                           {0.35, 350.0}, {0.4, 200.0}, {9.0, 200.0}};
    for (const Case& c : linear) EXPECT_NEAR(path.at(c.t, 0.05), c.value, 1e-9) << c.t;
    path.curve = sfx::Curve::Exponential;
    // Each segment glides by ratio, rising or falling, so the middle of 100 to 400 and of 400 to
    // 100 is 200 both times; a linear path would give 250.
    path.points = {{0.0, 100.0}, {1.0, 400.0}, {2.0, 100.0}};
    EXPECT_NEAR(path.at(0.5, 0.0), 200.0, 1e-9);
    EXPECT_NEAR(path.at(1.5, 0.0), 200.0, 1e-9);
}

TEST(SfxgenEnvelope, ExponentialCurveFallsFastThenTrails) {
    // The gate of 5.0 used below lies well past the 1 s decay, so these checks see the decay
    // alone, without the release.
    const sfx::Envelope bell{0.0, 1.0, 0.0, 1.0, sfx::Curve::Exponential};
    EXPECT_DOUBLE_EQ(bell.level(0.0, 5.0), 1.0);
    EXPECT_LT(bell.level(0.5, 5.0), 0.1);  // a linear decay would still be at 0.5
    EXPECT_GT(bell.level(0.5, 5.0), 0.0);
    EXPECT_NEAR(bell.level(1.0, 5.0), 0.0, 1e-12);
    // With no attack or decay and full sustain, the level stays at 1 until the gate at 1.0, which
    // isolates the release. The curve must land on exactly zero at its end, not merely approach
    // it, or the note would stop with a small step.
    const sfx::Envelope pluck{0.0, 0.0, 1.0, 1.0, sfx::Curve::Exponential};
    EXPECT_DOUBLE_EQ(pluck.level(1.0, 1.0), 1.0);  // release starts from the held level
    EXPECT_LT(pluck.level(1.5, 1.0), 0.1);
    EXPECT_DOUBLE_EQ(pluck.level(2.0, 1.0), 0.0);
}

TEST(SfxgenNotes, NamesMapToEqualTemperament) {
    struct Case {
        const char* name;
        double hz;
    };
    // Each semitone is a factor of 2^(1/12) from A4 = 440, so C4, nine semitones lower, is 440 *
    // 2^(-9/12) = 261.6256. The octave number changes at C, which puts B3 just under C4. C-1 shows
    // that the octave may be negative.
    const Case cases[] = {{"A4", 440.0},   {"A5", 880.0},    {"C4", 261.6256}, {"C#4", 277.1826},
                          {"Db4", 277.1826}, {"B3", 246.9417}, {"Bb3", 233.0819}, {"C-1", 8.1758}};
    for (const Case& c : cases) EXPECT_NEAR(sfx::note_to_hz(c.name), c.hz, 1e-3) << c.name;
    // A name needs a capital letter from A to G, then an optional accidental, then a one-digit
    // octave, with nothing left over. The function itself throws std::invalid_argument; through a
    // recipe the same mistake surfaces as a RecipeError that names the field.
    for (const char* bad : {"", "H4", "a4", "C", "C#", "C44", "C4x", "#4"})
        EXPECT_THROW(sfx::note_to_hz(bad), std::invalid_argument) << '"' << bad << '"';
}

TEST(SfxgenRender, OscillatorsRunAtTheirFrequency) {
    // The flat envelope with no release makes the sound exactly one second long and keeps fades
    // from disturbing the count. The size is asserted first, since a wrong length would make the
    // number of crossings meaningless as a frequency.
    for (const char* wave : {"sine", "square", "triangle", "saw"}) {
        const auto x = render_text(std::string(R"({"layers": [{"wave": ")") + wave + R"(",
            "freq": 441, "duration": 1,
            "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}}]})");
        ASSERT_EQ(x.size(), 44100u) << wave;
        EXPECT_NEAR(rising_crossings(x, 0, x.size()), 441, 1) << wave;
    }
}

TEST(SfxgenRender, ExponentialSlideSpendsEqualTimePerOctave) {
    // 200 -> 800 Hz over 1 s: the first half covers 200..400 Hz and the second
    // 400..800 Hz, i.e. 144.3 and 288.5 cycles.
    const auto x = render_text(R"({"layers": [{"wave": "sine", "duration": 1,
        "freq": {"from": 200, "to": 800, "curve": "exp"},
        "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}}]})");
    // Sample 22050 is the half-second mark. A linear glide would put about 175 cycles in the first
    // half and 325 in the second, far outside the tolerance.
    EXPECT_NEAR(rising_crossings(x, 0, 22050), 144, 1);
    EXPECT_NEAR(rising_crossings(x, 22050, 44100), 289, 1);
}

TEST(SfxgenRender, LengthFollowsTheRecipe) {
    struct Case {
        const char* json;
        std::size_t samples;
    };
    // In the last case each beat lasts 1 s at 60 bpm. The chord is a single entry whose notes
    // sound together, so the track is two beats long: 88200 samples. A full gate and zero release
    // keep the final note from changing that length.
    const Case cases[] = {
        // start + duration + release
        {R"({"layers": [{"wave": "sine", "freq": 440, "start": 0.5, "duration": 0.25,
             "envelope": {"release": 0.25}}]})", 44100},
        // an explicit length cuts the tail
        {R"({"length": 0.1, "layers": [{"wave": "sine", "freq": 440, "duration": 1}]})", 4410},
        // 8 beats at 120 bpm; note lengths come from beats at the track tempo
        {R"({"tempo": 120, "length_beats": 8, "loop": true, "tracks": [{"instrument": {"wave": "saw"},
             "notes": [["C4", 2], ["rest", 2], ["E4", 4]]}]})", 176400},
        {R"({"tracks": [{"tempo": 60, "gate": 1, "instrument": {"wave": "sine",
             "envelope": {"release": 0}}, "notes": [["C4", 1], [["C4", "E4"], 1]]}]})", 88200},
    };
    for (const Case& c : cases) EXPECT_EQ(render_text(c.json).size(), c.samples) << c.json;
}

TEST(SfxgenRender, LoopWrapsTailsToTheStart) {
    // The loop must equal the straight render folded at the loop length, so the
    // note ringing over the end continues seamlessly at the start.
    const std::string layers = R"("layers": [
        {"wave": "triangle", "freq": 330, "start": 0.05, "duration": 0.1},
        {"wave": "saw", "freq": 550, "start": 0.15, "duration": 0.1, "volume": 0.3,
         "envelope": {"release": 0.08}}])";
    // Normalising is off because a gain worked out from each whole render would differ between the
    // two and break the sample-by-sample match. The halved volume keeps the mix below the peak, so
    // the limiter has nothing to do either.
    const std::string common = R"("normalize": false, "peak": 1, "volume": 0.5, )";
    const auto loop = render_text("{" + common + R"("loop": true, "length": 0.2, )" + layers + "}");
    // Twice the loop length is enough to hold the saw's tail, which ends at 0.15 + 0.1 + 0.08 =
    // 0.33 s, and it makes the index i + loop.size() valid for every i.
    const auto straight = render_text("{" + common + R"("length": 0.4, )" + layers + "}");
    ASSERT_EQ(loop.size(), 8820u);
    double tail = 0.0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        EXPECT_NEAR(loop[i], straight[i] + straight[i + loop.size()], 1e-12) << i;
        // The earliest note starts at 0.05 s, sample 2205, so whatever sounds in the first 100
        // samples has wrapped round from the end.
        if (i < 100) tail += std::abs(loop[i]);
    }
    EXPECT_GT(tail, 1.0);  // the saw's tail really did land at the start
}

TEST(SfxgenRender, NeverExceedsThePeak) {
    const std::string loud = R"("layers": [
        {"wave": "square", "freq": 220, "duration": 0.3, "volume": 6},
        {"wave": "square", "freq": 221, "duration": 0.3, "volume": 6},
        {"wave": "noise", "duration": 0.3, "volume": 4}])";
    struct Case {
        // This text is spliced in ahead of the layers, so each entry must end with a comma.
        const char* master;
        double ceiling;
    };
    const Case cases[] = {{R"("normalize": false, "peak": 0.8,)", 0.8},
                          {R"("normalize": true, "loudness": -3, "peak": 0.8,)", 0.8},
                          {R"("normalize": false, "peak": 1, "volume": 10,)", 1.0}};
    for (const Case& c : cases) {
        const auto x = render_text(std::string("{") + c.master + loud + "}");
        EXPECT_LE(peak_of(x), c.ceiling) << c.master;
        // The lower bound keeps the test honest: a renderer that simply turned everything far down
        // would pass the ceiling check alone.
        EXPECT_GT(peak_of(x), 0.99 * c.ceiling) << c.master;
    }
}

// Builds the tone without the synthesiser's own oscillator, so the loudness tests depend on the
// meter alone.
std::vector<double> sine(double hz, double amplitude, double seconds) {
    std::vector<double> x(static_cast<std::size_t>(seconds * sfx::kSampleRate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(i) / sfx::kSampleRate);
    return x;
}

// The meter reads a full-scale 997 Hz sine at -3.01 dB as the standard's reference does, weighs
// the highs up and the deep bass down, measures a short sound over its own length, and takes the
// loudest 400 ms of a long one.
TEST(SfxgenLoudness, ReadsAsTheEarWeighs) {
    EXPECT_NEAR(sfx::loudness(sine(997, 1.0, 1.0)), -3.01, 0.05);
    // Halving the amplitude takes off 6.02 dB, hence -3.01 - 6.02 = -9.03.
    EXPECT_NEAR(sfx::loudness(sine(997, 0.5, 1.0)), -9.03, 0.05);
    EXPECT_NEAR(sfx::loudness(sine(997, 0.5, 0.1)), -9.03, 0.1);
    EXPECT_NEAR(sfx::loudness(sine(8000, 0.5, 1.0)) - sfx::loudness(sine(997, 0.5, 1.0)), 3.3, 0.3);
    EXPECT_LT(sfx::loudness(sine(20, 0.5, 1.0)), sfx::loudness(sine(997, 0.5, 1.0)) - 10.0);

    auto burst = sine(997, 0.05, 3.0);
    // The raised stretch has amplitude 0.5 and spans 17640 samples, exactly one 400 ms window, so
    // the meter should read it like a steady tone of that level. A plain mean over all 3 s would
    // come out about 8.5 dB lower.
    for (std::size_t i = 44100; i < 44100 + 17640; ++i) burst[i] *= 10.0;  // 0.4 s ten times louder
    EXPECT_NEAR(sfx::loudness(burst), sfx::loudness(sine(997, 0.5, 1.0)), 0.2);
    // Silence has no finite level in decibels. Callers that derive a gain from the meter must be
    // ready for minus infinity.
    EXPECT_EQ(sfx::loudness(std::vector<double>(4410, 0.0)), -HUGE_VAL);
}

// Whatever their level, shape or length, sounds come out at the recipe's loudness (the game's
// one by default), under the ceiling; a clap pushed into the limiter gets there too.
TEST(SfxgenLoudness, RenderBringsEverySoundToItsLoudness) {
    struct Case {
        const char* recipe;
        double want;
    };
    // The volumes run from 0.01 to 4, a spread of 52 dB, and must make no difference to the
    // result. The 4 ms noise is let go before its attack and decay (4.5 ms together) are over, so
    // nearly all of the sound is its release.
    const Case cases[] = {
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": 0.5, "volume": 0.01}]})", sfx::kLoudness},
        {R"({"layers": [{"wave": "noise", "duration": 1.5, "volume": 4, "highpass": 2000}]})", sfx::kLoudness},
        {R"({"layers": [{"wave": "square", "freq": 110, "duration": 0.05}]})", sfx::kLoudness},
        {R"({"layers": [{"wave": "noise", "duration": 0.004, "highpass": 800,
             "envelope": {"attack": 0.0005, "decay": 0.004, "sustain": 0.6, "release": 0.12, "curve": "exp"}}]})",
         sfx::kLoudness},
        {R"({"loudness": -24, "loop": true, "length": 1, "layers": [{"wave": "triangle", "freq": 220,
             "duration": 1, "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}}]})", -24.0},
    };
    for (const Case& c : cases) {
        // The parsed recipe is kept, instead of going through render_text, because the meter also
        // needs its loop flag.
        const sfx::Recipe r = sfx::parse_recipe(c.recipe, "test.json");
        const auto x = sfx::render(r);
        EXPECT_NEAR(sfx::loudness(x, r.loop), c.want, 0.1) << c.recipe;
        // None of these recipes sets a peak, so 0.9 is the ceiling that applies by default.
        EXPECT_LE(peak_of(x), 0.9) << c.recipe;
    }
}

TEST(SfxgenRender, LimiterLeavesQuietPassagesAlone) {
    const std::string quiet = R"({"wave": "sine", "freq": 440, "duration": 0.5, "volume": 0.2})";
    const std::string loud = R"({"wave": "sine", "freq": 440, "start": 1.5, "duration": 0.5, "volume": 5})";
    // Normalising must be off here: the loud note would otherwise change the gain of the whole
    // render, and the quiet note could not match its solo version. The fixed length gives both
    // renders the same size.
    const std::string master = R"("normalize": false, "peak": 0.9, "length": 2.2, )";
    const auto alone = render_text("{" + master + R"("layers": [)" + quiet + "]}");
    const auto both = render_text("{" + master + R"("layers": [)" + quiet + "," + loud + "]}");
    // Covers the quiet note's half second, one second before the loud note begins. ASSERT stops at
    // the first mismatch instead of reporting thousands.
    for (std::size_t i = 0; i < 44100 / 2; ++i) ASSERT_NEAR(both[i], alone[i], 1e-9) << i;
    EXPECT_LE(peak_of(both), 0.9);
    EXPECT_GT(peak_of(both), 0.85);

    // Gain is turned down, not the waveform chopped: a clipped sine would sit
    // at the ceiling most of the time, a scaled one only near its crests.
    std::size_t at_ceiling = 0, loud_samples = 0;
    // Samples 70000 to 88000 run from about 1.59 s to 1.995 s, inside the loud note and clear of
    // its start and end.
    for (std::size_t i = 70000; i < 88000; ++i, ++loud_samples)
        if (std::abs(both[i]) > 0.999 * 0.9) ++at_ceiling;
    // A scaled sine spends about 3% of its time within 0.1% of its crest, while one of amplitude 5
    // clipped at 0.9 would spend almost 90% there. The limit of 10% separates the two clearly.
    EXPECT_LT(at_ceiling, loud_samples / 10);
}

TEST(SfxgenRender, NoiseIsSeededAndFilterable) {
    // `extra` is appended after the envelope object, inside the layer, so it must be empty or
    // start with a comma.
    auto noise = [](const std::string& extra) {
        return render_text(R"({"normalize": false, "layers": [{"wave": "noise", "duration": 0.5,
            "volume": 0.5, "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0})" +
                           extra + "}]}");
    };
    const auto a = noise("");
    // Exact equality is intended: the same recipe must give identical samples on each render.
    EXPECT_EQ(a, noise(""));
    EXPECT_NE(a, noise(R"(, "seed": 99)"));

    // A 500 Hz low-pass must strip most of the sample-to-sample roughness.
    auto roughness = [](const std::vector<double>& x) {
        // Divides the energy of the differences by the energy of the signal, so a filter that
        // merely lowers the level gains nothing. Independent noise samples give about 2; slow,
        // smooth signals give values near 0.
        double d = 0.0, e = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            d += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
            e += x[i] * x[i];
        }
        return d / e;
    };
    const auto dull = noise(R"(, "lowpass": 500)");
    // Makes sure that the filter left some sound, because silence would turn the ratio below into
    // 0 / 0.
    EXPECT_GT(peak_of(dull), 0.01);
    EXPECT_LT(roughness(dull), roughness(a) / 50);
}

// Works on the half-open range [from, to), which must not be empty, since the sum is divided by
// its length.
double rms(const std::vector<double>& x, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t i = from; i < to; ++i) e += x[i] * x[i];
    return std::sqrt(e / static_cast<double>(to - from));
}

TEST(SfxgenRender, FiltersPassTheirSideOfTheCutoff) {
    auto level = [](const std::string& wave_and_freq, const std::string& filter) {
        const auto x = render_text(R"({"normalize": false, "layers": [{)" + wave_and_freq +
                                   R"(, "duration": 0.5, "volume": 0.5,
            "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0})" + filter + "}]}");
        return rms(x, 4410, x.size());  // skip the filter settling
    };
    const std::string low = R"("wave": "sine", "freq": 200)";
    const std::string high = R"("wave": "sine", "freq": 8000)";
    const std::string band = R"(, "highpass": 1500, "lowpass": 3000)";
    // The unfiltered 200 Hz tone serves as the reference for the 8000 Hz tone too, because equal
    // sine amplitudes have the same RMS at either pitch.
    const double open = level(low, "");
    // The tone lies at a twentieth of the cutoff. A slope of 6 dB per octave would weaken it only
    // about 20 times, so the factor of 100 demands a steeper filter.
    EXPECT_LT(level(low, R"(, "highpass": 4000)"), open / 100);
    EXPECT_GT(level(high, R"(, "highpass": 4000)"), 0.9 * open);
    EXPECT_LT(level(high, R"(, "lowpass": 1000)"), open / 50);
    // 2100 Hz is close to the geometric middle of the band, sqrt(1500 * 3000) = 2121. Both cutoffs
    // are only half an octave away, so some loss is allowed.
    EXPECT_GT(level(R"("wave": "sine", "freq": 2100)", band), 0.7 * open);
    EXPECT_LT(level(low, band), open / 30);
    EXPECT_LT(level(high, band), open / 5);
}

TEST(SfxgenRender, TremoloDipsTheLevelOnSchedule) {
    // 10 Hz, half depth: full at 0, 0.1, 0.2 s; half level at 0.05, 0.15 s.
    const auto x = render_text(R"({"normalize": false, "layers": [{"wave": "sine", "freq": 2000,
        "duration": 0.3, "volume": 0.5, "tremolo": {"rate": 10, "depth": 0.5},
        "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}}]})");
    // Measures 88 samples, about 2 ms or four cycles of the 2000 Hz tone: long enough for a steady
    // RMS, short enough that the tremolo barely moves. The factor sqrt(2) turns a sine's RMS into
    // its amplitude. `t` must stay at least 44 samples from either end, or the unsigned
    // subtraction wraps or the range overruns.
    auto around = [&](double t) {
        const auto c = static_cast<std::size_t>(t * 44100);
        return rms(x, c - 44, c + 44) * std::sqrt(2.0);
    };
    for (double t : {0.1, 0.2}) EXPECT_NEAR(around(t), 0.5, 0.01) << t;
    for (double t : {0.05, 0.15, 0.25}) EXPECT_NEAR(around(t), 0.25, 0.01) << t;
}

TEST(SfxgenRender, RepeatedLayerStepsInTimePitchAndLevel) {
    // Three 0.1 s bursts 0.2 s apart, an octave up and half as loud each time.
    const auto x = render_text(R"({"normalize": false, "peak": 1, "layers": [{"wave": "sine",
        "freq": 500, "duration": 0.1, "start": 0.05, "repeat": 3, "every": 0.2,
        "transpose_step": 12, "volume_step": 0.5,
        "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}}]})");
    // The last copy starts at 0.05 + 2 * 0.2 = 0.45 s and ends at 0.55 s.
    ASSERT_EQ(x.size(), static_cast<std::size_t>(0.55 * 44100));
    for (int k = 0; k < 3; ++k) {
        const auto from = static_cast<std::size_t>((0.05 + 0.2 * k) * 44100);
        const std::size_t to = from + 4410;
        // 500 Hz for 0.1 s is 50 cycles, and each step of 12 semitones doubles it: 50, 100, 200.
        // The amplitudes checked next halve each time: 1, 0.5, 0.25.
        EXPECT_NEAR(rising_crossings(x, from, to), 50 << k, 1) << k;
        EXPECT_NEAR(rms(x, from, to) * std::sqrt(2.0), 1.0 / (1 << k), 0.01) << k;
        // There is no gap after the last copy because the buffer ends there, so reading on would
        // overrun it. The ten samples left out at each side of a gap absorb rounding of the copy
        // boundaries.
        if (k < 2) {
            EXPECT_LT(rms(x, to + 10, to + 4400), 1e-9) << "gap after copy " << k;
        }
    }
    // Noise copies differ, or a repeated crackle would sound mechanical.
    const auto n = render_text(R"({"normalize": false, "layers": [{"wave": "noise",
        "duration": 0.1, "repeat": 2, "every": 0.1, "envelope": {"release": 0}}]})");
    // The copies follow each other directly, so sample i of the first corresponds to i + 4410 of
    // the second. The edges are left out of the comparison.
    EXPECT_FALSE(std::equal(n.begin() + 100, n.begin() + 4000, n.begin() + 4510));
}

TEST(SfxgenWav, HeaderAndPayload) {
    // Includes both 16-bit extremes and -1, so swapped bytes or a lost sign would show.
    const std::vector<std::int16_t> pcm = {0, 1, -1, 32767, -32768};
    const auto b = sfx::encode_wav(pcm);
    ASSERT_EQ(b.size(), 44u + 10u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 54 - 8 = 46 here.
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);      // PCM
    EXPECT_EQ(le16(b, 22), 1);      // mono
    EXPECT_EQ(le32(b, 24), 44100u);
    // Bytes per second: 44100 samples of 2 bytes each.
    EXPECT_EQ(le32(b, 28), 88200u);
    EXPECT_EQ(le16(b, 32), 2);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 10u);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        EXPECT_EQ(static_cast<std::int16_t>(le16(b, 44 + 2 * i)), pcm[i]);

    const auto rendered = sfx::encode_wav(sfx::to_pcm16(render_text(
        R"({"length": 0.25, "layers": [{"wave": "sine", "freq": 440, "duration": 1}]})")));
    EXPECT_EQ(le32(rendered, 40), 2u * 11025u);
    EXPECT_EQ(rendered.size(), 44u + 2u * 11025u);
}

TEST(SfxgenRecipe, ErrorsNameTheFileAndField) {
    struct Case {
        const char* json;
        // A fragment that must appear somewhere in the message, so wording after it can change
        // without touching the test.
        const char* expected;
    };
    // List positions in the field paths count from zero, so notes[1][0][1] is the second note's
    // pitch entry, second chord member. Misspelt fields must be errors, or a typo such as "atack"
    // would silently leave the default in force. Copies count from zero too: 24 semitones is a
    // factor of 4, so copy 1 at 20000 Hz is accepted and copy 2 at 80000 Hz is refused.
    const Case cases[] = {
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": 1,)", "not valid JSON"},
        {R"([1, 2])", "expected an object"},
        {R"({})", "nothing to play"},
        {R"({"layers": [{"wave": "sine", "duration": 1}]})", "layers[0].freq: missing"},
        {R"({"layers": [{"wave": "sine", "freq": 440}]})", "layers[0].duration: missing"},
        {R"({"layers": [{"wave": "sin", "freq": 440, "duration": 1}]})", "layers[0].wave: expected one of"},
        {R"({"layers": [{"wave": "sine", "freq": "H4", "duration": 1}]})", "layers[0].freq: unknown note \"H4\""},
        {R"({"layers": [{"wave": "sine", "freq": -5, "duration": 1}]})", "layers[0].freq: must be > 0"},
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": 1,
             "envelope": {"attack": -1}}]})", "layers[0].envelope.attack: must be >= 0"},
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": 1,
             "envelope": {"atack": 0.1}}]})", "layers[0].envelope.atack: unknown field"},
        {R"({"layers": [{"wave": "noise", "duration": 1,
             "lowpass": {"cutoff": {"from": 100, "to": 900, "curve": "log"}}}]})",
         "layers[0].lowpass.cutoff.curve: expected \"linear\" or \"exp\""},
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": "long"}]})",
         "layers[0].duration: expected a number, got \"long\""},
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": 1000}]})", "layers[0].duration: must be"},
        {R"({"loop": true, "layers": [{"wave": "sine", "freq": 440, "duration": 1}]})", "loop: a loop needs"},
        {R"({"length_beats": 4, "layers": [{"wave": "sine", "freq": 440, "duration": 1}]})",
         "length_beats: needs a top-level tempo"},
        {R"({"tracks": [{"instrument": {"wave": "sine"}, "notes": [["C4", 1]]}]})", "tracks[0].tempo: missing"},
        {R"({"tempo": 120, "tracks": [{"instrument": {"wave": "sine"},
             "notes": [["C4", 1], ["X9", 1]]}]})", "tracks[0].notes[1][0]: unknown note"},
        {R"({"tempo": 120, "tracks": [{"instrument": {"wave": "sine"},
             "notes": [["C4", 1], [["C4", "Q2"], 1]]}]})", "tracks[0].notes[1][0][1]: unknown note"},
        {R"({"tempo": 120, "tracks": [{"instrument": {"wave": "sine"}, "notes": [["C4"]]}]})",
         "tracks[0].notes[0]: expected [pitch, beats]"},
        {R"({"tempo": 120, "tracks": [{"instrument": {"wave": "sine"}, "notes": [["C4", 0]]}]})",
         "tracks[0].notes[0][1]: must be > 0"},
        {R"({"tempo": 120, "tracks": [{"instrument": {"wave": "sine", "freq": 440},
             "notes": [["C4", 1]]}]})", "tracks[0].instrument.freq: unknown field"},
        {R"({"tempo": 120, "tracks": [{"instrument": {"wave": "sine"}, "repeat": 2.5,
             "notes": [["C4", 1]]}]})", "tracks[0].repeat: expected a whole number"},
        {R"({"layers": [{"wave": "sine", "freq": {"points": [[0, 100]]}, "duration": 1}]})",
         "layers[0].freq.points: expected a list of at least two"},
        {R"({"layers": [{"wave": "sine", "freq": {"points": [[0, 100], [0, 200]]}, "duration": 1}]})",
         "layers[0].freq.points[1][0]: times must rise"},
        {R"({"layers": [{"wave": "sine", "freq": {"points": [[0, 100], [1, 2]], "from": 3},
             "duration": 1}]})", "layers[0].freq.from: unknown field"},
        {R"({"layers": [{"wave": "noise", "duration": 1, "tremolo": {"rate": 5, "depth": 2}}]})",
         "layers[0].tremolo.depth: must be"},
        {R"({"layers": [{"wave": "noise", "duration": 1, "envelope": {"curve": "log"}}]})",
         "layers[0].envelope.curve: expected"},
        {R"({"layers": [{"wave": "noise", "duration": 1, "repeat": 3}]})", "layers[0].every: missing"},
        {R"({"layers": [{"wave": "sine", "freq": 5000, "duration": 1, "repeat": 3, "every": 1,
             "transpose_step": 24}]})", "layers[0].transpose_step: copy 2 rises above"},
        {R"({"tempo": 60, "tracks": [{"instrument": {"wave": "sine"}, "repeat": 1000,
             "notes": [["C4", 1]]}]})", "tracks[0]: track runs past"},
    };
    for (const Case& c : cases) {
        try {
            sfx::parse_recipe(c.json, "sounds/bad.json");
            // Reached when the bad recipe was accepted. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const sfx::RecipeError& e) {
            const std::string msg = e.what();
            // rfind with position 0 can match only at the very start, so this checks that the
            // message begins with the file name.
            EXPECT_EQ(msg.rfind("sounds/bad.json: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
        }
    }
    // An unreadable path must raise the same exception type as a bad recipe, so callers need a
    // single handler.
    try {
        sfx::load_recipe("/nonexistent/missing.json");
        ADD_FAILURE() << "loaded a missing file";
    } catch (const sfx::RecipeError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/missing.json"), std::string::npos);
    }
}

}  // namespace

namespace {

// The game synthesises long sounds with the lean renderer: it must give the very samples the
// build's renderer writes, for a loop pushed into the limiter, a cue and a sound left as it is.
TEST(SfxgenRender, TheLeanRendererGivesTheSameSamples) {
    // The first recipe's noise runs from 1.4 to 1.6 s and so wraps past the loop end at 1.5 s. The
    // last one is silent, where the loudness is minus infinity and no ordinary gain can be derived
    // from it; both renderers must still agree.
    const char* recipes[] = {
        R"({"length": 1.5, "loop": true, "loudness": -8, "layers": [
              {"wave": "saw", "freq": 110, "duration": 1.5},
              {"wave": "noise", "duration": 0.2, "start": 1.4, "volume": 2}]})",
        R"({"layers": [{"wave": "square", "freq": {"from": 880, "to": 220, "time": 0.2}, "duration": 0.3}]})",
        R"({"normalize": false, "volume": 3, "layers": [{"wave": "sine", "freq": "A4", "duration": 0.5}]})",
        R"({"length": 0.2, "layers": [{"wave": "sine", "freq": 440, "duration": 0.1, "volume": 0}]})",
    };
    for (const char* json : recipes) {
        SCOPED_TRACE(json);
        const sfx::Recipe r = sfx::parse_recipe(json, "test.json");
        // Compares length and every 16-bit sample exactly, with no tolerance. A change to the
        // sound of one renderer therefore has to be made in the other as well.
        EXPECT_EQ(sfx::render_pcm16(r), sfx::to_pcm16(sfx::render(r)));
    }
}

}  // namespace
