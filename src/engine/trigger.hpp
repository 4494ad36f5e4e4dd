// Trigger areas: boxes that turn and scale with their object, and circles. Overlaps are found in
// every physics step; begin / continue / end go to the components of both objects, with the other
// object. Disabling an area, or its object going inactive or destroyed, ends its contacts at once.
// An area also makes its object a pointer target (world objects are hit through their areas).
#pragma once
#include <cstdint>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace eng {

struct Affine;

enum class AreaShape { Box, Circle };

class TriggerArea : public Component {
public:
    AreaShape shape = AreaShape::Box;
    Vec2 size{1, 1};     // box size in the object's local units
    Vec2 offset{0, 0};   // centre offset in local units
    float radius = 0.5f; // circle radius in local units
    bool pointerTarget = true;  // whether presses on the area reach the object

    void OnEnable() override;
    void OnDisable() override;
    bool HitsPointer(Vec2 worldPoint) const override;

    // World-space shape, computed for the current transform.
    struct Shape {
        AreaShape kind;
        Vec2 center;
        Vec2 axisX, axisY;  // unit axes of the box
        Vec2 half;          // box half extents
        float radius;       // circle
        Vec2 reach;         // box: half widths across its own axes, as Overlaps takes them
    };
    Shape WorldShape() const;
    unsigned long long id() const { return id_; }

private:
    friend class World;
    Shape ShapeFor(const Affine& toWorld) const;
    // Brings the cached world shape and bounds up to date; true if they changed.
    bool RefreshShape();
    unsigned long long id_ = 0;
    // The world's contact search keeps each area's shape while the area stays where it was.
    Shape shape_{};
    Rect bounds_{};
    bool shapeValid_ = false;
    bool moved_ = false;  // during a search: the shape changed since the last one
    unsigned stamp_ = 0;
    AreaShape keptKind_ = AreaShape::Box;
    Vec2 keptSize_, keptOffset_;
    float keptRadius_ = 0;
    uint32_t place_ = 0;  // index in the world's area list during a search
};

bool Overlaps(const TriggerArea::Shape& a, const TriggerArea::Shape& b);
bool Contains(const TriggerArea::Shape& s, Vec2 p);

void RegisterTriggerTypes();

}  // namespace eng
