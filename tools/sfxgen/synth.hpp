// Synthesis core of sfxgen: recipe parsing, rendering and WAV encoding.
// Kept free of I/O except load_recipe() so it can be unit tested.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sfx {

inline constexpr int kSampleRate = 44100;
// Changes whenever render() would give other samples for the same recipe, so that renderings kept
// from an earlier version are made again.
inline constexpr int kRevision = 1;

// Thrown for anything wrong with a recipe. The message names the source and
// the offending field, e.g. "star.json: tracks[0].notes[3]: unknown note".
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class Curve { Linear, Exponential };

// A value that may glide from `from` to `to`. The glide lasts `time` seconds,
// or the whole gate of the sound when time <= 0, then holds `to`.
// With `points` (seconds, value) set instead, it follows that path through
// every point, holding the first value before it and the last one after.
struct Sweep {
    double from = 0.0;
    double to = 0.0;
    Curve curve = Curve::Linear;
    double time = 0.0;
    std::vector<std::pair<double, double>> points{};

    static Sweep constant(double v) { return {v, v, Curve::Linear, 0.0}; }
    double at(double t, double gate) const;
};

// ADSR. `gate` is how long the note is held; the release follows it. The
// attack is always a straight ramp; an exponential curve makes decay and
// release fall fast then trail off, as struck and plucked things do.
struct Envelope {
    double attack = 0.005;
    double decay = 0.05;
    double sustain = 0.7;
    double release = 0.05;
    Curve curve = Curve::Linear;

    double level(double t, double gate) const;
};

struct Vibrato {
    double rate = 0.0;   // Hz
    double depth = 0.0;  // semitones, peak
    double delay = 0.0;  // seconds before it starts
};

// Level wobble: the gain dips by `depth` (0..1) `rate` times a second,
// starting from full level.
struct Tremolo {
    double rate = 0.0;   // Hz
    double depth = 0.0;
};

// A 12 dB/octave low- or high-pass; a layer may have one of each, which
// together make a band-pass.
struct Filter {
    bool enabled = false;
    Sweep cutoff;        // Hz
    double q = 0.7071;   // resonance; 0.707 is flat
};

// One voice: an oscillator shaped by an envelope and mixed in at `start`.
struct Layer {
    Wave wave = Wave::Sine;
    Sweep freq = Sweep::constant(440.0);
    double duty = 0.5;  // square only
    Envelope env;
    double volume = 1.0;
    double start = 0.0;     // seconds
    double duration = 0.1;  // gate in seconds; the release rings on after it
    Vibrato vibrato;
    Tremolo tremolo;
    Filter lowpass;
    Filter highpass;
    std::uint32_t seed = 1;  // noise only

    std::size_t sample_count() const;  // gate + release
};

// Every sound of the game is brought to this loudness (see loudness()), so no cue jumps out or
// gets lost under the others; the music sits lower through its sources' volume in the scenes.
inline constexpr double kLoudness = -18.0;

// A whole sound after parsing. Melody tracks are already expanded to layers.
struct Recipe {
    std::vector<Layer> layers;
    double length = 0.0;  // seconds; 0 = until the last layer has rung out
    bool loop = false;    // tails past `length` wrap to the start
    double volume = 1.0;
    bool normalize = true;      // bring the sound to `loudness`
    double loudness = kLoudness;
    double peak = 0.9;  // loudest allowed sample, 0..1
};

double note_to_hz(std::string_view name);  // "A4" -> 440; throws std::invalid_argument

Recipe parse_recipe(std::string_view json_text, const std::string& source_name);
Recipe load_recipe(const std::filesystem::path& path);

// Loudness in dB of full scale as the ear weighs it: the mean square of the K-weighted signal
// (ITU-R BS.1770: a shelf lifting the highs, a cut below 40 Hz) over its loudest 400 ms, or over
// the whole sound when it is shorter; -0.691 dB puts a 997 Hz sine at full scale at -3.01. A loop
// is measured round its seam.
double loudness(const std::vector<double>& samples, bool loop = false, int sample_rate = kSampleRate);

std::size_t output_samples(const Recipe& recipe);
// FNV-1a of a recipe's text: what the build's table of lengths (sfxgen --lengths) is keyed by.
std::uint64_t text_fingerprint(std::string_view text);
std::vector<double> render(const Recipe& recipe);  // samples within [-peak, peak]
std::vector<std::int16_t> to_pcm16(const std::vector<double>& samples);
// to_pcm16(render(recipe)), sample for sample, in a third of the memory: for long sounds.
std::vector<std::int16_t> render_pcm16(const Recipe& recipe);
std::vector<std::uint8_t> encode_wav(const std::vector<std::int16_t>& pcm,
                                     int sample_rate = kSampleRate);

}  // namespace sfx
