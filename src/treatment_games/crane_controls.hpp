// The crane's swing, in four quarter sequences started and stopped by name, and the tap that stops
// it for a grab.
#pragma once
#include <string_view>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {
class Animator;
}

namespace games {

class CraneControlls : public eng::Component {
public:
    int currentMovement = 0;  // 1..4: the quarter running or last run; 0 before the first swing
    eng::Ref<eng::Animator> anim;
    bool canGrab = false;
    bool candyGrabed = false;
    eng::Ref<eng::Object> craneColliderHolder;
    eng::Vec3 craneColliderStartPosition;
    eng::Vec3 craneRotationEulerAngles;  // z is the swing angle, a running value (not wrapped)
    float craneRotation = 0;             // the rotation applied to the crane, degrees about z

    void OnFrame() override;

    void StartCraneRotation();
    void ContinueMoving();
    void MoveCraneQ1() { StartQuarter(1); }
    void MoveCraneQ2() { StartQuarter(2); }
    void MoveCraneQ3() { StartQuarter(3); }
    void MoveCraneQ4() { StartQuarter(4); }
    void StopAllMovementCoroutines();
    // Whether a quarter of the swing is running now.
    bool Swinging() const;

    static std::string_view QuarterName(int n);

private:
    void StartQuarter(int n);
    eng::Sequence Quarter(int n);
    eng::Sequence ContinueMovingCoroutine();
};

}  // namespace games
