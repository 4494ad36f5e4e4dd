/*
 * Draws the child's eye to an unused tool and to the places it works on. OnFrame handles the slide
 * into the tray, creates the glows and shadow when first needed, and counts idle time. OnAnimate
 * turns that state into the tool's lift and wiggle, the shadow's offset and the glows' pulse. Both
 * depend on Waiting, which follows the drag component's enabled state and speed. Glows and shadow
 * are siblings of the tool, so this component has to hide and destroy them itself.
 */
#include "tools/tool_hint.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "tools/holding_item.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kWiggleSeconds = 0.9f;

// Whether an object sits in a put-away area or a holder of tools in use rather than on the body.
bool PutAway(const eng::Object& o) {
    // The walk begins at the parent, so an object that is itself the holder does not count as put
    // away.
    for (const eng::Object* p = o.parent(); p; p = p->parent())
        if (p->name() == "NotAnimatedObjectsHolder") return true;
    return false;
}

// A vector of `v` reference units along the axes of `o`'s parent, in world units.
eng::Vec3 InParent(const eng::Object& o, eng::Vec2 v) {
    const eng::Object* p = o.parent();
    eng::Vec2 w = p ? p->localToWorld().applyVector(v) : v;
    return {w.x, w.y, 0};
}

// Whether a held-over tool has already healed this spot: it stays on the patient, but glowing it
// would ask the child to treat it again.
bool Healed(const eng::Object& tool, const eng::Object& spot) {
    const auto* hold = tool.Get<HoldingItemOverItem>();
    return hold && hold->Healed(spot);
}

}  // namespace

ItemDragScritp* ToolHint::Drag() const {
    // The component lookup is repeated only when the world's tree version changes, as Drag is
    // called several times a frame.
    const unsigned long long version = world().treeVersion();
    if (dragVersion_ != version) {
        drag_ = object().Get<ItemDragScritp>();
        dragVersion_ = version;
    }
    return drag_;
}

bool ToolHint::Waiting() const {
    const ItemDragScritp* d = Drag();
    return d && d->enabled() && d->draggingSpeed > 0 && object().activeInHierarchy();
}

void ToolHint::OnEnable() {
    // The slide is left to the first OnFrame after enabling, which clears this flag whether or not
    // the tool slides.
    entering_ = true;
    searched_ = false;
    idle_ = 0;
    wiggle_ = -1;
}

void ToolHint::OnDisable() {
    HideGlows();
    if (shadow_) shadow_->SetActive(false);
    lift_ = 1;
    wiggle_ = -1;
    // Removes any lift or wiggle left half done, so the tool does not stay enlarged or tilted.
    object().SetPose({1, 1}, 0);
}

void ToolHint::OnDestroy() {
    for (auto& g : glows_)
        if (g.glow) world().Destroy(*g.glow);
    if (shadow_) world().Destroy(*shadow_);
}

eng::Object* ToolHint::MakeImage(const char* name, const char* sprite, eng::Vec2 size) {
    eng::Object* parent = object().parent();
    if (!parent) return nullptr;
    eng::Object& o = world().Create(name, parent);
    eng::RectTransform& r = o.rect();
    r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
    r.sizeDelta = size;
    auto& img = o.Add<eng::Image>();
    img.sprite = sprite;
    // The picture must not catch touches meant for the tool or for what lies under it.
    img.raycastTarget = false;
    return &o;
}

void ToolHint::FindTargets() {
    // Set before the patient is looked up, so a tool without one does not search again every
    // frame.
    searched_ = true;
    eng::Object* patient = OwnPatient(object());
    if (!patient) return;
    for (eng::Object* o : Descendants(*patient)) {
        if (o == &object() || o->IsChildOf(object()) || PutAway(*o)) continue;
        if (std::find(targets.begin(), targets.end(), o->name()) == targets.end()) continue;
        const eng::Vec2 s = o->rectSize();
        // The glow is half as large again as the target's longer side, within 150 to 300: a side
        // of 120 gives 180, 60 gives 150 and 400 gives 300.
        const float side = std::clamp(std::max(s.x, s.y) * 1.5f, 150.0f, 300.0f);
        if (eng::Object* g = MakeImage("HintGlow", "ui/hint_glow", {side, side})) {
            g->SetActive(false);
            glows_.push_back({o, g});
        }
    }
}

void ToolHint::HideGlows() {
    for (auto& g : glows_)
        if (g.glow) g.glow->SetActive(false);
}

void ToolHint::OnFrame() {
    const bool waiting = Waiting();
    if (entering_) {
        entering_ = false;
        // The tool comes into its tray from the side; the drag component's glide brings it home.
        const ItemDragScritp* d = Drag();
        // Waiting is true only when there is a drag component, so d needs no null test of its own
        // here. Without a return to the start position nothing would bring the shifted tool back,
        // so it is not shifted.
        if (waiting && d->returnToStartPosition && slideIn != 0) {
            object().SetPosition(object().position() + InParent(object(), {slideIn, 0}));
            Cue(world(), &SM::PlaySwooshSound);
        }
    }
    if (waiting && !searched_) FindTargets();
    // The shadow lies right under the tool: made once, and kept just before it among its siblings
    // (the ward moves tools to another holder when their item starts).
    if (waiting && !shadow_) {
        const eng::Vec2 s = object().rectSize();
        const float w = std::max(s.x, s.y) * 0.8f;
        shadow_ = MakeImage("ToolShadow", "ui/tool_shadow", {w, w * 0.45f});
        if (shadow_) shadow_->SetActive(false);
    }
    if (eng::Object* sh = shadow_.get(); sh && object().parent()) {
        if (sh->parent() != object().parent()) sh->SetParent(object().parent(), false);
        const size_t me = object().siblingIndex();
        // Moving the shadow up from below the tool's index shifts the tool down by one. With the
        // shadow at 1 and the tool at 4, index 3 puts it just before the tool; from 6 it takes
        // index 4 and pushes the tool to 5.
        if (me > 0 && sh->siblingIndex() != me - 1) sh->SetSiblingIndex(sh->siblingIndex() < me ? me - 1 : me);
        else if (me == 0) sh->SetSiblingIndex(0);
    }
    eng::Input& in = world().input();
    // Touching anywhere on the screen restarts the idle count, not just touching this tool.
    if (in.held() || in.pressedThisFrame()) idle_ = 0;
    else idle_ += world().deltaTime();
    if (waiting && wiggle_ < 0 && idle_ >= idleSeconds) {
        wiggle_ = 0;
        idle_ = 0;
    }
}

void ToolHint::OnAnimate(float dt) {
    clock_ += dt;
    const ItemDragScritp* d = Drag();
    const bool held = d && d->isHoldingItem;
    const bool waiting = Waiting();

    // Closes a share of the remaining gap each frame, about 0.3 at 60 frames a second. The cap at
    // 1 keeps a long frame from overshooting.
    lift_ += ((held ? liftScale : 1.0f) - lift_) * std::min(1.0f, dt * 18);
    float angle = 0;
    if (wiggle_ >= 0) {
        wiggle_ += dt;
        // A wiggle ends at once when the tool is picked up. Otherwise the swing shrinks steadily
        // to nothing over its 0.9 seconds, so it stops without a jump.
        if (held || wiggle_ >= kWiggleSeconds) wiggle_ = -1;
        else angle = 14 * std::sin(kTwoPi * 3.5f * wiggle_) * (1 - wiggle_ / kWiggleSeconds);
    }
    const float hop = wiggle_ >= 0 ? 1 + 0.06f * std::sin(kTwoPi * 1.1f * wiggle_) : 1.0f;
    object().SetPose({lift_ * hop, lift_ * hop}, angle);

    // Expresses the lift as a share from 0 to 1 for the shadow. With liftScale 1.2 and lift_ 1.1
    // it is 0.5, giving an offset of 9 and -23 and an opacity of 0.25. A liftScale of 1 or less
    // gives 0, which avoids dividing by zero and keeps the shadow hidden.
    const float up = liftScale > 1 ? (lift_ - 1) / (liftScale - 1) : 0;
    if (up > 0.05f) {
        if (eng::Object* sh = shadow_.get()) {
            sh->SetActive(true);
            sh->SetPosition(object().position() + InParent(object(), {18 * up, -46 * up}));
            if (auto* img = sh->Get<eng::Image>()) img->color.a = 0.5f * up;
        }
    } else if (shadow_) {
        shadow_->SetActive(false);
    }

    // Before the press the targets glow and breathe; pressed, the drag component's highlight shows.
    const float breathe = 0.5f + 0.5f * std::sin(kTwoPi * 1.1f * clock_);
    for (auto& g : glows_) {
        eng::Object* glow = g.glow.get();
        if (!glow) continue;
        eng::Object* t = g.target.get();
        // Walking up the parents for each target every frame is avoided by keeping the answer
        // until the tree changes.
        if (t && g.putAwayVersion != world().treeVersion()) {
            g.putAway = PutAway(*t);
            g.putAwayVersion = world().treeVersion();
        }
        // A target stops glowing while the tool is held, and also once it is inactive, put away or
        // already healed by this tool.
        const bool on = waiting && !held && t && t->activeInHierarchy() && !g.putAway && !Healed(object(), *t);
        if (glow->activeSelf() != on) glow->SetActive(on);
        if (!on) continue;
        glow->SetPosition(t->position());
        // As breathe runs from 0 to 1, the scale goes from 0.92 to 1.04 and the opacity from 0.6
        // to 1, so all glows pulse together.
        const float s = 0.92f + 0.12f * breathe;
        glow->SetPose({s, s}, clock_ * 25);
        if (auto* img = glow->Get<eng::Image>()) img->color.a = 0.6f + 0.4f * breathe;
    }
}

void RegisterToolHintTypes() {
    eng::Registry::Global()
        .Add<ToolHint>("ToolHint")
        .Field("targets", &ToolHint::targets)
        .Field("idleSeconds", &ToolHint::idleSeconds)
        .Field("liftScale", &ToolHint::liftScale)
        .Field("slideIn", &ToolHint::slideIn);
}

}  // namespace tools
