// The frame as a list of drawing commands in painter's order (first drawn first): what the
// renderer is given to rasterise. The engine decides all geometry (fills, pivots, rotation, canvas
// mapping) when it builds the list, so the renderer needs to know nothing of scenes.
//
// Positions are screen pixels with the origin at the top-left and y down, as the renderer uses them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace plat {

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
    // Which scene load the frame shows; when it changes, what the scenes before drew can go.
    unsigned long long scene = 0;
    std::vector<DrawCommand> commands;
};

}  // namespace plat
