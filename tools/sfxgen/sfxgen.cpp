// sfxgen: renders sound recipes (JSON) into WAV files at build time.
//
//   sfxgen OUT_DIR RECIPE.json...
//   sfxgen --lengths OUT_FILE RECIPE.json...
//
// Each recipe file describes exactly one sound; it is written to
// OUT_DIR/<file stem>.wav as 16-bit PCM, mono, 44100 Hz. Rendering is fully
// deterministic (noise comes from seeded generators), so builds reproduce
// bit for bit. A bad recipe is reported as "file: field.path: problem", that
// sound is skipped and the exit status is 1; the other recipes still render.
//
// With --lengths it writes, instead, a C++ table of each recipe's length in samples keyed by the
// fingerprint and size of its text: the game looks a clip's length up there rather than parsing
// the recipe as it first plays, and parses only a text the build did not see.
//
// Recipe format (all times in seconds, frequencies in Hz or note names such
// as "C5", "F#4", "Bb3"; A4 = 440 Hz):
//
// {
//   "description": "free text",
//   "tempo": 120,          // beats per minute, default for tracks
//   "length": 1.5,         // exact length; default: until the last note rings out
//   "length_beats": 32,    // same, in beats at the top-level tempo
//   "loop": false,         // true: needs a length; tails past the end wrap to the
//                          //   start, so the file loops without a seam
//   "volume": 1.0,         // master gain before normalising
//   "normalize": true,     // bring the sound to "loudness" (the gain found with the limiter on)
//   "loudness": -18,       // dB, K-weighted over the loudest 400 ms (BS.1770 momentary);
//                          //   every sound of the game shares the default
//   "peak": 0.9,           // ceiling (0..1]; a limiter holds anything louder down
//   "seed": 1,             // base seed for every noise voice
//   "layers": [ LAYER... ],
//   "tracks": [ TRACK... ]
// }
//
// LAYER - one voice:
//   "wave": "sine" | "square" | "triangle" | "saw" | "noise"   (required)
//   "freq": 440 | "A4" | {"from": 880, "to": 220, "curve": "linear"|"exp", "time": 0.1}
//           | {"points": [[0, 500], [0.1, 800], [0.3, "C5"]], "curve": "exp"}
//           required except for noise; a glide lasts "time", or the whole duration;
//           points are [seconds, value] with rising times, held before and after
//   "duration": 0.2        how long the note is held (required); release follows
//   "start": 0.0           offset into the sound
//   "volume": 1.0
//   "duty": 0.5            square pulse width
//   "envelope": {"attack": 0.005, "decay": 0.05, "sustain": 0.7, "release": 0.05,
//                "curve": "linear"|"exp"}    exp: decay and release fall like a struck bell
//   "vibrato": {"rate": 6, "depth": 0.3, "delay": 0.1}       depth in semitones
//   "tremolo": {"rate": 8, "depth": 0.5}     level dips by depth (0..1), rate times a second
//   "lowpass": 2000 | {glide} | {"cutoff": 2000 | {glide}, "q": 0.707}
//   "highpass": same form as lowpass; both together make a band-pass
//   "seed": 7              noise only; default derived from the base seed
//   "repeat": 3, "every": 0.25    that many copies, "every" seconds apart, each
//   "transpose_step": 2, "volume_step": 0.8      higher and louder/softer than the last
//
// A loop of a steady sound (a hiss, a hum) joins without a seam when its
// layers last the whole length with matching attack and release, so the tail
// cross-fades into the start; tones and tremolo rates should then fit a whole
// number of cycles into the length so the two halves are in phase (vibrato
// bends the phase, so such a layer cancels itself in part at the seam).
//
// TRACK - a melody played by one instrument:
//   "instrument": {"wave", "duty", "volume", "envelope", "vibrato", "tremolo", "lowpass", "highpass"}
//   "notes": [ ["C5", 1], ["E5", 0.5, 0.8], ["rest", 0.5], [["C4","E4","G4"], 2], [523.25, 1] ]
//            [pitch, beats] or [pitch, beats, volume]; a list of pitches is a chord;
//            a noise instrument ignores the pitch, so any note name will do
//   "tempo": 120           overrides the top-level tempo
//   "gate": 0.9            fraction of each note held before its release
//   "repeat": 1            play the notes this many times in a row
//   "start": 0.0, "volume": 1.0, "transpose": 0 (semitones, may be fractional), "seed"
//
// Unknown fields are errors, so a misspelt "atack" is caught instead of ignored.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "synth.hpp"

namespace fs = std::filesystem;

namespace {

// Write next to the target and rename, so an interrupted build never leaves a
// truncated WAV that looks up to date.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(tmp.string() + ": cannot create file");
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error(tmp.string() + ": write failed");
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error(path.string() + ": cannot write file");
    }
}

// Rows {fingerprint, bytes, samples} of a RecipeLength table, one per recipe, then an end row
// that no text matches (no text has the fingerprint 0 and no bytes).
int write_lengths(const fs::path& out_file, char** recipes, int count) {
    std::string table = "// Made by sfxgen --lengths.\n";
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const fs::path recipe_path = recipes[i];
        try {
            std::ifstream in(recipe_path, std::ios::binary);
            if (!in) throw std::runtime_error(recipe_path.string() + ": cannot open file");
            std::ostringstream text;
            text << in.rdbuf();
            const std::string t = text.str();
            const std::size_t samples = sfx::output_samples(sfx::parse_recipe(t, recipe_path.string()));
            char row[96];
            std::snprintf(row, sizeof row, "{0x%016llxull, %zuu, %zuu},  // ",
                          static_cast<unsigned long long>(sfx::text_fingerprint(t)), t.size(), samples);
            table += row + recipe_path.filename().string() + "\n";
        } catch (const std::exception& e) {
            std::cerr << "sfxgen: error: " << e.what() << "\n";
            ++failures;
        }
    }
    table += "{0, 0, 0},\n";
    try {
        write_file(out_file, std::vector<std::uint8_t>(table.begin(), table.end()));
    } catch (const std::exception& e) {
        std::cerr << "sfxgen: error: " << e.what() << "\n";
        return 1;
    }
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: sfxgen OUT_DIR RECIPE.json... | sfxgen --lengths OUT_FILE RECIPE.json...\n";
        return 2;
    }
    if (std::string(argv[1]) == "--lengths") {
        return write_lengths(argv[2], argv + 3, argc - 3);
    }
    const fs::path out_dir = argv[1];
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) {
        std::cerr << "sfxgen: error: " << out_dir.string() << ": " << ec.message() << "\n";
        return 1;
    }

    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const fs::path recipe_path = argv[i];
        try {
            const sfx::Recipe recipe = sfx::load_recipe(recipe_path);
            const auto wav = sfx::encode_wav(sfx::render_pcm16(recipe));
            write_file(out_dir / recipe_path.stem().concat(".wav"), wav);
        } catch (const std::exception& e) {
            std::cerr << "sfxgen: error: " << e.what() << "\n";
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
