// Components: behaviour attached to a scene object. The world calls the hooks below in the frame
// order documented in world.hpp. A disabled component, or one whose object is not active in the
// hierarchy, gets no hooks (except OnDisable/OnDestroy as it goes).
#pragma once
#include <memory>
#include <typeinfo>
#include <string>
#include <string_view>

#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/sequence.hpp"

namespace eng {

class Object;
class World;
class Component;
namespace detail {
struct CastTable;
inline CastTable* CastsOf(const Component* c);
CastTable* MakeCastsOf(Component* c);
}
struct TypeInfo;
struct OpArg;

struct PointerEvent {
    Vec2 position;       // screen pixels, origin bottom-left, y up
    Vec2 delta;          // movement since the last pointer event
    Vec2 pressPosition;  // where the press began
    Object* pressed = nullptr;  // object that took the press
};

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    World& world() const;
    const std::shared_ptr<Life>& life() const { return life_; }
    // The registered type name ("Image", "MenuManager"); empty for unregistered test types.
    const std::string& typeName() const;
    const TypeInfo* typeInfo() const { return type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks.
    virtual void OnCreate() {}       // first time the object is active in the hierarchy
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}        // once, before the first per-frame hook
    // The frame hooks below note when a type does not override them, so the world stops calling
    // them on that component.
    virtual void OnFrame() { noHooks_ |= kNoFrame; }              // per frame
    virtual void OnAfterFrame() { noHooks_ |= kNoAfterFrame; }    // after the frame's work and animation
    virtual void OnPhysicsStep() { noHooks_ |= kNoPhysics; }      // fixed 0.02 s steps
    virtual void OnDestroy() {}
    virtual void OnPause() {}        // app to the background
    virtual void OnResume() {}       // app back to the foreground
    virtual void OnQuit() {}
    // After a scene has been loaded and its objects activated; every active component hears it,
    // those kept across loads too.
    virtual void OnSceneLoaded(int /*number*/, const std::string& /*name*/) {}
    // Engine-side animation step (animation controllers, particles, scroll inertia), frame phase 5.
    virtual void OnAnimate(float /*dt*/) { noHooks_ |= kNoAnimate; }

    // Pointer hooks on this object (or the nearest ancestor that handles them). A component that
    // does not override a hook lets the event bubble to the parent.
    virtual void OnPointerPress(const PointerEvent&) { unhandled_ = true; }
    virtual void OnPointerDragBegin(const PointerEvent&) { unhandled_ = true; }
    virtual void OnPointerDrag(const PointerEvent&) { unhandled_ = true; }
    virtual void OnPointerDragEnd(const PointerEvent&) { unhandled_ = true; }
    virtual void OnPointerRelease(const PointerEvent&) { unhandled_ = true; }
    virtual void OnPointerClick(const PointerEvent&) { unhandled_ = true; }

    // Whether this component makes its object a pointer target at a world point. Images and
    // trigger areas answer; most components do not.
    virtual bool HitsPointer(Vec2 /*worldPoint*/) const { return false; }
    // Draw order of world sprites (higher on top); used to pick the topmost world target.
    virtual int sortingOrder() const { return 0; }

    // Trigger contacts between this object's trigger area and another object's. Like the frame
    // hooks, these note when a type leaves them alone, and the world stops calling them.
    virtual void OnContactBegin(Object& /*other*/) { noHooks_ |= kNoContactBegin; }
    virtual void OnContactStay(Object& /*other*/) { noHooks_ |= kNoContactStay; }
    virtual void OnContactEnd(Object& /*other*/) { noHooks_ |= kNoContactEnd; }

    // Timed sequences, owned by this component.
    void StartSequence(std::string name, Sequence seq);
    void StopSequence(std::string_view name);
    void StopAllSequences();
    bool IsSequenceRunning(std::string_view name) const;

    // Delayed calls of this component's own registered operations.
    void CallLater(std::string op, float delaySeconds);
    void CancelCall(std::string_view op);
    void CancelAllCalls();
    bool IsCallPending(std::string_view op) const;

    // Calls a registered operation of this component by name; false if there is none.
    bool CallOperation(std::string_view op, const OpArg* arg = nullptr);

    bool TakeUnhandled() { bool u = unhandled_; unhandled_ = false; return u; }

protected:
    // A component whose frame hook has nothing to do for a while (an audio source without a voice)
    // says so, and the world leaves it out of that hook's walks until it says otherwise.
    void SetHookIdle(unsigned skipBit, bool idle);

public:

    static constexpr unsigned kNoFrame = 1, kNoAfterFrame = 2, kNoPhysics = 4, kNoAnimate = 8;
    static constexpr unsigned kNoFrameHooks = kNoFrame | kNoAfterFrame | kNoPhysics | kNoAnimate;
    static constexpr unsigned kNoContactBegin = 16, kNoContactStay = 32, kNoContactEnd = 64;
    unsigned skippedHooks() const { return noHooks_; }
    // Whether the world's per-hook lists may hold this component: switching one that is known to
    // leave every frame hook alone on or off leaves them as they are.
    bool inHookLists() const { return (noHooks_ & kNoFrameHooks) != kNoFrameHooks; }

private:
    friend class Object;
    friend class World;
    friend detail::CastTable* detail::CastsOf(const Component* c);
    friend detail::CastTable* detail::MakeCastsOf(Component* c);
    Object* object_ = nullptr;
    const std::type_info* dynamicType_ = nullptr;  // the most-derived class, noted when attached
    detail::CastTable* casts_ = nullptr;           // that class's (see ComponentAs)
    const TypeInfo* type_ = nullptr;
    std::shared_ptr<Life> life_;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enabledHookDone_ = false;  // OnEnable delivered and OnDisable not yet
    bool unhandled_ = false;
    unsigned noHooks_ = 0;
    unsigned idleHooks_ = 0;  // frame hooks (skip bits) the component has, for now, nothing to do in
};

namespace detail {
inline CastTable* CastsOf(const Component* c) { return c->casts_; }
}  // namespace detail

}  // namespace eng
