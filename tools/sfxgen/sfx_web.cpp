// The synthesiser in a browser worker (sfx_worker.js): a recipe's text in, its samples out, so the
// page ships the recipes rather than the sounds.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "synth.hpp"

namespace {
std::vector<float> samples;
std::string error;
}  // namespace

extern "C" {

// Renders a recipe; 1 on success (samples in sfx_samples/sfx_count), 0 with sfx_error() set.
EMSCRIPTEN_KEEPALIVE int sfx_render(const char* json, const char* name) {
    samples.clear();
    error.clear();
    try {
        std::vector<double> out = sfx::render(sfx::parse_recipe(json, name));
        samples.assign(out.begin(), out.end());
        return 1;
    } catch (const std::exception& e) {
        error = e.what();
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE const float* sfx_samples() { return samples.data(); }
EMSCRIPTEN_KEEPALIVE int sfx_count() { return int(samples.size()); }
EMSCRIPTEN_KEEPALIVE const char* sfx_error() { return error.c_str(); }

}  // extern "C"
