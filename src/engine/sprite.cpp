/*
 * Places a sprite's quad in the world and makes the sprite component known to the type registry.
 * The corners are worked out afresh from the size, pivot and object transform on each call, so
 * nothing here needs invalidating when those change.
 */
#include "engine/sprite.hpp"

#include "engine/object.hpp"
#include "engine/registry.hpp"

namespace eng {

void SpriteRenderer::WorldCorners(Vec3 out[4]) const {
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    float x1 = x0 + size.x, y1 = y0 + size.y;
    Affine m = object().localToWorld();
    out[0] = m.apply({x0, y0, 0});
    out[1] = m.apply({x0, y1, 0});
    out[2] = m.apply({x1, y1, 0});
    out[3] = m.apply({x1, y0, 0});
}

void RegisterSpriteTypes() {
    static bool done = false;
    // Later calls return here, so the type is added once.
    if (done) return;
    done = true;
    Registry::Global()
        .Add<SpriteRenderer>("SpriteRenderer")
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("size", &SpriteRenderer::size)
        .Field("pivot", &SpriteRenderer::pivot)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder_)
        .Op("SetSprite", &SpriteRenderer::SetSprite)
        .Op("SetSortingOrder", &SpriteRenderer::SetSortingOrder)
        .Op("SetFlipX", &SpriteRenderer::SetFlipX)
        .Op("SetFlipY", &SpriteRenderer::SetFlipY)
        .Op("SetAlpha", &SpriteRenderer::SetAlpha);
}

}  // namespace eng
