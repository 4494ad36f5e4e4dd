#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/draw.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "platform/clock.hpp"
#include "platform/headless_device.hpp"
#include "platform/log.hpp"
#include "platform/sdl_renderer.hpp"
#include "platform/store.hpp"

namespace {

using eng::Color;
using eng::DrawList;
using eng::Vec2;

const plat::RendererPaths kFixturePaths{TILLOMED_TEST_DIR "/fixtures", TILLOMED_FONT_DIR};

// Axis-aligned quad from its top-left corner and size, in screen pixels (y down).
void Quad(DrawList& l, const std::string& sprite, float x, float y, float w, float h, Color c = {},
          std::optional<eng::Rect> clip = std::nullopt) {
    const Vec2 corners[4] = {{x, y + h}, {x, y}, {x + w, y}, {x + w, y + h}};
    eng::AddQuad(l, sprite, int(w), int(h), corners, c, clip);
}

void Label(DrawList& l, const std::string& text, eng::Rect box, float px, eng::TextAlign align, Color c = {}) {
    eng::DrawCommand cmd;
    cmd.kind = eng::DrawCommand::Kind::Text;
    cmd.text.text = text;
    cmd.text.box = box;
    cmd.text.fontPixels = px;
    cmd.text.align = align;
    cmd.text.color = c;
    l.commands.push_back(cmd);
}

int CountLines(const plat::Log& log, const std::string& needle) {
    int n = 0;
    for (auto& l : log.captured()) n += l.find(needle) != std::string::npos;
    return n;
}

std::filesystem::path TempDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("tillomed_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

::testing::AssertionResult IsRgb(SDL_Color c, int r, int g, int b, int tol) {
    if (std::abs(int(c.r) - r) <= tol && std::abs(int(c.g) - g) <= tol && std::abs(int(c.b) - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is " << int(c.r) << "," << int(c.g) << "," << int(c.b)
                                         << ", expected " << r << "," << g << "," << b << " +-" << tol;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.SetCapture(true);
        log.SetQuiet(true);
        r = plat::SdlRenderer::CreateSoftware(120, 120, log, kFixturePaths);
        ASSERT_NE(r, nullptr);
        list.width = list.height = 120;
        list.clearColor = {0.2f, 0.2f, 0.2f, 1};
    }
    SDL_Color At(int x, int y) {
        SDL_Color c{};
        EXPECT_TRUE(r->ReadPixel(x, y, c)) << x << "," << y;
        return c;
    }
    plat::Log log;
    std::unique_ptr<plat::SdlRenderer> r;
    DrawList list;
};

TEST_F(RendererTest, DrawsPlainTrianglesSpritesAndBlending) {
    Quad(list, "", 10, 10, 30, 30, {1, 0, 0, 1});
    Quad(list, "quadrants", 60, 60, 40, 40);
    // Half-transparent black over the red square: blended, not replaced.
    Quad(list, "", 10, 25, 30, 15, {0, 0, 0, 0.5f});
    r->Draw(list);

    EXPECT_TRUE(IsRgb(At(2, 2), 51, 51, 51, 1));
    EXPECT_TRUE(IsRgb(At(25, 15), 255, 0, 0, 1));
    EXPECT_TRUE(IsRgb(At(25, 35), 128, 0, 0, 3));
    // The sprite is upright: its top-left corner is red, bottom-right yellow.
    EXPECT_TRUE(IsRgb(At(68, 68), 255, 0, 0, 8));
    EXPECT_TRUE(IsRgb(At(92, 68), 0, 255, 0, 8));
    EXPECT_TRUE(IsRgb(At(68, 92), 0, 0, 255, 8));
    EXPECT_TRUE(IsRgb(At(92, 92), 255, 255, 0, 8));
    EXPECT_TRUE(log.captured().empty());
}

TEST_F(RendererTest, TurnedSpriteSurvivesTheSameSpriteDrawnLargerAfterIt) {
    // A small turned quad is batched; the larger copy after it rasterises the sprite again.
    const float c = 15, h = 10;
    const Vec2 turned[4] = {{c - h, c}, {c, c - h}, {c + h, c}, {c, c + h}};
    eng::AddQuad(list, "quadrants", 14, 14, turned, {});
    Quad(list, "quadrants", 40, 40, 80, 80);
    r->Draw(list);
    SDL_Color mid = At(15, 15);
    EXPECT_FALSE(IsRgb(mid, 51, 51, 51, 4)) << "the turned quad was not drawn";
}

TEST_F(RendererTest, APictureFilledAsTrianglesLandsOnTheSamePixelsAsUpright) {
    // A radial fill over an upright face, or a tool turned by nothing: the triangles must cover
    // the very pixels the upright copy does, wherever between two pixels the corner falls. (At
    // 30.7 the height works out a hair under 40, which must not shrink the upright copy either.)
    for (float x : {10.0f, 10.3f, 10.5f, 10.7f}) {
        SCOPED_TRACE(x);
        const float y = x + 20, w = 40, h = 40;
        list.commands.clear();
        Quad(list, "quadrants", x, y, w, h);
        r->Draw(list);
        std::vector<SDL_Color> upright;
        for (int py = 0; py < 120; ++py)
            for (int px = 0; px < 120; ++px) upright.push_back(At(px, py));
        // The same rectangle as four triangles about its centre, which no upright copy takes.
        list.commands.clear();
        eng::DrawCommand fan;
        fan.tris.sprite = "quadrants";
        fan.tris.rasterW = int(w);
        fan.tris.rasterH = int(h);
        const Vec2 corner[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            const Vec2 a = corner[k], b = corner[(k + 1) % 4], m{0.5f, 0.5f};
            for (Vec2 uv : {a, b, m}) fan.tris.vertices.push_back({{x + uv.x * w, y + uv.y * h}, uv, {}});
        }
        list.commands.push_back(fan);
        r->Draw(list);
        int differ = 0;
        for (int py = 0; py < 120; ++py)
            for (int px = 0; px < 120; ++px) {
                const SDL_Color a = upright[size_t(py * 120 + px)], b = At(px, py);
                differ += !IsRgb(b, a.r, a.g, a.b, 0);
            }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(RendererTest, PlainTurnedShapesAreSentWholeWhateverCameBefore) {
    // Only a textured batch for SDL's filler is cut into smaller triangles; a plain diamond first
    // in a frame, or after a turned picture, is its two triangles, not thousands of them.
    const float c = 60, h = 40;
    const Vec2 diamond[4] = {{c - h, c}, {c, c - h}, {c + h, c}, {c, c + h}};
    const Vec2 small[4] = {{15, 5}, {25, 15}, {15, 25}, {5, 15}};
    for (bool pictureFirst : {false, true}) {
        SCOPED_TRACE(pictureFirst);
        list.commands.clear();
        if (pictureFirst) eng::AddQuad(list, "quadrants", 20, 20, small, {});
        eng::AddQuad(list, "", 0, 0, diamond, {0, 0, 1, 1});
        const size_t before = r->stats().trianglesSent;
        r->Draw(list);
        EXPECT_EQ(r->stats().trianglesSent - before, 2u);
        EXPECT_TRUE(IsRgb(At(int(c), int(c)), 0, 0, 255, 0));
        EXPECT_TRUE(IsRgb(At(int(c - h + 2), int(c - h + 2)), 51, 51, 51, 0));
    }
}

TEST(RendererLargeTest, ALargeTurnedSpriteIsDrawnWhole) {
    // A large texture turned on a large quad (a patient filling a 1080-wide screen): SDL's triangle
    // filler's 32-bit sums overflow there (garbage or a crash), so it must be drawn another way.
    plat::Log log;
    log.SetQuiet(true);
    auto r = plat::SdlRenderer::CreateSoftware(1100, 1100, log, kFixturePaths);
    ASSERT_NE(r, nullptr);
    DrawList list;
    list.width = list.height = 1100;
    list.clearColor = {0.2f, 0.2f, 0.2f, 1};
    const float c = 550, h = 540;
    const Vec2 turned[4] = {{c - h, c}, {c, c - h}, {c + h, c}, {c, c + h}};
    eng::AddQuad(list, "quadrants", 1400, 1400, turned, {});
    r->Draw(list);
    // Each quarter of the picture lies towards one corner of the diamond.
    const struct {
        float x, y;
        int red, green, blue;
    } quarters[] = {{c, c - h / 2, 255, 0, 0}, {c + h / 2, c, 0, 255, 0}, {c - h / 2, c, 0, 0, 255}, {c, c + h / 2, 255, 255, 0}};
    for (const auto& q : quarters)
        for (float d : {-60.0f, 0.0f, 60.0f}) {
            SDL_Color px{};
            ASSERT_TRUE(r->ReadPixel(int(q.x + d), int(q.y), px));
            EXPECT_TRUE(IsRgb(px, q.red, q.green, q.blue, 8)) << "at " << q.x + d << "," << q.y;
        }
}

TEST_F(RendererTest, ClipKeepsDrawingInsideItsRect) {
    Quad(list, "", 0, 0, 120, 120, {0, 0, 1, 1}, eng::Rect{0, 0, 60, 120});
    Quad(list, "", 0, 0, 120, 120, {0, 1, 0, 1}, eng::Rect{0, 0, 0, 0});  // empty: nothing
    Quad(list, "", 100, 100, 20, 20, {1, 1, 1, 1});                       // after a clip, unclipped
    r->Draw(list);
    EXPECT_TRUE(IsRgb(At(30, 30), 0, 0, 255, 0));
    EXPECT_TRUE(IsRgb(At(90, 30), 51, 51, 51, 0));
    EXPECT_TRUE(IsRgb(At(110, 110), 255, 255, 255, 0));
}

TEST_F(RendererTest, UnreadableSpriteIsAPlaceholderAndOneLogLine) {
    for (std::string name : {"no_such_sprite", "broken", "../sprites/quadrants"}) {
        SCOPED_TRACE(name);
        log.ClearCaptured();
        DrawList l = list;
        Quad(l, name, 0, 0, 120, 120);
        for (int i = 0; i < 3; ++i) r->Draw(l);
        // A magenta and white checker, never the clear colour or a crash.
        int magenta = 0, white = 0;
        for (int y = 0; y < 120; y += 7)
            for (int x = 0; x < 120; x += 7) {
                SDL_Color c = At(x, y);
                magenta += c.r > 200 && c.g < 60 && c.b > 200;
                white += c.r > 200 && c.g > 200 && c.b > 200;
            }
        EXPECT_GT(magenta, 50);
        EXPECT_GT(white, 50);
        EXPECT_EQ(log.captured().size(), 1u);
        EXPECT_EQ(CountLines(log, "\"" + name + "\""), 1);
    }
}

TEST_F(RendererTest, VectorSpritesRasteriseAtTheSizeTheyAreDrawn) {
    auto draw = [&](const std::string& sprite, float w, float h) {
        DrawList l = list;
        Quad(l, sprite, 0, 0, w, h);
        r->Draw(l);
    };
    // Never much beyond the screen, however large the sprite is shown.
    draw("paw", 5000, 5000);
    EXPECT_LE(r->SpriteRasterSize("paw").x, 160);

    r = plat::SdlRenderer::CreateSoftware(540, 960, log, kFixturePaths);
    list.width = 540;
    list.height = 960;
    draw("quadrants", 40, 40);
    EXPECT_EQ(r->SpriteRasterSize("quadrants").x, 40);  // pixel for pixel
    int before = r->stats().rasterisations;
    // Growing: once more, with headroom, which the rest of a small growth fits in.
    draw("quadrants", 42, 42);
    EXPECT_GE(r->SpriteRasterSize("quadrants").x, 46);
    draw("quadrants", 45, 45);
    EXPECT_EQ(r->stats().rasterisations, before + 1);
    // Held at one size for a moment, it is rasterised at that size.
    for (int i = 0; i < 40; ++i) draw("quadrants", 45, 45);
    EXPECT_EQ(r->SpriteRasterSize("quadrants").x, 45);
    EXPECT_EQ(r->stats().rasterisations, before + 2);
    draw("quadrants", 200, 200);  // much larger: rasterised again, big enough
    EXPECT_GE(r->SpriteRasterSize("quadrants").x, 200);
    // Shown small for a while, it is rasterised down again.
    for (int i = 0; i < 100; ++i) draw("quadrants", 40, 40);
    EXPECT_EQ(r->SpriteRasterSize("quadrants").x, 40);

    // A 4:1 bar stretched to a square needs four times the width to keep its height sharp.
    draw("wide_bar", 100, 100);
    SDL_Point bar = r->SpriteRasterSize("wide_bar");
    EXPECT_GE(bar.x, 400);
    EXPECT_GE(bar.y, 100);

    EXPECT_EQ(plat::RasterStep(1), 16);
    EXPECT_EQ(plat::RasterStep(100), 112);
    EXPECT_EQ(plat::RasterStep(128), 128);
    EXPECT_EQ(plat::RasterStep(129), 160);
}

// Sprites without a transparent pixel are copied without blending: they must still cover what
// is behind them exactly, fade when faded, and sprites with transparent parts must still show
// what is behind those.
// The rasteriser may give a pixel more than asked (240 wide comes back 241): a sprite that stays at
// its size is still rasterised once, not again every frame once it has settled.
TEST_F(RendererTest, ASizeTheRasteriserRoundsUpIsRasterisedOnce) {
    r = plat::SdlRenderer::CreateSoftware(400, 200, log, kFixturePaths);
    list.width = 400;
    list.height = 200;
    Quad(list, "wide_bar", 10, 10, 240, 60);
    for (int frame = 0; frame < 100; ++frame) r->Draw(list);
    EXPECT_EQ(r->stats().rasterisations, 1);
}

TEST_F(RendererTest, OpaqueSpritesCoverExactlyAndStillFade) {
    Quad(list, "", 0, 0, 120, 120, {1, 1, 1, 1});
    Quad(list, "quadrants", 0, 0, 60, 60);
    Quad(list, "quadrants", 60, 0, 60, 60, {1, 1, 1, 0.5f});
    Quad(list, "paw", 0, 60, 60, 60);
    r->Draw(list);
    EXPECT_TRUE(IsRgb(At(10, 10), 255, 0, 0, 0));
    EXPECT_TRUE(IsRgb(At(50, 50), 255, 255, 0, 0));
    EXPECT_TRUE(IsRgb(At(70, 10), 255, 128, 128, 3));  // half red over white
    EXPECT_TRUE(IsRgb(At(2, 62), 255, 255, 255, 0));    // beside the paw: the white behind it
    EXPECT_TRUE(IsRgb(At(30, 99), 0xe0, 0x7a, 0x5f, 6));
}

// Only the part of a picture that is not transparent is copied; it must land where the whole
// picture would have put it, however the picture is flipped or scaled.
TEST_F(RendererTest, EmptyMarginsAreSkippedWithoutMovingThePicture) {
    struct Row {
        const char* name;
        bool flipX, flipY;
        float size;
        int dotX, dotY;  // a pixel inside the dot
    } rows[] = {
        {"upright, pixel for pixel", false, false, 64, 12, 12},
        {"mirrored", true, false, 64, 64 - 12, 12},
        {"upside down", false, true, 64, 12, 64 - 12},
        {"both, shown larger", true, true, 112, 112 - 21, 112 - 21},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        DrawList l = list;
        const float w = row.size;
        float x0 = 0, x1 = w, y0 = 0, y1 = w;
        if (row.flipX) std::swap(x0, x1);
        if (row.flipY) std::swap(y0, y1);
        const Vec2 corners[4] = {{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};
        eng::AddQuad(l, "corner_dot", int(w), int(w), corners, {});
        r->Draw(l);
        EXPECT_TRUE(IsRgb(At(row.dotX, row.dotY), 0, 255, 0, 8));
        // The mirror image of the dot's place stays empty.
        EXPECT_TRUE(IsRgb(At(int(w) - 1 - row.dotX, int(w) - 1 - row.dotY), 51, 51, 51, 0));
    }

    // Turned 30 degrees about (60, 60): drawn as triangles, whose texture coordinates are over
    // the whole picture.
    SCOPED_TRACE("turned");
    DrawList l = list;
    const float c = std::cos(float(M_PI) / 6), sn = std::sin(float(M_PI) / 6);
    auto at = [&](float x, float y) { return Vec2{60 + c * x - sn * y, 60 + sn * x + c * y}; };
    const Vec2 corners[4] = {at(-32, 32), at(-32, -32), at(32, -32), at(32, 32)};
    eng::AddQuad(l, "corner_dot", 64, 64, corners, {});
    r->Draw(l);
    const Vec2 dot = at(-20, -20), across = at(20, 20);
    EXPECT_TRUE(IsRgb(At(int(dot.x), int(dot.y)), 0, 255, 0, 8));
    EXPECT_TRUE(IsRgb(At(int(across.x), int(across.y)), 51, 51, 51, 0));
}

TEST_F(RendererTest, PicturesOffTheScreenAreNotRasterised) {
    Quad(list, "paw", 0, -300, 120, 120);     // parked above the screen
    Quad(list, "quadrants", 110, 50, 60, 60);  // partly on it
    r->Draw(list);
    EXPECT_EQ(r->SpriteRasterSize("paw").x, 0);
    EXPECT_GT(r->SpriteRasterSize("quadrants").x, 0);
    EXPECT_TRUE(IsRgb(At(115, 60), 255, 0, 0, 8));
}

// Large pictures are rasterised in bands on several threads; the result is the picture the
// rasteriser makes whole: a band out of place or missing would change whole rows, where the
// rasteriser's own rounding moves the odd edge pixel.
TEST_F(RendererTest, PicturesRasterisedInBandsMatchTheWholePicture) {
    r = plat::SdlRenderer::CreateSoftware(400, 600, log, kFixturePaths);
    list.width = 400;
    list.height = 600;
    Quad(list, "banded", 0, 0, 400, 600);
    r->Draw(list);
    EXPECT_EQ(r->SpriteRasterSize("banded").x, 400);

    std::ifstream in(TILLOMED_TEST_DIR "/fixtures/sprites/banded.svg", std::ios::binary);
    std::string svg((std::istreambuf_iterator<char>(in)), {});
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* whole = IMG_LoadSizedSVG_RW(rw, 400, 0);
    SDL_RWclose(rw);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->h, 600);
    int worst = 0, off = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 400; ++x) {
            Uint8 rr, gg, bb, aa;
            Uint32 px;
            std::memcpy(&px, static_cast<Uint8*>(whole->pixels) + y * whole->pitch + x * 4, 4);
            SDL_GetRGBA(px, whole->format, &rr, &gg, &bb, &aa);
            SDL_Color c = At(x, y);
            int d = std::max({std::abs(c.r - rr), std::abs(c.g - gg), std::abs(c.b - bb)});
            worst = std::max(worst, d);
            off += d > 0;
        }
    SDL_FreeSurface(whole);
    EXPECT_LE(worst, 64);
    EXPECT_LE(off, 400 * 600 / 200);
}

// The first frame's pictures are kept in the data directory; the next run shows them from there,
// pixel for pixel, and a kept picture that is damaged is made again rather than shown.
TEST_F(RendererTest, FirstFramePicturesAreKeptForTheNextRun) {
    namespace fs = std::filesystem;
    const fs::path dir = TempDir("picture_cache");
    list.width = 400;
    list.height = 600;
    Quad(list, "banded", 0, 0, 400, 600);  // large enough to be cut into bands
    Quad(list, "paw", 20, 20, 90, 90);
    auto run = [&] {
        auto rr = plat::SdlRenderer::CreateSoftware(400, 600, log, kFixturePaths);
        rr->SetPictureCache(dir.string());
        rr->Draw(list);
        std::vector<Uint32> px;
        for (int y = 0; y < 600; y += 3)
            for (int x = 0; x < 400; x += 3) {
                SDL_Color c{};
                EXPECT_TRUE(rr->ReadPixel(x, y, c));
                px.push_back(Uint32(c.r) << 16 | Uint32(c.g) << 8 | c.b);
            }
        return px;
    };
    auto kept = [&] {
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(dir / "pictures")) files.push_back(e.path());
        return files;
    };
    auto inodes = [&] {
        std::set<ino_t> n;
        for (const fs::path& f : kept()) {
            struct stat st {};
            if (::stat(f.c_str(), &st) == 0) n.insert(st.st_ino);
        }
        return n;
    };
    const auto made = run();
    ASSERT_EQ(kept().size(), 2u);
    const auto first = inodes();
    EXPECT_EQ(run(), made);
    EXPECT_EQ(inodes(), first);  // read, not made and written again
    for (const fs::path& f : kept()) fs::resize_file(f, fs::file_size(f) / 2);
    // And a write that a killed run left half done goes when the pictures are written again.
    { std::ofstream(dir / "pictures" / "0123.rgba.part4242") << "half"; }
    EXPECT_EQ(run(), made);
    EXPECT_EQ(kept().size(), 2u);
    for (const fs::path& f : kept()) EXPECT_GT(fs::file_size(f), 90u * 90 * 4) << f;
    EXPECT_EQ(CountLines(log, "sprite"), 0);
    fs::remove_all(dir);
}

TEST_F(RendererTest, SpriteTexturesStayWithinTheMemoryBound) {
    auto draw = [&](const std::string& sprite) {
        DrawList l = list;
        Quad(l, sprite, 0, 0, 100, 100);
        r->Draw(l);
    };
    draw("quadrants");
    size_t one = r->stats().spriteBytes;
    r->SetSpriteMemoryLimit(one * 3 / 2);
    draw("paw");  // evicts "quadrants", the least recently drawn
    EXPECT_LE(r->stats().spriteBytes, one * 3 / 2);
    EXPECT_EQ(r->SpriteRasterSize("quadrants").x, 0);
    draw("quadrants");  // made again, and still drawn right
    EXPECT_TRUE(IsRgb(At(20, 20), 255, 0, 0, 8));
    EXPECT_EQ(r->SpriteRasterSize("paw").x, 0);
}

TEST_F(RendererTest, TexturesOfScenesLeftBehindAreLetGo) {
    auto scene = [&](unsigned long long n, std::vector<std::string> sprites, const std::string& text) {
        DrawList l = list;
        l.scene = n;
        float x = 0;
        for (auto& sp : sprites) Quad(l, sp, x += 20, 0, 20, 20);
        Label(l, text, {0, 60, 120, 40}, 20, eng::TextAlign::UpperLeft);
        r->Draw(l);
    };
    scene(1, {"quadrants", "paw"}, "menu");
    scene(1, {"quadrants", "paw"}, "menu");
    EXPECT_EQ(r->stats().texts, 1u);
    scene(2, {"paw", "wide_bar"}, "ward");
    EXPECT_EQ(r->SpriteRasterSize("quadrants").x, 0);
    EXPECT_GT(r->SpriteRasterSize("paw").x, 0);  // drawn in both: kept
    EXPECT_GT(r->SpriteRasterSize("wide_bar").x, 0);
    EXPECT_EQ(r->stats().texts, 1u);
    // Within a scene nothing goes for not being drawn in a frame.
    scene(2, {"wide_bar"}, "ward");
    EXPECT_GT(r->SpriteRasterSize("paw").x, 0);
}

TEST_F(RendererTest, TextIsAlignedColouredAndFadesWithoutRenderingAgain) {
    auto inkColumns = [&](int x0, int x1) {
        int ink = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = x0; x < x1; ++x) {
                SDL_Color c = At(x, y);
                ink += c.r > 150;
            }
        return ink;
    };
    DrawList left = list, right = list;
    Label(left, "Hi", {0, 0, 120, 120}, 30, eng::TextAlign::MiddleLeft, {1, 0, 0, 1});
    Label(right, "Hi", {0, 0, 120, 120}, 30, eng::TextAlign::MiddleRight, {1, 0, 0, 1});
    r->Draw(left);
    EXPECT_GT(inkColumns(0, 40), 20);
    EXPECT_EQ(inkColumns(80, 120), 0);
    r->Draw(right);
    EXPECT_EQ(inkColumns(0, 40), 0);
    EXPECT_GT(inkColumns(80, 120), 20);

    auto brightest = [&]() {
        SDL_Color best{0, 0, 0, 0};
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 40; ++x) {
                SDL_Color c = At(x, y);
                if (c.r + c.g > best.r + best.g) best = c;
            }
        return best;
    };
    int renders = r->stats().textRenders;
    DrawList faded = list;
    Label(faded, "Hi", {0, 0, 120, 120}, 30, eng::TextAlign::MiddleLeft, {1, 0, 0, 0.5f});
    r->Draw(faded);
    EXPECT_EQ(r->stats().textRenders, renders);
    EXPECT_TRUE(IsRgb(brightest(), (255 + 51) / 2, 25, 25, 4));  // half way to the background

    DrawList green = list;
    Label(green, "Hi", {0, 0, 120, 120}, 30, eng::TextAlign::MiddleLeft, {0, 1, 0, 1});
    r->Draw(green);
    EXPECT_TRUE(IsRgb(brightest(), 0, 255, 0, 4));
}

TEST_F(RendererTest, TextCacheIsBoundedLeastRecentlyUsedFirst) {
    r->SetTextCacheLimit(2, 1u << 30);
    auto draw = [&](const std::string& text) {
        DrawList l = list;
        Label(l, text, {0, 0, 120, 40}, 20, eng::TextAlign::UpperLeft);
        r->Draw(l);
    };
    draw("one");
    draw("two");
    draw("one");    // "two" is now the oldest
    draw("three");  // evicts "two"
    EXPECT_EQ(r->stats().texts, 2u);
    int renders = r->stats().textRenders;
    draw("one");
    EXPECT_EQ(r->stats().textRenders, renders);
    draw("two");
    EXPECT_EQ(r->stats().textRenders, renders + 1);
}

// A counter shows a new line every second: its earlier values go once they have not been drawn
// for a while, however much room the cache has, and the line on show is never made again.
TEST_F(RendererTest, LinesNotDrawnForAWhileAreLetGo) {
    auto draw = [&](const std::string& text) {
        DrawList l = list;
        Label(l, text, {0, 0, 120, 40}, 20, eng::TextAlign::UpperLeft);
        r->Draw(l);
    };
    for (int second = 1; second <= 5; ++second)
        for (int frame = 0; frame < 60; ++frame) draw(std::to_string(second));
    const int renders = r->stats().textRenders;
    for (int frame = 0; frame < 300; ++frame) draw("5");
    EXPECT_EQ(r->stats().texts, 1u);
    EXPECT_EQ(r->stats().textRenders, renders);
}

TEST_F(RendererTest, ScreenshotIsThePngOfTheLastFrame) {
    auto path = (TempDir("shot") / "frame.png").string();
    EXPECT_FALSE(r->Screenshot(path));  // nothing drawn yet
    EXPECT_EQ(CountLines(log, "no frame"), 1);

    Quad(list, "", 0, 0, 60, 120, {1, 0.5f, 0, 1});
    Quad(list, "paw", 30, 10, 80, 80);
    Quad(list, "quadrants", 10, 70, 40, 40, {1, 1, 1, 0.6f});
    r->Draw(list);
    ASSERT_TRUE(r->Screenshot(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(png);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 120);
    EXPECT_EQ(rgba->h, 120);
    // Every pixel as drawn, and opaque: a picture of the screen has nothing behind it.
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const Uint8* p = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
            SDL_Color c = At(x, y);
            wrong += p[0] != c.r || p[1] != c.g || p[2] != c.b || p[3] != 255;
        }
    EXPECT_EQ(wrong, 0);
    SDL_FreeSurface(rgba);

    // The same frame gives the same file, byte for byte, from another renderer too.
    auto bytes = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto again = (TempDir("shot") / "again.png").string();
    auto other = plat::SdlRenderer::CreateSoftware(120, 120, log, kFixturePaths);
    other->Draw(list);
    ASSERT_TRUE(other->Screenshot(again));
    EXPECT_EQ(bytes(again), bytes(path));

    EXPECT_FALSE(r->Screenshot("/nonexistent_dir_for_tillomed/x.png"));
}

// The bundled font is cut down to the characters the game shows: every text the scenes and
// templates hold, and the digits, letters and signs code writes into labels, must be in both
// weights (a missing glyph shows as an empty box).
TEST(BundledFont, HoldsEveryCharacterTheGameShows) {
    ASSERT_EQ(TTF_WasInit() || TTF_Init() == 0, true);
    std::set<char32_t> wanted;
    for (char c = ' '; c <= '~'; ++c) wanted.insert(char32_t(c));
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            for (auto& [k, v] : j.items()) {
                if (k == "text" && v.is_string()) {
                    std::string t = v.get<std::string>();
                    for (size_t i = 0; i < t.size();) {
                        unsigned char b = static_cast<unsigned char>(t[i]);
                        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                        char32_t cp = n == 1 ? b : b & (0x7F >> n);
                        for (int k2 = 1; k2 < n && i + size_t(k2) < t.size(); ++k2)
                            cp = cp << 6 | (static_cast<unsigned char>(t[i + size_t(k2)]) & 0x3F);
                        if (cp != '\n') wanted.insert(cp);
                        i += size_t(n);
                    }
                }
                walk(v);
            }
        } else if (j.is_array()) {
            for (auto& v : j) walk(v);
        }
    };
    for (const char* dir : {"scenes", "templates"})
        for (auto& e : std::filesystem::recursive_directory_iterator(std::string(TILLOMED_ASSET_DIR) + "/" + dir))
            if (e.path().extension() == ".json") walk(nlohmann::json::parse(std::ifstream(e.path())));
    for (const char* file : {"TillomedSans-Regular.ttf", "TillomedSans-Bold.ttf"}) {
        SCOPED_TRACE(file);
        TTF_Font* f = TTF_OpenFont((std::string(TILLOMED_ASSET_DIR) + "/fonts/" + file).c_str(), 20);
        ASSERT_NE(f, nullptr) << TTF_GetError();
        for (char32_t cp : wanted) EXPECT_TRUE(TTF_GlyphIsProvided32(f, Uint32(cp))) << "U+" << std::hex << unsigned(cp);
        TTF_CloseFont(f);
    }
}

TEST(HeadlessDeviceTest, DrawsOnlyWhenAScreenshotIsAskedFor) {
    plat::Log log;
    log.SetCapture(true);
    log.SetQuiet(true);
    plat::HeadlessOptions opt;
    opt.width = 54;
    opt.height = 96;
    opt.paths = kFixturePaths;
    plat::HeadlessDevice device(log, opt);
    plat::MemoryStore store;
    plat::ManualClock clock;
    auto path = (TempDir("headless") / "shot.png").string();
    {
        eng::World world(eng::Services{&device, &store, &clock, nullptr, nullptr, &log});
        auto& cam = world.Create("Main Camera").Add<eng::Camera>();
        cam.background = {0, 0, 1, 1};
        for (int i = 0; i < 5; ++i) world.Frame(1 / 60.0f);
        EXPECT_EQ(device.framesDrawn(), 0);
        EXPECT_FALSE(device.renderer()->Screenshot(path));  // no frame drawn: nothing to show

        world.Draw();
        ASSERT_TRUE(device.renderer()->Screenshot(path));
        EXPECT_EQ(device.framesDrawn(), 1);
        SDL_Color c{};
        ASSERT_TRUE(device.softwareRenderer()->ReadPixel(27, 48, c));
        EXPECT_TRUE(IsRgb(c, 0, 0, 255, 0));

        // Every frame drawn when asked, at the size of the latest resize.
        device.SetRenderEveryFrame(true);
        device.Push({plat::DeviceEvent::Kind::Resize, 40, 80});
        world.Frame(1 / 60.0f);
        EXPECT_EQ(device.width(), 40);
        EXPECT_EQ(device.softwareRenderer()->outputWidth(), 40);
        EXPECT_EQ(device.framesDrawn(), 2);
    }
    // The picture outlives its world: the renderer holds pixels, not the world.
    EXPECT_TRUE(device.renderer()->Screenshot(path));
}

}  // namespace
