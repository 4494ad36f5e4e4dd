/*
 * Draws small textured triangles into pictures held in memory and checks the pixels that come out.
 * Each test builds a target and a texture, passes their views with three vertices, a clip box and
 * a tint to FillTexturedTriangle, then reads the target back through at() or channel(). Expected
 * values come from arithmetic on pixel centres and alpha blending, so no reference images are
 * needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/triangle_fill.hpp"

namespace {

using plat::FillTexturedTriangle;
using plat::FillVertex;
using plat::PixelBox;
using plat::PixelView;

// Owns the pixels that its view points into. A copied Picture would keep a view of the original's
// buffer, and resizing pixels could leave the pointer dangling, so build each one in place and
// keep its size.
struct Picture {
    std::vector<uint32_t> pixels;
    PixelView view;
    Picture(int w, int h, uint32_t fill, int rs = 0, int gs = 8, int bs = 16, int as = 24)
        : pixels(size_t(w) * size_t(h), fill) {
        // The second w is the pitch, counted in pixels rather than bytes, because at() multiplies
        // it by y to index 32-bit values.
        view = {pixels.data(), w, h, w, rs, gs, bs, as};
    }
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(view.pitch) + size_t(x)]; }
    int channel(int x, int y, int shift) { return int((at(x, y) >> shift) & 255); }
};

uint32_t Pack(int r, int g, int b, int a, const PixelView& v) {
    return uint32_t(r) << v.rShift | uint32_t(g) << v.gShift | uint32_t(b) << v.bShift | uint32_t(a) << v.aShift;
}

// A square of the given size turned about its centre, as the two triangles the renderer sends.
void TurnedSquare(float cx, float cy, float size, float degrees, float texSize, FillVertex (&a)[3], FillVertex (&b)[3]) {
    // c and s are already scaled by half the side, so each corner is the centre plus or minus
    // both. For size 40 at 0 degrees c is 20 and s is 0, giving corners 20 either side of the
    // centre.
    const float t = degrees * 3.14159265f / 180, c = std::cos(t) * size / 2, s = std::sin(t) * size / 2;
    const FillVertex corner[4] = {{cx - c + s, cy - s - c, 0, 0},
                                  {cx + c + s, cy + s - c, texSize, 0},
                                  {cx + c - s, cy + s + c, texSize, texSize},
                                  {cx - c - s, cy - s + c, 0, texSize}};
    // Both triangles take corners 0 and 2 from the same values, so their shared diagonal is
    // bit-for-bit equal and any gap or double blend comes from the fill.
    a[0] = corner[0], a[1] = corner[1], a[2] = corner[2];
    b[0] = corner[0], b[1] = corner[2], b[2] = corner[3];
}

TEST(TriangleFill, ATurnedQuadBlendsEachPixelOnceWithNoGapAlongItsDiagonal) {
    // Half-transparent white over black: a pixel blended once is 128, twice 191.
    for (float degrees : {0.0f, 1.0f, 30.0f, 45.0f, 89.5f, 200.0f}) {
        SCOPED_TRACE(degrees);
        Picture target(64, 64, 0xff000000u);
        Picture texture(8, 8, 0x80ffffffu);
        FillVertex a[3], b[3];
        // The block checked last reaches about 11 pixels from this centre, less than the half side
        // of 20, so it lies inside the square at every angle.
        TurnedSquare(32.3f, 31.7f, 40, degrees, 8, a, b);
        const PixelBox box{0, 0, 64, 64};
        // The 128 expected below relies on an empty tint leaving the texture's colour and alpha
        // unchanged.
        ASSERT_TRUE(FillTexturedTriangle(target.view, box, texture.view, a, {}));
        ASSERT_TRUE(FillTexturedTriangle(target.view, box, texture.view, b, {}));
        int covered = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int red = target.channel(x, y, 0);
                ASSERT_TRUE(red == 0 || red == 128) << "pixel " << x << "," << y << " is " << red;
                covered += red == 128;
                EXPECT_EQ(target.channel(x, y, 24), 255);
            }
        // A square of 1600 pixels; the centres along its edge may fall either way.
        EXPECT_NEAR(covered, 1600, 4 * 40 * 0.75);
        // Well inside, every pixel is covered: no crack between the two halves.
        for (int y = 24; y < 40; ++y)
            for (int x = 24; x < 40; ++x) ASSERT_EQ(target.channel(x, y, 0), 128) << x << "," << y;
    }
}

TEST(TriangleFill, TexelsOutsideTheTextureAndPixelsOutsideTheBoxAreLeftAlone) {
    Picture target(32, 32, 0xff000000u);
    Picture texture(4, 4, 0xffffffffu);
    // The texture's coordinates run from -4 to 8 across the triangle: only the middle third has texels.
    const FillVertex tri[3] = {{0, 0, -4, -4}, {30, 0, 8, -4}, {0, 30, -4, 8}};
    ASSERT_TRUE(FillTexturedTriangle(target.view, {0, 0, 12, 32}, texture.view, tri, {}));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Texture coordinates at the pixel's centre: column 9 gives u = -0.2, outside, and
            // column 10 gives 0.2, inside. As the box ends before column 12, only columns 10 and
            // 11 can be drawn.
            const float u = -4 + 12 * (x + 0.5f) / 30, v = -4 + 12 * (y + 0.5f) / 30;
            // Pixels near an edge meet neither condition and go unchecked, since rounding may
            // decide them. With x + y = 29 the centre lies exactly on the slanted side.
            const bool inside = x < 12 && x + y < 29 && u >= 0.05f && u < 3.95f && v >= 0.05f && v < 3.95f;
            const bool outside = x >= 12 || x + y > 30 || u < -0.05f || u > 4.05f || v < -0.05f || v > 4.05f;
            if (inside) {
                EXPECT_EQ(target.at(x, y), 0xffffffffu) << x << "," << y;
            } else if (outside) {
                EXPECT_EQ(target.at(x, y), 0xff000000u) << x << "," << y;
            }
        }
}

TEST(TriangleFill, TintAndFadeGiveTheSameColourInEveryPixelLayout) {
    // The renderer's usual layout takes a fast path four pixels at a time; another layout takes the
    // plain one. Both must agree, and match the blend worked by hand.
    const struct {
        // Tint alpha scales the texture's alpha, so 128 * 128 / 255 gives 64; tint red 128 turns
        // 200 into 100.
        plat::FillTint tint;
        int r, g, b;  // over opaque (10, 20, 30)
    } cases[] = {
        {{255, 255, 255, 255}, 10 + (200 - 10) * 128 / 255, 20 + (100 - 20) * 128 / 255, 30 + (50 - 30) * 128 / 255},
        {{255, 255, 255, 128}, 10 + (200 - 10) * 64 / 255, 20 + (100 - 20) * 64 / 255, 30 + (50 - 30) * 64 / 255},
        {{128, 255, 0, 255}, 10 + (100 - 10) * 128 / 255, 20 + (100 - 20) * 128 / 255, 30 - 30 * 128 / 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tint.a));
        std::vector<int> seen[2];
        const int layouts[2][4] = {{0, 8, 16, 24}, {24, 16, 8, 0}};
        for (int l = 0; l < 2; ++l) {
            const int(&s)[4] = layouts[l];
            Picture target(23, 9, 0, s[0], s[1], s[2], s[3]);
            for (uint32_t& p : target.pixels) p = Pack(10, 20, 30, 255, target.view);
            Picture texture(5, 5, 0, s[0], s[1], s[2], s[3]);
            for (uint32_t& p : texture.pixels) p = Pack(200, 100, 50, 128, texture.view);
            // Rows of odd lengths, so that the four-at-a-time loop leaves a tail.
            const FillVertex tri[3] = {{0, 0, 0, 0}, {23, 0, 5, 0}, {0, 9, 0, 5}};
            // The first row covers 22 pixels, five groups of four and two over; the last covers
            // one.
            ASSERT_TRUE(FillTexturedTriangle(target.view, {0, 0, 23, 9}, texture.view, tri, c.tint));
            // Channels are stored in red, green, blue, alpha order whatever their shifts, which
            // makes the two layouts comparable.
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 23; ++x)
                    for (int shift : s) seen[l].push_back(target.channel(x, y, shift));
            EXPECT_NEAR(target.channel(0, 0, s[0]), c.r, 1);
            EXPECT_NEAR(target.channel(0, 0, s[1]), c.g, 1);
            EXPECT_NEAR(target.channel(0, 0, s[2]), c.b, 1);
            EXPECT_EQ(target.channel(0, 0, s[3]), 255);
        }
        // Layouts must agree exactly, untouched pixels included, though the hand-worked values
        // allow a rounding difference of 1.
        EXPECT_EQ(seen[0], seen[1]);
    }
}

TEST(TriangleFill, AVertexThatIsNotANumberDrawsNothing) {
    Picture target(8, 8, 0xff000000u);
    Picture texture(2, 2, 0xffffffffu);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bad value is a position, then a texture coordinate, then a finite position of 8e7, which
    // must be refused as well.
    const FillVertex bad[][3] = {{{nan, 0, 0, 0}, {8, 0, 2, 0}, {0, 8, 0, 2}},
                                 {{0, 0, 0, 0}, {8, 0, nan, 0}, {0, 8, 0, 2}},
                                 {{0, 0, 0, 0}, {8e7f, 0, 2, 0}, {0, 8, 0, 2}}};
    for (const auto& tri : bad) EXPECT_FALSE(FillTexturedTriangle(target.view, {0, 0, 8, 8}, texture.view, tri, {}));
    for (uint32_t p : target.pixels) EXPECT_EQ(p, 0xff000000u);
}

}  // namespace
