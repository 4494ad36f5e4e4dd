// Wound sewing: the treatment game that closes the wound the needle tool handed to the ward. The
// screen shows the wound with one thread per stitch; the child holds the needle and pulls it across
// each thread, first end then second end. Every thread sewn, the game celebrates, marks the
// patient's wound as sewn and hands the item back to the ward.
//
// NeedleControls (on "NeedleControler", a child of the game's screen) starts the game, moves the
// needle after the finger and ends it; NeedleScript (on the needle) tells a stitch from the order
// in which the needle touches a thread's two ends.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/registry.hpp"

namespace games {

class NeedleControls : public eng::Component {
public:
    float needleMovementSpeed = 12;  // share of the way to the finger per second
    bool holdingMouseDown = false;
    // One per stitch: states "Empty" and "Stiched", ends "Collider1" and "Collider2", and on its
    // child 1 the image that shows the stitch sewn.
    std::vector<eng::Ref<eng::Object>> threads;
    int threadsPatched = 0;
    eng::Ref<eng::Object> needle;
    eng::Vec3 needleStartPosition;  // world, taken when the screen first shows
    // States "Empty", "FirstStich", "SecondStich", "ThirdStich".
    eng::Ref<eng::Object> woundAnimationHolder;
    // The screen's own burst: the ward's success effect sits in the treatment room, which is
    // hidden while this screen shows.
    eng::Ref<eng::Object> successParticle;

    // The live game of a world, through which the needle reaches it; null when none.
    static NeedleControls* needleControls(const eng::World& world);

    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;

    void StartGame();
    void MouseDown() { holdingMouseDown = true; }
    void MouseUp() { holdingMouseDown = false; }
    void AddPoint() { ++threadsPatched; }
    bool CheckForLevelFinished() const { return threadsPatched == int(threads.size()); }
    void GameCompleted();
    // The needle went from the first end of the thread to its second end.
    void Stitch(eng::Object& thread);

    std::vector<std::string> Check() const;

private:
    eng::Sequence StartGameCooutine();
    eng::Sequence GameCompletedCoroutine();
    eng::Vec3 needleRest_;  // local: the canvas may be re-laid out between two games
};

class NeedleScript : public eng::Component {
public:
    std::string lastColliderName;  // "", "Collider1" or "Collider2"
    // Bound in the scene to the game's MouseDown and MouseUp.
    eng::Event pressed, released;

    void OnStart() override { lastColliderName.clear(); }
    void OnPointerPress(const eng::PointerEvent&) override;
    void OnPointerRelease(const eng::PointerEvent&) override;
    void OnContactBegin(eng::Object& other) override;
    void OnContactEnd(eng::Object&) override { lastColliderName.clear(); }
};

// Component types and the "SewingWound" mission item.
void RegisterWoundSewingTypes();

}  // namespace games
