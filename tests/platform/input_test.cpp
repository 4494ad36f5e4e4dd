/*
 * Checks how SDL input becomes the engine's device events, then runs a whole window device on a
 * driver that needs no display. Small builders make single SDL events, Feed passes a list of them
 * through one translator and gathers what comes out, and Is compares a result with the expected
 * kind and place. The translator remembers the held pointer and whether the app is paused, so the
 * order of events in a list is part of what is tested. Each case starts with a new translator and
 * gives it the window metrics before any event.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/main_loop.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/sdl_device.hpp"
#include "platform/store.hpp"

namespace {

using plat::DeviceEvent;
using K = DeviceEvent::Kind;

// SDL_Event is a union, so the type decides which member is filled: motion for moves, button for
// presses and releases. A which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a
// touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        // The left button is marked as held on every move, even one sent as hovering, so a test
        // that expects no event then relies on no press having been seen.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from its top left, not as pixels. Fingers
// share one touch device unless a test passes another.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Window changes share one SDL type; the field below tells which change it was.
SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event Key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// For events whose type is the whole message, such as quitting or going to the background.
SDL_Event Plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// The translator is the caller's, so its state carries over to a later Feed. One SDL event may add
// no device event, one, or two, as when minimising ends a press and pauses.
std::vector<DeviceEvent> Feed(plat::EventTranslator& t, const std::vector<SDL_Event>& events) {
    std::vector<DeviceEvent> out;
    for (auto& e : events) t.Translate(e, out);
    return out;
}

::testing::AssertionResult Is(const DeviceEvent& e, K kind, float x, float y) {
    // The small tolerance is for finger positions: fractions such as 0.1f are not exact in binary.
    if (e.kind == kind && std::abs(e.x - x) < 0.01f && std::abs(e.y - y) < 0.01f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "event " << int(e.kind) << " at " << e.x << "," << e.y << ", expected "
                                         << int(kind) << " at " << x << "," << y;
}

// Positions are scaled by drawable size over window size, then y is turned over. For the dense
// point, x is 100 * 2 = 200 and y is 1920 - 200 * 2 = 1520. A finger's fraction gives 0.25 * 540 =
// 135 and 960 - 0.75 * 960 = 240.
TEST(EventTranslatorTest, PointerBecomesDrawablePixelsFromTheBottomLeft) {
    struct Case {
        const char* name;
        plat::WindowMetrics m;
        SDL_Event e;
        float x, y;
    };
    // The order is window width and height, then drawable width and height.
    const plat::WindowMetrics same{540, 960, 540, 960};
    const plat::WindowMetrics dense{540, 960, 1080, 1920};  // a high-density display
    const Case cases[] = {
        {"top-left", same, Mouse(SDL_MOUSEBUTTONDOWN, 0, 0), 0, 960},
        {"centre", same, Mouse(SDL_MOUSEBUTTONDOWN, 270, 480), 270, 480},
        {"near bottom-right", same, Mouse(SDL_MOUSEBUTTONDOWN, 500, 900), 500, 60},
        {"dense top-left", dense, Mouse(SDL_MOUSEBUTTONDOWN, 0, 0), 0, 1920},
        {"dense point", dense, Mouse(SDL_MOUSEBUTTONDOWN, 100, 200), 200, 1520},
        {"outside is clamped", same, Mouse(SDL_MOUSEBUTTONDOWN, -20, 2000), 0, 0},
        {"finger", same, Finger(SDL_FINGERDOWN, 1, 0.25f, 0.75f), 135, 240},
        {"dense finger", dense, Finger(SDL_FINGERDOWN, 1, 0.25f, 0.75f), 270, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new translator for each case: the presses are never released, and a held one would
        // make the next be ignored.
        plat::EventTranslator t;
        t.SetMetrics(c.m);
        auto out = Feed(t, {c.e});
        // ASSERT, because the next line reads the first element.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(Is(out[0], K::PointerDown, c.x, c.y));
    }
}

// The pointer belongs to a finger id together with its touch device, from its press to its
// release. Other fingers and the mouse are ignored meanwhile, and a finger that was ignored can
// take over only with a new press.
TEST(EventTranslatorTest, OnlyTheFirstFingerIsThePointer) {
    plat::EventTranslator t;
    // In a 100 by 100 window a fraction reads as a percentage: 0.1 down from the top is y = 90.
    t.SetMetrics({100, 100, 100, 100});
    auto out = Feed(t, {
                           Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f),
                           Finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f),    // second finger: ignored
                           Finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f),  // ignored
                           Finger(SDL_FINGERMOTION, 1, 0.2f, 0.1f),
                           Finger(SDL_FINGERUP, 2, 0.8f, 0.8f),  // ignored
                           Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, 8),  // same id, other device: ignored
                           Mouse(SDL_MOUSEBUTTONDOWN, 50, 50),        // mouse while a finger holds
                           Finger(SDL_FINGERUP, 1, 0.3f, 0.1f),
                           Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f),  // now the first finger down
                       });
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(Is(out[0], K::PointerDown, 10, 90));
    EXPECT_TRUE(Is(out[1], K::PointerMove, 20, 90));
    EXPECT_TRUE(Is(out[2], K::PointerUp, 30, 90));
    EXPECT_TRUE(Is(out[3], K::PointerDown, 50, 50));
}

// SDL can report one touch as a mouse event too, and one mouse press as a touch; if the copies
// passed, a single press would count twice.
TEST(EventTranslatorTest, CopiesOfTouchesAsMouseAndOfMouseAsTouchAreDropped) {
    plat::EventTranslator t;
    t.SetMetrics({100, 100, 100, 100});
    auto out = Feed(t, {
                           Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID),
                           Mouse(SDL_MOUSEMOTION, 20, 20, SDL_TOUCH_MOUSEID),
                           Mouse(SDL_MOUSEBUTTONUP, 20, 20, SDL_TOUCH_MOUSEID),
                           Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
                           Mouse(SDL_MOUSEMOTION, 30, 30),  // hovering: not a pointer event
                       });
    EXPECT_TRUE(out.empty());

    // The same translator goes on, which shows that the dropped copies left no press held.
    out = Feed(t, {Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Mouse(SDL_MOUSEMOTION, 20, 30), Mouse(SDL_MOUSEBUTTONUP, 20, 30)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(Is(out[1], K::PointerMove, 20, 70));
    EXPECT_TRUE(Is(out[2], K::PointerUp, 20, 70));
}

TEST(EventTranslatorTest, KeysAndWindowLifecycle) {
    plat::EventTranslator t;
    t.SetMetrics({540, 960, 1080, 1920});
    auto out = Feed(t, {
                           Key(SDLK_ESCAPE),
                           Key(SDLK_ESCAPE, true),  // key repeat: one Back only
                           Key(SDLK_AC_BACK),
                           Key(SDLK_SPACE),
                           Mouse(SDL_MOUSEBUTTONDOWN, 10, 10),
                           Window(SDL_WINDOWEVENT_MINIMIZED),  // ends the held press first
                           Plain(SDL_APP_WILLENTERBACKGROUND),  // already paused
                           Mouse(SDL_MOUSEBUTTONUP, 10, 10),    // that press is over
                           Window(SDL_WINDOWEVENT_RESTORED),
                           Plain(SDL_APP_DIDENTERFOREGROUND),  // already resumed
                           Window(SDL_WINDOWEVENT_RESTORED),   // un-maximised: not a resume
                           Window(SDL_WINDOWEVENT_SIZE_CHANGED),
                           Window(SDL_WINDOWEVENT_CLOSE),
                           Plain(SDL_QUIT),
                       });
    std::vector<K> kinds;
    for (auto& e : out) kinds.push_back(e.kind);
    // Fourteen events give eight. The release comes before the pause, so nothing stays pressed
    // while the app is away, and the window close and SDL_QUIT together give one Quit.
    EXPECT_EQ(kinds, (std::vector<K>{K::Back, K::Back, K::PointerDown, K::PointerUp, K::Pause, K::Resume, K::Resize,
                                     K::Quit}));
    // The release made by minimising has the place of the press: 10 * 2 = 20 across and 1920 - 10
    // * 2 = 1900 up.
    EXPECT_TRUE(Is(out[3], K::PointerUp, 20, 1900));
    // Resize carries the drawable size, not the window's 540 by 960.
    EXPECT_TRUE(Is(out[6], K::Resize, 1080, 1920));
}

// The whole window device on SDL's dummy video driver: no display needed.
TEST(SdlDeviceTest, OffscreenWindowResizesDrawsAndQuits) {
    const char* prev = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::optional<std::string> saved = prev ? std::optional<std::string>(prev) : std::nullopt;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    plat::Log log;
    log.SetCapture(true);
    log.SetQuiet(true);
    plat::SdlDeviceOptions opt;
    opt.audio = false;
    opt.width = 180;
    opt.height = 320;
    opt.dpi = 200;
    auto device = plat::SdlDevice::Open(log, opt);
    // Put back right after opening, so that a skip or a failed ASSERT below cannot leave the dummy
    // driver set for later tests.
    if (saved)
        setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    if (!device) GTEST_SKIP() << "no dummy video driver in this SDL";

    EXPECT_EQ(device->width(), 180);
    EXPECT_EQ(device->height(), 320);
    EXPECT_EQ(device->dpi(), 200);
    plat::MemoryStore store;
    plat::ManualClock clock;
    // The world is given pointers to the objects above; declared last, it is destroyed before
    // them.
    eng::World world(eng::Services{device.get(), &store, &clock, nullptr, nullptr, &log});
    world.Create("Main Camera").Add<eng::Camera>().background = {1, 0.5f, 0, 1};

    SDL_SetWindowSize(device->window(), 216, 384);
    std::vector<DeviceEvent> events;
    device->Poll(events);
    bool resized = false;
    // Other window events may be queued as well, so the resize is searched for, not expected at a
    // fixed place.
    for (auto& e : events) resized = resized || (e.kind == K::Resize && e.x == 216 && e.y == 384);
    EXPECT_TRUE(resized);
    EXPECT_EQ(device->width(), 216);

    world.Frame(1 / 60.0f);
    SDL_Color c{};
    // Nothing but the camera is in the world, so this pixel shows its background.
    ASSERT_TRUE(device->sdlRenderer().ReadPixel(50, 100, c));
    EXPECT_EQ(c.r, 255);
    // 0.5 * 255 is 127.5, so rounding either way passes.
    EXPECT_NEAR(c.g, 128, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued before the loop starts, as nothing else in this test would end it.
    SDL_PushEvent(&quit);
    EXPECT_EQ(app::RunWindowed(world, *device), 0);
    EXPECT_TRUE(world.quitRequested());
}

}  // namespace
