/*
 * Turns a trigger area's local box or circle into a world-space shape and tests such shapes
 * against each other and against points. The world holds an area between its enabling and
 * disabling. A cached shape with its bounds is rebuilt when the transform stamp or an authored
 * field changes, while pointer tests compute a fresh shape and leave that cache alone.
 */
#include "engine/trigger.hpp"

#include <cmath>

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/world.hpp"

namespace eng {

template <>
struct EnumNames<AreaShape> {
    static const std::vector<std::pair<const char*, AreaShape>>& Get() {
        static const std::vector<std::pair<const char*, AreaShape>> v{{"Box", AreaShape::Box},
                                                                      {"Circle", AreaShape::Circle}};
        return v;
    }
};

void TriggerArea::OnEnable() {
    // Forces the next RefreshShape to rebuild and report a change, even if the area did not move
    // while disabled.
    shapeValid_ = false;
    world().RegisterArea(this);
}

namespace {
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Projection radius of a box onto an axis.
float Extent(const TriggerArea::Shape& b, Vec2 axis) {
    // The axis must be of unit length. A box with half extents 2 and 1 turned 45 degrees reaches
    // about 0.707 * 2 + 0.707 * 1 = 2.12 along world x.
    return std::fabs(Dot(b.axisX, axis)) * b.half.x + std::fabs(Dot(b.axisY, axis)) * b.half.y;
}

}  // namespace

bool TriggerArea::RefreshShape() {
    // The shape leaves the poses out, so a tool that only wiggles keeps its contacts as they were.
    const Object& o = object();
    unsigned stamp = o.worldStampWithoutPoses();
    // The authored fields are public and can be written without notice, so they are compared by
    // value beside the transform stamp.
    if (shapeValid_ && stamp == stamp_ && keptKind_ == shape && keptSize_ == size && keptOffset_ == offset &&
        keptRadius_ == radius)
        return false;
    shapeValid_ = true;
    stamp_ = stamp;
    keptKind_ = shape;
    keptSize_ = size;
    keptOffset_ = offset;
    keptRadius_ = radius;
    shape_ = ShapeFor(o.localToWorldWithoutPoses());  // cached by the stamp above
    const Shape& sh = shape_;
    // Half extents of the upright rectangle around the shape; a turned box needs the share of both
    // its axes in each direction.
    Vec2 e = sh.kind == AreaShape::Circle ? Vec2{sh.radius, sh.radius}
                                          : Vec2{std::fabs(sh.axisX.x) * sh.half.x + std::fabs(sh.axisY.x) * sh.half.y,
                                                 std::fabs(sh.axisX.y) * sh.half.x + std::fabs(sh.axisY.y) * sh.half.y};
    bounds_ = {sh.center.x - e.x, sh.center.y - e.y, 2 * e.x, 2 * e.y};
    return true;
}
void TriggerArea::OnDisable() { world().UnregisterArea(this); }

TriggerArea::Shape TriggerArea::WorldShape() const { return ShapeFor(object().localToWorldWithoutPoses()); }

TriggerArea::Shape TriggerArea::ShapeFor(const Affine& m) const {
    Shape s;
    s.kind = shape;
    Vec3 c = m.apply({offset.x, offset.y, 0});
    s.center = {c.x, c.y};
    Vec2 ax = m.applyVector({1, 0}), ay = m.applyVector({0, 1});
    float lx = ax.length(), ly = ay.length();
    s.axisX = lx > 1e-12f ? ax / lx : Vec2{1, 0};
    s.axisY = ly > 1e-12f ? ay / ly : Vec2{0, 1};
    s.half = {std::fabs(size.x) * lx / 2, std::fabs(size.y) * ly / 2};
    // A circle stays a circle under uneven scale and takes the larger one: radius 0.5 scaled by 2
    // and 3 becomes 1.5.
    s.radius = std::fabs(radius) * std::max(lx, ly);
    // Must come last, because Extent reads the axes and half extents set above.
    s.reach = {Extent(s, s.axisX), Extent(s, s.axisY)};
    return s;
}

namespace {
bool BoxBox(const TriggerArea::Shape& a, const TriggerArea::Shape& b) {
    // Each box's reach across its own axes comes with its shape, and the four dot products of
    // one box's axes with the other's serve both ways; the sums are those Extent makes.
    const Vec2 d = b.center - a.center;
    const float xx = std::fabs(Dot(a.axisX, b.axisX)), xy = std::fabs(Dot(a.axisX, b.axisY));
    const float yx = std::fabs(Dot(a.axisY, b.axisX)), yy = std::fabs(Dot(a.axisY, b.axisY));
    // A gap along one of the four box axes proves the boxes apart. The comparison is strict, so
    // touching counts: upright unit boxes with centres 1 apart give 1 > 0.5 + 0.5, which is false,
    // and overlap.
    if (std::fabs(Dot(d, a.axisX)) > a.reach.x + (xx * b.half.x + xy * b.half.y)) return false;
    if (std::fabs(Dot(d, a.axisY)) > a.reach.y + (yx * b.half.x + yy * b.half.y)) return false;
    if (std::fabs(Dot(d, b.axisX)) > (xx * a.half.x + yx * a.half.y) + b.reach.x) return false;
    return !(std::fabs(Dot(d, b.axisY)) > (xy * a.half.x + yy * a.half.y) + b.reach.y);
}

Vec2 ClosestOnBox(const TriggerArea::Shape& b, Vec2 p) {
    Vec2 d = p - b.center;
    // With half extents 2 and 1, a point at 3, 0.5 along the box axes clamps to 2, 0.5, leaving a
    // distance of 1.
    float x = std::clamp(Dot(d, b.axisX), -b.half.x, b.half.x);
    float y = std::clamp(Dot(d, b.axisY), -b.half.y, b.half.y);
    return b.center + b.axisX * x + b.axisY * y;
}
}  // namespace

bool Overlaps(const TriggerArea::Shape& a, const TriggerArea::Shape& b) {
    if (a.kind == AreaShape::Circle && b.kind == AreaShape::Circle)
        return Distance(a.center, b.center) <= a.radius + b.radius;
    if (a.kind == AreaShape::Box && b.kind == AreaShape::Box) return BoxBox(a, b);
    // Sorting the mixed pair by kind makes the result independent of argument order.
    const auto& box = a.kind == AreaShape::Box ? a : b;
    const auto& circle = a.kind == AreaShape::Box ? b : a;
    return Distance(ClosestOnBox(box, circle.center), circle.center) <= circle.radius;
}

// Points exactly on the edge count as inside.
bool Contains(const TriggerArea::Shape& s, Vec2 p) {
    if (s.kind == AreaShape::Circle) return Distance(s.center, p) <= s.radius;
    Vec2 d = p - s.center;
    return std::fabs(Dot(d, s.axisX)) <= s.half.x && std::fabs(Dot(d, s.axisY)) <= s.half.y;
}

bool TriggerArea::HitsPointer(Vec2 worldPoint) const { return pointerTarget && Contains(WorldShape(), worldPoint); }

void RegisterTriggerTypes() {
    Registry::Global()
        .Add<TriggerArea>("TriggerArea")
        .Field("shape", &TriggerArea::shape)
        .Field("size", &TriggerArea::size)
        .Field("offset", &TriggerArea::offset)
        .Field("radius", &TriggerArea::radius)
        .Field("pointerTarget", &TriggerArea::pointerTarget);
}

}  // namespace eng
