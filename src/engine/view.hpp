// The camera and the canvas. Each scene has one orthographic camera (the first Camera found); every
// Canvas is laid over the camera's view by the world: its rectangle is the canvas size in canvas
// units (the 1080 x 1920 portrait reference, stretched along one axis to fit the screen's aspect,
// up to three by four: a wider screen keeps a 3:4 canvas in the middle) and its transform maps
// canvas units onto world units.
#pragma once
#include "engine/component.hpp"
#include "engine/math.hpp"

namespace eng {

class Camera : public Component {
public:
    float halfHeight = 9.6f;              // orthographic half-height in world units
    Color background{0.55f, 0.80f, 0.95f, 1};
};

class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    // The widest canvas, width over height; a wider screen shows side panels.
    static constexpr float kWidestAspect = 0.75f;
    int sortOrder = 0;                    // canvases with a higher order draw and hit on top
    float planeDistance = 10;             // in front of the camera, world units
    void OnCreate() override;
};

// Lets pointer hits reach the objects of a canvas (on a Canvas object) or of the world (on the
// camera's object). Disabling it blocks them; without one, hits are allowed.
class PointerRaycaster : public Component {};

void RegisterViewTypes();

}  // namespace eng
