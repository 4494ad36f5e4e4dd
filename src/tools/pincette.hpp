// Tweezers and clamp: pick a thorn (or creature) into the tip, put it away in the put-away area,
// or let it go back to where it was. Four put away end the item. What each tool picks, its cue and
// its area are its row (tools/tool_table.hpp).
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace tools {

class ThornScrpt : public eng::Component {
public:
    bool thornRemoved = false;
    eng::Vec3 startingPosition;
    float movingSpeed = 0.3f;  // world units per step on a 96-dpi screen

    void SetThornAtTheBegining();
    void ReturnToStartPosition();
    // A thorn let go nearer its place than this stays where it is: 2 units of the reference canvas
    // (a couple of pixels), in world units. Anything farther travels home.
    static constexpr float kHomeRadiusCanvasUnits = 2;
    float HomeRadius() const;

private:
    eng::Sequence ReturnToStartingPositionCoroutine();
};

class PincetteItem : public eng::Component {
public:
    std::vector<eng::Ref<eng::Object>> thorns;
    std::vector<eng::Ref<eng::Object>> removedThorns;
    eng::Ref<eng::Object> pickedObjectHolder;
    int thornsRemoved = 0;
    bool holdingThorn = false;
    // Template copies cannot point into the patient: when thorns or removedThorns are empty, the
    // patient's objects with these names are gathered at start (the slots are the area's children).
    std::string thornName;
    std::string areaName;

    void OnStart() override;
    void OnContactBegin(eng::Object& other) override;
    void OnPointerRelease(const eng::PointerEvent&) override { DropItem(); }
    void OnPause() override { DropItem(); }
    void OnResume() override { DropItem(); }

    void StartPinceteAndThornsGame();
    void DropItem();
    void TurnOffColliderForTimeDelay();

    std::vector<std::string> Check() const;

private:
    void FindThorns();
    bool Pick(eng::Object& other);
    bool PutAway(eng::Object& other, bool fullOnFourth);
    eng::Sequence StartPinceteAntthornsGameCoroutine();
    eng::Sequence TurnOffColliderCoroutine();
};

}  // namespace tools
