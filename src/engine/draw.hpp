// Building the frame's draw list (platform/draw_list.hpp). Components that show something (images,
// world sprites, text, particles) add commands; the device's renderer only rasterises them, so all
// geometry (fills, pivots, rotation, canvas mapping) is decided here and can be tested without a
// window.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/math.hpp"
#include "platform/draw_list.hpp"

namespace eng {

class World;

using plat::DrawCommand;
using plat::DrawList;
using plat::DrawText;
using plat::DrawTriangles;
using plat::DrawVertex;
using plat::TextAlign;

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
