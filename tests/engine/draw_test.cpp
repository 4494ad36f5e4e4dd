/*
 * Small scenes are laid out and turned into a flat list of draw commands, whose geometry, texture
 * coordinates, colours, clips and order are then compared with values worked out by hand. Most
 * tests go through the rig, which places canvases before building the list, while the last hands
 * corners straight to the quad builder. Lists count pixels from the top left with y down, on a 540
 * x 960 screen where one canvas unit is half a pixel. Commands are found by sprite name, and a
 * pointer to one is good only while its list lives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/draw.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "test_world.hpp"

namespace {

using eng::DrawCommand;
using eng::DrawList;
using eng::Object;
using eng::Vec2;

struct Rig : coretest::UiRig {
    // The sprite name doubles as the object name, so the tests can look an image up in the list by
    // the string they created it with.
    eng::Image& ImageAt(const std::string& sprite, Object* parent, Vec2 pos, Vec2 size) {
        auto& img = Ui(sprite, parent, pos, size).Add<eng::Image>();
        img.sprite = sprite;
        return img;
    }
    // Layout runs first so that rectangles changed since the last call are placed before they are
    // read. Each call starts from an empty list, which lets a test alter one field and draw again.
    DrawList Draw(const eng::SpriteSizes* sizes = nullptr) {
        world.LayoutCanvases();
        DrawList list;
        eng::BuildDrawList(world, list, sizes);
        return list;
    }
};

// Gives one entry per command, in list order, so an image drawn in several parts would show up
// several times. Labels get a prefix that keeps them apart from a sprite of the same name.
std::vector<std::string> Sprites(const DrawList& list) {
    std::vector<std::string> out;
    for (auto& c : list.commands) out.push_back(c.kind == DrawCommand::Kind::Text ? "text:" + c.text.text : c.tris.sprite);
    return out;
}

// Returns the first match only, or null when the sprite was not drawn. An image made of several
// commands has to be gathered by a loop instead.
const DrawCommand* Find(const DrawList& list, const std::string& sprite) {
    for (auto& c : list.commands)
        if (c.kind == DrawCommand::Kind::Triangles && c.tris.sprite == sprite) return &c;
    return nullptr;
}

eng::Rect Bounds(const DrawCommand& c) {
    // The box starts inside out, so the first vertex sets both corners. With no vertices it stays
    // that way and gives a width of about -2e9, which matches no expected rectangle.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (auto& v : c.tris.vertices) {
        lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y)};
        hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void ExpectRect(const eng::Rect& got, const eng::Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
    EXPECT_NEAR(got.w, want.w, 0.01) << what;
    EXPECT_NEAR(got.h, want.h, 0.01) << what;
}

// ---- fills

TEST(DrawFill, FilledPartsAndTheirTextureCoordinates) {
    using eng::FillMethod;
    Rig r;
    // 400 x 400 canvas units in the middle: screen pixels x 170..370, y 380..580 (top-left origin).
    auto& img = r.ImageAt("bar", nullptr, {0, 0}, {400, 400});
    // Extent alone cannot tell a wedge from a full square, so the area is compared too. The eighth
    // from the right spans a 0.5 x 0.5 square, but its triangle covers only 0.125 of the sprite,
    // not 0.25.
    struct Case {
        const char* what;
        FillMethod method;
        float amount;
        int origin;
        bool clockwise;
        float s0, t0, s1, t1;  // expected extent in the unit square, t up
        float area;
    };
    // The meaning of origin depends on the method: 0 and 1 are left and right for horizontal,
    // bottom and top for vertical, while radial uses 0 bottom, 1 right, 2 top, 3 left. An eighth
    // clockwise from the right sweeps from (1, 0.5) down to the corner (1, 0) around the centre.
    const Case cases[] = {
        {"no fill", FillMethod::None, 0.3f, 0, true, 0, 0, 1, 1, 1},
        {"horizontal half from the left", FillMethod::Horizontal, 0.5f, 0, true, 0, 0, 0.5f, 1, 0.5f},
        {"horizontal half from the right", FillMethod::Horizontal, 0.5f, 1, true, 0.5f, 0, 1, 1, 0.5f},
        {"vertical quarter from the bottom", FillMethod::Vertical, 0.25f, 0, true, 0, 0, 1, 0.25f, 0.25f},
        {"vertical quarter from the top", FillMethod::Vertical, 0.25f, 1, true, 0, 0.75f, 1, 1, 0.25f},
        {"radial quarter from the top, clockwise", FillMethod::Radial360, 0.25f, 2, true, 0.5f, 0.5f, 1, 1, 0.25f},
        {"radial quarter from the top, anticlockwise", FillMethod::Radial360, 0.25f, 2, false, 0, 0.5f, 0.5f, 1, 0.25f},
        {"radial half from the top, clockwise", FillMethod::Radial360, 0.5f, 2, true, 0.5f, 0, 1, 1, 0.5f},
        {"radial three quarters from the top", FillMethod::Radial360, 0.75f, 2, true, 0, 0, 1, 1, 0.75f},
        {"radial whole", FillMethod::Radial360, 1, 2, true, 0, 0, 1, 1, 1},
        {"radial quarter from the bottom, clockwise", FillMethod::Radial360, 0.25f, 0, true, 0, 0, 0.5f, 0.5f, 0.25f},
        {"radial eighth from the right, clockwise", FillMethod::Radial360, 0.125f, 1, true, 0.5f, 0, 1, 0.5f, 0.125f},
        {"radial eighth from the left, anticlockwise", FillMethod::Radial360, 0.125f, 3, false, 0, 0, 0.5f, 0.5f, 0.125f},
    };
    // One image serves all cases, so each round sets all four fill fields and nothing carries over
    // from the case before.
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.fillAmount = c.amount;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        DrawList list = r.Draw();
        ASSERT_EQ(list.commands.size(), 1u) << c.what;
        const auto& tris = list.commands[0].tris;
        EXPECT_EQ(tris.rasterW, 200) << c.what;  // the whole sprite's size, not the filled part's
        EXPECT_EQ(tris.rasterH, 200) << c.what;
        // Vertices come as plain triples without an index list, and the area loop below reads i +
        // 1 and i + 2 on that footing.
        ASSERT_EQ(tris.vertices.size() % 3, 0u) << c.what;
        // These starting values lie outside the unit square on the far side, so the first vertex
        // replaces them.
        float s0 = 2, t0 = 2, s1 = -1, t1 = -1, area = 0;
        std::vector<Vec2> st;
        for (auto& v : tris.vertices) {
            // Undoes the placement: pixel (170, 580) becomes (0, 0) and (370, 380) becomes (1, 1).
            // Texture v runs downwards, hence the 1 - p.y further on.
            Vec2 p{(v.pos.x - 170) / 200, (580 - v.pos.y) / 200};
            st.push_back(p);
            // The sprite is cut, not squeezed: every vertex shows the sprite's own point.
            EXPECT_NEAR(v.uv.x, p.x, 1e-4) << c.what;
            EXPECT_NEAR(v.uv.y, 1 - p.y, 1e-4) << c.what;
            s0 = std::min(s0, p.x), t0 = std::min(t0, p.y), s1 = std::max(s1, p.x), t1 = std::max(t1, p.y);
        }
        for (size_t i = 0; i < st.size(); i += 3) {
            Vec2 a = st[i + 1] - st[i], b = st[i + 2] - st[i];
            // Half the absolute cross product is the triangle's area whichever way it winds.
            // Overlapping triangles would count twice and a gap would be lacking, so the sum
            // exposes both.
            area += std::fabs(a.x * b.y - a.y * b.x) / 2;
        }
        EXPECT_NEAR(s0, c.s0, 1e-4) << c.what;
        EXPECT_NEAR(t0, c.t0, 1e-4) << c.what;
        EXPECT_NEAR(s1, c.s1, 1e-4) << c.what;
        EXPECT_NEAR(t1, c.t1, 1e-4) << c.what;
        EXPECT_NEAR(area, c.area, 1e-4) << c.what;
    }
    // None is left out because it ignores the amount: the first case above draws the whole sprite
    // at 0.3.
    for (FillMethod m : {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360}) {
        img.fillMethod = m;
        // NaN compares false with everything, so it would slip past a plain "amount <= 0" check.
        // It has to draw nothing, like zero and negative amounts.
        for (float empty : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
            img.fillAmount = empty;
            EXPECT_TRUE(r.Draw().commands.empty()) << int(m) << " " << empty;
        }
    }
}

// ---- placement

TEST(DrawPlacement, TurnedAndScaledImagesUseTheirWorldCorners) {
    Rig r;
    Object& holder = r.Ui("Holder", nullptr, {0, 0}, {10, 10});
    holder.SetLocalScale({2, 2, 1});
    auto& img = r.ImageAt("arrow", &holder, {0, 0}, {200, 100});
    img.object().SetLocalRotation(90);
    DrawList list = r.Draw();
    ASSERT_EQ(list.commands.size(), 1u);
    const DrawCommand& c = list.commands[0];
    // 400 x 200 canvas units turned upright: 100 x 200 pixels around the centre.
    ExpectRect(Bounds(c), {220, 380, 100, 200}, "turned box");
    // The raster keeps the sprite's own orientation: 200 units doubled by the holder are 200
    // pixels wide, although the turned box is only 100 wide. The holder's scale counts, the
    // rotation does not.
    EXPECT_EQ(c.tris.rasterW, 200);
    EXPECT_EQ(c.tris.rasterH, 100);
    // The sprite's lower-left corner turned a quarter anticlockwise ends at the lower right.
    bool found = false;
    // With v running down, uv (0, 1) is the lower-left corner. It starts 100 pixels left of and 50
    // below the centre (270, 480); a quarter turn takes it 50 right and 100 below, to (320, 580).
    for (auto& v : c.tris.vertices)
        if (v.uv == Vec2{0, 1}) {
            found = true;
            EXPECT_NEAR(v.pos.x, 320, 0.01);
            EXPECT_NEAR(v.pos.y, 580, 0.01);
        }
    // Without this the loop would pass silently when no vertex carried that corner.
    EXPECT_TRUE(found);
}

TEST(DrawPlacement, PreservedAspectShrinksToTheSpriteAroundThePivot) {
    struct Sizes : eng::SpriteSizes {
        std::optional<Vec2> Size(const std::string& s) const override {
            if (s == "wide") return Vec2{200, 100};
            return std::nullopt;
        }
    } sizes;
    Rig r;
    auto& img = r.ImageAt("wide", nullptr, {0, 0}, {400, 400});
    img.preserveAspect = true;
    // A 2:1 sprite in a 200 x 200 pixel box is limited by its width, so it is 100 high and starts
    // at 480 - 50 = 430. The temporary list lives until the end of the full statement, so the
    // pointer from Find is still good inside Bounds.
    ExpectRect(Bounds(*Find(r.Draw(&sizes), "wide")), {170, 430, 200, 100}, "centred");
    img.object().rect().pivot = {0.5f, 0};  // keeps its bottom edge
    // Moving the pivot to the bottom edge would shift the rectangle up; 200 units down puts it
    // back at y 380..580. The sprite then sits on 580 and its top is at 480.
    img.object().rect().anchoredPosition = {0, -200};
    ExpectRect(Bounds(*Find(r.Draw(&sizes), "wide")), {170, 480, 200, 100}, "bottom pivot");
    img.sprite = "unknown";  // no size known: fills the rectangle
    ExpectRect(Bounds(*Find(r.Draw(&sizes), "unknown")), {170, 380, 200, 200}, "unknown size");
}

// A background that keeps its aspect fills the rest of its rectangle from its own edges: the
// sides mirror its outer strip, above and below repeat a row near its edge, all from the one
// raster; a seam strip covers each join.
TEST(DrawPlacement, ExtendedEdgesMirrorTheSidesAndRepeatTheEdgeRows) {
    // The two shapes leave room on different axes of a square: the tall one at its sides, the wide
    // one above and below.
    struct Sizes : eng::SpriteSizes {
        std::optional<Vec2> Size(const std::string& s) const override {
            if (s == "tall") return Vec2{100, 200};
            if (s == "wide") return Vec2{200, 100};
            return std::nullopt;
        }
    } sizes;
    Rig r;
    auto& img = r.ImageAt("tall", nullptr, {0, 0}, {400, 400});
    img.preserveAspect = img.extendEdges = true;
    DrawList list = r.Draw(&sizes);
    std::vector<const DrawCommand*> parts;
    for (auto& c : list.commands)
        if (c.tris.sprite == "tall") parts.push_back(&c);
    // Stops the test here on a wrong count, since the parts are indexed below. Their order matters
    // too: the sprite first, then left and right.
    ASSERT_EQ(parts.size(), 5u) << "the sprite, two mirrored sides and two seam strips";
    ExpectRect(Bounds(*parts[0]), {220, 380, 100, 200}, "the sprite keeps its shape");
    ExpectRect(Bounds(*parts[1]), {170, 380, 50, 200}, "left side");
    ExpectRect(Bounds(*parts[2]), {320, 380, 50, 200}, "right side");
    // Equal raster sizes let the sprite, sides and seams share one raster instead of needing one
    // for each part.
    for (auto* c : parts) {
        EXPECT_EQ(c->tris.rasterW, parts[0]->tris.rasterW);
        EXPECT_EQ(c->tris.rasterH, parts[0]->tris.rasterH);
    }
    // Mirrored: the left side's outer edge shows the sprite half its width in, its inner edge the edge.
    for (auto& v : parts[1]->tris.vertices) {
        // The side is 50 pixels wide, half the sprite's 100, so mirroring reaches u = 0.5 at the
        // outer edge and returns to 0 at the join.
        if (std::fabs(v.pos.x - 170) < 0.01f) {
            EXPECT_NEAR(v.uv.x, 0.5f, 0.02f);
        }
        if (std::fabs(v.pos.x - 220) < 0.01f) {
            EXPECT_NEAR(v.uv.x, 0.0f, 0.02f);
        }
    }

    img.sprite = "wide";
    list = r.Draw(&sizes);
    // The old pointers aimed into the list just replaced, so they must be dropped before new ones
    // are gathered.
    parts.clear();
    for (auto& c : list.commands)
        if (c.tris.sprite == "wide") parts.push_back(&c);
    ASSERT_EQ(parts.size(), 3u) << "the sprite and a band above and below";
    for (size_t k = 1; k < 3; ++k) {
        // Starts inverted so the first vertex sets both ends. The bands are 50 pixels high, yet
        // their v may span less than 0.02, so they stretch a thin row rather than show more of the
        // picture.
        float lo = 1, hi = 0;
        for (auto& v : parts[k]->tris.vertices) lo = std::min(lo, v.uv.y), hi = std::max(hi, v.uv.y);
        EXPECT_LT(hi - lo, 0.02f) << "one row drawn on";
    }
    // The aspect is still preserved, so only the bands go and the sprite itself remains as a
    // single command.
    img.extendEdges = false;
    list = r.Draw(&sizes);
    EXPECT_EQ(std::count_if(list.commands.begin(), list.commands.end(), [](auto& c) { return c.tris.sprite == "wide"; }), 1);
}

TEST(DrawPlacement, SvgSizesComeFromTheViewBoxOrWidthAndHeight) {
    // The process id keeps test runs going on at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("tillomed_draw_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // "boxed" puts stroke-width before the real width, separates numbers with a comma, and has a
    // width and height that disagree with its viewBox, which wins: 300 x 150, not 10 x 99. "sized"
    // has no viewBox and mixes quote styles and a px unit.
    const std::map<std::string, std::string> files = {
        {"boxed", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" stroke-width=\"3\"\n"
                  "     viewBox=\"0 0 300,150\" width=\"10\" height=\"99\"><rect/></svg>"},
        {"sized", "<svg width='64px' height=\"32px\"></svg>"},
        {"broken", "<svg width=\"x\"></svg>"},
    };
    // Each temporary stream closes at the end of its statement, so the text is on disk before any
    // size is asked for.
    for (auto& [name, text] : files) std::ofstream(dir / (name + ".svg")) << text;
    eng::SvgSpriteSizes sizes(dir.string());
    EXPECT_EQ(sizes.Size("boxed"), (Vec2{300, 150}));
    EXPECT_EQ(sizes.Size("sized"), (Vec2{64, 32}));
    EXPECT_EQ(sizes.Size("broken"), std::nullopt);
    EXPECT_EQ(sizes.Size("missing"), std::nullopt);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(sizes.Size("boxed"), (Vec2{300, 150}));  // read once, then remembered
}

// ---- order, fades, clipping, text

TEST(DrawOrder, WorldSpritesSortedThenCanvasesInTheirOrder) {
    Rig r;
    Object& camera = r.world.Create("Camera");
    camera.SetLocalPosition({0, 0, -10});
    camera.Add<eng::Camera>().background = {0.1f, 0.2f, 0.3f, 1};
    auto sprite = [&](const std::string& name, int order, float z) -> eng::SpriteRenderer& {
        Object& o = r.world.Create(name);
        o.SetLocalPosition({0, 0, z});
        auto& s = o.Add<eng::SpriteRenderer>();
        s.sprite = name;
        s.SetSortingOrder(order);
        return s;
    };
    // Sorting order decides first, then distance from the camera at z -10, farthest first. "high"
    // is the farthest of these yet comes last because of its order 1, and the two ties keep the
    // order they were created in.
    sprite("far", 0, 5);
    sprite("high", 1, 10);
    sprite("near", 0, -1);
    sprite("tieA", 0, 0);
    sprite("tieB", 0, 0);
    // Two separate ways to be left out: an inactive object and a disabled component. With order 3
    // either would come after "high" if it were drawn.
    sprite("hidden", 3, 0).object().SetActive(false);
    sprite("off", 3, 0).SetEnabled(false);

    // Set above the overlay's 0, so the overlay is drawn first even though it is created later.
    r.canvas->Get<eng::Canvas>()->sortOrder = 5;
    auto& c0 = r.ImageAt("c0", nullptr, {0, 0}, {100, 100});
    r.ImageAt("c0child", &c0.object(), {0, 0}, {50, 50});
    auto& onCanvas = r.Ui("c0sprite", nullptr, {0, 0}, {10, 10}).Add<eng::SpriteRenderer>();
    onCanvas.sprite = "c0sprite";
    onCanvas.SetSortingOrder(100);  // on a canvas only the hierarchy counts
    r.ImageAt("c0off", nullptr, {0, 0}, {10, 10}).SetEnabled(false);
    Object& overlay = r.world.Create("Overlay");
    overlay.Add<eng::Canvas>().sortOrder = 0;
    r.ImageAt("overlay", &overlay, {0, 0}, {100, 100});

    DrawList list = r.Draw();
    EXPECT_EQ(list.clearColor, (eng::Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(list.width, 540);
    EXPECT_EQ(list.height, 960);
    const std::vector<std::string> expected = {"far", "tieA", "tieB", "near", "high",
                                               "overlay", "c0", "c0child", "c0sprite"};
    EXPECT_EQ(Sprites(list), expected);
}

TEST(DrawOrder, WorldSpritesFlipAndScaleWithTheirObject) {
    Rig r;
    Object& o = r.world.Create("Fish");
    o.SetLocalPosition({2, 0, 0});  // 2 world units = 100 pixels right of the centre
    o.SetLocalScale({2, 1, 1});
    auto& s = o.Add<eng::SpriteRenderer>();
    s.sprite = "fish";
    // Size times scale gives 2 x 2 world units, or 100 x 100 pixels. The centre is at (270 + 100,
    // 480), so the box starts at (320, 430).
    s.size = {1, 2};
    s.flipX = true;
    DrawList list = r.Draw();
    ASSERT_NE(Find(list, "fish"), nullptr);
    const DrawCommand& c = *Find(list, "fish");
    ExpectRect(Bounds(c), {320, 430, 100, 100}, "2 x 2 world units");
    for (auto& v : c.tris.vertices) {
        // 370 is the middle of the box, so this tells left vertices from right ones. The flip
        // swaps u only; v still runs from 0 at the top to 1 at the bottom.
        bool left = v.pos.x < 370;
        EXPECT_FLOAT_EQ(v.uv.x, left ? 1 : 0) << "flipped";
        EXPECT_FLOAT_EQ(v.uv.y, v.pos.y < 480 ? 0 : 1);
    }
}

TEST(DrawOrder, GroupFadesMultiplyAndScrollViewsClip) {
    Rig r;
    Object& panel = r.Ui("Panel", nullptr, {0, 0}, {1080, 1920});
    panel.Add<eng::GroupFade>().alpha = 0.5f;
    auto& tinted = r.ImageAt("tinted", &panel, {0, 0}, {100, 100});
    tinted.color = {1, 0, 0, 0.8f};
    // Colour and tint multiply channel by channel and the group fade touches alpha alone: red 1 x
    // 0.5 = 0.5, alpha 0.8 x 1 x 0.5 = 0.4.
    tinted.tint = {0.5f, 1, 1, 1};
    // Fully transparent images yield no command at all, so this name must be absent from the list.
    r.ImageAt("invisible", &panel, {0, 0}, {100, 100}).color.a = 0;

    Object& view = r.Ui("View", &panel, {0, 400}, {400, 200});  // pixels x 170..370, y 230..330
    auto& scroll = view.Add<eng::ScrollView>();
    Object& content = r.Ui("Content", &view, {0, 0}, {400, 1000});
    scroll.content = &content;
    r.ImageAt("inside", &content, {0, 0}, {100, 100});
    // The content is centred on the view at pixel y 280. 450 units up is 225 pixels, so this image
    // spans y 30..80, wholly above the view's top at 230, and is dropped rather than clipped.
    r.ImageAt("outside", &content, {0, 450}, {100, 100});
    // A sibling drawn after the view, to show that the clip ends with the view's own children.
    r.ImageAt("after", &panel, {0, -400}, {100, 100});

    DrawList list = r.Draw();
    EXPECT_EQ(Sprites(list), (std::vector<std::string>{"tinted", "inside", "after"}));
    const DrawCommand& t = *Find(list, "tinted");
    EXPECT_EQ(t.tris.vertices[0].color, (eng::Color{0.5f, 0, 0, 0.4f}));
    EXPECT_FALSE(t.clip.has_value());
    const DrawCommand& in = *Find(list, "inside");
    ASSERT_TRUE(in.clip.has_value());
    ExpectRect(*in.clip, {170, 230, 200, 100}, "clip is the view");
    EXPECT_FALSE(Find(list, "after")->clip.has_value());
}

TEST(DrawOrder, ARectMaskIsAWindowOntoWhatLiesBelowIt) {
    Rig r;
    Object& window = r.Ui("Window", nullptr, {0, 400}, {400, 200});  // pixels x 170..370, y 230..330
    window.Add<eng::RectMask>();
    // The offset cancels the window's, so the picture is centred on the screen at x 20..520, y
    // 230..730, and the window shows only a piece of its top.
    Object& picture = r.Ui("Picture", &window, {0, -400}, {1000, 1000});
    picture.Add<eng::Image>().sprite = "picture";
    // Lands at x 20..70, y 230..280: level with the window but left of its edge at 170.
    Object& corner = r.Ui("Corner", &picture, {-450, 450}, {100, 100});  // wholly outside the window
    corner.Add<eng::Image>().sprite = "corner";

    DrawList list = r.Draw();
    EXPECT_EQ(Sprites(list), (std::vector<std::string>{"picture"}));
    ASSERT_TRUE(Find(list, "picture")->clip.has_value());
    ExpectRect(*Find(list, "picture")->clip, {170, 230, 200, 100}, "clip is the window");
    // Only the part seen through the window takes the pointer (pointer pixels count y up).
    EXPECT_EQ(r.world.HitTest({270, 680}), &picture);
    // Height 480 is mid-screen counted from either end: inside the picture, but below the window's
    // lower edge at 330. The hit above, at 680, is 280 from the top and so within the window.
    EXPECT_EQ(r.world.HitTest({270, 480}), nullptr);
    // A disabled mask stops limiting both pointer and drawing, so the same point now hits the
    // picture and the corner returns to the list.
    window.Get<eng::RectMask>()->SetEnabled(false);
    EXPECT_EQ(r.world.HitTest({270, 480}), &picture);
    EXPECT_EQ(Sprites(r.Draw()), (std::vector<std::string>{"picture", "corner"}));
}

TEST(DrawOrder, LabelsGiveTheirBoxAndFontInPixels) {
    Rig r;
    Object& holder = r.Ui("Holder", nullptr, {0, 0}, {10, 10});
    auto& label = r.Ui("Label", &holder, {0, 100}, {400, 100}).Add<eng::Text>();
    label.text = "Hello";
    label.fontSize = 40;
    label.alignment = eng::TextAlign::UpperLeft;
    label.bold = true;
    label.color = {0, 0, 1, 1};
    DrawList list = r.Draw();
    ASSERT_EQ(list.commands.size(), 1u);
    const auto& t = list.commands[0].text;
    ASSERT_EQ(list.commands[0].kind, DrawCommand::Kind::Text);
    EXPECT_EQ(t.text, "Hello");
    // 100 units up moves the centre to pixel y 430, and a box 50 high then starts at 405. The font
    // size is halved in the same way, from 40 units to 20 pixels.
    ExpectRect(t.box, {170, 405, 200, 50}, "box");
    EXPECT_FLOAT_EQ(t.fontPixels, 20);
    EXPECT_EQ(t.align, eng::TextAlign::UpperLeft);
    EXPECT_TRUE(t.bold);

    holder.SetLocalScale({2, 2, 1});  // a pop-up growing: the text grows with it
    EXPECT_FLOAT_EQ(r.Draw().commands[0].text.fontPixels, 40);
    // Empty text gives no command, not a command with an empty string.
    label.text.clear();
    EXPECT_TRUE(r.Draw().commands.empty());
}

TEST(DrawQuad, CornersInOrderWithTheWholeSprite) {
    DrawList list;
    // Corners run lower left, upper left, upper right, lower right, with y down. AddQuad ties
    // texture corners to this order, so another order would turn or mirror the sprite.
    const Vec2 corners[4] = {{0, 10}, {0, 0}, {20, 0}, {20, 10}};
    eng::AddQuad(list, "s", 20, 10, corners, {1, 1, 1, 1}, eng::Rect{0, 0, 5, 5});
    ASSERT_EQ(list.commands.size(), 1u);
    const auto& v = list.commands[0].tris.vertices;
    ASSERT_EQ(v.size(), 6u);
    // Keyed by position, the six vertices of two triangles fold into the four corners. Four
    // entries show that each corner is used and no stray point was added.
    std::map<std::pair<float, float>, Vec2> uvAt;
    for (auto& x : v) uvAt[{x.pos.x, x.pos.y}] = x.uv;
    EXPECT_EQ(uvAt.size(), 4u);
    EXPECT_EQ((uvAt[{0, 10}]), (Vec2{0, 1}));
    EXPECT_EQ((uvAt[{0, 0}]), (Vec2{0, 0}));
    EXPECT_EQ((uvAt[{20, 0}]), (Vec2{1, 0}));
    EXPECT_EQ((uvAt[{20, 10}]), (Vec2{1, 1}));
    EXPECT_TRUE(list.commands[0].clip.has_value());
}

}  // namespace
