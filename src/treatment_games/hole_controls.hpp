// The ear lamp's circle of light: glides after a finger held anywhere on the screen, and stays put
// for a moment after a kill so the child sees what was hit.
#pragma once
#include "engine/component.hpp"

namespace games {

class HoleControls : public eng::Component {
public:
    float holeMovingSpeed = 6;
    bool holdingMouseDown = false;

    void OnFrame() override;
    void MouseDown() { holdingMouseDown = true; }
    void MouseUp() { holdingMouseDown = false; }
};

}  // namespace games
