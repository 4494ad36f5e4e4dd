// World sprites: a sprite (or a plain colour) drawn as a quad in the world, turning and scaling with
// its object. World sprites draw under every canvas, sorted by sortingOrder (higher on top), then by
// z (nearer the camera, smaller z, on top), then by hierarchy order. They do not take the pointer
// themselves: world objects are hit through their trigger areas.
#pragma once
#include <string>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace eng {

class SpriteRenderer : public Component {
public:
    std::string sprite;
    Color color;
    Vec2 size{1, 1};        // the whole sprite in the object's local units
    Vec2 pivot{0.5f, 0.5f}; // the point of the sprite on the object's position
    bool flipX = false;
    bool flipY = false;
    Color tint;             // multiplies color; for effects that must not touch the authored colour

    // Saved as "sortingOrder".
    int sortingOrder() const override { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    void SetSprite(const std::string& name) { sprite = name; }
    void SetFlipX(bool on) { flipX = on; }
    void SetFlipY(bool on) { flipY = on; }
    void SetAlpha(float a) { color.a = Clamp01(a); }

    // The quad in world space: bottom-left, top-left, top-right, bottom-right (before flipping).
    void WorldCorners(Vec3 out[4]) const;

private:
    friend void RegisterSpriteTypes();
    int sortingOrder_ = 0;
};

void RegisterSpriteTypes();

}  // namespace eng
