// Help for a child who has to find what to do with a tool, on a tool's root beside its drag
// component. While the tool waits for its item it slides into its tray when it comes, wiggles when
// nobody has touched the screen for a few seconds, and its targets on the patient glow softly;
// picked up, it is lifted (bigger, with a shadow under it) and the glow gives way to the target
// highlight the drag component shows. It only draws and moves the tool's pose, so the treatment
// itself is untouched.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace tools {

class ItemDragScritp;

class ToolHint : public eng::Component {
public:
    // Names of the places on the patient the tool works on (every active one below the body).
    std::vector<std::string> targets;
    float idleSeconds = 4;       // untouched this long, the tool wiggles
    float liftScale = 1.15f;     // picked up
    float slideIn = 700;         // reference units it comes in from the right

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnAnimate(float dt) override;
    void OnDestroy() override;

    // Whether the tool is waiting to be used: shown, free to drag and not snapped in place.
    bool Waiting() const;

private:
    struct Glow {
        eng::Ref<eng::Object> target;
        eng::Ref<eng::Object> glow;
        // Whether the target lies in a put-away holder, as of a tree version (it follows parents and names).
        unsigned long long putAwayVersion = 0;
        bool putAway = false;
    };
    ItemDragScritp* Drag() const;
    void FindTargets();
    void HideGlows();
    eng::Object* MakeImage(const char* name, const char* sprite, eng::Vec2 size);

    std::vector<Glow> glows_;
    eng::Ref<eng::Object> shadow_;
    bool entering_ = false;
    bool searched_ = false;
    float idle_ = 0;
    float wiggle_ = -1;  // seconds into a wiggle; below 0: none
    float lift_ = 1;
    float clock_ = 0;
    // The drag component, looked up again only when the tree changes (it is asked several times a frame).
    mutable ItemDragScritp* drag_ = nullptr;
    mutable unsigned long long dragVersion_ = 0;
};

void RegisterToolHintTypes();

}  // namespace tools
