// Small components for fixture and showcase scenes: they exercise the engine (pointer hooks, trigger
// contacts, timed sequences) without any game rules, so engine behaviour can be played by script.
#pragma once
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace app {

// Follows the pointer while pressed: its drag hook puts the object under the finger at a depth.
class DemoDrag : public eng::Component {
public:
    float depth = 10;  // world depth in front of the camera
    bool held = false;
    void OnPointerPress(const eng::PointerEvent&) override { held = true; }
    void OnPointerDrag(const eng::PointerEvent& ev) override;
    void OnPointerRelease(const eng::PointerEvent&) override { held = false; }
    void OnPause() override { held = false; }
};

// Reacts to the first contact: shows a message and fills a bar in a timed sequence.
class DemoTarget : public eng::Component {
public:
    eng::Ref<eng::Image> bar;
    eng::Ref<eng::Text> label;
    std::string acceptName;      // only this object counts (empty: any)
    float step = 0.1f;           // fill added per step
    float stepSeconds = 0.1f;
    std::string doneText = "Healed!";
    int contacts = 0;

    void OnContactBegin(eng::Object& other) override;

private:
    eng::Sequence FillBar();
};

void RegisterDemoTypes();

}  // namespace app
