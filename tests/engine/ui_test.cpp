/*
 * Drives the engine's UI components on a simulated screen and checks hit testing, button looks and
 * clicks, scroll motion, grid placement, group inheritance and reading fields by name. Gestures go
 * through the rig: one pointer event is queued on the device, then a frame runs so that the world
 * takes it in. Pointer points are in screen pixels while rectangles are in canvas units, two to a
 * pixel in the numbers used here. Hit testing, layout and group queries are called directly and
 * need no frame. Each test builds its own rig, so no state carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/registry_json.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "test_world.hpp"

namespace {

using eng::Object;
using eng::Vec2;

struct Rig : coretest::UiRig {
    void Frame() { Step(); }
    void Push(plat::DeviceEvent::Kind k, Vec2 p) { device.Push(k, p); }
    // Down and up go in separate frames, so a button is seen pressed for one frame before the
    // release turns it into a click. Both events carry the same point, which keeps the tap from
    // reading as a drag.
    void Tap(Vec2 p) {
        Push(plat::DeviceEvent::Kind::PointerDown, p);
        Frame();
        Push(plat::DeviceEvent::Kind::PointerUp, p);
        Frame();
    }
    // Press at p, then move by step once a frame, `moves` times; the pointer stays down.
    Vec2 DragBy(Vec2 p, Vec2 step, int moves) {
        Push(plat::DeviceEvent::Kind::PointerDown, p);
        Frame();
        for (int i = 0; i < moves; ++i) {
            p = p + step;
            Push(plat::DeviceEvent::Kind::PointerMove, p);
            Frame();
        }
        return p;
    }
    void Release(Vec2 p) {
        Push(plat::DeviceEvent::Kind::PointerUp, p);
        Frame();
    }
};

// ---- hit testing

TEST(UiHit, TopmostTargetWinsAndBlockersAreSkipped) {
    Rig r;
    Object& back = r.Ui("Back", nullptr, {0, 0}, {800, 800});
    back.Add<eng::Image>();
    Object& front = r.Ui("Front", nullptr, {0, 0}, {200, 200});
    auto& frontImage = front.Add<eng::Image>();
    Object& panel = r.Ui("Panel", nullptr, {0, 0}, {400, 400});
    auto& group = panel.Add<eng::GroupFade>();
    Object& cover = r.Ui("Cover", &panel, {0, 0}, {300, 300});
    cover.Add<eng::Image>();
    cover.Add<eng::Button>();
    auto& label = r.Ui("Label", nullptr, {0, 0}, {100, 100}).Add<eng::Text>();
    label.text = "labels let touches through";
    // The rectangles share one centre, so this point lies inside all of them and the order of
    // siblings, not position, decides who is hit. Label comes last and therefore lies on top, yet
    // it is no case's result.
    const Vec2 centre = r.ScreenOf(front);

    struct Case {
        const char* what;
        bool groupBlocks, frontTarget, frontEnabled;
        const Object* expected;
    };
    const Case cases[] = {
        {"later sibling's child over earlier siblings", true, true, true, &cover},
        {"group that lets raycasts through skips the cover", false, true, true, &front},
        {"image that is no target", false, false, true, &back},
        {"disabled image", false, true, false, &back},
    };
    for (const Case& c : cases) {
        group.blocksRaycasts = c.groupBlocks;
        frontImage.raycastTarget = c.frontTarget;
        frontImage.SetEnabled(c.frontEnabled);
        EXPECT_EQ(r.world.HitTest(centre), c.expected) << c.what;
    }
    // Outside every rectangle: nothing.
    EXPECT_EQ(r.world.HitTest({5, 5}), nullptr);
    // A disabled raycaster on the canvas lets nothing on it be hit.
    group.blocksRaycasts = true;
    r.canvas->Add<eng::PointerRaycaster>().SetEnabled(false);
    EXPECT_EQ(r.world.HitTest(centre), nullptr);
}

TEST(UiHit, TurnedRectanglesAndScrollClipping) {
    Rig r;
    // A long thin bar turned by 90 degrees: hit along its new (vertical) length only.
    Object& bar = r.Ui("Bar", nullptr, {0, 0}, {600, 40});
    bar.Add<eng::Image>();
    // Turned upright, the bar reaches 300 canvas units, or 150 pixels, above and below its centre
    // but just 20 units to each side. The 120 pixel probe is thus inside vertically and outside
    // sideways.
    bar.SetLocalRotation(90);
    Vec2 c = r.ScreenOf(bar);
    EXPECT_EQ(r.world.HitTest(c + Vec2{0, 120}), &bar);    // 240 canvas units up
    EXPECT_EQ(r.world.HitTest(c + Vec2{120, 0}), nullptr);  // where it lay before turning

    // Content scrolled out of a scroll view's window cannot be touched.
    Object& view = r.Ui("View", nullptr, {0, 600}, {400, 200});
    auto& scroll = view.Add<eng::ScrollView>();
    Object& content = r.Ui("Content", &view, {0, 0}, {400, 1000});
    scroll.content = &content;
    // The window reaches 100 units above and below the view's centre, and the item spans 250 to
    // 350 above it, so it is wholly clipped. Shifting the content by -300 brings the item to the
    // window's middle.
    Object& item = r.Ui("Item", &content, {0, 300}, {100, 100});
    item.Add<eng::Image>();
    EXPECT_EQ(r.world.HitTest(r.ScreenOf(item)), nullptr);
    content.SetAnchoredPosition({0, -300});
    EXPECT_EQ(r.world.HitTest(r.ScreenOf(item)), &item);
}

// ---- buttons

struct ButtonRig : Rig {
    Object* obj;
    eng::Button* button;
    eng::Image* image;
    int clicks = 0;
    ButtonRig() {
        obj = &Ui("Button", nullptr, {0, 0}, {300, 150});
        image = &obj->Add<eng::Image>();
        button = &obj->Add<eng::Button>();
        // The listener keeps this rig's address, so a ButtonRig has to stay where it was built; a
        // copy would still count clicks on the first one.
        button->AddListener([this] { ++clicks; });
    }
};

TEST(UiButton, TapClicksAndCallsBoundOperations) {
    ButtonRig r;
    Object& bar = r.Ui("Bar", nullptr, {0, 500}, {300, 50});
    auto& fill = bar.Add<eng::Image>();
    // A bound call names its work in text: component type and operation are strings, and the
    // argument's kind has to match what the operation takes, a float for SetFill. It is added
    // beside the listener, so one click has to run both.
    eng::BoundCall call;
    call.target = &bar;
    call.component = "Image";
    call.op = "SetFill";
    call.arg.kind = eng::ArgKind::Float;
    call.arg.f = 0.25f;
    r.button->onClick.calls.push_back(call);

    r.Tap(r.ScreenOf(*r.obj));
    EXPECT_EQ(r.clicks, 1);
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.25f);
    EXPECT_EQ(eng::Selection::Get(r.world), r.obj);

    // Released somewhere else: no click.
    r.Push(plat::DeviceEvent::Kind::PointerDown, r.ScreenOf(*r.obj));
    r.Frame();
    r.Release({5, 5});
    EXPECT_EQ(r.clicks, 1);
}

TEST(UiButton, PressedAndGreyedLooks) {
    ButtonRig r;
    const Vec2 at = r.ScreenOf(*r.obj);
    r.Push(plat::DeviceEvent::Kind::PointerDown, at);
    r.Frame();
    EXPECT_TRUE(r.button->pressed());
    EXPECT_EQ(r.image->tint, r.button->pressedColor);
    r.Release(at);
    EXPECT_EQ(r.image->tint, r.button->normalColor);
    EXPECT_EQ(r.clicks, 1);

    r.button->SetInteractable(false);
    // No frame runs between the call and this check, so SetInteractable has to repaint the image
    // itself.
    EXPECT_EQ(r.image->tint, r.button->disabledColor);
    r.Tap(at);
    EXPECT_EQ(r.clicks, 1);
    EXPECT_FALSE(r.button->pressed());
    EXPECT_EQ(r.image->tint, r.button->disabledColor);
}

// Held, a button squashes; let go, it springs back past its size once and comes to rest at it.
// Switched off it stays opaque, so buttons locked during a transition never fade.
TEST(UiButton, SquashesWhileHeldBouncesBackAndNeverFades) {
    ButtonRig r;
    const Vec2 at = r.ScreenOf(*r.obj);
    r.Push(plat::DeviceEvent::Kind::PointerDown, at);
    for (int i = 0; i < 20; ++i) r.Frame();
    EXPECT_NEAR(r.obj->poseScale().x, r.button->pressedScale.x, 0.01f);
    EXPECT_NEAR(r.obj->poseScale().y, r.button->pressedScale.y, 0.01f);
    EXPECT_EQ(r.obj->localScale().y, 1.0f) << "the object's own scale stays free for animations";
    r.Release(at);
    // The overshoot may fall on any frame, so the peak is tracked through the whole run: it has to
    // pass 1.02, while the last frame has to be exactly 1. The spring must therefore end by
    // landing on the size, not by creeping ever closer.
    float highest = 0;
    for (int i = 0; i < 120; ++i) {
        r.Frame();
        highest = std::max(highest, r.obj->poseScale().y);
    }
    EXPECT_GT(highest, 1.02f) << "no bounce";
    EXPECT_EQ(r.obj->poseScale().y, 1.0f);
    EXPECT_EQ(r.obj->poseScale().x, 1.0f);

    r.button->SetInteractable(false);
    r.Frame();
    EXPECT_EQ(r.image->tint.a, 1.0f);
}

TEST(UiButton, GroupThatIsNotInteractableLocksButtonsBelow) {
    ButtonRig r;
    Object& panel = r.Ui("Panel", nullptr, {0, 0}, {1080, 1920});
    auto& group = panel.Add<eng::GroupFade>();
    r.obj->SetParent(&panel, false);
    group.interactable = false;
    r.Tap(r.ScreenOf(*r.obj));
    EXPECT_EQ(r.clicks, 0);
    EXPECT_EQ(r.image->tint, r.button->disabledColor);  // greyed once the frame is over
    r.button->Click();
    EXPECT_EQ(r.clicks, 0);

    group.interactable = true;
    r.Tap(r.ScreenOf(*r.obj));
    EXPECT_EQ(r.clicks, 1);
}

// The look follows groups that come, go quiet or change after the button was first drawn.
TEST(UiButton, LookFollowsAGroupAddedAboveLater) {
    ButtonRig r;
    Object& panel = r.Ui("Panel", nullptr, {0, 0}, {1080, 1920});
    r.obj->SetParent(&panel, false);
    // From here on nothing touches the button itself: adding, changing and disabling the group
    // happen on the parent, and one frame each has to be enough for the tint to follow. A button
    // that repainted only on its own events would keep the old colour.
    r.Frame();
    EXPECT_EQ(r.image->tint, r.button->normalColor);
    auto& group = panel.Add<eng::GroupFade>();
    group.interactable = false;
    r.Frame();
    EXPECT_EQ(r.image->tint, r.button->disabledColor);
    group.SetEnabled(false);
    r.Frame();
    EXPECT_EQ(r.image->tint, r.button->normalColor);
}

TEST(UiSelection, OnePerWorldAndForgottenWithItsObject) {
    ButtonRig a;
    Rig b;
    a.Tap(a.ScreenOf(*a.obj));
    EXPECT_EQ(eng::Selection::Get(a.world), a.obj);
    EXPECT_EQ(eng::Selection::Get(b.world), nullptr);
    a.world.Destroy(*a.obj);
    a.Frame();
    EXPECT_EQ(eng::Selection::Get(a.world), nullptr);
}

// ---- scroll views

struct ScrollRig : Rig {
    Object* view;
    Object* content;
    eng::ScrollView* scroll;
    ScrollRig(eng::ScrollMovement movement = eng::ScrollMovement::Elastic) {
        // A 600 x 800 window on a 600 x 3000 column whose top starts at the window's top.
        view = &Ui("Scroll", nullptr, {0, 0}, {600, 800});
        content = &Ui("Content", view, {0, 0}, {600, 3000});
        auto& cr = content->rect();
        // With anchors and pivot at the top middle, the content's anchored y is how far the column
        // has moved up: 0 shows its top, and 3000 - 800 = 2200 shows its bottom. The expected
        // positions in the scroll tests are read on this scale.
        cr.anchorMin = cr.anchorMax = cr.pivot = {0.5f, 1};
        content->Add<eng::Image>();
        scroll = &view->Add<eng::ScrollView>();
        scroll->content = content;
        scroll->horizontal = false;
        scroll->movementType = movement;
    }
    float y() const { return content->anchoredPosition().y; }
};

TEST(UiScroll, DragFollowsThePointerThenCoastsSlowingDown) {
    ScrollRig r;
    // 6 moves of 20 pixels up: 240 canvas units, sideways movement ignored.
    Vec2 end = r.DragBy({270, 400}, {3, 20}, 6);
    EXPECT_TRUE(r.scroll->dragging());
    // Six moves of 20 pixels make 120 pixels, or 240 units, so no travel may be lost at the start
    // of the drag before it is recognised.
    EXPECT_NEAR(r.y(), 240, 0.01);
    EXPECT_FLOAT_EQ(r.content->anchoredPosition().x, 0);
    r.Release(end);
    EXPECT_FALSE(r.scroll->dragging());

    float lastV = r.scroll->velocity.y, lastY = r.y();
    ASSERT_GT(lastV, 500);
    int frames = 0;
    // The frame cap keeps a scroll that never slows from hanging the test. Speed has to fall on
    // every frame, but the position is compared only while some speed is left, since the last step
    // may zero it without moving.
    while (r.scroll->velocity.y > 0 && frames < 600) {
        r.Frame();
        ++frames;
        EXPECT_LT(r.scroll->velocity.y, lastV);
        if (r.scroll->velocity.y > 0) {
            EXPECT_GT(r.y(), lastY);
        }
        lastV = r.scroll->velocity.y;
        lastY = r.y();
    }
    EXPECT_FLOAT_EQ(r.scroll->velocity.y, 0);
    EXPECT_GT(r.y(), 400);   // it carried on well past the release point
    EXPECT_LE(r.y(), 2200);  // and stayed inside the column
    r.Frame();
    EXPECT_FLOAT_EQ(r.y(), lastY);

    // A velocity set from code coasts the same way.
    r.scroll->velocity = {0, -600};
    r.Frame();
    EXPECT_LT(r.y(), lastY);
}

TEST(UiScroll, PullingPastTheEndStretchesOrStopsThenSettles) {
    for (auto movement : {eng::ScrollMovement::Elastic, eng::ScrollMovement::Clamped}) {
        ScrollRig r(movement);
        const bool elastic = movement == eng::ScrollMovement::Elastic;
        // Pull down 200 pixels (400 canvas units) from the top end.
        Vec2 end = r.DragBy({270, 600}, {0, -40}, 5);
        // The five moves pull 400 units past the top, where y would be -400 if nothing resisted.
        // Elastic keeps part of that, Clamped none, and after the release both have to end at 0
        // with no speed left.
        if (elastic) {
            EXPECT_LT(r.y(), -20) << "stretches";
            EXPECT_GT(r.y(), -400) << "but less than the finger moved";
        } else {
            EXPECT_NEAR(r.y(), 0, 1e-3);
        }
        r.Release(end);
        for (int i = 0; i < 90; ++i) r.Frame();
        EXPECT_NEAR(r.y(), 0, 0.5) << (elastic ? "springs back" : "stays at the end");
        EXPECT_FLOAT_EQ(r.scroll->velocity.y, 0);
    }
}

TEST(UiScroll, ButtonsInsideClickOnTapButNotAfterADrag) {
    ScrollRig r;
    Object& item = r.Ui("Item", r.content, {0, -200}, {300, 150});
    item.rect().anchorMin = item.rect().anchorMax = {0.5f, 1};
    item.Add<eng::Image>();
    auto& button = item.Add<eng::Button>();
    int clicks = 0;
    button.AddListener([&] { ++clicks; });

    r.Tap(r.ScreenOf(item));
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(r.y(), 0);

    // Four moves of 15 pixels scroll by about 120 units, and the item travels with the pointer. It
    // is therefore still under it at the release, so it is the lost press that prevents a click,
    // not a miss.
    Vec2 end = r.DragBy(r.ScreenOf(item), {0, 15}, 4);
    EXPECT_FALSE(button.pressed());  // the scroll view took the press over
    r.Release(end);
    EXPECT_EQ(clicks, 1);
    EXPECT_GT(r.y(), 100);
}

TEST(UiScroll, NormalizedPositionSpansTheScrollRange) {
    ScrollRig r;
    EXPECT_FLOAT_EQ(r.scroll->normalizedPosition().y, 1);  // at the top
    // The vertical scale runs from 1 at the top to 0 at the bottom, so y = (1 - n) * 2200: 0.5
    // gives 1100.
    r.scroll->SetVerticalNormalized(0);
    EXPECT_NEAR(r.y(), 2200, 0.01);
    r.scroll->SetVerticalNormalized(0.5f);
    EXPECT_NEAR(r.y(), 1100, 0.01);
    EXPECT_NEAR(r.scroll->normalizedPosition().y, 0.5f, 1e-4);
}

// ---- layout and groups

TEST(UiGrid, PlacesActiveChildrenRowByRowFromTheUpperLeft) {
    Rig r;
    Object& grid = r.Ui("Grid", nullptr, {0, 0}, {500, 100});
    auto& layout = grid.Add<eng::GridLayout>();
    layout.cellSize = {100, 50};
    layout.spacing = {10, 20};
    layout.padding = {5, 7};
    layout.constraintCount = 2;
    layout.fitHeight = true;
    std::vector<Object*> cells;
    for (int i = 0; i < 6; ++i) cells.push_back(&r.Ui("Cell" + std::to_string(i), &grid, {}, {1, 1}));
    cells[1]->SetActive(false);  // takes no cell
    layout.Layout();

    // Positions of the cell centres relative to the grid's upper-left corner.
    const Vec2 expected[] = {{55, -32}, {0, 0}, {165, -32}, {55, -102}, {165, -102}, {55, -172}};
    // The first centre is half a cell in from the padding: 5 + 50 = 55 across and 7 + 25 = 32
    // down. Columns then step by 100 + 10 and rows by 50 + 20. With cell 1 inactive, cell 2 moves
    // up into its place at 165; the {0, 0} entry just keeps the indices aligned.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i == 1) continue;
        const auto& cr = *cells[i]->rectOrNull();
        EXPECT_EQ(cr.sizeDelta, (Vec2{100, 50})) << i;
        EXPECT_EQ(cr.anchorMin, (Vec2{0, 1})) << i;
        EXPECT_NEAR(cr.anchoredPosition.x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(cr.anchoredPosition.y, expected[i].y, 1e-4) << i;
    }
    EXPECT_NEAR(grid.rectSize().y, 7 + 3 * 50 + 2 * 20, 1e-4);  // three rows

    layout.constraintCount = 0;  // as many columns as fit: (500 - 5 + 10) / 110 -> 4
    EXPECT_EQ(layout.columns(), 4);
}

TEST(UiGroup, NestedGroupsMultiplyAndCanIgnoreTheirParents) {
    Rig r;
    Object& outer = r.Ui("Outer", nullptr, {}, {10, 10});
    auto& og = outer.Add<eng::GroupFade>();
    og.alpha = 0.5f;
    Object& inner = r.Ui("Inner", &outer, {}, {10, 10});
    auto& ig = inner.Add<eng::GroupFade>();
    ig.alpha = 0.5f;
    ig.interactable = true;
    og.interactable = false;
    Object& leaf = r.Ui("Leaf", &inner, {}, {10, 10});
    // Walking up from the leaf, alpha is multiplied, 0.5 * 0.5 = 0.25, and interactable needs both
    // groups to agree, so the outer false wins over the inner true.
    EXPECT_FLOAT_EQ(eng::GroupAlpha(leaf), 0.25f);
    EXPECT_FALSE(eng::GroupInteractable(leaf));
    ig.ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(eng::GroupAlpha(leaf), 0.5f);
    EXPECT_TRUE(eng::GroupInteractable(leaf));
    // Once disabled, the inner group drops both its factor and its cut-off, so the outer group is
    // reached again and this 0.5 is the outer alpha.
    ig.SetEnabled(false);
    og.ignoreParentGroups = false;
    EXPECT_FLOAT_EQ(eng::GroupAlpha(leaf), 0.5f);  // a disabled group counts for nothing
}

TEST(UiRegistry, TypesLoadByNameWithTheirFieldsAndOperations) {
    Rig r;
    const eng::TypeInfo* image = eng::Registry::Global().Find("Image");
    ASSERT_NE(image, nullptr);
    for (const char* f : {"sprite", "color", "raycastTarget", "fillMethod", "fillAmount", "fillOrigin",
                          "fillClockwise", "preserveAspect"})
        EXPECT_NE(image->field(f), nullptr) << f;
    ASSERT_NE(image->op("SetFill"), nullptr);
    EXPECT_EQ(image->op("SetFill")->arg, eng::ArgKind::Float);

    // Enumerations read by name and refuse unknown names with the list of choices.
    auto& img = r.Ui("I", nullptr, {}, {10, 10}).Add<eng::Image>();
    // A minimal load context: deferred lookups are dropped and no templates come back. Enumeration
    // fields do not refer to other objects, so reading them gets by without either.
    struct NoLoad : eng::LoadContext {
        void Defer(std::string, std::function<bool(Object*, std::string&)>) override {}
        eng::Template LoadTemplate(const std::string&, std::string&) override { return nullptr; }
    } ctx;
    std::string err;
    EXPECT_TRUE(eng::ReadField(*image->field("fillMethod"), img, eng::Json("Radial360"), ctx, err)) << err;
    EXPECT_EQ(img.fillMethod, eng::FillMethod::Radial360);
    EXPECT_FALSE(eng::ReadField(*image->field("fillMethod"), img, eng::Json("Diagonal"), ctx, err));
    EXPECT_NE(err.find("Horizontal"), std::string::npos) << err;
    const eng::TypeInfo* text = eng::Registry::Global().Find("Text");
    ASSERT_NE(text, nullptr);
    auto& label = r.Ui("L", nullptr, {}, {10, 10}).Add<eng::Text>();
    EXPECT_TRUE(eng::ReadField(*text->field("alignment"), label, eng::Json("LowerRight"), ctx, err)) << err;
    EXPECT_EQ(label.alignment, eng::TextAlign::LowerRight);
}

}  // namespace
