/*
 * Swings the crane by a chain of quarters, each a named sequence that starts the next when its
 * range of angles ends. A tap clears canGrab, which breaks the chain, then stops the running
 * quarter and plays the grab. ContinueMoving later restarts the same quarter from the angle where
 * it stopped. StartCraneRotation must run first, as it stores the angle, the animator and the
 * holder's rest position.
 */
#include "treatment_games/crane_controls.hpp"

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "tools/tool_util.hpp"
#include "tools/ward_link.hpp"
#include "treatment_games/crane_game.hpp"

namespace games {

namespace {
constexpr float kStep = 0.02f;

// Whether this frame's press went to a control (the settings button, a pop-up's button) rather
// than to the game: the selection alone would stay on the last button pressed for good.
bool PressTakenByControl(const eng::World& world) {
    eng::Object* sel = eng::Selection::Get(world);
    auto* b = sel ? sel->Get<eng::Button>() : nullptr;
    return b && b->pressed();
}
}  // namespace

std::string_view CraneControlls::QuarterName(int n) {
    switch (n) {
        case 1: return "MoveCraneQ1";
        case 2: return "MoveCraneQ2";
        case 3: return "MoveCraneQ3";
        case 4: return "MoveCraneQ4";
    }
    return {};
}

void CraneControlls::OnFrame() {
    auto* game = CraneGame(world()).gameManager.get();
    tools::WardLink* ward = tools::Ward(world());
    if (!world().input().pressedThisFrame() || !canGrab || (game && game->gameFinished)) return;
    if ((ward && ward->popupOpened()) || PressTakenByControl(world())) return;
    if (currentMovement >= 1 && currentMovement <= 4) {
        canGrab = false;
        StopAllMovementCoroutines();
        if (anim) anim->Play("CraneGrabCandy", 0, 0);
    }
    tools::Cue(world(), &tools::SM::PlayCraneSound);
}

void CraneControlls::StartCraneRotation() {
    canGrab = true;
    candyGrabed = false;
    craneRotation = object().localRotation();
    craneRotationEulerAngles = {0, 0, craneRotation};
    if (craneColliderHolder) craneColliderStartPosition = craneColliderHolder->localPosition();
    anim = object().child(0) ? object().child(0)->Get<eng::Animator>() : nullptr;
    StartQuarter(1);
}

void CraneControlls::StartQuarter(int n) {
    std::string_view name = QuarterName(n);
    // An empty name means a number outside 1 to 4, which must not reach Quarter, where n is an
    // index.
    if (!name.empty()) StartSequence(std::string(name), Quarter(n));
}

void CraneControlls::StopAllMovementCoroutines() {
    for (int n = 1; n <= 4; ++n) StopSequence(QuarterName(n));
}

bool CraneControlls::Swinging() const {
    for (int n = 1; n <= 4; ++n)
        if (IsSequenceRunning(QuarterName(n))) return true;
    return false;
}

eng::Sequence CraneControlls::Quarter(int n) {
    canGrab = true;
    currentMovement = n;
    auto holds = [this, n] {
        auto* game = CraneGame(world()).gameManager.get();
        const float m = game ? game->maxCraneAngle : 0;
        const float z = craneRotationEulerAngles.z;
        // With a limit of 3 and a step of 1, quarter 2 runs from 3 to -1, quarter 3 on to -3,
        // quarter 4 up to 1 and quarter 1 on to 3. Quarters 2 and 4 include the limit they start
        // from, or their loops would not begin. From rest at 0, quarter 1 is passed over and
        // quarter 2 moves first.
        switch (n) {
            case 1: return 0 < z && z < m;
            case 2: return 0 <= z && z <= m;
            case 3: return -m < z && z <= 0;
            default: return -m <= z && z <= 0;
        }
    };
    while (holds()) {
        auto* game = CraneGame(world()).gameManager.get();
        const float s = game ? game->craneRotationSpeed : 0;
        craneRotationEulerAngles.z += (n == 1 || n == 4) ? s : -s;
        craneRotation = craneRotationEulerAngles.z;
        object().SetLocalRotation(craneRotation);
        co_await eng::Wait(kStep);
    }
    co_await eng::EndOfFrame();
    static constexpr int kNext[] = {0, 2, 3, 4, 1};
    // A tap while waiting for the frame's end clears canGrab, so no new quarter starts under the
    // grab.
    if (canGrab) StartQuarter(kNext[n]);
}

void CraneControlls::ContinueMoving() {
    // One swing at a time: a grab that caught nothing hears both resume events, and two swings side
    // by side would turn the crane twice as fast.
    if (IsSequenceRunning("ContinueMovingCoroutine") || Swinging()) return;
    StartSequence("ContinueMovingCoroutine", ContinueMovingCoroutine());
}

eng::Sequence CraneControlls::ContinueMovingCoroutine() {
    co_await eng::Wait(0.2f);
    // If the grab came just as quarter 1 reached its limit, its range is used up and it passes
    // straight on to quarter 2.
    StartQuarter(currentMovement);
    if (craneColliderHolder) craneColliderHolder->SetLocalPosition(craneColliderStartPosition);
}

}  // namespace games
