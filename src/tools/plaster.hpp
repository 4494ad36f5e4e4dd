// Plasters and food, played from the ward's two scrollable panels of pictures. A picture pressed and
// dragged out of its strip (across it; a swipe along the strip scrolls it) has the ward make a copy
// showing that picture, and the copy follows the finger. A plaster copy that touches a sewn wound
// sticks to it, and two plasters end the item; a food copy that touches the mouth is eaten and
// fills a quarter of the items bar, so four foods end the item. A copy let go anywhere else goes.
//
// One component, `Plaster`, sits on every panel picture and on the ward's two copy originals. An
// object is a plaster or a food by its name, which contains "Plaster" or "Food" (a copy's name may
// carry more than its original's).
#pragma once
#include <string>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace tools {

class Plaster : public eng::Component {
public:
    // A copy following the finger: true on the copy originals, false on the panel pictures; false
    // too once a plaster has stuck.
    bool createdPlaster = false;
    // Panel pictures: what a drag out of the strip calls (the ward's CreatePlaster or CreateFood).
    eng::Event dragOut;

    // Plasters stuck during the current plaster item (the panel's start sets it back to 0).
    static int& plastersPasted(eng::World& world);

    void OnPointerPress(const eng::PointerEvent&) override;
    void OnPointerDragBegin(const eng::PointerEvent& ev) override;
    void OnPointerDrag(const eng::PointerEvent&) override {}
    void OnFrame() override;
    void OnContactBegin(eng::Object& other) override;

    void GoToAppropriatePosition(eng::Vec3 target);
    void WaitAndThanFinish();
    // For a release event in a scene: goes if the object's drag component still moves it.
    void ReleaseCheck();

    bool IsPlaster() const;
    bool IsFood() const;

private:
    eng::Sequence GoToAppropriatePositionCoroutine(eng::Vec3 target);
    eng::Sequence WaitAndThanFinishCoroutine();
    bool eaten_ = false;
};

// The component type and the "PlastersScrollRect" and "FoodScrollRect" mission items.
void RegisterPlasterTypes();

}  // namespace tools
