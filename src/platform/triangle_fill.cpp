#include "platform/triangle_fill.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace plat {

namespace {

// Vertices are snapped to 1/256 pixel, so that the edge tests are exact integers: two triangles
// sharing an edge then see the same edge with opposite signs, and no pixel falls in both or neither.
constexpr int kSubBits = 8;
constexpr int64_t kOne = int64_t(1) << kSubBits;
constexpr float kFar = 1 << 20;

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
    return -FloorDiv(-a, b);
}

using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x16 = uint16_t __attribute__((vector_size(32)));
using U32x4 = uint32_t __attribute__((vector_size(16)));

// Four pixels blended at once, each channel in 16 bits: out = (s * a + d * (255 - a)) / 255,
// rounded, with the source's alpha taken as 255 so that the same sum gives the target's alpha.
inline U32x4 Blend4(U32x4 s, U32x4 d, U32x4 a) {
    const U16x16 sw = __builtin_convertvector(reinterpret_cast<U8x16>(s | 0xff000000u), U16x16);
    const U16x16 dw = __builtin_convertvector(reinterpret_cast<U8x16>(d), U16x16);
    const U16x16 aw = __builtin_convertvector(reinterpret_cast<U8x16>(a * 0x01010101u), U16x16);
    U16x16 x = sw * aw + dw * (255 - aw) + 128;
    x = (x + (x >> 8)) >> 8;
    return reinterpret_cast<U32x4>(__builtin_convertvector(x, U8x16));
}

// x / 255, rounded, for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

}  // namespace

bool FillTexturedTriangle(const PixelView& target, PixelBox box, const PixelView& texture, const FillVertex (&tri)[3],
                          FillTint tint) {
    for (const FillVertex& p : tri)
        if (!(std::abs(p.x) < kFar && std::abs(p.y) < kFar) || !std::isfinite(p.u) || !std::isfinite(p.v)) return false;
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, target.width);
    box.y1 = std::min(box.y1, target.height);
    if (box.x0 >= box.x1 || box.y0 >= box.y1 || tint.a == 0 || texture.width <= 0 || texture.height <= 0) return true;

    struct Fixed {
        int64_t x, y;
    };
    Fixed p[3];
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) p[i] = {std::llround(double(tri[i].x) * kOne), std::llround(double(tri[i].y) * kOne)};
    int64_t area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (area == 0) return true;
    if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(order[1], order[2]);
    }

    // Texture coordinates as planes over the (snapped) screen position.
    const double x0 = double(p[0].x) / kOne, y0 = double(p[0].y) / kOne;
    const double ex1 = double(p[1].x) / kOne - x0, ey1 = double(p[1].y) / kOne - y0;
    const double ex2 = double(p[2].x) / kOne - x0, ey2 = double(p[2].y) / kOne - y0;
    const double det = ex1 * ey2 - ex2 * ey1;
    const FillVertex &t0 = tri[order[0]], &t1 = tri[order[1]], &t2 = tri[order[2]];
    const double du1 = double(t1.u) - t0.u, du2 = double(t2.u) - t0.u;
    const double dv1 = double(t1.v) - t0.v, dv2 = double(t2.v) - t0.v;
    const double dudx = (du1 * ey2 - du2 * ey1) / det, dudy = (ex1 * du2 - ex2 * du1) / det;
    const double dvdx = (dv1 * ey2 - dv2 * ey1) / det, dvdy = (ex1 * dv2 - ex2 * dv1) / det;

    // Rows whose centres lie within the triangle's height.
    const int64_t minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    const int64_t half = kOne / 2;
    const int rowFirst = int(std::max<int64_t>(box.y0, CeilDiv(minY - half, kOne)));
    const int rowLast = int(std::min<int64_t>(box.y1 - 1, FloorDiv(maxY - half, kOne)));

    struct Edge {
        int64_t dx, dy, ax, ay;
        int64_t need;  // the least edge value a centre may have: 0 on a top or left edge, else 1
    };
    Edge edges[3];
    for (int k = 0; k < 3; ++k) {
        const Fixed& a = p[k];
        const Fixed& b = p[(k + 1) % 3];
        Edge& e = edges[k];
        e.dx = b.x - a.x;
        e.dy = b.y - a.y;
        e.ax = a.x;
        e.ay = a.y;
        // The inside is where dx * (y - ay) - dy * (x - ax) > 0.
        const bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
        e.need = topLeft ? 0 : 1;
    }

    // Locals, so that the compiler need not read them again after each store.
    const uint32_t tr = tint.r, tg = tint.g, tb = tint.b, ta = tint.a;
    const bool plainTint = tr == 255 && tg == 255 && tb == 255;
    const int sr = texture.rShift, sg = texture.gShift, sb = texture.bShift, sa = texture.aShift;
    const int dr = target.rShift, dg = target.gShift, db = target.bShift, da = target.aShift;
    const uint32_t* const texels = texture.pixels;
    const size_t texPitch = size_t(texture.pitch);
    // Texel coordinates step along a row in 16.16 fixed point.
    constexpr double kFix = 65536.0;
    const uint64_t texW = uint64_t(texture.width) << 16, texH = uint64_t(texture.height) << 16;
    const int64_t stepU = std::llround(dudx * kFix), stepV = std::llround(dvdx * kFix);
    // The usual case, the same layout on both sides with alpha on top, is done four pixels at a time.
    const bool packed = plainTint && sr == dr && sg == dg && sb == db && sa == da && sa == 24 && sg == 8;
    for (int y = rowFirst; y <= rowLast; ++y) {
        const int64_t cy = int64_t(y) * kOne + half;
        const int64_t cx0 = int64_t(box.x0) * kOne + half;
        int64_t lo = 0, hi = box.x1 - box.x0 - 1;
        for (const Edge& e : edges) {
            const int64_t value = e.dx * (cy - e.ay) - e.dy * (cx0 - e.ax);  // at the box's first column
            const int64_t step = -e.dy * kOne;                                 // per column
            if (step > 0) {
                lo = std::max(lo, CeilDiv(e.need - value, step));
            } else if (step < 0) {
                hi = std::min(hi, FloorDiv(value - e.need, -step));
            } else if (value < e.need) {
                hi = -1;
            }
        }
        if (lo > hi) continue;
        const int xFirst = box.x0 + int(lo), xLast = box.x0 + int(hi);
        const double px = xFirst + 0.5 - x0, py = y + 0.5 - y0;
        const double u = t0.u + dudx * px + dudy * py, v = t0.v + dvdx * px + dvdy * py;
        // Far outside the texture (a sliver of a huge triangle): fixed point would not hold it.
        if (!(std::abs(u) < 1e9 && std::abs(v) < 1e9)) continue;
        int64_t fu = std::llround(u * kFix - 0.5), fv = std::llround(v * kFix - 0.5);
        uint32_t* out = target.pixels + size_t(y) * size_t(target.pitch) + size_t(xFirst);
        if (packed) {
            int x = xFirst;
            for (; x + 3 <= xLast; x += 4, out += 4) {
                U32x4 src, a;
                for (int k = 0; k < 4; ++k, fu += stepU, fv += stepV) {
                    const bool in = uint64_t(fu) < texW && uint64_t(fv) < texH;
                    src[k] = texels[in ? size_t(fv >> 16) * texPitch + size_t(fu >> 16) : 0];
                    a[k] = in ? src[k] >> 24 : 0;
                }
                if (ta != 255) a = (a * ta + 128 + ((a * ta + 128) >> 8)) >> 8;
                U32x4 dst;
                std::memcpy(&dst, out, sizeof dst);
                dst = Blend4(src, dst, a);
                std::memcpy(out, &dst, sizeof dst);
            }
            // Red and blue in one multiply, green and alpha in another.
            for (; x <= xLast; ++x, ++out, fu += stepU, fv += stepV) {
                if (uint64_t(fu) >= texW || uint64_t(fv) >= texH) continue;
                const uint32_t s = texels[size_t(fv >> 16) * texPitch + size_t(fu >> 16)];
                uint32_t a = s >> 24;
                if (ta != 255) a = Div255(a * ta);
                if (a == 0) continue;
                if (a == 255) {
                    *out = s;
                    continue;
                }
                const uint32_t d = *out, keep = 255 - a;
                uint32_t rb = (s & 0x00ff00ffu) * a + (d & 0x00ff00ffu) * keep + 0x00800080u;
                rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
                // Green in the low lane, the target's alpha in the high one (the source's is a).
                uint32_t ga = ((s >> 8) & 0xffu) * a + ((d >> 8) & 0x00ff00ffu) * keep + 0x00800080u;
                ga = ((ga + ((ga >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
                *out = rb | ((ga & 0xffu) << 8) | ((a + (ga >> 16)) << 24);
            }
            continue;
        }
        for (int x = xFirst; x <= xLast; ++x, ++out, fu += stepU, fv += stepV) {
            if (uint64_t(fu) >= texW || uint64_t(fv) >= texH) continue;
            const uint32_t s = texels[size_t(fv >> 16) * texPitch + size_t(fu >> 16)];
            uint32_t a = (s >> sa) & 255;
            if (ta != 255) a = Div255(a * ta);
            if (a == 0) continue;
            uint32_t r = (s >> sr) & 255, g = (s >> sg) & 255, b = (s >> sb) & 255;
            if (!plainTint) {
                r = Div255(r * tr);
                g = Div255(g * tg);
                b = Div255(b * tb);
            }
            if (a != 255) {
                const uint32_t d = *out, keep = 255 - a;
                r = Div255(r * a + ((d >> dr) & 255) * keep);
                g = Div255(g * a + ((d >> dg) & 255) * keep);
                b = Div255(b * a + ((d >> db) & 255) * keep);
                a = a + Div255(((d >> da) & 255) * keep);
            }
            *out = (r << dr) | (g << dg) | (b << db) | (a << da);
        }
    }
    return true;
}

}  // namespace plat
