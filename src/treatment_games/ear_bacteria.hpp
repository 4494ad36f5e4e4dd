// One bacterium of the ear hunt: drifts every physics step, turns back at the field's edges, and
// dies once per game when pressed.
#pragma once
#include "engine/component.hpp"
#include "engine/math.hpp"

namespace games {

class EarBacteria : public eng::Component {
public:
    bool alreadyDestroyed = false;
    eng::Vec3 directionVector;  // world units per physics step
    float movingSpeed = 0.01f;

    void OnStart() override;
    void OnPhysicsStep() override;
    void OnPointerPress(const eng::PointerEvent&) override { EarBacteriaClicked(); }

    void EarBacteriaClicked();
    // A new random direction at the drift speed of a fresh bacterium.
    void NewDirection();
};

}  // namespace games
