/*
 * Keeps a component's on/off state and tells the world when its hook lists need making again.
 * Sequences, delayed calls and named operations are handed to the world with this component as
 * their owner. world() dereferences object_, so those calls need an attached component;
 * SetHookIdle and SetEnabled test for one themselves.
 */
#include "engine/component.hpp"

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/world.hpp"

namespace eng {

Component::Component() : life_(std::make_shared<Life>()) {}

Component::~Component() { life_->alive = false; }

World& Component::world() const { return object_->world(); }

void Component::SetHookIdle(unsigned skipBit, bool idle) {
    const unsigned now = idle ? (idleHooks_ | skipBit) : (idleHooks_ & ~skipBit);
    // An audio source going from one voice straight to another passes idle as false twice; the
    // second call changes no bit and stops here.
    if (now == idleHooks_) return;
    idleHooks_ = now;
    // A walk skips what has gone idle as it comes to it: only a wake-up needs the lists made again.
    if (object_ && !idle) object_->world().HooksChanged();
}

const std::string& Component::typeName() const {
    static const std::string kNone;
    return type_ ? type_->name : kNone;
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Walks skip disabled components as they come to them: only one switched on needs the lists
    // made again.
    if (on && object_ && inHookLists()) object_->world().HooksChanged();
    if (!object_ || !object_->activeInHierarchy() || !created_) return;
    // The flag pairs the hooks, and is set before the hook runs, so an OnEnable that disables its
    // own component still gets its OnDisable.
    if (on && !enabledHookDone_) {
        enabledHookDone_ = true;
        world().Guarded(this, "OnEnable", [this] { OnEnable(); });
        world().OnComponentActivated(this);
    } else if (!on && enabledHookDone_) {
        enabledHookDone_ = false;
        world().Guarded(this, "OnDisable", [this] { OnDisable(); });
    }
}

void Component::StartSequence(std::string name, Sequence seq) { world().StartSequenceFor(*this, std::move(name), std::move(seq)); }
void Component::StopSequence(std::string_view name) {
    // An empty name means every sequence to the world, as StopAllSequences uses it, so it is
    // dropped here.
    if (!name.empty()) world().StopSequencesOf(*this, name);
}
void Component::StopAllSequences() { world().StopSequencesOf(*this, {}); }
bool Component::IsSequenceRunning(std::string_view name) const { return world().IsSequenceRunning(*this, name); }

void Component::CallLater(std::string op, float delaySeconds) { world().ScheduleCall(*this, std::move(op), delaySeconds); }
void Component::CancelCall(std::string_view op) {
    if (!op.empty()) world().CancelCalls(*this, op);
}
void Component::CancelAllCalls() { world().CancelCalls(*this, {}); }
bool Component::IsCallPending(std::string_view op) const { return world().IsCallPending(*this, op); }

bool Component::CallOperation(std::string_view op, const OpArg* arg) {
    if (!type_) return false;
    const OpInfo* info = type_->op(op);
    if (!info) return false;
    static const OpArg kNoArg;
    const OpArg& a = arg ? *arg : kNoArg;
    // The outcome of the guarded call is not passed on: true means only that the operation exists.
    world().Guarded(this, info->name.c_str(), [&] { info->call(*this, a); });
    return true;
}

}  // namespace eng
