// Textured triangles filled straight into a 32-bit picture in memory, for the software renderer:
// SDL's own filler blends them through a general per-pixel path, which took some 40 % of a ward
// frame with a turned tool and a spinning glow in it.
#pragma once
#include <cstdint>

namespace plat {

// 32-bit pixels, each channel a byte at the given shift.
struct PixelView {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
    int rShift = 0, gShift = 8, bShift = 16, aShift = 24;
};

// The pixels written to: x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct FillVertex {
    float x = 0, y = 0;  // in target pixels
    float u = 0, v = 0;  // in texels of the texture
};

struct FillTint {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Fills the pixels whose centres lie in the triangle with the texel under each centre (nearest),
// times the tint, blended over the target by its alpha. A pixel on an edge that two triangles
// share is filled by exactly one of them, so a quad's diagonal is not blended twice. Texels
// outside the texture are transparent. False (nothing drawn) for a vertex that is not finite or
// lies more than a million pixels out.
bool FillTexturedTriangle(const PixelView& target, PixelBox box, const PixelView& texture, const FillVertex (&tri)[3],
                          FillTint tint);

}  // namespace plat
