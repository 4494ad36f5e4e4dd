// The drag component of every treatment tool and of the treatment games' pieces: pulls the object
// towards the finger while it is held, glides it home while it is not, shows the target highlight
// of the tool's ailment while it is pressed (the tool's row, tools/tool_table.hpp), and publishes
// whether it is held.
//
// `pieceKind` says what is being dragged. A Tool rests where its scene or its patient puts it
// (startPosition). The pieces of the treatment games record their rest position where they stand
// when they are created: Potion (magic potion; cannot be picked up while a potion is being poured,
// see ToolState::potionPouring), Drill, Polisher and FixMaterial (the teeth tools). Bone (the bone
// puzzle's pieces) keeps the rest position its scene sets, like a tool.
#pragma once
#include <functional>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {
class Image;
class World;
}

namespace tools {

// What the dragged object is (see above). Scenes set it by name: "pieceKind": "Potion".
enum class PieceKind { Tool, Potion, Drill, Polisher, FixMaterial, Bone };

// The tools' shared state, one per world.
struct ToolState {
    // Set by the magic potion game: a potion cannot be picked up while one is being poured.
    std::function<bool()> potionPouring;
};
ToolState& Tools(eng::World& world);

class ItemDragScritp : public eng::Component {
public:
    PieceKind pieceKind = PieceKind::Tool;
    float draggingSpeed = 10;     // interpolation rate per second; 0 freezes the tool
    bool isHoldingItem = false;
    eng::Vec3 startPosition;      // rest position (world); x and y are used
    eng::Vec3 offsetVector;       // screen pixels added to the finger while dragging
    bool returnToStartPosition = true;
    // A tool that belongs to a patient cannot know its rest position in world units: the patient
    // moves between screens and the screen's shape stretches the canvas. When set, the rest position
    // is kept relative to the patient (where the tool was placed) and startPosition follows it.
    bool returnToPlaceOnPatient = false;

    void OnCreate() override;
    void OnPointerPress(const eng::PointerEvent&) override;
    void OnPointerDragBegin(const eng::PointerEvent&) override {}
    void OnPointerDrag(const eng::PointerEvent& ev) override;
    void OnPointerRelease(const eng::PointerEvent&) override { Release(); }
    // While the finger that pressed the tool is down, the tool closes in on it every frame, also
    // when the finger holds still (a drag event alone would leave it short after a flick).
    void OnFrame() override;
    void OnAfterFrame() override;
    void OnPause() override { Release(); }
    void OnResume() override { Release(); }

    void SetStartPosition();
    // The finger is lifted, or the app left the foreground.
    void Release();
    void DragTo(eng::Vec2 screen);
    // Brings startPosition up to date with where the patient is now (see returnToPlaceOnPatient).
    void FollowPatient();

private:
    std::vector<eng::Image*> Highlights(bool onPress) const;
    bool following_ = false;      // pressed by the finger, not only marked held
    eng::Vec3 restLocal_;         // rest position in the patient's space
    eng::Ref<eng::Object> restFrame_;
};

}  // namespace tools
