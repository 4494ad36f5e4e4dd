// Screenshots as PNG. Written with zlib's fastest level: a screenshot is taken in the middle of
// scripted play, where a smaller file is worth less than the time. The file depends only on the
// pixels (no time or name in it), so the same frame always gives the same bytes.
#pragma once
#include <string>

struct SDL_Surface;

namespace plat {

// Writes the surface as an 8-bit RGB PNG: a picture of the screen is opaque, whatever alpha the
// blending left in the frame. False, with the reason in err, on failure.
bool WritePng(SDL_Surface* surface, const std::string& path, std::string& err);

}  // namespace plat
