/*
 * Turns a JSON recipe into mono audio in three stages: parsing, rendering and WAV encoding.
 * Parsing checks ranges and field names, then flattens layers, repeats and melody notes into one
 * list of Layer voices, so rendering needs to know nothing about tracks or tempo. Rendering adds
 * each voice into one buffer of doubles, applies the recipe volume, then limits peaks and, if
 * asked, searches for the gain that meets a loudness target. render and render_pcm16 follow the
 * same steps with different memory use, as do loudness and loudness_of, so a change to one of a
 * pair belongs in the other too. No mutable state outlives a call: oscillator phase, noise state
 * and filter memory belong to one voice or one measurement.
 */
#include "synth.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <numbers>
#include <sstream>

#include <nlohmann/json.hpp>

namespace sfx {

namespace {

using nlohmann::json;

constexpr double kSr = static_cast<double>(kSampleRate);
// Keeps a typo such as "duration": 5000 from allocating gigabytes.
constexpr double kMaxSeconds = 300.0;

// ---------------------------------------------------------------- parsing --

[[noreturn]] void fail(const std::string& path, const std::string& message) {
    // An empty path stands for the recipe as a whole, so the message goes out without a prefix.
    // Because this never returns, functions with a result can end in a call to it.
    throw RecipeError(path.empty() ? message : path + ": " + message);
}

// Builds the location shown in errors: "tracks[0]" and "notes" give "tracks[0].notes", while an
// empty path gives just "notes".
std::string field(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string item(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Stream formatting drops trailing zeros, so a limit reads as "300" where std::to_string would
// give "300.000000".
std::string fmt(double x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

// Rejects unknown keys as well as wrong types, so a misspelt optional field is reported instead of
// silently taking its default. A new recipe field has to be added to the list its caller passes
// here.
const json& object(const json& v, const std::string& path,
                   std::initializer_list<std::string_view> allowed) {
    if (!v.is_object()) fail(path, "expected an object, got " + v.dump());
    for (const auto& [key, value] : v.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            std::string known;
            for (auto k : allowed) known += (known.empty() ? "" : ", ") + std::string(k);
            fail(field(path, key), "unknown field (known: " + known + ")");
        }
    }
    return v;
}

// Returns a pointer into obj, valid only while that JSON value lives. A key that is present with
// the value null still gives a non-null pointer, so it then fails the type check instead of taking
// the fallback.
const json* find(const json& obj, std::string_view key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

const json& require(const json& obj, std::string_view key, const std::string& path) {
    const json* v = find(obj, key);
    if (!v) fail(field(path, key), "missing required field");
    return *v;
}

// The upper bound is inclusive; the lower one is too unless lo_open is set, which is how "greater
// than zero" is written as {0.0, hi, true}.
struct Range {
    double lo;
    double hi;
    bool lo_open = false;
};

double number(const json& v, const std::string& path, Range r) {
    if (!v.is_number()) fail(path, "expected a number, got " + v.dump());
    const double x = v.get<double>();
    // The finite test has to stand on its own because each comparison with NaN is false, which
    // would let NaN through the range checks.
    if (!std::isfinite(x) || x < r.lo || (r.lo_open && x == r.lo) || x > r.hi) {
        fail(path, "must be " + std::string(r.lo_open ? "> " : ">= ") + fmt(r.lo) +
                       " and <= " + fmt(r.hi) + ", got " + v.dump());
    }
    return x;
}

double opt_number(const json& obj, std::string_view key, const std::string& path,
                  double fallback, Range r) {
    const json* v = find(obj, key);
    return v ? number(*v, field(path, key), r) : fallback;
}

bool opt_bool(const json& obj, std::string_view key, const std::string& path, bool fallback) {
    const json* v = find(obj, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(field(path, key), "expected true or false, got " + v->dump());
    return v->get<bool>();
}

std::uint32_t opt_seed(const json& obj, const std::string& path, std::uint32_t fallback) {
    const json* v = find(obj, "seed");
    if (!v) return fallback;
    // An unsigned JSON value too big for int64 turns negative in the conversion, so the first
    // comparison rejects it and the second handles 4294967296 and up.
    if (!v->is_number_integer() || v->get<std::int64_t>() < 0 ||
        v->get<std::int64_t>() > 0xFFFFFFFFll) {
        fail(field(path, "seed"), "expected an integer from 0 to 4294967295, got " + v->dump());
    }
    return static_cast<std::uint32_t>(v->get<std::int64_t>());
}

// SplitMix64 finaliser: turns (seed, index) into a well-spread non-zero state.
std::uint32_t mix_seed(std::uint32_t a, std::uint32_t b) {
    // The first argument fills the high half and the second the low half, so (1, 2) and (2, 1)
    // start from different values.
    std::uint64_t z = ((static_cast<std::uint64_t>(a) << 32) | b) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const auto s = static_cast<std::uint32_t>(z ^ (z >> 32));
    // Zero must not come out: the xorshift generator in render_layer would stay at zero for good.
    return s ? s : 0x6D2B79F5u;
}

// Accepts 1 to most. The integer test looks at how the JSON number was written, so 3 passes while
// 3.0 is refused.
int whole_number(const json& obj, std::string_view key, const std::string& path, int fallback,
                 int most) {
    const json* v = find(obj, key);
    if (!v) return fallback;
    if (!v->is_number_integer()) fail(field(path, key), "expected a whole number, got " + v->dump());
    return static_cast<int>(number(*v, field(path, key), {1.0, static_cast<double>(most)}));
}

// Zero is excluded because exponential glides divide by the starting frequency.
constexpr Range kHz{0.0, 20000.0, true};

// Note names skip the range check because they cannot leave it: the highest spelling note_to_hz
// takes, B#9, is about 16744 Hz, and the lowest ones are still above zero. Its exception is turned
// into a RecipeError here so that the message carries the JSON path.
double pitch_hz(const json& v, const std::string& path) {
    if (v.is_string()) {
        try {
            return note_to_hz(v.get<std::string>());
        } catch (const std::invalid_argument& e) {
            fail(path, e.what());
        }
    }
    if (!v.is_number()) fail(path, "expected a note name like \"C5\" or a frequency in Hz, got " + v.dump());
    return number(v, path, kHz);
}

Curve curve(const json& c, const std::string& path) {
    // Comparing the JSON value directly is simply false for numbers or objects, so wrong types
    // reach the same message as unknown words.
    if (c == "linear") return Curve::Linear;
    if (c == "exp") return Curve::Exponential;
    fail(path, "expected \"linear\" or \"exp\", got " + c.dump());
}

// [[seconds, value], ...] with strictly rising times.
std::vector<std::pair<double, double>> points(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() < 2) fail(path, "expected a list of at least two [seconds, value] points");
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string p = item(path, i);
        const json& pt = v[i];
        if (!pt.is_array() || pt.size() != 2) fail(p, "expected [seconds, value], got " + pt.dump());
        const double t = number(pt[0], item(p, 0), {0.0, kMaxSeconds});
        // Strict order matters to Sweep::at, which divides by the gap between neighbouring times;
        // two equal times would divide by zero. The first time may be above 0, and its value then
        // holds from the start.
        if (!out.empty() && t <= out.back().first) fail(item(p, 0), "times must rise from point to point");
        out.emplace_back(t, pitch_hz(pt[1], item(p, 1)));
    }
    return out;
}

// Hz or note name, {"from", "to", "curve", "time"} for a glide, or
// {"points", "curve"} for a path through several values.
Sweep sweep(const json& v, const std::string& path) {
    // A bare number or note is a sweep that stays put, so callers handle fixed and moving values
    // in the same way.
    if (!v.is_object()) return Sweep::constant(pitch_hz(v, path));
    Sweep s;
    if (const json* c = find(v, "curve")) s.curve = curve(*c, field(path, "curve"));
    if (const json* p = find(v, "points")) {
        // The narrower key list is what makes the two forms exclusive: "from", "to" or "time"
        // beside "points" is reported as unknown.
        object(v, path, {"points", "curve"});
        s.points = points(*p, field(path, "points"));
        // The end values are copied into from and to as well, so both describe the path even
        // though Sweep::at reads only the points when there are some.
        s.from = s.points.front().second;
        s.to = s.points.back().second;
        return s;
    }
    object(v, path, {"from", "to", "curve", "time"});
    s.from = pitch_hz(require(v, "from", path), field(path, "from"));
    s.to = pitch_hz(require(v, "to", path), field(path, "to"));
    // Zero, the fallback, means that the glide takes the whole held part of the note; Sweep::at
    // makes that choice.
    s.time = opt_number(v, "time", path, 0.0, {0.0, kMaxSeconds});
    return s;
}

Wave wave(const json& v, const std::string& path) {
    // The error text below lists these names by hand, so a new wave has to be added in both
    // places.
    static constexpr std::pair<std::string_view, Wave> kNames[] = {
        {"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle},
        {"saw", Wave::Saw},   {"noise", Wave::Noise},
    };
    if (v.is_string()) {
        for (const auto& [name, w] : kNames)
            if (v.get<std::string>() == name) return w;
    }
    fail(path, "expected one of sine, square, triangle, saw, noise, got " + v.dump());
}

// Fields left out keep the defaults of a fresh Envelope. Times are in seconds and sustain is a
// share of full level.
Envelope envelope(const json& v, const std::string& path) {
    object(v, path, {"attack", "decay", "sustain", "release", "curve"});
    Envelope e;
    if (const json* c = find(v, "curve")) e.curve = curve(*c, field(path, "curve"));
    e.attack = opt_number(v, "attack", path, e.attack, {0.0, 60.0});
    e.decay = opt_number(v, "decay", path, e.decay, {0.0, 60.0});
    e.sustain = opt_number(v, "sustain", path, e.sustain, {0.0, 1.0});
    e.release = opt_number(v, "release", path, e.release, {0.0, 60.0});
    return e;
}

Vibrato vibrato(const json& v, const std::string& path) {
    object(v, path, {"rate", "depth", "delay"});
    Vibrato vib;
    vib.rate = number(require(v, "rate", path), field(path, "rate"), {0.0, 50.0, true});
    // Depth is in semitones either way: render_layer raises 2 to depth / 12, so the limit of 12
    // swings the pitch an octave up and an octave down.
    vib.depth = number(require(v, "depth", path), field(path, "depth"), {0.0, 12.0});
    vib.delay = opt_number(v, "delay", path, 0.0, {0.0, kMaxSeconds});
    return vib;
}

Tremolo tremolo(const json& v, const std::string& path) {
    object(v, path, {"rate", "depth"});
    Tremolo tr;
    tr.rate = number(require(v, "rate", path), field(path, "rate"), {0.0, 200.0, true});
    // Depth is the share of the volume taken away at the bottom of each cycle: 0.25 dips to 0.75
    // of the level and 1 dips to silence.
    tr.depth = number(require(v, "depth", path), field(path, "depth"), {0.0, 1.0});
    return tr;
}

// A cutoff (number, note or glide), or {"cutoff": ..., "q": ...}.
Filter filter(const json& v, const std::string& path) {
    Filter lp;
    lp.enabled = true;
    if (v.is_object() && v.contains("cutoff")) {
        object(v, path, {"cutoff", "q"});
        lp.cutoff = sweep(v["cutoff"], field(path, "cutoff"));
        lp.q = opt_number(v, "q", path, lp.q, {0.1, 20.0});
    } else {
        // An object without "cutoff" is read as the sweep itself, so {"from": 200, "to": 2000}
        // works directly as a moving cutoff and q keeps its default.
        lp.cutoff = sweep(v, path);
    }
    return lp;
}

// Fields shared by a layer and a track's instrument.
void voice_fields(const json& v, const std::string& path, Layer& l) {
    l.wave = wave(require(v, "wave", path), field(path, "wave"));
    l.duty = opt_number(v, "duty", path, l.duty, {0.01, 0.99});
    l.volume = opt_number(v, "volume", path, l.volume, {0.0, 10.0});
    if (const json* e = find(v, "envelope")) l.env = envelope(*e, field(path, "envelope"));
    if (const json* vib = find(v, "vibrato")) l.vibrato = vibrato(*vib, field(path, "vibrato"));
    if (const json* tr = find(v, "tremolo")) l.tremolo = tremolo(*tr, field(path, "tremolo"));
    if (const json* lp = find(v, "lowpass")) l.lowpass = filter(*lp, field(path, "lowpass"));
    if (const json* hp = find(v, "highpass")) l.highpass = filter(*hp, field(path, "highpass"));
}

// One layer, or with "repeat" that many copies "every" seconds apart, each
// "transpose_step" semitones higher and "volume_step" times as loud as the
// one before (noise copies get seeds of their own so they do not sound identical).
void layer(const json& v, const std::string& path, std::uint32_t seed, std::vector<Layer>& out) {
    object(v, path, {"wave", "freq", "duty", "duration", "start", "volume", "envelope", "vibrato",
                     "tremolo", "lowpass", "highpass", "seed", "repeat", "every", "transpose_step",
                     "volume_step"});
    Layer l;
    voice_fields(v, path, l);
    if (const json* f = find(v, "freq")) {
        l.freq = sweep(*f, field(path, "freq"));
    } else if (l.wave != Wave::Noise) {
        fail(field(path, "freq"), "missing required field (only noise may leave it out)");
    }
    l.duration = number(require(v, "duration", path), field(path, "duration"),
                        {0.0, kMaxSeconds, true});
    l.start = opt_number(v, "start", path, 0.0, {0.0, kMaxSeconds});
    // A seed given on the layer replaces the one derived from the recipe seed and the layer's
    // position, so its noise stays the same when the layer is moved in the list.
    seed = opt_seed(v, path, seed);

    const int repeat = whole_number(v, "repeat", path, 1, 1000);
    const json* every = find(v, "every");
    if (repeat > 1 && !every) fail(field(path, "every"), "missing required field (a repeat needs a spacing)");
    // "every" is checked even when there is a single copy, where the spacing has no effect.
    const double spacing = every ? number(*every, field(path, "every"), {0.0, kMaxSeconds, true}) : 0.0;
    // Tests the start of the last copy: start 1 with five copies 0.5 s apart gives 1 + 0.5 * 4 = 3
    // s.
    if (l.start + spacing * (repeat - 1) > kMaxSeconds)
        fail(field(path, "repeat"), "repeats run past the " + fmt(kMaxSeconds) + " s limit");
    // Semitones become a frequency factor: 12 gives 2 and -12 gives 0.5. The factors build up from
    // copy to copy, so 440 Hz with a step of 12 plays 440, 880, 1760, and a volume_step of 0.5
    // gives 1, 0.5, 0.25.
    const double step = std::exp2(opt_number(v, "transpose_step", path, 0.0, {-24.0, 24.0}) / 12.0);
    const double fade = opt_number(v, "volume_step", path, 1.0, {0.0, 2.0});
    double ratio = 1.0;
    double gain = 1.0;
    for (int k = 0; k < repeat; ++k) {
        Layer copy = l;
        copy.start = l.start + spacing * k;
        // The index is mixed in even for copy 0, so a seed from the recipe is never the
        // generator's starting state as written.
        copy.seed = mix_seed(seed, static_cast<std::uint32_t>(k));
        copy.volume *= gain;
        copy.freq.from *= ratio;
        copy.freq.to *= ratio;
        double top = std::max(copy.freq.from, copy.freq.to);
        // The expression scales the point and compares the scaled value in one go. Interior points
        // need checking because a path can peak between its ends. Filter cutoffs are not scaled
        // and stay the same in all copies.
        for (auto& p : copy.freq.points) top = std::max(top, p.second *= ratio);
        // For a fixed 8000 Hz and a step of 12, copy 1 plays 16000 Hz and copy 2 would need 32000,
        // so the error names copy 2.
        if (top > 20000.0)
            fail(field(path, "transpose_step"), "copy " + std::to_string(k) + " rises above 20000 Hz");
        out.push_back(copy);
        ratio *= step;
        gain *= fade;
    }
}

// A melody: one voice per note (chords give one per pitch), so release tails
// overlap the next note naturally.
void track(const json& v, const std::string& path, double default_tempo, std::uint32_t seed,
           std::vector<Layer>& out) {
    object(v, path, {"instrument", "notes", "tempo", "start", "volume", "gate", "transpose", "repeat",
                     "seed"});
    const std::string ipath = field(path, "instrument");
    const json& inst = require(v, "instrument", path);
    object(inst, ipath, {"wave", "duty", "volume", "envelope", "vibrato", "tremolo", "lowpass", "highpass"});
    // The instrument is parsed once into this template, which each sounding pitch copies before
    // setting its own frequency, time, volume and seed.
    Layer proto;
    voice_fields(inst, ipath, proto);

    double tempo = default_tempo;
    if (const json* t = find(v, "tempo")) {
        // The track's own tempo wins over the recipe's. A default of 0 means that none was given,
        // as a valid tempo is at least 1.
        tempo = number(*t, field(path, "tempo"), {1.0, 1000.0});
    } else if (tempo <= 0.0) {
        fail(field(path, "tempo"), "missing required field (or set a top-level tempo)");
    }
    const double beat = 60.0 / tempo;
    // The share of a note's beats for which it is held; the rest is left for the release. At tempo
    // 120 a two-beat note fills 1 s and is held for 0.9 s by default.
    const double gate = opt_number(v, "gate", path, 0.9, {0.0, 1.0, true});
    const double transpose = opt_number(v, "transpose", path, 0.0, {-48.0, 48.0});
    const double volume = opt_number(v, "volume", path, 1.0, {0.0, 10.0});
    const double ratio = std::exp2(transpose / 12.0);
    seed = opt_seed(v, path, seed);

    const int repeat = whole_number(v, "repeat", path, 1, 1000);

    const std::string npath = field(path, "notes");
    const json& notes = require(v, "notes", path);
    if (!notes.is_array() || notes.empty()) fail(npath, "expected a non-empty list of notes");

    struct Note {
        std::vector<double> hz;  // empty for a rest
        double beats;
        double volume;
    };
    // Notes are fully checked before any voice is made, and repeats reuse the parsed list instead
    // of reading the JSON again.
    std::vector<Note> parsed;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::string p = item(npath, i);
        const json& n = notes[i];
        if (!n.is_array() || n.size() < 2 || n.size() > 3)
            fail(p, "expected [pitch, beats] or [pitch, beats, volume], got " + n.dump());
        Note note;
        note.beats = number(n[1], item(p, 1), {0.0, 64.0, true});
        note.volume = n.size() == 3 ? number(n[2], item(p, 2), {0.0, 10.0}) : 1.0;
        const json& pitch = n[0];
        // Has to be tested before the pitch is parsed, since "rest" is not a note name and would
        // be refused there.
        if (pitch == "rest") {
            // nothing sounds
        } else if (pitch.is_array()) {
            // Without this check an empty chord would pass as a rest.
            if (pitch.empty()) fail(item(p, 0), "a chord needs at least one pitch");
            for (std::size_t k = 0; k < pitch.size(); ++k)
                note.hz.push_back(pitch_hz(pitch[k], item(item(p, 0), k)));
        } else {
            note.hz.push_back(pitch_hz(pitch, item(p, 0)));
        }
        parsed.push_back(std::move(note));
    }

    // The clock runs on through the repeats, so each pass begins where the last one's beats ended.
    double t = opt_number(v, "start", path, 0.0, {0.0, kMaxSeconds});
    // Counts voices across chords and repeats, so a noise instrument gets a new seed for each hit.
    std::uint32_t voice = 0;
    for (int r = 0; r < repeat; ++r) {
        for (const Note& note : parsed) {
            // The pitches of a chord share the same start, and a rest has none to loop over, so it
            // only moves the clock forward.
            for (double hz : note.hz) {
                Layer l = proto;
                l.freq = Sweep::constant(hz * ratio);
                l.start = t;
                l.duration = note.beats * beat * gate;
                l.volume = proto.volume * volume * note.volume;
                l.seed = mix_seed(seed, voice++);
                out.push_back(l);
            }
            t += note.beats * beat;
        }
        // Tested once per pass, which stops a long repeat early. Only beats count here, not the
        // release after the last note.
        if (t > kMaxSeconds) fail(path, "track runs past the " + fmt(kMaxSeconds) + " s limit");
    }
}

// Error paths start out empty, so top-level fields are named alone. Tracks are added after layers
// into the same list, and nothing later tells the two apart.
Recipe recipe_from_json(const json& j) {
    object(j, "", {"description", "tempo", "length", "length_beats", "loop", "volume", "normalize",
                   "loudness", "peak", "seed", "layers", "tracks"});
    if (const json* d = find(j, "description"); d && !d->is_string())
        fail("description", "expected a string");

    Recipe r;
    // Zero marks a missing tempo, which works because the accepted range starts at 1.
    const double tempo = opt_number(j, "tempo", "", 0.0, {1.0, 1000.0});
    const std::uint32_t seed = opt_seed(j, "", 1);

    const json* len = find(j, "length");
    const json* beats = find(j, "length_beats");
    if (len && beats) fail("length_beats", "give either length or length_beats, not both");
    if (len) r.length = number(*len, "length", {0.0, kMaxSeconds, true});
    if (beats) {
        if (tempo <= 0.0) fail("length_beats", "needs a top-level tempo");
        // Beats become seconds: 16 beats at tempo 120 are 16 * 60 / 120 = 8 s. The limit is tested
        // after the conversion because the beat range alone allows far more.
        r.length = number(*beats, "length_beats", {0.0, 10000.0, true}) * 60.0 / tempo;
        if (r.length > kMaxSeconds) fail("length_beats", "longer than " + fmt(kMaxSeconds) + " s");
    }
    r.loop = opt_bool(j, "loop", "", false);
    // Release tails are folded round at the loop point, so that point has to be stated and cannot
    // follow from where the last tail ends.
    if (r.loop && r.length <= 0.0)
        fail("loop", "a loop needs an exact length (length or length_beats)");
    r.volume = opt_number(j, "volume", "", r.volume, {0.0, 10.0});
    r.normalize = opt_bool(j, "normalize", "", r.normalize);
    r.loudness = opt_number(j, "loudness", "", r.loudness, {-60.0, 0.0});
    r.peak = opt_number(j, "peak", "", r.peak, {0.0, 1.0, true});

    if (const json* ls = find(j, "layers")) {
        if (!ls->is_array()) fail("layers", "expected a list of layers");
        // The list index takes part in the seed, so two identical noise layers still sound
        // different.
        for (std::size_t i = 0; i < ls->size(); ++i)
            layer((*ls)[i], item("layers", i), mix_seed(seed, static_cast<std::uint32_t>(i)), r.layers);
    }
    if (const json* ts = find(j, "tracks")) {
        if (!ts->is_array()) fail("tracks", "expected a list of tracks");
        // The offset keeps the indices mixed in for tracks apart from those of the first 65536
        // layers.
        for (std::size_t i = 0; i < ts->size(); ++i)
            track((*ts)[i], item("tracks", i), tempo,
                  mix_seed(seed, 0x10000u + static_cast<std::uint32_t>(i)), r.layers);
    }
    // Tracks made only of rests add no voices, so they end up here as well.
    if (r.layers.empty()) fail("", "nothing to play: add \"layers\" or \"tracks\" with notes");
    // Checked before anything is rendered, because render allocates this many samples at once.
    if (static_cast<double>(output_samples(r)) > kMaxSeconds * kSr)
        fail("", "sound would be longer than " + fmt(kMaxSeconds) + " s");
    return r;
}

// -------------------------------------------------------------- rendering --

// PolyBLEP correction for a unit step at phase 0; softens aliasing of the
// hard edges in saw and square, which is audible on high notes.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double frac(double x) { return x - std::floor(x); }

// All tonal waves start at 0 and rise, like sine, so notes begin without a click.
double oscillator(Wave w, double phase, double dt, double duty) {
    switch (w) {
        case Wave::Sine:
            return std::sin(2.0 * std::numbers::pi * phase);
        case Wave::Triangle:
            // The shift puts the start on the rising slope: phase 0 gives 4 * 0.25 - 1 = 0 and
            // phase 0.25 gives 4 * 0.5 - 1 = 1.
            return 4.0 * std::abs(frac(phase + 0.75) - 0.5) - 1.0;
        case Wave::Saw: {
            // Moving the phase by half a cycle starts the ramp at its zero crossing and puts the
            // jump in mid-cycle. The correction must use the moved phase so that it lands on the
            // jump.
            const double p = frac(phase + 0.5);
            return 2.0 * p - 1.0 - blep(p, dt);
        }
        case Wave::Square: {
            double v = phase < duty ? 1.0 : -1.0;
            // Two edges need softening: the rise at phase 0 is added, and the fall at phase duty
            // is subtracted because it steps the other way.
            v += blep(phase, dt) - blep(frac(phase + 1.0 - duty), dt);
            // With duty 0.25 the average is -0.5, so the levels become 1.5 and -0.5: the swing is
            // still 2, but the peak is above 1.
            return v - (2.0 * duty - 1.0);  // remove the DC of uneven duty cycles
        }
        case Wave::Noise:
            break;
    }
    return 0.0;
}

// Topology-preserving state-variable filter: stays stable while the cutoff
// sweeps right up to Nyquist.
struct Svf {
    double ic1 = 0.0;
    double ic2 = 0.0;

    double process(double in, double cutoff, double q, bool high) {
        // The tangent below grows without bound towards half the sample rate, so the cutoff stops
        // short of it.
        const double fc = std::clamp(cutoff, 10.0, 0.45 * kSr);
        // The coefficients are worked out for each sample, which is what lets the cutoff move
        // smoothly during a note.
        const double g = std::tan(std::numbers::pi * fc / kSr);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = in - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        // v2 is the low-pass output; taking it and the damped band-pass v1 away from the input
        // leaves the high-pass.
        return high ? in - k * v1 - v2 : v2;
    }
};

// Adds to out instead of replacing it, so voices mix in any order apart from rounding. Times
// passed to sweeps, envelope, vibrato and tremolo count from the voice's own start, not from the
// buffer's.
void render_layer(const Layer& l, std::vector<double>& out, bool wrap) {
    const std::size_t n = out.size();
    if (n == 0) return;
    // Rounded as in output_samples, so the voice that ends last fits the buffer to the sample when
    // no length is given.
    const auto first = static_cast<std::size_t>(std::llround(l.start * kSr));
    const std::size_t count = l.sample_count();
    double phase = 0.0;
    std::uint32_t rng = l.seed ? l.seed : 1u;
    Svf low;
    Svf high;

    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = first + i;
        if (at >= n) {
            if (!wrap) break;
            // Folds the tail onto the start of the loop: with n = 1000, first = 900 and count =
            // 300 it fills 900 to 999, then 0 to 199. A tail longer than the loop goes round again
            // and keeps adding. Without wrap it is cut off.
            at %= n;
        }
        const double t = static_cast<double>(i) / kSr;
        double s;
        if (l.wave == Wave::Noise) {
            rng ^= rng << 13;  // xorshift32: tiny, fast, identical on every platform
            rng ^= rng >> 17;
            rng ^= rng << 5;
            // The state runs from 1 to 2^32 - 1, so the result lies between -1 and 1. Frequency,
            // duty and vibrato play no part for noise.
            s = static_cast<double>(rng) / 2147483648.0 - 1.0;
        } else {
            double f = l.freq.at(t, l.duration);
            if (l.vibrato.depth > 0.0 && t >= l.vibrato.delay) {
                // Measured from the end of the delay, so the sine starts at 0 and the pitch eases
                // away from its plain value without a jump.
                const double vt = t - l.vibrato.delay;
                f *= std::exp2(l.vibrato.depth / 12.0 *
                               std::sin(2.0 * std::numbers::pi * l.vibrato.rate * vt));
            }
            // The cap is half a cycle per sample, the highest frequency the sample rate can hold.
            const double dt = std::min(f / kSr, 0.5);
            s = oscillator(l.wave, phase, dt, l.duty);
            // The phase is added up step by step instead of computed as f * t, so a changing pitch
            // bends the wave without breaking it.
            phase = frac(phase + dt);
        }
        if (l.lowpass.enabled)
            s = low.process(s, l.lowpass.cutoff.at(t, l.duration), l.lowpass.q, false);
        if (l.highpass.enabled)
            s = high.process(s, l.highpass.cutoff.at(t, l.duration), l.highpass.q, true);
        // The gain comes after the filters, so a filter that is still ringing is silenced with the
        // envelope at the end of the release.
        double gain = l.env.level(t, l.duration) * l.volume;
        if (l.tremolo.depth > 0.0)
            gain *= 1.0 - l.tremolo.depth * 0.5 *
                              (1.0 - std::cos(2.0 * std::numbers::pi * l.tremolo.rate * t));
        out[at] += s * gain;
    }
}

// Minimum of r over [i - h, i + h]; outside the buffer counts as 1 (no
// reduction) unless the buffer is a loop, where it wraps.
std::vector<double> window_min(const std::vector<double>& r, std::size_t h, bool circular) {
    // Signed indices are needed because the scan starts before the buffer.
    const auto n = static_cast<std::ptrdiff_t>(r.size());
    const auto hh = static_cast<std::ptrdiff_t>(h);
    auto value = [&](std::ptrdiff_t j) {
        // The remainder of a negative number is negative in C++, hence the extra n: for j = -1 and
        // n = 5 this gives (-1 + 5) % 5 = 4.
        if (circular) return r[static_cast<std::size_t>(((j % n) + n) % n)];
        return j < 0 || j >= n ? 1.0 : r[static_cast<std::size_t>(j)];
    };
    std::vector<double> out(r.size());
    std::deque<std::ptrdiff_t> q;  // indices whose values increase front to back
    // j is the right edge of the window and the output for i = j - h is written once that edge has
    // been read. An entry no smaller than a newer one can never be the minimum again and is
    // dropped, so the work grows with n, not n * h. With h = 1, {1, 0.5, 1, 1} gives {0.5, 0.5,
    // 0.5, 1}.
    for (std::ptrdiff_t j = -hh; j < n + hh; ++j) {
        while (!q.empty() && value(q.back()) >= value(j)) q.pop_back();
        q.push_back(j);
        const std::ptrdiff_t i = j - hh;
        if (i < 0) continue;
        while (q.front() < i - hh) q.pop_front();
        out[static_cast<std::size_t>(i)] = value(q.front());
    }
    return out;
}

// The limiter's gain curve smoothed: a slow release forwards, a quick attack backwards (the fade
// in ahead of a peak). A loop runs each pass twice round so the gain is continuous across the seam.
void smooth_gain(std::vector<double>& g, bool circular) {
    const std::size_t n = g.size();
    // One-pole smoothing factors with time constants of 80 ms for the release and 4 ms for the
    // attack.
    const double release = 1.0 - std::exp(-1.0 / (0.08 * kSr));
    const double attack = 1.0 - std::exp(-1.0 / (0.004 * kSr));
    const int laps = circular ? 2 : 1;
    double s = 1.0;
    for (int lap = 0; lap < laps; ++lap) {
        for (std::size_t i = 0; i < n; ++i) {
            // A drop is followed at once and only the way back up to 1 is slowed. Taking the
            // minimum means the curve can only be lowered, so the bound set by limit still holds
            // after both passes.
            s = std::min(g[i], s + (1.0 - s) * release);
            g[i] = s;
        }
    }
    s = 1.0;
    for (int lap = 0; lap < laps; ++lap) {
        // The test looks at i before it is lowered, so index 0 is visited and the unsigned counter
        // does not wrap inside the loop.
        for (std::size_t i = n; i-- > 0;) {
            s = std::min(g[i], s + (1.0 - s) * attack);
            g[i] = s;
        }
    }
}

// Offline peak limiter. The gain never exceeds ceiling/|x| at any sample, so
// nothing passes the ceiling. The needed reduction is held for 10 ms either
// side (longer than a cycle of anything but deep bass, so the gain does not
// ripple with the waveform), faded in ahead of the peak - we can see the whole
// buffer - and released slowly afterwards.
void limit(std::vector<double>& x, double ceiling, bool circular) {
    const std::size_t n = x.size();
    std::vector<double> g(n, 1.0);
    bool needed = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::abs(x[i]);
        if (a > ceiling) {
            // For a ceiling of 0.9 a sample of 1.8 gets 0.5; samples at or under the ceiling keep
            // a gain of 1.
            g[i] = ceiling / a;
            needed = true;
        }
    }
    // A sound that fits keeps its exact samples.
    if (!needed) return;

    g = window_min(g, static_cast<std::size_t>(0.01 * kSr), circular);
    smooth_gain(g, circular);
    // The gain alone keeps within the ceiling up to rounding, and the clamp takes off that last
    // bit.
    for (std::size_t i = 0; i < n; ++i) x[i] = std::clamp(x[i] * g[i], -ceiling, ceiling);
}


// window_min without a second buffer: the result goes over r. Reads reach 2h back, so the
// values they need are kept in a ring as they go by, and a loop's first h values for its end.
void window_min_in_place(std::vector<double>& r, std::size_t h, bool circular) {
    const auto n = static_cast<std::ptrdiff_t>(r.size());
    const auto hh = static_cast<std::ptrdiff_t>(h);
    // Short buffers take the copying version. The in-place scan relies on a loop's end being
    // unwritten while the windows at the start still read it, and on at least h values existing
    // for head.
    if (n < 4 * (hh + 1)) {
        r = window_min(r, h, circular);
        return;
    }
    // Exactly the width of one window, from i - h to i + h.
    const auto ring_size = 2 * hh + 1;
    std::vector<double> ring(static_cast<std::size_t>(ring_size));
    // Copied first because a loop's last windows need these values after they have been
    // overwritten.
    const std::vector<double> head(r.begin(), r.begin() + hh);
    auto value = [&](std::ptrdiff_t j) {
        // A negative index is in the window only while i is below h, so the loop's end has not
        // been overwritten yet.
        if (j < 0) return circular ? r[static_cast<std::size_t>(n + j)] : 1.0;
        if (j >= n) return circular ? head[static_cast<std::size_t>(j - n)] : 1.0;
        return ring[static_cast<std::size_t>(j % ring_size)];
    };
    std::deque<std::ptrdiff_t> q;
    for (std::ptrdiff_t j = -hh; j < n + hh; ++j) {
        // Each value is saved here h steps before its place in r is overwritten. The slot belonged
        // to index j - ring_size, which leaves the window in this same step: if it is still queued
        // it now reads as equal to j and is popped from the back, or else it is popped from the
        // front.
        if (j >= 0 && j < n) ring[static_cast<std::size_t>(j % ring_size)] = r[static_cast<std::size_t>(j)];
        while (!q.empty() && value(q.back()) >= value(j)) q.pop_back();
        q.push_back(j);
        const std::ptrdiff_t i = j - hh;
        if (i < 0) continue;
        while (q.front() < i - hh) q.pop_front();
        r[static_cast<std::size_t>(i)] = value(q.front());
    }
}

// The limiter's gain for x[i] = mix[i] * level, as limit() finds it; false (and g untouched) when
// nothing reaches the ceiling.
bool limiter_gain(const std::vector<double>& mix, double level, double ceiling, bool circular,
                  std::vector<double>& g) {
    const std::size_t n = mix.size();
    bool needed = false;
    // Stops at the first sample over the ceiling, so a full pass without a hit means that no
    // limiting is needed.
    for (std::size_t i = 0; i < n && !needed; ++i) needed = std::abs(mix[i] * level) > ceiling;
    if (!needed) return false;
    g.assign(n, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::abs(mix[i] * level);
        if (a > ceiling) g[i] = ceiling / a;
    }
    window_min_in_place(g, static_cast<std::size_t>(0.01 * kSr), circular);
    smooth_gain(g, circular);
    return true;
}

// The two K-weighting biquads of BS.1770, designed for this rate from the analogue prototype.
struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double in) {
        const double out = b0 * in + z1;
        // z1 has to be updated first, since it needs the previous z2.
        z1 = b1 * in - a1 * out + z2;
        z2 = b2 * in - a2 * out;
        return out;
    }
};

// Returns a high shelf that lifts the treble by about 4 dB and a high-pass, in the order they are
// applied. Both come back with empty memory, so each measurement needs its own pair.
std::pair<Biquad, Biquad> k_weighting(int sample_rate) {
    const double fs = sample_rate;
    Biquad shelf{}, cut{};
    {
        const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / fs), vh = std::pow(10.0, gain_db / 20.0),
                     vb = std::pow(vh, 0.4996667741545416), a0 = 1.0 + k / q + k * k;
        shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / fs), a0 = 1.0 + k / q + k * k;
        // The numerator terms add up to 0, so a constant offset dies away and does not count as
        // loudness.
        cut = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    return {shelf, cut};
}

// loudness() of sample(0) .. sample(n - 1), made one at a time instead of held: the same sums in
// the same order, with the squares of the last 0.4 s (and a loop's first 0.4 s) kept.
template <class F>
double loudness_of(F&& sample, std::size_t n, bool loop, int sample_rate) {
    if (n == 0) return -HUGE_VAL;
    // Named references, not a structured binding: the browser build's compiler cannot capture one.
    auto filters = k_weighting(sample_rate);
    Biquad &shelf = filters.first, &cut = filters.second;
    if (loop)
        for (std::size_t i = 0; i < n; ++i) cut.run(shelf.run(sample(i)));
    const std::size_t w = std::min(n, static_cast<std::size_t>(0.4 * sample_rate));
    // One slot more than the window, because each step adds square i + w and drops square i, and
    // both have to be present at once.
    std::vector<double> ring(w + 1), first(loop ? w : 0);
    auto produce = [&](std::size_t j) {
        const double k = cut.run(shelf.run(sample(j)));
        ring[j % (w + 1)] = k * k;
        if (j < first.size()) first[j] = k * k;
    };
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < w; ++i) {
        produce(i);
        sum += ring[i % (w + 1)];
    }
    best = sum;
    // A plain sound's windows stop at its last sample, while a loop also has windows that start
    // near the end and run on into the beginning.
    const std::size_t last = loop ? n : n - w;
    for (std::size_t i = 0; i < last; ++i) {
        const std::size_t j = i + w;
        double add;
        if (j < n) {
            produce(j);
            add = ring[j % (w + 1)];
        } else {
            // Past the end of a loop the window goes on with the squares saved from its start; j -
            // n is below w here, so it stays inside first.
            add = first[j - n];
        }
        sum += add - ring[i % (w + 1)];
        best = std::max(best, sum);
    }
    // Silence gives minus infinity instead of the logarithm of zero, and callers test for it with
    // isfinite.
    if (!(best > 0.0)) return -HUGE_VAL;
    // The result is the loudest single window, not an average over the sound, with the constant
    // offset of BS.1770.
    return -0.691 + 10.0 * std::log10(best / static_cast<double>(w));
}

}  // namespace

double Sweep::at(double t, double gate) const {
    auto blend = [this](double a, double b, double u) {
        // Equal times give equal ratios: halfway from 220 to 880 is 440, where the straight line
        // gives 550. If either end is not positive the ratio has no use and the straight line is
        // taken.
        if (curve == Curve::Exponential && a > 0.0 && b > 0.0) return a * std::pow(b / a, u);
        return a + (b - a) * u;
    };
    if (!points.empty()) {
        // Times on a path are absolute, so gate and time play no part; the end values hold outside
        // the path.
        if (t <= points.front().first) return points.front().second;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto& [t1, v1] = points[i];
            if (t < t1) {
                const auto& [t0, v0] = points[i - 1];
                return blend(v0, v1, (t - t0) / (t1 - t0));
            }
        }
        return points.back().second;
    }
    // After the span, u stays at 1, so a glide that fills the gate holds its target through the
    // release. A span of zero goes straight to the target.
    const double span = time > 0.0 ? time : gate;
    const double u = span > 0.0 ? std::clamp(t / span, 0.0, 1.0) : 1.0;
    return blend(from, to, u);
}

double Envelope::level(double t, double gate) const {
    // Share of the way still to fall after fraction u of a decay or release:
    // 1 - u, or an exponential pinned to 1 at the start and 0 at the end.
    auto remaining = [this](double u) {
        if (curve == Curve::Linear) return 1.0 - u;
        constexpr double k = 5.0;
        // With k = 5 half of the time leaves only about 0.076 of the way to fall, against 0.5 on
        // the straight line. Subtracting exp(-k) makes it reach exactly 0 instead of stopping at a
        // small step.
        return (std::exp(-k * u) - std::exp(-k)) / (1.0 - std::exp(-k));
    };
    auto held = [&](double x) {
        // The attack is a straight line with either curve. An attack of 0 fails this test, so
        // nothing is divided by zero, and the same goes for the decay.
        if (x < attack) return x / attack;
        x -= attack;
        // Falls from 1 to sustain: with sustain 0.6, halfway through a linear decay gives 0.6 +
        // 0.4 * 0.5 = 0.8.
        if (x < decay) return sustain + (1.0 - sustain) * remaining(x / decay);
        return sustain;
    };
    if (t < 0.0) return 0.0;
    if (t < gate) return held(t);
    const double r = t - gate;
    if (r >= release) return 0.0;
    // The release starts from the level reached when the gate closes, not from sustain: a 0.1 s
    // attack let go after 0.05 s falls from 0.5, so there is no jump. The test above also keeps a
    // release of 0 from dividing here.
    return held(gate) * remaining(r / release);
}

// Counts the held part and the release, rounded up so that the last fraction of a sample is
// included.
std::size_t Layer::sample_count() const {
    return static_cast<std::size_t>(std::ceil((duration + env.release) * kSr));
}

double note_to_hz(std::string_view name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
    auto bad = [&] {
        return std::invalid_argument("unknown note \"" + std::string(name) +
                                     "\" (use names like C4, F#5, Bb3, or a frequency in Hz)");
    };
    std::size_t i = 0;
    if (name.empty()) throw bad();
    const char letter = name[i++];
    if (letter < 'A' || letter > 'G') throw bad();
    int semitone = kSemitone[letter - 'A'];
    // Takes one accidental at most. It moves the pitch but not the octave, which belongs to the
    // letter, so Cb4 sounds the same as B3.
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) semitone += name[i++] == '#' ? 1 : -1;
    bool negative = false;
    if (i < name.size() && name[i] == '-') {
        negative = true;
        ++i;
    }
    // Exactly one digit has to remain. The length is tested first, so name[i] is not read past the
    // end for input such as "C" or "C-".
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') throw bad();
    const int octave = (name[i] - '0') * (negative ? -1 : 1);
    // A4 gives 5 * 12 + 9 = 69, the 440 Hz reference, and C4 gives 60, about 261.6 Hz.
    const int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

Recipe parse_recipe(std::string_view json_text, const std::string& source_name) {
    json j;
    try {
        j = json::parse(json_text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // Removes the library's bracketed error tag and leaves only the readable part of the
        // message.
        if (auto p = what.find("] "); p != std::string::npos) what.erase(0, p + 2);
        throw RecipeError(source_name + ": not valid JSON: " + what);
    }
    try {
        return recipe_from_json(j);
    } catch (const RecipeError& e) {
        // Puts the source in front of the field path, as in "beep.json: layers[0].freq: missing
        // required field".
        throw RecipeError(source_name + ": " + e.what());
    } catch (const json::exception& e) {
        throw RecipeError(source_name + ": " + e.what());
    }
}

Recipe load_recipe(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RecipeError(path.string() + ": cannot open file");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw RecipeError(path.string() + ": read error");
    // An empty file arrives as empty text and is reported there as invalid JSON.
    return parse_recipe(text.str(), path.string());
}

std::uint64_t text_fingerprint(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    // Reading bytes as unsigned keeps those above 127 from being sign-extended into the upper
    // bits. Each byte is mixed in before the multiplication, which wraps modulo 2^64, so the order
    // of the bytes matters; empty text returns the starting value.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::size_t output_samples(const Recipe& recipe) {
    // A given length wins over the voices, which are then cut off, or folded round in a loop. At
    // least one sample comes out even if the length rounds to none.
    if (recipe.length > 0.0)
        return std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(recipe.length * kSr)));
    std::size_t end = 0;
    for (const Layer& l : recipe.layers)
        end = std::max(end, static_cast<std::size_t>(std::llround(l.start * kSr)) + l.sample_count());
    return end;
}

std::vector<double> render(const Recipe& recipe) {
    std::vector<double> mix(output_samples(recipe), 0.0);
    for (const Layer& l : recipe.layers) render_layer(l, mix, recipe.loop);

    // With normalize on, this factor is cancelled again by the gain search, unless it is 0, which
    // leaves silence.
    for (double& s : mix) s *= recipe.volume;
    if (!recipe.normalize) {
        limit(mix, recipe.peak, recipe.loop);
        return mix;
    }
    // The limiter takes the tops off a sound pushed against the ceiling, which lowers its loudness
    // again, so the gain is found in a few rounds of scale, limit and measure.
    const double start = loudness(mix, recipe.loop);
    if (!std::isfinite(start)) return mix;  // silence stays silence
    // Decibels become a factor: from -20 to a target of -14 is 10^(6 / 20), about 1.995.
    double gain = std::pow(10.0, (recipe.loudness - start) / 20.0);
    std::vector<double> out;
    for (int round = 0; round < 8; ++round) {
        // Each round starts again from the unlimited mix, so limiting is not applied on top of
        // earlier limiting.
        out = mix;
        for (double& s : out) s *= gain;
        limit(out, recipe.peak, recipe.loop);
        const double miss = recipe.loudness - loudness(out, recipe.loop);
        // Close enough is within 0.05 dB. If the ceiling keeps the target out of reach, the result
        // of the eighth round is returned as it is.
        if (std::abs(miss) < 0.05) break;
        gain *= std::pow(10.0, miss / 20.0);
    }
    return out;
}

std::vector<std::int16_t> render_pcm16(const Recipe& recipe) {
    // render(), then to_pcm16, computed the same way but holding only the mix and the limiter's
    // gain: the rounds of scale, limit and measure make each sample when they need it.
    std::vector<double> mix(output_samples(recipe), 0.0);
    for (const Layer& l : recipe.layers) render_layer(l, mix, recipe.loop);
    for (double& s : mix) s *= recipe.volume;
    const std::size_t n = mix.size();
    std::vector<double> g;
    double level = 1.0;
    bool limited = false;
    // Reads level, limited and g as they stand at the time of the call, so a round has to set all
    // three before it measures or converts.
    auto out = [&](std::size_t i) {
        const double x = mix[i] * level;
        return limited ? std::clamp(x * g[i], -recipe.peak, recipe.peak) : x;
    };
    auto pcm = [&] {
        std::vector<std::int16_t> p(n);
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::int16_t>(std::lround(std::clamp(out(i), -1.0, 1.0) * 32767.0));
        return p;
    };
    if (!recipe.normalize) {
        limited = limiter_gain(mix, 1.0, recipe.peak, recipe.loop, g);
        return pcm();
    }
    const double start = loudness_of([&](std::size_t i) { return mix[i]; }, n, recipe.loop, kSampleRate);
    // Silence is converted with level still 1 and no limiting.
    if (!std::isfinite(start)) return pcm();
    double gain = std::pow(10.0, (recipe.loudness - start) / 20.0);
    for (int round = 0; round < 8; ++round) {
        // Must come before the limiter call and the measurement, as out multiplies by level. When
        // the loop ends, level, limited and g still describe the round last measured, and the gain
        // worked out after an eighth round goes unused.
        level = gain;
        limited = limiter_gain(mix, level, recipe.peak, recipe.loop, g);
        const double miss = recipe.loudness - loudness_of(out, n, recipe.loop, kSampleRate);
        if (std::abs(miss) < 0.05) break;
        gain *= std::pow(10.0, miss / 20.0);
    }
    return pcm();
}

double loudness(const std::vector<double>& x, bool loop, int sample_rate) {
    if (x.empty()) return -HUGE_VAL;
    auto [shelf, cut] = k_weighting(sample_rate);
    const double fs = sample_rate;
    const std::size_t n = x.size();
    std::vector<double> sq(n);
    // A loop's filters start warm: one pass round first, so the seam is measured like the rest.
    if (loop)
        for (double s : x) cut.run(shelf.run(s));
    for (std::size_t i = 0; i < n; ++i) {
        const double k = cut.run(shelf.run(x[i]));
        sq[i] = k * k;
    }
    // Sounds shorter than 0.4 s are measured as a single window over their whole length.
    const std::size_t w = std::min(n, static_cast<std::size_t>(0.4 * fs));
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < w; ++i) sum += sq[i];
    best = sum;
    const std::size_t last = loop ? n : n - w;
    for (std::size_t i = 0; i < last; ++i) {  // the window [i + 1, i + w]
        // The remainder matters only for loops; otherwise i + w stays below n. Running the sum
        // this way costs two operations per step instead of adding up each window afresh.
        sum += sq[(i + w) % n] - sq[i];
        best = std::max(best, sum);
    }
    if (!(best > 0.0)) return -HUGE_VAL;
    return -0.691 + 10.0 * std::log10(best / static_cast<double>(w));
}

std::vector<std::int16_t> to_pcm16(const std::vector<double>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](double s) {
        // Clamping first keeps the value inside 16 bits. The scale is symmetric, so -1 becomes
        // -32767, and halves round away from zero: 0.5 gives 16383.5, stored as 16384.
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0));
    });
    return pcm;
}

std::vector<std::uint8_t> encode_wav(const std::vector<std::int16_t>& pcm, int sample_rate) {
    // Sized once and written in place: the header and the samples are plain byte stores.
    std::vector<std::uint8_t> out(44 + pcm.size() * 2);
    std::size_t at = 0;
    auto tag = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(s[i]);
    };
    // WAV stores the low byte first, so 0x1234 is written as 34 12 whatever the machine's own byte
    // order.
    auto u16 = [&](std::uint32_t v) {
        out[at++] = static_cast<std::uint8_t>(v & 0xFF);
        out[at++] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto data_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    const auto rate = static_cast<std::uint32_t>(sample_rate);
    tag("RIFF");
    // This size leaves out the "RIFF" tag and itself, so of the 44 header bytes 36 are counted.
    u32(36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);        // fmt chunk size
    u16(1);         // PCM
    u16(1);         // mono
    u32(rate);
    u32(rate * 2);  // bytes per second
    u16(2);         // bytes per frame
    u16(16);        // bits per sample
    tag("data");
    u32(data_bytes);
    // Going through the unsigned type keeps the two's complement bits: -2 becomes 0xFFFE and is
    // written as FE FF.
    for (std::int16_t s : pcm) u16(static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace sfx
