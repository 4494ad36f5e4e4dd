// The camera and canvas mapping: pointer to world at a depth, world to screen, and the canvas laid
// over the camera for any screen aspect with edge-anchored elements kept at the edges.
#include <gtest/gtest.h>

#include "engine/view.hpp"
#include "test_world.hpp"

namespace {

class SizedDevice : public coretest::FakeDevice {
public:
    int w = 540, h = 960;
    int width() const override { return w; }
    int height() const override { return h; }
};

struct Screen {
    int w, h;
    eng::Vec2 canvas;  // expected canvas size
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Screen's namespace;
// without it a failing case is shown as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class EngineView : public ::testing::TestWithParam<Screen> {
protected:
    EngineView() {
        coretest::RegisterCoreTestTypes();
        // The size is set on the device before the world is built, so canvas and camera start from
        // this case's screen.
        device.w = GetParam().w;
        device.h = GetParam().h;
        eng::Services s;
        s.device = &device;
        s.log = &log;
        world = std::make_unique<eng::World>(s);
        eng::Object& cam = world->Create("Main Camera");
        cam.SetLocalPosition({1, 2, -10});
        cam.Add<eng::Camera>().halfHeight = 9.6f;
    }
    // The world is given pointers to device and log, so both are declared before it: members are
    // destroyed in reverse order and the world goes first.
    SizedDevice device;
    plat::Log log;
    std::unique_ptr<eng::World> world;
};

TEST_P(EngineView, PointerToWorldAndBack) {
    const Screen& s = GetParam();
    float W = float(s.w), H = float(s.h);
    // The camera's height is fixed and the width follows the aspect: at 540 x 960 the half width
    // is 9.6 * 540 / 960 = 5.4, so the top right of the screen maps to (6.4, 11.6).
    float halfWidth = 9.6f * W / H;
    struct Probe {
        eng::Vec2 screen;
        eng::Vec3 world;
    } probes[] = {
        {{W / 2, H / 2}, {1, 2, 0}},
        {{W, H}, {1 + halfWidth, 2 + 9.6f, 0}},
        {{0, 0}, {1 - halfWidth, 2 - 9.6f, 0}},
        {{W / 4, H * 3 / 4}, {1 - halfWidth / 2, 2 + 4.8f, 0}},
    };
    for (auto& p : probes) {
        eng::Vec3 at = world->ScreenToWorld(p.screen, 10);
        EXPECT_NEAR(at.x, p.world.x, 1e-4);
        EXPECT_NEAR(at.y, p.world.y, 1e-4);
        EXPECT_NEAR(at.z, 0, 1e-6) << "depth 10 in front of a camera at z -10";
        eng::Vec2 back = world->WorldToScreen(at);
        EXPECT_NEAR(back.x, p.screen.x, 1e-2);
        EXPECT_NEAR(back.y, p.screen.y, 1e-2);
    }
    // Depth is counted from the camera's z of -10, so 20 reaches z 10.
    EXPECT_NEAR(world->ScreenToWorld({0, 0}, 20).z, 10, 1e-6);
}

TEST_P(EngineView, CanvasCoversTheScreenAndKeepsEdgesAtTheEdges) {
    const Screen& s = GetParam();
    // The scale is the smaller of width / 1080 and height / 1920. At 768 x 1024 that is 1024 /
    // 1920 = 0.533, so the canvas is 768 / 0.533 = 1440 wide and 1920 high.
    eng::Vec2 size = world->canvasSize();
    EXPECT_NEAR(size.x, s.canvas.x, 0.5);
    EXPECT_NEAR(size.y, s.canvas.y, 0.5);
    // Never smaller than the reference in either direction: nothing authored falls off.
    EXPECT_GE(size.x, 1080 - 0.5);
    EXPECT_GE(size.y, 1920 - 0.5);

    eng::Object& canvas = world->Create("Canvas");
    canvas.Add<eng::Canvas>();
    eng::Object& top = world->Create("TopBar", &canvas);
    top.rect().anchorMin = {0, 1};
    top.rect().anchorMax = {1, 1};
    top.rect().pivot = {0.5f, 1};
    // The anchors span the full width, so an x size of 0 means as wide as the canvas on any
    // aspect.
    top.rect().sizeDelta = {0, 100};
    eng::Object& corner = world->Create("BackButton", &canvas);
    corner.rect().anchorMin = corner.rect().anchorMax = {0, 0};
    corner.rect().pivot = {0, 0};
    corner.rect().sizeDelta = {120, 120};
    world->Frame(1.0f / 60);

    // Corner 0 is bottom left, 1 top left and 2 top right.
    eng::Vec3 c[4];
    top.WorldCorners(c);
    eng::Vec2 topLeft = world->WorldToScreen(c[1]), topRight = world->WorldToScreen(c[2]);
    EXPECT_NEAR(topLeft.x, 0, 0.01);
    EXPECT_NEAR(topLeft.y, float(s.h), 0.01);
    EXPECT_NEAR(topRight.x, float(s.w), 0.01);
    corner.WorldCorners(c);
    eng::Vec2 bottomLeft = world->WorldToScreen(c[0]);
    EXPECT_NEAR(bottomLeft.x, 0, 0.01);
    EXPECT_NEAR(bottomLeft.y, 0, 0.01);
    // The button keeps its size in screen terms relative to the shorter fit.
    eng::Vec2 tr = world->WorldToScreen(c[2]);
    // At 768 x 1024 the 120 unit button comes out 64 pixels wide.
    float scale = std::min(float(s.w) / 1080, float(s.h) / 1920);
    EXPECT_NEAR(tr.x - bottomLeft.x, 120 * scale, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Aspects, EngineView,
                         ::testing::Values(Screen{540, 960, {1080, 1920}},    // the reference aspect
                                           Screen{1080, 2340, {1080, 2340}},  // a tall phone
                                           Screen{768, 1024, {1440, 1920}},   // a tablet, wider
                                           Screen{1280, 720, {3413.33f, 1920}}));

}  // namespace
