/*
 * Decides which UI elements take the pointer and how pressing, scrolling and grid placement change
 * them. Hit tests combine an element's rectangle with the groups, masks and scroll views above it,
 * and clicks are checked against the same groups. Pointer callbacks record state such as a pressed
 * flag or a drag start, and the per-frame OnAnimate hooks turn it into motion: a spring for
 * buttons, coasting and spring-back for scroll content. Scrolling measures in the view's local
 * units but moves content in its parent's units, so offsets are converted both ways.
 * RegisterUiTypes publishes fields and operations by name and has to run before those names are
 * looked up.
 */
#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/object.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"

namespace eng {

// ---- enumerations

const std::vector<std::pair<const char*, FillMethod>>& EnumNames<FillMethod>::Get() {
    // Built on the first call and returned by reference, so callers share one table.
    static const std::vector<std::pair<const char*, FillMethod>> names = {
        {"None", FillMethod::None},
        {"Horizontal", FillMethod::Horizontal},
        {"Vertical", FillMethod::Vertical},
        {"Radial360", FillMethod::Radial360},
    };
    return names;
}

const std::vector<std::pair<const char*, TextAlign>>& EnumNames<TextAlign>::Get() {
    static const std::vector<std::pair<const char*, TextAlign>> names = {
        {"UpperLeft", TextAlign::UpperLeft},     {"UpperCenter", TextAlign::UpperCenter},
        {"UpperRight", TextAlign::UpperRight},   {"MiddleLeft", TextAlign::MiddleLeft},
        {"MiddleCenter", TextAlign::MiddleCenter}, {"MiddleRight", TextAlign::MiddleRight},
        {"LowerLeft", TextAlign::LowerLeft},     {"LowerCenter", TextAlign::LowerCenter},
        {"LowerRight", TextAlign::LowerRight},
    };
    return names;
}

const std::vector<std::pair<const char*, ScrollMovement>>& EnumNames<ScrollMovement>::Get() {
    static const std::vector<std::pair<const char*, ScrollMovement>> names = {
        {"Unrestricted", ScrollMovement::Unrestricted},
        {"Elastic", ScrollMovement::Elastic},
        {"Clamped", ScrollMovement::Clamped},
    };
    return names;
}

// ---- geometry helpers

namespace {

// Positive when b lies counterclockwise of a with y up, zero when the two are parallel.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Returns a reference so loops over both axes can write through it; an index other than 0 means y.
float& Axis(Vec2& v, int i) { return i == 0 ? v.x : v.y; }

}  // namespace

bool RectContains(const Object& obj, Vec2 p) {
    if (!obj.hasRect()) return false;
    Vec3 c[4];
    // The corners are taken in order around the rectangle, so 0-2 and 1-3 are its diagonals, and
    // their cross product is twice its area.
    obj.WorldCorners(c);
    // A flat (zero-area) rectangle takes nothing.
    if (std::fabs(Cross(c[2].xy() - c[0].xy(), c[3].xy() - c[1].xy())) < 1e-12f) return false;
    // Inside a convex quad: on the same side of every edge. Mirrored rectangles wind the other
    // way, so the side is taken from the first edge that decides.
    float side = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = c[i].xy(), b = c[(i + 1) % 4].xy();
        float cr = Cross(b - a, p - a);
        // A point on an edge's line leaves the decision to the other edges, so points on the
        // border count as inside.
        if (cr == 0) continue;
        if (side == 0) {
            side = cr;
        } else if ((cr > 0) != (side > 0)) {
            return false;
        }
    }
    return true;
}

// Multiplies from the object upward: 0.5 here under a parent group of 0.8 gives 0.4, or 0.5 if the
// inner group ignores its parents. A disabled group is skipped together with its
// ignoreParentGroups.
float GroupAlpha(const Object& obj) {
    float a = 1;
    for (const Object* o = &obj; o; o = o->parent()) {
        const GroupFade* g = o->Get<GroupFade>();
        if (!g || !g->enabled()) continue;
        a *= Clamp01(g->alpha);
        if (g->ignoreParentGroups) break;
    }
    return a;
}

namespace {
// One group's say on a flag (interactable, blocksRaycasts) for what lies under it: false refuses;
// last is set when the groups above it have no say.
bool GroupAllows(const GroupFade& g, bool GroupFade::*flag, bool& last) {
    // A disabled group neither refuses nor ends the walk, so last stays as it was.
    if (!g.enabled()) return true;
    last = g.ignoreParentGroups;
    return g.*flag;
}

// The flag is a pointer to member, so one walk serves both interactable and blocksRaycasts. It
// starts at obj itself and stops at the first refusal, or after a group that ignores its parents.
bool ChainAllows(const Object& obj, bool GroupFade::*flag) {
    bool last = false;
    for (const Object* o = &obj; o && !last; o = o->parent())
        if (const GroupFade* g = o->Get<GroupFade>(); g && !GroupAllows(*g, flag, last)) return false;
    return true;
}
}  // namespace

bool GroupInteractable(const Object& obj) { return ChainAllows(obj, &GroupFade::interactable); }

bool GroupBlocksRaycasts(const Object& obj) { return ChainAllows(obj, &GroupFade::blocksRaycasts); }

// The group test includes obj itself, while the clipping loop starts at its parent: a mask or
// scroll view does not clip the object it sits on.
bool UiRaycastAllowed(const Object& obj, Vec2 worldPoint) {
    if (!GroupBlocksRaycasts(obj)) return false;
    // What a scroll view clips away when drawn cannot be touched either.
    for (const Object* o = obj.parent(); o; o = o->parent()) {
        const ScrollView* s = o->Get<ScrollView>();
        // The test uses the view rectangle, which may belong to a separate viewport object; a mask
        // below uses the rectangle of its own object.
        if (s && s->enabled() && !RectContains(s->viewObject(), worldPoint)) return false;
        const RectMask* m = o->Get<RectMask>();
        if (m && m->enabled() && !RectContains(*o, worldPoint)) return false;
    }
    return true;
}

// Replaces whatever out held. Horizontal and vertical fills give one quad; a radial fill gives a
// fan whose triangles wind in the direction of the sweep.
void FillTriangles(FillMethod method, float amount, int origin, bool clockwise, std::vector<Vec2>& out) {
    out.clear();
    if (!(amount > 0)) return;  // also NaN
    amount = std::min(amount, 1.0f);
    // Two triangles sharing the diagonal from (s0, t0) to (s1, t1).
    auto quad = [&out](float s0, float t0, float s1, float t1) {
        out.insert(out.end(), {{s0, t0}, {s0, t1}, {s1, t1}, {s0, t0}, {s1, t1}, {s1, t0}});
    };
    if (method == FillMethod::None || amount >= 1) {
        quad(0, 0, 1, 1);
        return;
    }
    if (method == FillMethod::Horizontal) {
        // Origin 1 fills from the far side: an amount of 0.25 covers s from 0.75 to 1. Other
        // origin values fill from the left.
        if (origin == 1) quad(1 - amount, 0, 1, 1);
        else quad(0, 0, amount, 1);
        return;
    }
    if (method == FillMethod::Vertical) {
        if (origin == 1) quad(0, 1 - amount, 1, 1);
        else quad(0, 0, 1, amount);
        return;
    }
    // Radial: a fan around the centre from the origin edge's midpoint, along the square's border.
    static const float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    // The double remainder also maps negative origins into 0..3: -1 becomes 3, the left edge.
    const float start = kStart[((origin % 4) + 4) % 4];
    const float dir = clockwise ? -1.0f : 1.0f;
    const float sweep = amount * 360;
    const Vec2 centre{0.5f, 0.5f};
    auto border = [&](float deg) {
        float r = deg * kDegToRad, c = std::cos(r), s = std::sin(r);
        // Stretches the unit direction until its longer component is 0.5, which lands on the
        // square's border. At 45 degrees both components are about 0.707, so k is 0.707 and the
        // point is the corner (1, 1). The divisor cannot fall below about 0.707.
        float k = 0.5f / std::max(std::fabs(c), std::fabs(s));
        return Vec2{centre.x + c * k, centre.y + s * k};
    };
    struct Corner {
        float at;  // degrees along the sweep
        Vec2 p;
    };
    static const std::pair<float, Vec2> kCorners[4] = {{45, {1, 1}}, {135, {0, 1}}, {225, {0, 0}}, {315, {1, 0}}};
    std::vector<Corner> corners;
    for (auto& [deg, p] : kCorners) {
        // Degrees from the start to this corner, measured in the sweep's direction. Adding 720
        // keeps the value positive, as fmod would otherwise keep a negative sign. Clockwise from
        // the bottom (-90), the corner at 225 gives -315 + 720 = 405, which wraps to 45.
        float d = std::fmod(dir * (deg - start) + 720.0f, 360.0f);
        // Strictly less: a corner exactly at the end of the sweep is supplied by the closing
        // border point, so it is not added twice.
        if (d < sweep) corners.push_back({d, p});
    }
    // The table runs counterclockwise from 45 degrees, while the fan needs its corners in the
    // order the sweep meets them.
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.at < b.at; });
    std::vector<Vec2> rim;
    rim.push_back(border(start));
    for (auto& c : corners) rim.push_back(c.p);
    rim.push_back(border(start + dir * sweep));
    // Each neighbouring pair of rim points makes a triangle with the centre. A clockwise quarter
    // from the bottom has the rim (0.5, 0), (0, 0), (0, 0.5), hence two triangles.
    for (size_t i = 0; i + 1 < rim.size(); ++i) out.insert(out.end(), {centre, rim[i], rim[i + 1]});
}

// ---- Image, Text

bool Image::HitsPointer(Vec2 worldPoint) const {
    // The fill is not consulted, so a partly filled image takes the pointer over its whole
    // rectangle. The walk up the ancestors comes last and runs only for points that hit.
    return raycastTarget && isActiveAndEnabled() && RectContains(object(), worldPoint) &&
           UiRaycastAllowed(object(), worldPoint);
}

bool Text::HitsPointer(Vec2 worldPoint) const {
    return raycastTarget && isActiveAndEnabled() && RectContains(object(), worldPoint) &&
           UiRaycastAllowed(object(), worldPoint);
}

// ---- Button

Image* Button::target() const {
    // May return null when neither an explicit target nor an Image on this object exists; callers
    // check for it.
    if (Image* i = targetGraphic.get()) return i;
    return object().Get<Image>();
}

// Walks the groups afresh through GroupInteractable rather than using the list cached for the
// look.
bool Button::IsClickable() const { return interactable && isActiveAndEnabled() && GroupInteractable(object()); }

bool Button::GroupsInteractable() const {
    // The cached pointers hold only while the tree version stays the same. Only the list is
    // cached: the groups' flags are read anew below, so toggling one takes effect without a
    // rebuild.
    if (const unsigned long long version = world().treeVersion(); version != groupsVersion_) {
        groups_.clear();
        for (const Object* o = &object(); o; o = o->parent())
            if (const GroupFade* g = o->Get<GroupFade>()) groups_.push_back(g);
        groupsVersion_ = version;
    }
    bool last = false;
    // The list runs from the nearest group upward, the same order as ChainAllows, so last cuts off
    // the outer groups here too.
    for (size_t i = 0; i < groups_.size() && !last; ++i)
        if (!GroupAllows(*groups_[i], &GroupFade::interactable, last)) return false;
    return true;
}

void Button::ApplyLook() {
    Image* img = target();
    if (!img) return;
    // Being locked wins over being pressed. Only tint is written, which leaves the image's own
    // color alone.
    if (!interactable || !GroupsInteractable()) img->tint = disabledColor;
    else if (pressed_) img->tint = pressedColor;
    else img->tint = normalColor;
}

void Button::OnEnable() { ApplyLook(); }

// Drops the press and puts the spring at rest at once, so a button disabled while held does not
// come back squashed. The pose's rotation is passed through unchanged.
void Button::OnDisable() {
    pressed_ = false;
    if (Image* img = target()) img->tint = Color{};
    squash_ = {1, 1};
    squashSpeed_ = {0, 0};
    object().SetPose({1, 1}, object().poseRotation());
}

// Repeated each frame so that changes to the colours, to interactable or to a group above show
// without anyone calling ApplyLook.
void Button::OnAfterFrame() { ApplyLook(); }

void Button::OnAnimate(float dt) {
    const Vec2 goal = pressed_ ? pressedScale : Vec2{1, 1};
    // Exact comparison works because the end of this function snaps the spring onto its goal once
    // it is close enough.
    const bool resting = squash_.x == goal.x && squash_.y == goal.y && squashSpeed_.x == 0 && squashSpeed_.y == 0;
    // At rest and let go, the spring has nothing to do until the next press (a pressed button
    // keeps watching, as its pressed scale may be changed under it).
    if (resting && !pressed_) SetHookIdle(kNoAnimate, true);
    if (resting || !(dt > 0)) return;
    // A damped spring: quick to squash, and it overshoots once on the way back, which reads as a
    // bounce. Small steps keep it steady at any frame time.
    constexpr float kOmega = 32, kDamping = 0.32f, kStep = 1.0f / 240;
    // A long frame is cut to 0.1 seconds, which bounds the loop to about 24 steps; the spring then
    // simply lags behind real time.
    for (float left = std::min(dt, 0.1f); left > 0; left -= kStep) {
        const float h = std::min(left, kStep);
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axis ? squash_.y : squash_.x;
            float& speed = axis ? squashSpeed_.y : squashSpeed_.x;
            const float g = axis ? goal.y : goal.x;
            // Speed is updated before position, and the new speed moves the value; this order
            // keeps the stepping stable. First step from 1 towards 0.88: the pull is 1024 * -0.12
            // = -122.9, so the speed becomes -0.512 and the value about 0.9979.
            speed += (kOmega * kOmega * (g - v) - 2 * kDamping * kOmega * speed) * h;
            v += speed * h;
        }
    }
    // Both distance and speed must be small: on an overshoot the value passes through the goal at
    // full speed, and distance alone would stop the bounce there.
    if (std::fabs(squash_.x - goal.x) < 1e-3f && std::fabs(squash_.y - goal.y) < 1e-3f &&
        std::fabs(squashSpeed_.x) < 1e-2f && std::fabs(squashSpeed_.y) < 1e-2f) {
        squash_ = goal;
        squashSpeed_ = {0, 0};
    }
    object().SetPose(squash_, object().poseRotation());
}

void Button::OnPointerPress(const PointerEvent&) {
    if (!IsClickable()) return;
    pressed_ = true;
    // Wakes the hook that OnAnimate put to sleep at rest; without this the squash would not play.
    SetHookIdle(kNoAnimate, false);
    Selection::Set(object());
    ApplyLook();
}

// No wake-up is needed here: OnAnimate does not go idle while pressed_ is set, so it is still
// running to spring back.
void Button::OnPointerRelease(const PointerEvent&) {
    pressed_ = false;
    ApplyLook();
}

void Button::OnPointerClick(const PointerEvent&) { Click(); }

// The check is made here as well as at the press, so a button locked between press and release
// does nothing.
void Button::Click() {
    if (!IsClickable()) return;
    // Copies: a handler may rebind this button or add listeners while we walk the lists.
    Event calls = onClick;
    // The loop walks this copy, so a listener removed by a handler still runs for this click, and
    // one added waits for the next.
    auto listeners = listeners_;
    calls.Invoke(&world().log());
    // Empty functions are skipped because calling an empty std::function throws.
    for (auto& fn : listeners)
        if (fn) fn();
}

void Button::Select() { Selection::Set(object()); }

// Switching off also ends a press, so the spring returns to normal size. While the button is
// inactive the tint is left as OnDisable set it, and OnEnable applies the look later.
void Button::SetInteractable(bool on) {
    interactable = on;
    if (!on) pressed_ = false;
    if (isActiveAndEnabled()) ApplyLook();
}

// ---- Selection

namespace {
std::map<const World*, Ref<Object>>& Selections() {
    static std::map<const World*, Ref<Object>> map;
    return map;
}
}  // namespace

// A null object removes the entry instead of storing an empty reference.
void Selection::Set(World& world, Object* obj) {
    if (obj) Selections()[&world] = Ref<Object>(obj);
    else Selections().erase(&world);
}

void Selection::Set(Object& obj) { Set(obj.world(), &obj); }

Object* Selection::Get(const World& world) {
    auto it = Selections().find(&world);
    if (it == Selections().end()) return nullptr;
    Object* o = it->second.get();
    // Set accepts an object together with any world, so one belonging to another world is rejected
    // here. Stale entries are erased as they are found.
    if (!o || &o->world() != &world) {
        Selections().erase(it);
        return nullptr;
    }
    return o;
}

// ---- ScrollView

namespace {

// Critically damped spring towards target (the usual "smooth damp" step); vel is carried between
// calls.
float SmoothDamp(float current, float target, float& vel, float smoothTime, float dt) {
    // The floor keeps omega finite when the elasticity is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // No overshoot past the target.
    if ((target - current > 0) == (result > target)) {
        result = target;
        vel = 0;
    }
    return result;
}

// How far content dragged past its end by `over` is allowed to go: less and less the further it is
// pulled, never more than the view size.
float Rubber(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // With a view of 400, a pull of 100 gives k of about 0.121 and moves 48; a pull of 1000 moves
    // only about 232.
    float k = 1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f);
    return k * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// Anchored positions are moved in the parent's space, so conversions go through the parent's
// transform and not the content's own.
Affine ParentToWorld(const Object& o) { return o.parent() ? o.parent()->localToWorld() : Affine{}; }

}  // namespace

Object& ScrollView::viewObject() const {
    if (Object* v = viewport.get()) return *v;
    return object();
}

ScrollView::Bounds ScrollView::ViewRect() const {
    Rect r = viewObject().localRect();
    return {r.min(), r.max()};
}

// Takes the content's corners through world space into the view's space and boxes them, so turned
// or scaled content is measured by its enclosing box. Without content it returns the view itself,
// which reads as nothing out of bounds.
ScrollView::Bounds ScrollView::ContentInView() const {
    Object* c = content.get();
    if (!c) return ViewRect();
    Vec3 corners[4];
    c->WorldCorners(corners);
    Affine toView = viewObject().localToWorld().inverse();
    // Starts inside out, so the first corner sets both ends.
    Bounds b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (auto& w : corners) {
        Vec2 p = toView.apply(w).xy();
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

Vec2 ScrollView::ContentToView(Vec2 v) const {
    Object* c = content.get();
    if (!c) return v;
    // These are distances, not points, hence applyVector where points use apply.
    Vec2 w = ParentToWorld(*c).applyVector(v);
    return viewObject().localToWorld().inverse().applyVector(w);
}

Vec2 ScrollView::ViewToContent(Vec2 v) const {
    Object* c = content.get();
    if (!c) return v;
    Vec2 w = viewObject().localToWorld().applyVector(v);
    return ParentToWorld(*c).inverse().applyVector(w);
}

// Dereferences content, so callers must have checked it first, as both drag handlers do.
Vec2 ScrollView::PointerInContentParent(Vec2 screen) const {
    Vec3 w = world().ScreenToWorld(screen, 0);
    return ParentToWorld(*content).inverse().apply({w.x, w.y, 0}).xy();
}

Vec2 ScrollView::OutOfBounds(Vec2 delta) const {
    Object* c = content.get();
    if (!c) return {};
    Bounds view = ViewRect();
    Bounds b = ContentInView();
    Vec2 d = ContentToView(delta);
    b.min = b.min + d;
    b.max = b.max + d;
    // Content smaller than the view may not scroll: it stays where its pivot puts it.
    Vec2 pivot = c->rectOrNull() ? c->rectOrNull()->pivot : Vec2{0.5f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        // Content smaller than the view is padded to the view's size, split by the pivot. A 300
        // wide content in a 400 view with pivot 0.5 gains 50 on each side, so any shift from its
        // resting place shows up as a gap.
        float excess = (Axis(view.max, i) - Axis(view.min, i)) - (Axis(b.max, i) - Axis(b.min, i));
        if (excess > 0) {
            Axis(b.min, i) -= excess * Axis(pivot, i);
            Axis(b.max, i) += excess * (1 - Axis(pivot, i));
        }
    }
    Vec2 off;
    const bool on[2] = {horizontal, vertical};
    for (int i = 0; i < 2; ++i) {
        if (!on[i]) continue;
        // After the padding the content is at least as long as the view, so a gap can open at only
        // one end. The correction points back: content starting 20 inside the view's minimum gives
        // -20.
        if (Axis(b.min, i) > Axis(view.min, i)) Axis(off, i) = Axis(view.min, i) - Axis(b.min, i);
        else if (Axis(b.max, i) < Axis(view.max, i)) Axis(off, i) = Axis(view.max, i) - Axis(b.max, i);
    }
    return ViewToContent(off);
}

void ScrollView::SetContentPosition(Vec2 p) {
    Object* c = content.get();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    // Locked axes were reset to their current values above, so a move along only those writes
    // nothing.
    if (p != cur) c->SetAnchoredPosition(p);
}

void ScrollView::OnPointerDragBegin(const PointerEvent& ev) {
    if (!content) return;
    dragging_ = true;
    // Taking hold of coasting content stops it; the speed is then built up again from the drag in
    // OnAnimate.
    velocity = {};
    // From where the finger went down, so the content stays under it (the drag only starts once
    // the finger has moved a little).
    pointerStart_ = PointerInContentParent(ev.pressPosition);
    contentStart_ = content->anchoredPosition();
    prevPosition_ = contentStart_;
    hasPrev_ = true;
}

void ScrollView::OnPointerDrag(const PointerEvent& ev) {
    if (!dragging_ || !content) return;
    // Computed from the start of the drag, not from the last event, so the rubber resistance does
    // not add up and moving the finger back retraces the same path.
    Vec2 pos = contentStart_ + (PointerInContentParent(ev.position) - pointerStart_);
    Vec2 cur = content->anchoredPosition();
    if (!horizontal) pos.x = cur.x;
    if (!vertical) pos.y = cur.y;
    if (movementType != ScrollMovement::Unrestricted) {
        // OutOfBounds expects a move relative to where the content is now, hence the difference.
        Vec2 off = OutOfBounds(pos - cur);
        if (off != Vec2{}) {
            Vec2 inside = pos + off;
            if (movementType == ScrollMovement::Clamped) {
                pos = inside;
            } else {
                Bounds view = ViewRect();
                // The offset is in the content parent's units, so the view size is converted to
                // match; a mirrored transform can make it negative, hence the fabs below.
                Vec2 viewSize = ViewToContent(view.max - view.min);
                // The overshoot is the correction with its sign turned. In a 400 view, a finger
                // 100 past the end has its position first brought back to the end, then let out
                // again by about 48.
                for (int i = 0; i < 2; ++i)
                    if (Axis(off, i) != 0)
                        Axis(pos, i) = Axis(inside, i) + Rubber(-Axis(off, i), std::fabs(Axis(viewSize, i)));
            }
        }
    }
    SetContentPosition(pos);
}

// Velocity is kept, and OnAnimate uses it to coast from the next frame.
void ScrollView::OnPointerDragEnd(const PointerEvent&) { dragging_ = false; }

void ScrollView::OnDisable() {
    dragging_ = false;
    velocity = {};
    hasPrev_ = false;
}

// While dragging, this only measures speed; the drag handler moves the content. Otherwise it
// springs back, coasts or clamps each axis on its own.
void ScrollView::OnAnimate(float dt) {
    Object* c = content.get();
    if (!c || !(dt > 0)) return;
    const bool on[2] = {horizontal, vertical};
    Vec2 cur = c->anchoredPosition();
    if (!dragging_) {
        Vec2 off = movementType == ScrollMovement::Unrestricted ? Vec2{} : OutOfBounds();
        // Content at rest inside its bounds skips the work; content left outside by a resize still
        // enters, even with no velocity.
        if (off != Vec2{} || velocity != Vec2{}) {
            Vec2 pos = cur;
            for (int i = 0; i < 2; ++i) {
                float& v = Axis(velocity, i);
                if (!on[i]) {
                    v = 0;
                    continue;
                }
                // The spring shares velocity with coasting, so a flick that runs past the end
                // carries its speed into the spring.
                if (movementType == ScrollMovement::Elastic && Axis(off, i) != 0) {
                    Axis(pos, i) = SmoothDamp(Axis(pos, i), Axis(pos, i) + Axis(off, i), v, elasticity, dt);
                    if (std::fabs(v) < 1) v = 0;
                } else if (inertia) {
                    // Raising the rate to dt makes the slowdown independent of the frame rate: at
                    // 0.135, a speed of 1000 falls to 135 after one second, or to about 967 after
                    // a sixtieth. The clamp stops a rate above 1 from speeding the content up.
                    v *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
                    if (std::fabs(v) < 1) v = 0;
                    Axis(pos, i) += v * dt;
                } else {
                    v = 0;
                }
            }
            if (movementType == ScrollMovement::Clamped) {
                Vec2 clamp = OutOfBounds(pos - cur);
                for (int i = 0; i < 2; ++i)
                    if (Axis(clamp, i) != 0) {
                        Axis(pos, i) += Axis(clamp, i);
                        // Only the axis that hit its end loses its speed; the other goes on
                        // coasting.
                        Axis(velocity, i) = 0;
                    }
            }
            SetContentPosition(pos);
        }
    } else if (inertia && hasPrev_) {
        // Follow the finger's speed, smoothed over a few frames, so a flick carries on after release.
        Vec2 now = (cur - prevPosition_) / dt;
        // At 60 frames a second each new reading weighs about 0.17, so one jerky frame does not
        // decide the speed of the flick.
        velocity = Lerp(velocity, now, dt * 10);
    }
    // Read again after any move, so the next measurement starts from where the content really is.
    prevPosition_ = c->anchoredPosition();
    hasPrev_ = true;
}

Vec2 ScrollView::normalizedPosition() const {
    if (!content) return {};
    Bounds view = ViewRect(), b = ContentInView();
    Vec2 n;
    for (int i = 0; i < 2; ++i) {
        // The length of content that does not fit. With 1000 of content in a view of 400, hidden
        // is 600; content starting 150 below the view's minimum gives 150 / 600 = 0.25.
        // Overscrolled content reads outside 0..1.
        float hidden = (Axis(b.max, i) - Axis(b.min, i)) - (Axis(view.max, i) - Axis(view.min, i));
        if (hidden <= 0) Axis(n, i) = Axis(view.min, i) > Axis(b.min, i) ? 1.0f : 0.0f;
        else Axis(n, i) = (Axis(view.min, i) - Axis(b.min, i)) / hidden;
    }
    return n;
}

// The inverse of normalizedPosition. It writes the anchored position directly, so the horizontal
// and vertical switches do not hold it back.
void ScrollView::SetNormalizedPosition(Vec2 p) {
    Object* c = content.get();
    if (!c) return;
    Bounds view = ViewRect(), b = ContentInView();
    Vec2 d;
    for (int i = 0; i < 2; ++i) {
        float hidden = (Axis(b.max, i) - Axis(b.min, i)) - (Axis(view.max, i) - Axis(view.min, i));
        // An axis whose content fits has no scroll range and keeps its place.
        if (hidden <= 0) continue;
        float wantMin = Axis(view.min, i) - Clamp01(Axis(p, i)) * hidden;
        Axis(d, i) = wantMin - Axis(b.min, i);
    }
    Vec2 move = ViewToContent(d);
    c->SetAnchoredPosition(c->anchoredPosition() + move);
    velocity = {};
    // Keeps the jump from being measured as finger speed in the next OnAnimate.
    prevPosition_ = c->anchoredPosition();
}

// The other axis is read and written back, which also clamps it into 0..1 if it was overscrolled.
void ScrollView::SetHorizontalNormalized(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }
void ScrollView::SetVerticalNormalized(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }

// ---- GridLayout

int GridLayout::columns() const {
    if (constraintCount > 0) return constraintCount;
    float step = cellSize.x + spacing.x;
    if (step <= 0) return 1;
    float width = object().rectSize().x - padding.x;
    // A row of n cells has n - 1 gaps, so one spacing is added before dividing: width 430 with
    // cells of 100 and gaps of 10 gives 440 / 110 = 4 columns, where 430 / 110 would give 3.
    float fit = std::floor((width + spacing.x) / step);
    // Absurd sizes from data must not overflow the conversion.
    if (!std::isfinite(fit)) return 1;
    // At least one column, as Layout divides by this number.
    return int(std::clamp(fit, 1.0f, 10000.0f));
}

void GridLayout::Layout() {
    Object& self = object();
    if (!self.hasRect()) return;
    const int cols = columns();
    int n = 0;
    for (Object* ch : self.children()) {
        // Inactive and destroyed children take no cell; those after them close up, since n counts
        // only placed ones.
        if (!ch->activeSelf() || ch->destroyed()) continue;
        RectTransform& r = ch->rect();
        int col = n % cols, row = n / cols;
        // Anchored to the parent's upper left corner, so x grows to the right and rows go down as
        // negative y.
        r.anchorMin = r.anchorMax = {0, 1};
        r.sizeDelta = cellSize;
        // The position is that of the pivot, not of the cell's corner. With 4 columns, cells of
        // 100, gaps of 10, no padding and a centred pivot, the sixth child (n = 5) is in column 1,
        // row 1, at (160, -160).
        r.anchoredPosition = {padding.x + float(col) * (cellSize.x + spacing.x) + cellSize.x * r.pivot.x,
                              -(padding.y + float(row) * (cellSize.y + spacing.y) + cellSize.y * (1 - r.pivot.y))};
        ++n;
    }
    if (fitHeight) {
        // Division rounded up: 5 children in 4 columns make 2 rows, and no children make 0,
        // leaving just the padding.
        int rows = (n + cols - 1) / cols;
        float need = padding.y + float(rows) * cellSize.y + float(std::max(0, rows - 1)) * spacing.y;
        // Adds the difference instead of assigning, because sizeDelta need not equal the height
        // when the anchors stretch. Once the height fits, the difference is zero and the per-frame
        // calls change nothing.
        self.rect().sizeDelta.y += need - self.rectSize().y;
    }
}

// ---- registration

void RegisterUiTypes() {
    // Repeated calls return at once, so the types are added a single time.
    static bool done = false;
    if (done) return;
    done = true;
    Registry& r = Registry::Global();
    // The tint is not registered, since controls rewrite it while running.
    r.Add<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("extendEdges", &Image::extendEdges)
        .Field("edgesRepeat", &Image::edgesRepeat)
        .Op("SetFill", &Image::SetFill)
        .Op("SetSprite", &Image::SetSprite)
        .Op("SetAlpha", &Image::SetAlpha)
        .Op("SetRaycastTarget", &Image::SetRaycastTarget);
    r.Add<Text>("Text")
        .Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bold", &Text::bold)
        .Field("raycastTarget", &Text::raycastTarget)
        .Op("SetText", &Text::SetText)
        .Op("SetAlpha", &Text::SetAlpha)
        .Op("SetFontSize", &Text::SetFontSize);
    // Only onClick is reachable by name; listeners added from C++ stay outside the registry.
    r.Add<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("normalColor", &Button::normalColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("pressedScale", &Button::pressedScale)
        .Op("SetInteractable", &Button::SetInteractable)
        .Op("Click", &Button::Click)
        .Op("Select", &Button::Select);
    r.Add<ScrollView>("ScrollView")
        .Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("movementType", &ScrollView::movementType)
        .Field("elasticity", &ScrollView::elasticity)
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate)
        .Field("velocity", &ScrollView::velocity)
        .Op("StopMovement", &ScrollView::StopMovement)
        .Op("SetHorizontalNormalized", &ScrollView::SetHorizontalNormalized)
        .Op("SetVerticalNormalized", &ScrollView::SetVerticalNormalized);
    r.Add<GridLayout>("GridLayout")
        .Field("cellSize", &GridLayout::cellSize)
        .Field("spacing", &GridLayout::spacing)
        .Field("padding", &GridLayout::padding)
        .Field("constraintCount", &GridLayout::constraintCount)
        .Field("fitHeight", &GridLayout::fitHeight)
        .Op("Layout", &GridLayout::Layout);
    // Has no fields of its own: its presence and enabled state are what UiRaycastAllowed reads.
    r.Add<RectMask>("RectMask");
    // SetAlpha clamps its value, while alpha written through the field does not pass through it;
    // GroupAlpha clamps again when reading.
    r.Add<GroupFade>("GroupFade")
        .Field("alpha", &GroupFade::alpha)
        .Field("interactable", &GroupFade::interactable)
        .Field("blocksRaycasts", &GroupFade::blocksRaycasts)
        .Field("ignoreParentGroups", &GroupFade::ignoreParentGroups)
        .Op("SetAlpha", &GroupFade::SetAlpha)
        .Op("SetInteractable", &GroupFade::SetInteractable)
        .Op("SetBlocksRaycasts", &GroupFade::SetBlocksRaycasts);
}

}  // namespace eng
