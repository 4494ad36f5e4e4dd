// Pointer dispatch: which object is hit, how unhandled hooks bubble, drags, releases and clicks.
#include "test_world.hpp"

namespace coretest {
namespace {

using eng::Object;
using eng::Vec2;
using Lines = std::vector<std::string>;

const Vec2 kCentre{270, 480};  // the world origin and the canvas centre

// Each row builds a fresh world and asks HitTest directly, with no frame stepped first. Together
// the world rows fix the precedence: sorting order, then nearness, then later creation. Canvases
// come before the world altogether.
TEST(EnginePointer, HitTestPicksTheTopmostTarget) {
    struct Row {
        const char* name;
        std::function<void(TestWorld&)> build;
        const char* want;  // nullptr: nothing is hit
    } rows[] = {
        {"canvas over world, whatever the world's order and depth",
         [](TestWorld& t) {
             // W has both a nearer depth, as smaller z is closer, and a high sorting order, yet
             // neither lets it beat the canvas.
             Object& w = t.Make("W", nullptr, {0, 0, -5});
             t.Box(w, {4, 4});
             t.Rec(w).sorting = 10;
             t.MakeUi("C", t.MakeCanvas("Canvas"), {200, 200});
         },
         "C"},
        {"later canvas sibling over earlier",
         [](TestWorld& t) {
             Object& c = t.MakeCanvas("Canvas");
             t.MakeUi("A", c, {200, 200});
             // Shifted by 40 but 200 wide, B reaches from -60 to 140 around the centre, so both
             // siblings lie under the pointer.
             t.MakeUi("B", c, {200, 200}, {40, 0});
         },
         "B"},
        {"child over its parent",
         [](TestWorld& t) { t.MakeUi("Button", t.MakeUi("Panel", t.MakeCanvas("Canvas"), {400, 400}), {100, 100}); },
         "Button"},
        {"canvas of higher sort order over a later one",
         [](TestWorld& t) {
             // Top is created first, so only its sort order of 1 against 0 can make A win.
             t.MakeUi("A", t.MakeCanvas("Top", 1), {200, 200});
             t.MakeUi("B", t.MakeCanvas("Low", 0), {200, 200});
         },
         "A"},
        {"a canvas whose raycaster is off lets the world be hit",
         [](TestWorld& t) {
             t.Box(t.Make("W"), {4, 4});
             Object& c = t.MakeCanvas("Canvas");
             c.Add<eng::PointerRaycaster>().SetEnabled(false);
             t.MakeUi("C", c, {200, 200});
         },
         "W"},
        {"world: later over earlier",
         [](TestWorld& t) {
             t.Box(t.Make("A"));
             // The 0.2 shift leaves B over the origin; depth and sorting are equal, so creation
             // order decides.
             t.Box(t.Make("B", nullptr, {0.2f, 0, 0}));
         },
         "B"},
        {"world: higher sorting order over later and nearer",
         [](TestWorld& t) {
             Object& a = t.Make("A");
             t.Box(a);
             // A is both earlier and farther away, so it wins by sorting order alone.
             t.Rec(a).sorting = 1;
             t.Box(t.Make("B", nullptr, {0, 0, -1}));
         },
         "A"},
        {"world: nearer over later",
         [](TestWorld& t) {
             // A is the earlier one, which shows that depth is compared before creation order.
             t.Box(t.Make("A", nullptr, {0, 0, -1}));
             t.Box(t.Make("B"));
         },
         "A"},
        {"inactive objects and disabled areas are passed over",
         [](TestWorld& t) {
             t.Box(t.Make("A"));
             // B and C both come after A at the same spot, so either would win if it were not
             // skipped.
             Object& b = t.Make("B");
             t.Box(b);
             b.SetActive(false);
             t.Box(t.Make("C")).SetEnabled(false);
         },
         "A"},
        {"nothing under the pointer", [](TestWorld& t) { t.Box(t.Make("A", nullptr, {3, 3, 0})); }, nullptr},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorld t;
        r.build(t);
        Object* hit = t.world.HitTest(kCentre);
        EXPECT_EQ(hit ? hit->name() : "(none)", r.want ? r.want : "(none)");
    }
}

// Panel, a world object without an area, and Button below it with one. Button handles only the
// given hooks; the others bubble to Panel, which handles all of them.
TEST(EnginePointer, UnhandledHooksBubbleToTheParent) {
    // The rows show that each hook looks for its handler separately: when Panel takes the press,
    // Button can still get the click.
    struct Row {
        unsigned buttonHandles;
        Lines want;
    } rows[] = {
        {0, {"Panel.OnPointerPress", "Panel.OnPointerRelease", "Panel.OnPointerClick"}},
        {kPress, {"Button.OnPointerPress", "Panel.OnPointerRelease", "Panel.OnPointerClick"}},
        {kClick, {"Panel.OnPointerPress", "Panel.OnPointerRelease", "Button.OnPointerClick"}},
        {kAllPointer, {"Button.OnPointerPress", "Button.OnPointerRelease", "Button.OnPointerClick"}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.buttonHandles);
        TestWorld t;
        Object& panel = t.Make("Panel");
        t.Rec(panel);
        Object& button = t.Make("Button", &panel);
        t.Box(button);
        t.Rec(button).pointerHooks = r.buttonHandles;
        t.Step();
        // Drops the hooks recorded while the objects started up, so the list holds just what the
        // pointer caused.
        t.hooks.Take();
        // Press and release arrive with no frame between them, and both must still be delivered,
        // in order.
        t.Down(kCentre);
        t.Up(kCentre);
        t.Step();
        EXPECT_EQ(Only(t.hooks.Take(), {"OnPointer"}), r.want);
    }
}

TEST(EnginePointer, DragBeginsPastTheThresholdOnThePressedObject) {
    TestWorld t;
    Object& a = t.Make("A");
    t.Box(a);
    t.Rec(a);
    t.Step();
    t.hooks.Take();
    // Sends one event, runs one frame and returns the pointer hooks of that frame alone, so the
    // checks below pin down which frame a hook belongs to.
    auto frame = [&t](void (TestWorld::*ev)(Vec2), Vec2 p) {
        (t.*ev)(p);
        t.Step();
        return Only(t.hooks.Take(), {"OnPointer"});
    };
    EXPECT_EQ(frame(&TestWorld::Down, kCentre), Lines{"A.OnPointerPress"});
    EXPECT_EQ(frame(&TestWorld::Move, kCentre + Vec2{6, 7}), Lines{}) << "9.2 px at 96 dpi: still a press";
    // The distance is now the root of 64 + 49, about 10.6 pixels, where 6, 7 gave 9.2. The first
    // drag call comes in the same frame as the begin.
    EXPECT_EQ(frame(&TestWorld::Move, kCentre + Vec2{8, 7}), (Lines{"A.OnPointerDragBegin", "A.OnPointerDrag"}));
    // Only 1.4 pixels from the press, but once begun, a drag goes on whatever the distance.
    EXPECT_EQ(frame(&TestWorld::Move, kCentre + Vec2{1, 1}), Lines{"A.OnPointerDrag"});
    // A took both the press and the drag, so its click survives the drag; the order is drag end,
    // release, click.
    EXPECT_EQ(frame(&TestWorld::Up, kCentre + Vec2{1, 1}),
              (Lines{"A.OnPointerDragEnd", "A.OnPointerRelease", "A.OnPointerClick"}));
}

TEST(EnginePointer, ADragTakenByAnAncestorEndsThePressWithoutAClick) {
    TestWorld t;
    Object& scroll = t.Make("Scroll");
    // Scroll leaves out the drag end hook, which is why no such line is expected below.
    t.Rec(scroll).pointerHooks = kDragBegin | kDrag;
    Object& item = t.Make("Item", &scroll);
    t.Box(item);
    t.Rec(item).pointerHooks = kPress | kRelease | kClick;
    t.Step();
    t.hooks.Take();

    t.Down(kCentre);
    t.Step();
    // Twenty pixels pass the threshold. Item has no drag hook, so the drag bubbles to Scroll, and
    // Item gets its release right then, before the first drag call. The later Up over Item
    // therefore brings neither a second release nor a click.
    t.Move(kCentre + Vec2{0, 20});
    t.Step();
    t.Move(kCentre);
    t.Up(kCentre);  // back over the item
    t.Step();
    EXPECT_EQ(Only(t.hooks.Take(), {"OnPointer"}), (Lines{"Item.OnPointerPress", "Scroll.OnPointerDragBegin",
                                                          "Item.OnPointerRelease", "Scroll.OnPointerDrag",
                                                          "Scroll.OnPointerDrag"}));
}

// The pointer always passes over B before the release, and B, which records hooks too, must stay
// silent: the press ties the release to A, and the click also needs the pointer to be over A at
// the end.
TEST(EnginePointer, ReleaseGoesToThePressedObjectAndClicksOnlyOverIt) {
    struct Row {
        const char* name;
        Vec2 releaseAt;
        Lines want;
    } rows[] = {
        {"released over it after wandering off", kCentre + Vec2{5, 5},
         {"A.OnPointerPress", "A.OnPointerRelease", "A.OnPointerClick"}},
        {"released over nothing", kCentre + Vec2{0, 100}, {"A.OnPointerPress", "A.OnPointerRelease"}},
        {"released over another target", kCentre + Vec2{150, 0}, {"A.OnPointerPress", "A.OnPointerRelease"}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorld t;
        Object& a = t.Make("A");
        t.Box(a);
        // Without drag hooks on A or a parent, moving past the threshold starts no drag that would
        // end the press early.
        t.Rec(a).pointerHooks = kPress | kRelease | kClick;
        // Three world units are 150 pixels here, so the moves by 150 land on the middle of B.
        Object& b = t.Make("B", nullptr, {3, 0, 0});
        t.Box(b);
        t.Rec(b);
        t.Step();
        t.hooks.Take();
        t.Down(kCentre);
        t.Step();
        t.Move(kCentre + Vec2{150, 0});  // over B on the way
        t.Step();
        t.Move(r.releaseAt);
        t.Up(r.releaseAt);
        t.Step();
        EXPECT_EQ(Only(t.hooks.Take(), {"OnPointer"}), r.want);
    }
}

}  // namespace
}  // namespace coretest
