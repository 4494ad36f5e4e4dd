// The frame as a list of drawing commands in painter's order (first drawn first). Components that
// show something (images, world sprites, text, particles) add commands; the device's renderer only
// rasterises them, so all geometry (fills, pivots, rotation, canvas mapping) is decided here and can
// be tested without a window.
//
// Positions are screen pixels with the origin at the top-left and y down, as the renderer uses them.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace eng {

class World;

struct DrawVertex {
    Vec2 pos;   // screen pixels, top-left origin, y down
    Vec2 uv;    // 0..1 over the whole sprite
    Color color;
};

struct DrawTriangles {
    std::string sprite;      // sprite name (file stem under assets/sprites); empty: plain colour
    int rasterW = 0;         // the size the whole sprite is shown at, in pixels,
    int rasterH = 0;         // so the cache can rasterise vector art once at that size
    std::vector<DrawVertex> vertices;  // three per triangle
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                       LowerLeft, LowerCenter, LowerRight };

struct DrawText {
    std::string text;        // UTF-8; "\n" breaks lines
    Rect box;                // screen pixels, top-left origin
    float fontPixels = 16;   // font size in screen pixels
    Color color;
    TextAlign align = TextAlign::MiddleCenter;
    bool wrap = true;        // break lines at the box width
    bool bold = false;
};

struct DrawCommand {
    enum class Kind { Triangles, Text } kind = Kind::Triangles;
    DrawTriangles tris;
    DrawText text;
    std::optional<Rect> clip;  // screen pixels, top-left origin
};

struct DrawList {
    Color clearColor{0.55f, 0.80f, 0.95f, 1};
    int width = 0, height = 0;  // screen pixels
    std::vector<DrawCommand> commands;
};

// Helpers for drawables: a quad from four corners (bottom-left, top-left, top-right, bottom-right in
// screen space) with the full sprite mapped onto it.
void AddQuad(DrawList& list, const std::string& sprite, int rasterW, int rasterH, const Vec2 corners[4],
             Color color, const std::optional<Rect>& clip = std::nullopt);

// The natural size of sprites (any unit: only the aspect ratio is used), for images that preserve
// their sprite's aspect. nullopt when unknown; the image then fills its rectangle.
class SpriteSizes {
public:
    virtual ~SpriteSizes() = default;
    virtual std::optional<Vec2> Size(const std::string& sprite) const = 0;
};

// Reads width and height (or the viewBox) of <dir>/<sprite>.svg once and remembers the answer.
class SvgSpriteSizes : public SpriteSizes {
public:
    explicit SvgSpriteSizes(std::string dir);
    ~SvgSpriteSizes() override;
    std::optional<Vec2> Size(const std::string& sprite) const override;

private:
    struct Cache;
    std::string dir_;
    std::unique_ptr<Cache> cache_;
};

// Builds the whole frame: the main camera's background as the clear colour, world sprites and
// world particles (by sortingOrder, then nearer z on top, then hierarchy order), then every enabled
// canvas (by sortOrder, then hierarchy order) with its images, labels and particles in hierarchy
// order, faded by group fades and clipped to scroll views. Without a size source, sprite sizes come
// from the SVG files under the asset directory.
void BuildDrawList(World& world, DrawList& out);
void BuildDrawList(World& world, DrawList& out, const SpriteSizes* sizes);

}  // namespace eng
