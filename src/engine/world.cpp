#include "engine/world.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <set>

#include "engine/draw.hpp"
#include "engine/registry.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "platform/device.hpp"
#include "platform/store.hpp"
#include "platform/log.hpp"

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-5;
}

World::World(Services services) : services_(services) {
    for (auto* root : {&persistentRoot_, &sceneRoot_}) {
        *root = std::make_unique<Object>(*this, "");
        (*root)->hiddenRoot_ = true;
        (*root)->activeInHierarchy_ = true;
        (*root)->awakened_ = true;
    }
}

World::~World() {
    // Hooks do not run on teardown; sequences are dropped before the objects they belong to.
    sequences_.clear();
    areas_.clear();
    contacts_.clear();
    building_ = 1;  // no activation work while freeing
    sceneRoot_.reset();
    persistentRoot_.reset();
}

plat::Log& World::log() const {
    static plat::Log fallback;
    return services_.log ? *services_.log : fallback;
}
plat::Store& World::store() const { return *services_.store; }
plat::Clock& World::clock() const { return *services_.clock; }
plat::Ads& World::ads() const { return *services_.ads; }
plat::UrlOpener& World::url() const { return *services_.url; }

void World::ReportHookError(Component* c, const char* hook, const char* what) {
    std::string who = c ? (c->typeName().empty() ? std::string("component") : c->typeName()) : "world";
    std::string where = (c && c->object_) ? c->object_->path() : "";
    log().Error(who + "." + hook + " on \"" + where + "\": " + what);
}

// ---------------------------------------------------------------- objects

Object& World::Create(std::string name, Object* parent) {
    Object* p = parent ? parent : sceneRoot_.get();
    auto obj = std::make_unique<Object>(*this, std::move(name));
    Object& ref = *obj;
    ref.parent_ = p;
    p->children_.push_back(std::move(obj));
    StructureChanged();
    bool parentActive = p->hiddenRoot_ || p->activeInHierarchy_;
    ref.UpdateActiveInHierarchy(parentActive);
    return ref;
}

void World::Destroy(Object& obj) {
    if (obj.destroyed_ || obj.hiddenRoot_) return;
    std::vector<Object*> all;
    CollectDestroyed(obj, all);
    for (Object* o : all) o->destroyed_ = true;
    destroyQueue_.push_back(&obj);
}

void World::CollectDestroyed(Object& o, std::vector<Object*>& out) {
    out.push_back(&o);
    for (auto& c : o.children_) CollectDestroyed(*c, out);
}

void World::DestroyNow(Object& obj) {
    if (!obj.parent_) return;
    // Quiet the subtree first (OnDisable), then OnDestroy children before parents.
    bool wasBuilding = building_ > 0;
    if (!wasBuilding) {
        obj.activeSelf_ = false;
        obj.UpdateActiveInHierarchy(false);
    }
    std::vector<Object*> all;
    CollectDestroyed(obj, all);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // By index: an OnDestroy hook may add components.
        auto& comps = (*it)->components_;
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* cp = comps[i].get();
            if (cp->created_ && !wasBuilding) Guarded(cp, "OnDestroy", [cp] { cp->OnDestroy(); });
            ComponentGoing(*cp);
        }
    }
    for (Object* o : all) std::erase(destroyQueue_, o);
    Object* parent = obj.parent_;
    auto& v = parent->children_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == &obj) {
            auto doomed = std::move(v[i]);
            v.erase(v.begin() + long(i));
            doomed.reset();
            break;
        }
    StructureChanged();
}

void World::FreeDestroyed() {
    while (!destroyQueue_.empty()) {
        Object* o = destroyQueue_.front();
        DestroyNow(*o);
        std::erase(destroyQueue_, o);  // in case it could not go (DestroyNow takes it off otherwise)
    }
}

void World::KeepAcrossLoads(Object& obj) {
    Object* root = &obj;
    while (root->parent()) root = root->parent();
    if (root->persistent()) return;
    auto& v = root->parent_->children_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == root) {
            auto self = std::move(v[i]);
            v.erase(v.begin() + long(i));
            self->parent_ = persistentRoot_.get();
            persistentRoot_->children_.push_back(std::move(self));
            break;
        }
    StructureChanged();
}

std::vector<Object*> World::Roots() const {
    std::vector<Object*> out;
    for (auto* r : {sceneRoot_.get(), persistentRoot_.get()})
        for (auto& c : r->children_) out.push_back(c.get());
    return out;
}

void World::RebuildOrder() const {
    if (!orderDirty_) return;
    hookCompsDirty_ = true;
    order_.clear();
    comps_.clear();
    cameras_.clear();
    canvasRoots_.clear();
    auto walk = [&](auto&& self, const Object* o) -> void {
        o->orderIndex_ = int(order_.size());
        order_.push_back(const_cast<Object*>(o));
        for (auto& c : o->components_) {
            comps_.push_back(c.get());
            if (auto* cam = ComponentAs<Camera>(c.get())) cameras_.push_back(cam);
        }
        for (auto& c : o->children_) self(self, c.get());
    };
    for (auto* r : {sceneRoot_.get(), persistentRoot_.get()})
        for (auto& c : r->children_) {
            walk(walk, c.get());
            if (c->Get<Canvas>()) canvasRoots_.push_back(c.get());
        }
    orderDirty_ = false;
}

std::vector<Object*> World::AllObjects() const {
    RebuildOrder();
    return order_;
}

int World::OrderIndex(const Object* o) const {
    RebuildOrder();
    return o && o->orderIndex_ < int(order_.size()) && o->orderIndex_ >= 0 && order_[size_t(o->orderIndex_)] == o
               ? o->orderIndex_
               : -1;
}

Object* World::Find(std::string_view target) const {
    if (target.empty()) return nullptr;
    size_t dbl = target.find("//");
    // The hierarchy order is read in place: nothing below changes the tree.
    RebuildOrder();
    if (dbl != std::string_view::npos) {
        std::string_view name = target.substr(0, dbl), rest = target.substr(dbl + 2);
        for (Object* o : order_)
            if (o->name() == name) return o->Find(rest);
        return nullptr;
    }
    if (target.find('/') == std::string_view::npos) {
        for (Object* o : order_)
            if (o->name() == target) return o;
        return nullptr;
    }
    size_t slash = target.find('/');
    std::string_view rootName = target.substr(0, slash), rest = target.substr(slash + 1);
    for (Object* r : Roots())
        if (r->name() == rootName)
            if (Object* o = r->Find(rest)) return o;
    return nullptr;
}

// ---------------------------------------------------------------- components and hooks

void World::OnComponentActivated(Component* c) {
    if (!c->started_) startQueue_.push_back(c);
}

void World::RunStarts() {
    for (int round = 0; round < 100 && !startQueue_.empty(); ++round) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (Component* c : queue) {
            // One switched off again before its start is queued anew when it comes back on.
            if (c->started_ || !c->isActiveAndEnabled() || c->object_->destroyed_) continue;
            c->started_ = true;
            Guarded(c, "OnStart", [c] { c->OnStart(); });
        }
    }
}

// Components are only freed at the end of a frame or on a scene switch, never during a phase, so
// the snapshot's pointers stay valid while it is walked; components added meanwhile wait for the
// next phase.
template <class F>
void World::ForEachActive(const char* hook, unsigned skipBit, F&& fn) {
    RebuildOrder();
    const std::vector<Component*>* source = &comps_;
    if (skipBit) {
        if (hookCompsDirty_) {
            // What one component of a class showed, every component of the class shares: those of
            // inactive objects, never called yet, stay out of the lists too.
            // One pass: each component is read once, in hierarchy order, for all four lists.
            for (auto& list : hookComps_) list.clear();
            for (Component* c : comps_) {
                if (auto it = typeNoHooks_.find(c->dynamicType_); it != typeNoHooks_.end()) c->noHooks_ |= it->second;
                for (int k = 0; k < 4; ++k)
                    if (!(c->noHooks_ & (1u << k))) hookComps_[k].push_back(c);
            }
            hookCompsDirty_ = false;
            ++activityVersion_;
        }
        const int k = std::countr_zero(skipBit);
        if (!walkingHook_[k]) {
            if (activeHookVersion_[k] != activityVersion_) {
                activeHookComps_[k].clear();
                for (Component* c : hookComps_[k])
                    if (!((c->noHooks_ | c->idleHooks_) & skipBit) && c->enabled_ && c->object_->activeInHierarchy_)
                        activeHookComps_[k].push_back(c);
                activeHookVersion_[k] = activityVersion_;
            }
            // Just made or still up to date, the list is what a copy taken now would hold, except
            // components that have since shown they leave the hook alone (skipped as they come).
            // Only a walk of the same hook remakes it, and one nested in this walk copies instead.
            walkingHook_[k] = true;
            ++walkDepth_;
            const std::vector<Component*>& list = activeHookComps_[k];
            for (size_t i = 0, n = list.size(); i < n; ++i) {
                // Listed components are alive: none is freed while a frame's hooks run, and the
                // lists are made again after any is.
                Component* c = list[i];
                if (((c->noHooks_ | c->idleHooks_) & skipBit) || !c->enabled_ || !c->object_->activeInHierarchy_)
                    continue;
                Guarded(c, hook, [&] { fn(*c); });
                if ((c->noHooks_ & skipBit) && c->dynamicType_) typeNoHooks_[c->dynamicType_] |= skipBit;
            }
            --walkDepth_;
            walkingHook_[k] = false;
            return;
        }
        source = activeHookVersion_[k] == activityVersion_ ? &activeHookComps_[k] : &hookComps_[k];
    }
    // A hook may start another walk (a quit from inside a frame): each depth has its own buffer,
    // kept from frame to frame.
    if (snapshots_.size() <= walkDepth_) snapshots_.resize(walkDepth_ + 1);
    std::vector<Component*>& snapshot = snapshots_[walkDepth_];
    snapshot.clear();
    for (Component* c : *source)
        if (!((c->noHooks_ | c->idleHooks_) & skipBit) && c->enabled_ && c->object_->activeInHierarchy_)
            snapshot.push_back(c);
    ++walkDepth_;
    // By index: a nested walk may grow snapshots_ and move the buffers.
    for (size_t i = 0, n = snapshots_[walkDepth_ - 1].size(); i < n; ++i) {
        Component* c = snapshots_[walkDepth_ - 1][i];
        if (!c->enabled_ || !c->object_->activeInHierarchy_ || !c->life_->alive) continue;
        // The default hook marks the component; the lists drop it, and every other component of
        // its class, when they are next made.
        const bool knew = c->noHooks_ & skipBit;
        Guarded(c, hook, [&] { fn(*c); });
        if (!knew && (c->noHooks_ & skipBit) && c->dynamicType_) typeNoHooks_[c->dynamicType_] |= skipBit;
    }
    --walkDepth_;
}

// ---------------------------------------------------------------- sequences and delayed calls

void World::StartSequenceFor(Component& owner, std::string name, Sequence seq) {
    if (!seq.valid()) return;
    if (!owner.object_ || !owner.object_->activeInHierarchy_) {
        log().Warn("sequence \"" + name + "\" not started: \"" + (owner.object_ ? owner.object_->path() : "") +
                   "\" is inactive");
        return;
    }
    auto state = std::make_unique<SequenceState>();
    state->name = std::move(name);
    state->owner = &owner;
    state->clock = &clock_;
    state->id = nextSequenceId_++;
    state->current = seq.handle();
    seq.handle().promise().state = state.get();
    SequenceState* s = state.get();
    sequences_.push_back({std::move(state), std::move(seq)});
    Resume(*s);
}

void World::Resume(SequenceState& s) {
    if (s.done || s.stopRequested) return;
    s.running = true;
    s.wake = WakeKind::None;
    // Entering and leaving an inner sequence changes s.current: run on until a frame waits or the
    // sequence ends.
    std::coroutine_handle<> h;
    do {
        h = s.current;
        h.resume();
    } while (s.current != h && s.wake == WakeKind::None && !s.done && s.error.empty());
    s.running = false;
    if (!s.error.empty()) {
        std::string who = s.owner && s.owner->object_ ? s.owner->object_->path() : "";
        log().Error("sequence \"" + s.name + "\" on \"" + who + "\" stopped: " + s.error);
        s.done = true;
    }
    if (s.stopRequested) s.done = true;
}

void World::ResumeSequences(WakeKind kind) {
    size_t count = sequences_.size();
    for (size_t i = 0; i < count && i < sequences_.size(); ++i) {
        SequenceState& s = *sequences_[i].state;
        if (s.done || s.stopRequested || s.running) continue;
        bool due = false;
        if (kind == WakeKind::EndOfFrame) {
            due = s.wake == WakeKind::EndOfFrame && s.wakePhase < clock_.endPhase;
        } else if (s.wake == WakeKind::NextFrame) {
            due = s.wakePhase < clock_.framePhase;
        } else if (s.wake == WakeKind::Seconds) {
            due = s.wakePhase < clock_.framePhase && clock_.now + kTimeEpsilon >= s.wakeTime;
        }
        if (due) Resume(s);
    }
    // Sweep finished ones that are not on the stack.
    std::erase_if(sequences_, [](const Running& r) { return r.state->done && !r.state->running; });
}

void World::StopSequencesOf(Component& owner, std::string_view name) {
    for (auto& r : sequences_) {
        SequenceState& s = *r.state;
        if (s.owner != &owner || s.done) continue;
        if (!name.empty() && s.name != name) continue;
        // One that is running now finishes at its next await.
        if (s.running)
            s.stopRequested = true;
        else
            s.done = true;
    }
}

bool World::IsSequenceRunning(const Component& owner, std::string_view name) const {
    for (auto& r : sequences_) {
        const SequenceState& s = *r.state;
        if (s.owner == &owner && !s.done && !s.stopRequested && (name.empty() || s.name == name)) return true;
    }
    return false;
}

void World::ScheduleCall(Component& owner, std::string op, float delay) {
    if (!owner.type_ || !owner.type_->op(op)) {
        log().Error("delayed call: " + (owner.typeName().empty() ? std::string("component") : owner.typeName()) +
                    " has no operation \"" + op + "\"");
        return;
    }
    calls_.push_back({&owner, owner.life_, std::move(op), clock_.now + double(std::max(0.0f, delay)),
                      nextCallSeq_++, clock_.framePhase});
}

void World::CancelCalls(Component& owner, std::string_view op) {
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                                [&](const PendingCall& c) { return c.owner == &owner && (op.empty() || c.op == op); }),
                 calls_.end());
}

bool World::IsCallPending(const Component& owner, std::string_view op) const {
    for (auto& c : calls_)
        if (c.owner == &owner && (op.empty() || c.op == op)) return true;
    return false;
}

void World::RunDueCalls() {
    // Due calls stay pending until each one runs, so an earlier one can still cancel a later one.
    std::vector<PendingCall> due;
    for (auto& c : calls_)
        if (c.phase < clock_.framePhase && clock_.now + kTimeEpsilon >= c.due) due.push_back(c);
    std::sort(due.begin(), due.end(), [](const PendingCall& a, const PendingCall& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& c : due) {
        auto it = std::find_if(calls_.begin(), calls_.end(), [&](const PendingCall& p) { return p.seq == c.seq; });
        if (it == calls_.end()) continue;  // cancelled meanwhile
        calls_.erase(it);
        if (!c.life->alive || !c.owner->object_->activeInHierarchy_) continue;
        c.owner->CallOperation(c.op);
    }
}

void World::ComponentGoing(Component& c) {
    // Its sequences go now, except one that is running (it is stopped at its next await).
    for (auto& r : sequences_)
        if (r.state->owner == &c && r.state->running) r.state->stopRequested = true;
    std::erase_if(sequences_, [&c](const Running& r) { return r.state->owner == &c && !r.state->running; });
    CancelCalls(c, {});
    startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), &c), startQueue_.end());
    if (auto* area = ComponentAs<TriggerArea>(&c)) UnregisterArea(area);
}

// ---------------------------------------------------------------- trigger contacts

// Areas are kept sorted by id, the order contacts are found and reported in.
std::vector<TriggerArea*>::iterator World::AreaSlot(const TriggerArea* a) {
    return std::lower_bound(areas_.begin(), areas_.end(), a->id_, [](const TriggerArea* x, unsigned long long id) { return x->id_ < id; });
}

bool World::AreaRegistered(const TriggerArea* a) const {
    auto it = const_cast<World*>(this)->AreaSlot(a);
    return a->id_ != 0 && it != areas_.end() && *it == a;
}

void World::RegisterArea(TriggerArea* a) {
    if (a->id_ == 0) a->id_ = nextAreaId_++;
    auto it = AreaSlot(a);
    if (it != areas_.end() && *it == a) return;
    areas_.insert(it, a);
}

void World::UnregisterArea(TriggerArea* a) {
    if (!AreaRegistered(a)) return;
    auto it = AreaSlot(a);
    areas_.erase(it);
    std::vector<Contact> ended;
    for (auto c = contacts_.begin(); c != contacts_.end();) {
        if (c->a == a || c->b == a) {
            ended.push_back(*c);
            c = contacts_.erase(c);
            ++contactRemovals_;
        } else {
            ++c;
        }
    }
    if (building_ > 0) return;
    for (auto& c : ended) {
        DeliverContact(c.a, c.b->object(), 2);
        DeliverContact(c.b, c.a->object(), 2);
    }
}

namespace {
constexpr const char* kContactHooks[] = {"OnContactBegin", "OnContactStay", "OnContactEnd"};
constexpr unsigned kContactSkips[] = {Component::kNoContactBegin, Component::kNoContactStay,
                                      Component::kNoContactEnd};
}  // namespace

void World::DeliverContact(TriggerArea* self, Object& other, int kind) {
    // Most objects in contact have no component that takes the hook: that is found here, without
    // setting up the guarded calls.
    const Object& o = self->object();
    const unsigned skip = kContactSkips[kind];
    for (size_t i = 0; i < o.components_.size(); ++i) {
        const Component* c = o.components_[i].get();
        if (!(c->noHooks_ & skip) && c->enabled_ && o.activeInHierarchy_) return DeliverContactFrom(i, self, other, kind);
    }
}

void World::DeliverContactFrom(size_t first, TriggerArea* self, Object& other, int kind) {
    Object& o = self->object();
    const unsigned skip = kContactSkips[kind];
    // By index: a hook may add components; none are freed before the frame ends. Objects are freed
    // only between frames and on scene switches, so the other's life can be read in place.
    for (size_t i = first; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if ((c->noHooks_ & skip) || !c->enabled_ || !o.activeInHierarchy_) continue;
        if (!other.life()->alive) return;
        Guarded(c, kContactHooks[kind], [&] {
            if (kind == 0) c->OnContactBegin(other);
            else if (kind == 1) c->OnContactStay(other);
            else c->OnContactEnd(other);
        });
    }
}

struct World::ContactScratch {
    // An area's bounds as the sweep reads them, in order of their left edges.
    struct Edge {
        float left, right, bottom, top;
        const Object* object;
        uint32_t place;  // in areas_
        bool moved;
    };
    std::vector<Edge> sweep;
    std::vector<Contact> found, sorted, now, old;
    std::vector<uint32_t> starts;  // by place in areas_: where its pairs start in sorted
    std::vector<char> oldGoes, nowIsNew;  // by place in old and now: found in the other list or not
};

void World::FindContacts() {
    if (!scratch_) scratch_ = std::make_unique<ContactScratch>();
    ContactScratch& s = *scratch_;
    // Nothing below calls a component until the contacts are delivered, so the registered areas
    // can be read in place; the buffers are kept from step to step.
    const std::vector<TriggerArea*>& areas = areas_;
    for (size_t i = 0; i < areas.size(); ++i) {
        areas[i]->place_ = uint32_t(i);
        areas[i]->moved_ = areas[i]->RefreshShape();
    }
    // The pair lists trade places every step: each is kept as large as the largest (and room for
    // a few contacts per area from the start), so a step allocates only when there are more
    // contacts than ever before.
    const size_t room = std::max({s.now.capacity(), s.old.capacity(), contacts_.capacity(), areas.size() * 4});
    for (auto* v : {&s.found, &s.sorted, &s.now, &s.old, &contacts_}) v->reserve(room);
    s.oldGoes.reserve(room);
    s.nowIsNew.reserve(room);
    // Sweep along x: areas in order of their left edges, each tested against those that start
    // before it ends. The order changes little between steps, so an insertion sort keeps it; while
    // no area comes or goes, last step's order is the start.
    std::vector<ContactScratch::Edge>& sweep = s.sweep;
    if (sweep.size() != areas.size()) {
        sweep.resize(areas.size());
        for (uint32_t i = 0; i < sweep.size(); ++i) sweep[i].place = i;
    }
    for (auto& e : sweep) {
        const TriggerArea* a = areas[e.place];
        const Rect& r = a->bounds_;
        e = {r.x, r.x + r.w, r.y, r.y + r.h, &a->object(), e.place, a->moved_};
    }
    for (size_t i = 1; i < sweep.size(); ++i) {
        if (!(sweep[i - 1].left > sweep[i].left)) continue;
        const ContactScratch::Edge v = sweep[i];
        size_t k = i;
        for (; k > 0 && sweep[k - 1].left > v.left; --k) sweep[k] = sweep[k - 1];
        sweep[k] = v;
    }
    // Pairs are kept sorted by area ids, so the old and new lists are compared in one walk.
    auto less = [](const Contact& x, const Contact& y) { return x.idA != y.idA ? x.idA < y.idA : x.idB < y.idB; };
    // A pair of areas that both kept their shapes overlaps as it did: only pairs with a moved area
    // are tested again.
    std::vector<Contact>& found = s.found;
    found.clear();
    for (size_t i = 0; i < sweep.size(); ++i) {
        const ContactScratch::Edge& p = sweep[i];
        for (size_t j = i + 1; j < sweep.size(); ++j) {
            const ContactScratch::Edge& q = sweep[j];
            if (q.left > p.right) break;
            if (!p.moved && !q.moved) continue;
            if (p.bottom > q.top || q.bottom > p.top) continue;
            if (p.object == q.object) continue;
            TriggerArea* a = areas[p.place];
            TriggerArea* b = areas[q.place];
            if (!Overlaps(a->shape_, b->shape_)) continue;
            if (a->id_ > b->id_) std::swap(a, b);
            found.push_back({a, b, a->id_, b->id_});
        }
    }
    // The pairs kept from last step are in order already; those found come in sweep order and are
    // sorted by their first area's place (which follows the ids), then within each short run.
    std::vector<uint32_t>& starts = s.starts;
    starts.assign(areas.size() + 1, 0);
    for (const Contact& c : found) ++starts[c.a->place_ + 1];
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<Contact>& sorted = s.sorted;
    sorted.resize(found.size());
    for (const Contact& c : found) sorted[starts[c.a->place_]++] = c;
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Contact v = sorted[i];
        size_t k = i;
        for (; k > 0 && less(v, sorted[k - 1]); --k) sorted[k] = sorted[k - 1];
        sorted[k] = v;
    }
    std::vector<Contact>& now = s.now;
    now.clear();
    size_t f = 0;
    for (const Contact& c : contacts_) {
        if (c.a->moved_ || c.b->moved_) continue;
        for (; f < sorted.size() && less(sorted[f], c); ++f) now.push_back(sorted[f]);
        now.push_back(c);
    }
    now.insert(now.end(), sorted.begin() + std::ptrdiff_t(f), sorted.end());
    std::vector<Contact>& old = s.old;
    old.swap(contacts_);
    contacts_ = now;
    std::vector<char>& oldGoes = s.oldGoes;
    std::vector<char>& nowIsNew = s.nowIsNew;
    oldGoes.assign(old.size(), 1);
    nowIsNew.assign(now.size(), 1);
    for (size_t i = 0, j = 0; i < old.size() && j < now.size();) {
        if (less(old[i], now[j])) {
            ++i;
        } else if (less(now[j], old[i])) {
            ++j;
        } else {
            oldGoes[i++] = 0;
            nowIsNew[j++] = 0;
        }
    }
    // A hook may switch an area off, which takes its pairs out of contacts_ at once; until one
    // does, every pair found is still there.
    const unsigned long long removals = contactRemovals_;
    auto stillIn = [&](const Contact& c) {
        return contactRemovals_ == removals || std::binary_search(contacts_.begin(), contacts_.end(), c, less);
    };
    auto registered = [&](TriggerArea* a) { return AreaRegistered(a); };
    // Ends first, then new contacts, then the ones that continue. An area unregistered meanwhile has
    // already reported its ends and left contacts_.
    for (size_t i = 0; i < old.size(); ++i) {
        if (!oldGoes[i]) continue;
        const Contact& c = old[i];
        if (!registered(c.a) || !registered(c.b)) continue;
        DeliverContact(c.a, c.b->object(), 2);
        DeliverContact(c.b, c.a->object(), 2);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < now.size(); ++i) {
            if ((pass == 0) != bool(nowIsNew[i])) continue;
            const Contact& c = now[i];
            if (!stillIn(c)) continue;
            DeliverContact(c.a, c.b->object(), pass == 0 ? 0 : 1);
            if (!stillIn(c)) continue;
            DeliverContact(c.b, c.a->object(), pass == 0 ? 0 : 1);
        }
    }
}

// ---------------------------------------------------------------- pointer

Object* World::HitTest(Vec2 screen) const {
    Vec2 p = ScreenToWorld(screen, 0).xy();
    RebuildOrder();
    Camera* cam = mainCamera();
    bool worldHits = true;
    if (cam)
        if (auto* rc = cam->object().Get<PointerRaycaster>()) worldHits = rc->enabled();
    Object* best = nullptr;
    // Key: canvas over world; canvas by sort order then hierarchy; world by order number, nearer z.
    std::tuple<int, int, float, int> bestKey{-1, 0, 0.f, 0};
    for (Object* o : order_) {
        if (!o->activeInHierarchy_) continue;
        bool hits = false;
        int sorting = INT32_MIN;
        for (auto& c : o->components_) {
            if (!c->enabled_) continue;
            if (!hits && c->HitsPointer(p)) hits = true;
            sorting = std::max(sorting, c->sortingOrder());
        }
        if (!hits) continue;
        Canvas* canvas = nullptr;
        for (const Object* a = o; a; a = a->parent())
            if (auto* cv = a->Get<Canvas>()) canvas = cv;
        std::tuple<int, int, float, int> key;
        if (canvas) {
            if (auto* rc = canvas->object().Get<PointerRaycaster>(); rc && !rc->enabled()) continue;
            if (!RectContains(canvas->object(), p)) continue;  // on the side panels beside a narrow canvas
            key = {1, canvas->sortOrder, 0.f, OrderIndex(o)};
        } else {
            if (!worldHits) continue;
            key = {0, sorting, -o->position().z, OrderIndex(o)};
        }
        if (!best || key > bestKey) {
            best = o;
            bestKey = key;
        }
    }
    return best;
}

Object* World::PointerChain(Object* hit, int kind, const PointerEvent& ev) {
    for (Object* o = hit; o; o = o->parent()) {
        if (!o->activeInHierarchy_) continue;
        bool handled = false;
        // The components as they were when the event arrived (a hook may add some). None is freed
        // before the frame ends, so they are kept as plain pointers, in a buffer per depth (a hook
        // may dispatch again) kept from event to event.
        if (pointerScratch_.size() <= pointerDepth_) pointerScratch_.resize(pointerDepth_ + 1);
        std::vector<Component*>& comps = pointerScratch_[pointerDepth_];
        comps.clear();
        for (auto& c : o->components_) comps.push_back(c.get());
        Ref<Object> self(o);
        ++pointerDepth_;
        for (size_t ci = 0, cn = comps.size(); ci < cn; ++ci) {
            Component* c = pointerScratch_[pointerDepth_ - 1][ci];
            const std::shared_ptr<Life>& life = c->life_;
            if (!life->alive || !c->enabled_ || !c->object_->activeInHierarchy_) continue;
            c->TakeUnhandled();
            static const char* names[] = {"OnPointerPress", "OnPointerDragBegin", "OnPointerDrag",
                                          "OnPointerDragEnd", "OnPointerRelease", "OnPointerClick"};
            Guarded(c, names[kind], [&] {
                switch (kind) {
                case 0: c->OnPointerPress(ev); break;
                case 1: c->OnPointerDragBegin(ev); break;
                case 2: c->OnPointerDrag(ev); break;
                case 3: c->OnPointerDragEnd(ev); break;
                case 4: c->OnPointerRelease(ev); break;
                default: c->OnPointerClick(ev); break;
                }
            });
            if (!life->alive) {
                handled = true;
                continue;
            }
            if (!c->TakeUnhandled()) handled = true;
        }
        --pointerDepth_;
        if (handled) return self.get();
    }
    return nullptr;
}

void World::DispatchPointer() {
    // Swapped with a buffer kept for the purpose, so that neither list gives up its room.
    std::vector<PendingPointer>& events = dispatching_;
    events.clear();
    events.swap(pointerEvents_);
    float threshold = std::clamp(10.0f * dpi() / 96.0f, 5.0f, 20.0f);
    auto alive = [](Object* o, const std::shared_ptr<Life>& l) { return (o && l && l->alive) ? o : nullptr; };
    for (auto& e : events) {
        PointerState& ps = pointer_;
        PointerEvent ev;
        ev.position = e.pos;
        ev.delta = e.pos - ps.pos;
        if (e.kind == 0) {
            if (ps.down) continue;
            ps = PointerState{};
            ps.down = true;
            ps.pos = ps.pressPos = e.pos;
            ev.pressPosition = e.pos;
            ev.delta = {};
            Object* hit = HitTest(e.pos);
            ps.hit = hit;
            ps.hitLife = hit ? hit->life() : nullptr;
            ps.clickEligible = true;
            Object* t = PointerChain(hit, 0, ev);
            ps.pressTarget = t;
            ps.pressLife = t ? t->life() : nullptr;
        } else if (e.kind == 1) {
            ps.pos = e.pos;
            if (!ps.down) continue;
            ev.pressPosition = ps.pressPos;
            ev.pressed = alive(ps.pressTarget, ps.pressLife);
            Object* hit = alive(ps.hit, ps.hitLife);
            if (!ps.dragging && Distance(e.pos, ps.pressPos) >= threshold) {
                ps.dragging = true;
                Object* d = PointerChain(hit, 1, ev);
                ps.dragTarget = d;
                ps.dragLife = d ? d->life() : nullptr;
                if (d && d != ev.pressed) {
                    // Someone else took the drag (a scroll view): the press ends without a click.
                    ps.clickEligible = false;
                    if (ev.pressed) PointerChain(ev.pressed, 4, ev);
                    ps.pressTarget = nullptr;
                    ps.pressLife = nullptr;
                }
            }
            if (ps.dragging) {
                Object* d = alive(ps.dragTarget, ps.dragLife);
                PointerChain(d ? d : hit, 2, ev);
            }
        } else {
            if (!ps.down) continue;
            ps.pos = e.pos;
            ps.down = false;
            ev.pressPosition = ps.pressPos;
            Object* pressed = alive(ps.pressTarget, ps.pressLife);
            ev.pressed = pressed;
            if (ps.dragging)
                if (Object* d = alive(ps.dragTarget, ps.dragLife)) PointerChain(d, 3, ev);
            if (pressed) PointerChain(pressed, 4, ev);
            Object* hit = alive(ps.hit, ps.hitLife);
            if (ps.clickEligible && hit) {
                Object* now = HitTest(e.pos);
                Object* anchor = pressed ? pressed : hit;
                bool over = false;
                for (Object* o = now; o; o = o->parent())
                    if (o == anchor) over = true;
                if (over) PointerChain(hit, 5, ev);
            }
            ps = PointerState{};
            ps.pos = e.pos;
        }
    }
}

// ---------------------------------------------------------------- frame

void World::ReadDeviceEvents() {
    input_.BeginFrame();
    if (!services_.device) return;
    std::vector<plat::DeviceEvent>& events = deviceEvents_;
    events.clear();
    services_.device->Poll(events);
    using K = plat::DeviceEvent::Kind;
    for (auto& e : events) {
        Vec2 p{e.x, e.y};
        switch (e.kind) {
        case K::PointerDown: input_.Down(p); pointerEvents_.push_back({0, p}); break;
        case K::PointerMove: input_.Move(p); pointerEvents_.push_back({1, p}); break;
        case K::PointerUp: input_.Up(p); pointerEvents_.push_back({2, p}); break;
        case K::Back: input_.Back(); break;
        case K::Pause: Pause(); break;
        case K::Resume: Resume(); break;
        case K::Quit: Quit(); break;
        case K::Resize: break;
        }
    }
    services_.device->audio().Advance(frameDelta_);
}

void World::PhysicsStep() {
    RunStarts();
    inPhysics_ = true;
    ForEachActive("OnPhysicsStep", Component::kNoPhysics, [](Component& c) { c.OnPhysicsStep(); });
    FindContacts();
    inPhysics_ = false;
}

void World::Frame(float dt) {
    if (!(dt >= 0)) dt = 0;
    dt = std::min(dt, kMaxFrameTime);
    inFrame_ = true;
    frameDelta_ = dt;
    ++frameCount_;
    clock_.now += double(dt);

    // 1
    ReadDeviceEvents();
    LayoutCanvases();
    // 2
    physicsAccum_ += double(dt);
    while (physicsAccum_ + kTimeEpsilon >= double(kPhysicsStep)) {
        physicsAccum_ -= double(kPhysicsStep);
        PhysicsStep();
    }
    if (physicsAccum_ < 0) physicsAccum_ = 0;
    // 3 (objects made in the physics steps start before they can be pressed)
    RunStarts();
    DispatchPointer();
    // 4
    RunStarts();
    ++clock_.framePhase;
    ForEachActive("OnFrame", Component::kNoFrame, [](Component& c) {
        if (c.started_) c.OnFrame();
    });
    ResumeSequences(WakeKind::Seconds);
    RunDueCalls();
    // 5
    ForEachActive("OnAnimate", Component::kNoAnimate, [dt](Component& c) {
        if (c.started_) c.OnAnimate(dt);
    });
    // 6
    ForEachActive("OnAfterFrame", Component::kNoAfterFrame, [](Component& c) {
        if (c.started_) c.OnAfterFrame();
    });
    // 7
    if (services_.device)
        if (auto* r = services_.device->renderer(); r && r->drawsEveryFrame()) Draw();
    ++clock_.endPhase;
    ResumeSequences(WakeKind::EndOfFrame);

    FreeDestroyed();
    inFrame_ = false;

    // Asynchronous loads become ready one frame after they were asked for.
    std::shared_ptr<AsyncLoad> activate;
    for (auto& a : asyncLoads_) {
        if (a->failed_) continue;
        if (a->prepared_ && a->allowActivation && !activate) activate = a;
        a->prepared_ = true;
    }
    if (activate) {
        pendingScene_ = activate->scene_;
        activate->done_ = true;
        asyncLoads_.erase(std::remove(asyncLoads_.begin(), asyncLoads_.end(), activate), asyncLoads_.end());
        // Other pending loads of the old scene are dropped with it.
        for (auto& a : asyncLoads_) a->failed_ = true;
        asyncLoads_.clear();
    }
    ApplyPendingScenes();
}

void World::Quit() {
    if (quitDelivered_) return;
    quitDelivered_ = true;
    quitRequested_ = true;
    ForEachActive("OnQuit", 0, [](Component& c) { c.OnQuit(); });
}

void World::Pause() {
    if (paused_) return;
    paused_ = true;
    ForEachActive("OnPause", 0, [](Component& c) { c.OnPause(); });
    // A phone may end an app in the background without a quit: what the game wrote is kept now.
    if (services_.store) services_.store->Save();
}

void World::Resume() {
    if (!paused_) return;
    paused_ = false;
    ForEachActive("OnResume", 0, [](Component& c) { c.OnResume(); });
}

void World::Draw() {
    plat::Renderer* r = services_.device ? services_.device->renderer() : nullptr;
    if (!r) return;
    try {
        if (!drawList_) drawList_ = std::make_unique<plat::DrawList>();
        if (spriteSizes_)
            BuildDrawList(*this, *drawList_, spriteSizes_);
        else
            BuildDrawList(*this, *drawList_);
        r->Draw(*drawList_);
    } catch (const std::exception& e) {
        log().Error(std::string("drawing the frame: ") + e.what());
    }
}

// ---------------------------------------------------------------- screen and camera

int World::screenWidth() const { return services_.device ? services_.device->width() : 540; }
int World::screenHeight() const { return services_.device ? services_.device->height() : 960; }
float World::dpi() const { return services_.device ? services_.device->dpi() : 96.0f; }

Camera* World::mainCamera() const {
    RebuildOrder();
    for (Camera* c : cameras_)
        if (c->object().activeInHierarchy_ && c->enabled()) return c;
    return cameras_.empty() ? nullptr : cameras_.front();
}

Vec3 World::ScreenToWorld(Vec2 screen, float depth) const {
    Camera* cam = mainCamera();
    Vec3 cp = cam ? cam->object().position() : Vec3{0, 0, -10};
    float hh = cam ? cam->halfHeight : 9.6f;
    float W = float(screenWidth()), H = float(screenHeight());
    float perPixel = H > 0 ? 2 * hh / H : 0;
    return {cp.x + (screen.x - W / 2) * perPixel, cp.y + (screen.y - H / 2) * perPixel, cp.z + depth};
}

Vec2 World::WorldToScreen(Vec3 w) const {
    Camera* cam = mainCamera();
    Vec3 cp = cam ? cam->object().position() : Vec3{0, 0, -10};
    float hh = cam ? cam->halfHeight : 9.6f;
    float W = float(screenWidth()), H = float(screenHeight());
    float pixelsPerUnit = hh > 0 ? H / (2 * hh) : 0;
    return {W / 2 + (w.x - cp.x) * pixelsPerUnit, H / 2 + (w.y - cp.y) * pixelsPerUnit};
}

Vec2 World::canvasSize() const {
    float W = float(std::max(1, screenWidth())), H = float(std::max(1, screenHeight()));
    float scale = std::min(W / Canvas::kReferenceWidth, H / Canvas::kReferenceHeight);
    Vec2 size{W / scale, H / scale};
    // A portrait game is not stretched across a landscape screen: past three by four the canvas
    // keeps that shape in the middle and the sides show a plain panel (see BuildDrawList).
    size.x = std::min(size.x, size.y * Canvas::kWidestAspect);
    return size;
}

float World::canvasUnit() const {
    Camera* cam = mainCamera();
    float hh = cam ? cam->halfHeight : 9.6f;
    return 2 * hh / canvasSize().y;
}

void World::LayoutCanvases() {
    RebuildOrder();
    Camera* cam = mainCamera();
    Vec3 cp = cam ? cam->object().position() : Vec3{0, 0, -10};
    Vec2 size = canvasSize();
    float unit = canvasUnit();
    for (Object* o : canvasRoots_) {
        Canvas* c = o->Get<Canvas>();
        if (!c) continue;
        // Written only when the screen or the camera moved: a write would make every object on
        // the canvas lay itself out again.
        if (!o->rect_) o->EnableRect();
        RectTransform& r = *o->rect_;
        const Vec2 centre{0.5f, 0.5f}, at{cp.x, cp.y};
        const Vec3 scale{unit, unit, 1};
        const float z = cp.z + c->planeDistance;
        if (r.anchorMin == centre && r.anchorMax == centre && r.pivot == centre && r.sizeDelta == size &&
            r.anchoredPosition == at && o->localPosition_.z == z && o->localRotation_ == 0 && o->localScale_ == scale)
            continue;
        r.anchorMin = r.anchorMax = r.pivot = centre;
        r.sizeDelta = size;
        r.anchoredPosition = at;
        o->localPosition_.z = z;
        o->localRotation_ = 0;
        o->localScale_ = scale;
        o->Changed();
    }
}

// ---------------------------------------------------------------- scenes

const SceneEntry* World::FindScene(std::string_view key) const {
    for (auto& s : sceneList_)
        if (s.name == key) return &s;
    bool numeric = !key.empty() && std::all_of(key.begin(), key.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (numeric) {
        int n = 0;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
        if (ec != std::errc() || end != key.data() + key.size()) return nullptr;  // beyond any scene number
        for (auto& s : sceneList_)
            if (s.number == n) return &s;
    }
    return nullptr;
}

bool World::LoadScene(int number) {
    for (auto& s : sceneList_)
        if (s.number == number) {
            pendingScene_ = s;
            if (!inFrame_ && !switching_) ApplyPendingScenes();
            return true;
        }
    log().Error("no scene number " + std::to_string(number) + " in the scene list");
    return false;
}

bool World::LoadScene(std::string_view name) {
    for (auto& s : sceneList_)
        if (s.name == name) return LoadScene(s.number);
    log().Error("no scene named \"" + std::string(name) + "\" in the scene list");
    return false;
}

std::shared_ptr<AsyncLoad> World::LoadSceneAsync(int number) {
    auto h = std::make_shared<AsyncLoad>();
    const SceneEntry* e = nullptr;
    for (auto& s : sceneList_)
        if (s.number == number) e = &s;
    if (!e) {
        log().Error("no scene number " + std::to_string(number) + " in the scene list");
        h->failed_ = true;
        return h;
    }
    h->scene_ = *e;
    std::string err;
    if (source_ && !source_->Prepare(*e, err)) {
        log().Error("scene \"" + e->name + "\" cannot be loaded: " + err);
        h->failed_ = true;
        return h;
    }
    asyncLoads_.push_back(h);
    return h;
}

std::shared_ptr<AsyncLoad> World::LoadSceneAsync(std::string_view name) {
    for (auto& s : sceneList_)
        if (s.name == name) return LoadSceneAsync(s.number);
    log().Error("no scene named \"" + std::string(name) + "\" in the scene list");
    auto h = std::make_shared<AsyncLoad>();
    h->failed_ = true;
    return h;
}

bool World::LoadSceneNow(const SceneEntry& entry) {
    std::string err;
    if (source_ && !source_->Prepare(entry, err)) {
        log().Error("scene \"" + entry.name + "\" cannot be loaded: " + err);
        return false;
    }
    // Objects are never freed in the middle of a frame's phases, nor while a scene is activating.
    pendingScene_ = entry;
    if (!inFrame_ && !switching_) ApplyPendingScenes();
    return true;
}

void World::ActivateTree(Object& obj) {
    if (obj.activeInHierarchy_ && !obj.awakened_) obj.ActivateComponents(true);
    obj.awakened_ = true;
    // A hook may add or move children while they activate, so walk a copy of the list: on the stack
    // for the usual few.
    constexpr size_t kOnStack = 16;
    const size_t n = obj.children_.size();
    Object* onStack[kOnStack];
    std::vector<Object*> onHeap(n > kOnStack ? n : 0);
    Object** children = n > kOnStack ? onHeap.data() : onStack;
    for (size_t i = 0; i < n; ++i) children[i] = obj.children_[i].get();
    for (size_t i = 0; i < n; ++i) ActivateTree(*children[i]);
}

void World::ApplyPendingScenes() {
    // A scene that asks for another while it activates gets it right after; a loop of scenes that
    // keep asking is cut short rather than spinning.
    for (int i = 0; i < 8 && pendingScene_; ++i) {
        SceneEntry e = *pendingScene_;
        pendingScene_.reset();
        switching_ = true;
        SwitchScene(e);
        switching_ = false;
    }
    if (pendingScene_) {
        log().Error("scene \"" + pendingScene_->name + "\" not loaded: scenes kept asking for one another while loading");
        pendingScene_.reset();
    }
}

void World::SwitchScene(const SceneEntry& entry) {
    std::string err;
    if (source_ && !source_->Prepare(entry, err)) {
        log().Error("scene \"" + entry.name + "\" cannot be loaded: " + err);
        return;
    }
    // Leave the old scene: everything not kept across loads goes.
    // DestroyNow takes the scene's objects off the destroy queue; what stays there (kept objects,
    // perhaps destroyed by the leaving scene's hooks) is freed at the end of the next frame.
    while (!sceneRoot_->children_.empty()) DestroyNow(*sceneRoot_->children_.front());
    asyncLoads_.clear();
    pointer_ = PointerState{};
    current_ = entry;
    ++sceneLoads_;
    if (source_) {
        BeginBuild();
        bool ok = source_->Build(*this, entry, err);
        EndBuild();
        lastLoadFailed_ = !ok;
        if (!ok) log().Error("scene \"" + entry.name + "\": " + err);
    }
    StructureChanged();
    LayoutCanvases();
    // A root may move itself across loads while it activates, so walk a copy of the list.
    std::vector<Object*> roots;
    for (auto& r : sceneRoot_->children_) roots.push_back(r.get());
    for (Object* r : roots) ActivateTree(*r);
    LayoutCanvases();
    int number = entry.number;
    std::string name = entry.name;
    ForEachActive("OnSceneLoaded", 0, [&](Component& c) { c.OnSceneLoaded(number, name); });
}

}  // namespace eng
