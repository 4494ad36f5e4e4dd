// The user-interface layer: images, text labels, buttons, scroll views, grid layouts and group fades,
// and the one selected control of a world. These components live on rectangle objects under a
// Canvas; draw.cpp turns them into draw commands and World::HitTest asks them whether they take the
// pointer.
//
// Units: rectangles, font sizes, scroll velocities and grid cells are in the parent's local units,
// which are canvas units for anything laid out under a canvas at scale 1.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/draw.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/registry.hpp"

namespace eng {

class Object;
class World;
class GroupFade;

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
enum class ScrollMovement { Unrestricted, Elastic, Clamped };

template <>
struct EnumNames<FillMethod> {
    static const std::vector<std::pair<const char*, FillMethod>>& Get();
};
template <>
struct EnumNames<TextAlign> {
    static const std::vector<std::pair<const char*, TextAlign>>& Get();
};
template <>
struct EnumNames<ScrollMovement> {
    static const std::vector<std::pair<const char*, ScrollMovement>>& Get();
};

// A sprite (or a plain colour when sprite is empty) stretched over the object's rectangle.
class Image : public Component {
public:
    std::string sprite;
    Color color;
    bool raycastTarget = true;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // 0..1; values outside are clamped when drawn
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    // With preserveAspect, fills the rest of the rectangle from the sprite's own edges instead of
    // leaving it empty: its outer strip mirrored at the left and right, its top and bottom rows
    // drawn on above and below. A background drawn for the reference canvas then covers any screen
    // shape without being squashed or cut.
    bool extendEdges = false;
    // With extendEdges, the sides repeat the sprite's outermost column instead of mirroring it (for
    // a picture whose edges are cut through something that must not show twice).
    bool edgesRepeat = false;
    // Multiplies color when drawn; controls such as Button set it for their pressed and greyed
    // looks, so the colour authored in the scene is never overwritten. Not saved.
    Color tint;

    bool HitsPointer(Vec2 worldPoint) const override;

    void SetFill(float amount) { fillAmount = Clamp01(amount); }
    void SetSprite(const std::string& name) { sprite = name; }
    void SetAlpha(float a) { color.a = Clamp01(a); }
    void SetRaycastTarget(bool on) { raycastTarget = on; }
};

// A label. The renderer lays the text out inside the object's rectangle.
class Text : public Component {
public:
    std::string text;
    Color color{0.2f, 0.2f, 0.2f, 1};
    float fontSize = 40;  // canvas units (the parent's local units)
    TextAlign alignment = TextAlign::MiddleCenter;
    bool wrap = true;
    bool bold = false;
    bool raycastTarget = false;

    bool HitsPointer(Vec2 worldPoint) const override;

    void SetText(const std::string& t) { text = t; }
    void SetAlpha(float a) { color.a = Clamp01(a); }
    void SetFontSize(float s) { fontSize = s; }
};

// Calls onClick when the pointer is pressed and released on it without dragging away.
//
// The pressed look is motion first: the button squashes to pressedScale while it is held and
// springs back with a bounce when let go (through the object's pose, so its own scale stays free
// for animations). A button that cannot be clicked keeps its colours opaque: buttons are switched
// off for a moment during every transition, and a child must never see them fade.
class Button : public Component {
public:
    bool interactable = true;
    Event onClick;
    Ref<Image> targetGraphic;  // empty: the Image on this object
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.93f, 0.93f, 0.93f, 1};
    Color disabledColor{1, 1, 1, 1};
    Vec2 pressedScale{1.07f, 0.88f};  // [1, 1]: no squash

    void OnEnable() override;
    void OnDisable() override;
    void OnAfterFrame() override;
    void OnAnimate(float dt) override;
    void OnPointerPress(const PointerEvent&) override;
    void OnPointerRelease(const PointerEvent&) override;
    void OnPointerClick(const PointerEvent&) override;

    // Plain C++ handlers, called after the bound calls (for buttons that code builds at run time).
    // Not copied with the object.
    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }

    void SetInteractable(bool on);
    // Interactable, enabled, active, and no GroupFade above says otherwise.
    bool IsClickable() const;
    bool pressed() const { return pressed_; }
    Image* target() const;
    // Runs the click as if the player had tapped; nothing when not clickable.
    void Click();
    void Select();

private:
    void ApplyLook();
    // GroupInteractable(object()) for the look, asked every frame: the groups above are found
    // again only when the tree changes (components come and go only with it).
    bool GroupsInteractable() const;
    mutable std::vector<const GroupFade*> groups_;  // the first of each object up the chain
    mutable unsigned long long groupsVersion_ = 0;
    bool pressed_ = false;
    Vec2 squash_{1, 1}, squashSpeed_{0, 0};  // the spring of the pressed look
    std::vector<std::function<void()>> listeners_;
};

// The one selected control of each world (the last button pressed, or what code selects).
// Kept per world in a small map keyed by the world's address; entries are weak references, so a
// destroyed object, or a world that has gone, reads as no selection.
class Selection {
public:
    static void Set(World& world, Object* obj);
    static void Set(Object& obj);
    static Object* Get(const World& world);
    static void Clear(World& world) { Set(world, nullptr); }
};

// Drags its content rectangle with the pointer, coasts after release and keeps the content inside
// the view rectangle (elastic or clamped). Descendants are clipped to the view rectangle when drawn
// and when hit.
class ScrollView : public Component {
public:
    Ref<Object> content;   // a rectangle child whose anchored position moves
    Ref<Object> viewport;  // the visible rectangle; empty: this object's
    bool horizontal = true;
    bool vertical = true;
    ScrollMovement movementType = ScrollMovement::Elastic;
    float elasticity = 0.1f;         // seconds the content takes to spring back
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity *= pow(rate, dt) while coasting
    Vec2 velocity;                   // content units per second (canvas units)

    void OnPointerDragBegin(const PointerEvent& ev) override;
    void OnPointerDrag(const PointerEvent& ev) override;
    void OnPointerDragEnd(const PointerEvent& ev) override;
    void OnAnimate(float dt) override;
    void OnDisable() override;

    bool dragging() const { return dragging_; }
    void StopMovement() { velocity = {}; }
    Object& viewObject() const;
    // 0 at the left / bottom end of the scroll range, 1 at the right / top.
    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    void SetHorizontalNormalized(float x);
    void SetVerticalNormalized(float y);
    // How far the content must move (in its parent's units) to sit inside the view again after
    // moving it by delta; zero inside.
    Vec2 OutOfBounds(Vec2 delta = {}) const;

private:
    struct Bounds {
        Vec2 min, max;
    };
    Bounds ContentInView() const;      // content bounds in the view's local units
    Bounds ViewRect() const;
    Vec2 PointerInContentParent(Vec2 screen) const;
    Vec2 ContentToView(Vec2 v) const;  // vectors between content-parent and view units
    Vec2 ViewToContent(Vec2 v) const;
    void SetContentPosition(Vec2 p);
    bool dragging_ = false;
    Vec2 pointerStart_;
    Vec2 contentStart_;
    Vec2 prevPosition_;
    bool hasPrev_ = false;
};

// Places the active child rectangles in a grid of equal cells, row by row from the upper left.
class GridLayout : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Vec2 padding{0, 0};      // left and top
    int constraintCount = 0; // columns; 0 or less: as many as fit the width
    bool fitHeight = false;  // grow or shrink this rectangle to the rows' height

    void OnEnable() override { Layout(); }
    void OnStart() override { Layout(); }
    void OnAfterFrame() override { Layout(); }
    void Layout();
    int columns() const;
};

// Clips everything below it to its own rectangle, as a scroll view clips its content: a window
// through which a larger picture shows. Parts outside can neither be seen nor touched.
class RectMask : public Component {};

// Fades and locks everything below it (its own object included). Nested groups multiply their
// alphas unless one ignores its parents.
class GroupFade : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void SetAlpha(float a) { alpha = Clamp01(a); }
    void SetInteractable(bool on) { interactable = on; }
    void SetBlocksRaycasts(bool on) { blocksRaycasts = on; }
};

// Effective group values at an object (product of the alphas; false if any group says false).
float GroupAlpha(const Object& obj);
bool GroupInteractable(const Object& obj);
bool GroupBlocksRaycasts(const Object& obj);

// Whether a world point lies inside the object's rectangle as placed in the world (turned, scaled
// or mirrored).
bool RectContains(const Object& obj, Vec2 worldPoint);
// Whether UI on obj may take a pointer at worldPoint: no group above blocks raycasts and the point
// is inside the view of every scroll view above.
bool UiRaycastAllowed(const Object& obj, Vec2 worldPoint);

// The filled part of a unit square, as triangles (three points each), for an image's fill. Points
// are (s, t) with s to the right and t up, both 0..1. Nothing for an empty fill.
void FillTriangles(FillMethod method, float amount, int origin, bool clockwise, std::vector<Vec2>& out);

void RegisterUiTypes();

}  // namespace eng
