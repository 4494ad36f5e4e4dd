/*
 * Keeps a tree of named objects: ownership and order of children, on/off state with its component
 * hooks, and transforms worked out lazily from parent to child. Setters change the object's own
 * values and then mark caches stale downwards; getters find a stale mark, ask the parent first,
 * and store the result. Structure and name changes are reported to the World, which also runs
 * component hooks through its guard. A change of activity walks down the tree, and since hooks may
 * change the tree or switch objects off again, the flags are set before a hook runs and read again
 * after it.
 */
#include "engine/object.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>

#include "engine/component.hpp"
#include "engine/registry.hpp"
#include "engine/world.hpp"

namespace eng {

namespace detail {

// Counts up from 0. CastSlot keeps its number in a static, so each T asks once and then uses the
// same index in every class's table.
size_t NewCastSlot() {
    static size_t next = 0;
    return next++;
}

// Gives null until Attach has set dynamicType_, so a cast made before that is worked out but not
// noted. Components of one class share a table, and their raw pointers stay good because entries
// are never erased.
CastTable* MakeCastsOf(Component* c) {
    if (!c->casts_ && c->dynamicType_) {
        // Kept for the process, like the class information it describes.
        static std::unordered_map<const std::type_info*, std::unique_ptr<CastTable>> tables;
        auto& t = tables[c->dynamicType_];
        if (!t) t = std::make_unique<CastTable>();
        c->casts_ = t.get();
    }
    return c->casts_;
}

}  // namespace detail

namespace {
// Bit for bit, so that a cache holds exactly what was worked out (a -0 for a 0 included); inline,
// since a library call here costs more than the comparison.
bool SameBits(const Affine& x, const Affine& y) {
    // Eight 4-byte floats with no padding. A field added to Affine must also be added to the
    // arrays and the loop, or its changes would go unnoticed.
    static_assert(sizeof(Affine) == 8 * sizeof(uint32_t));
    // memcpy rather than std::bit_cast: the browser build's library has no bit_cast; a fixed-size
    // copy compiles to the same loads.
    std::array<uint32_t, 8> a, b;
    std::memcpy(a.data(), &x, sizeof a);
    std::memcpy(b.data(), &y, sizeof b);
    // Gathers the differences without an early exit. Unlike ==, a NaN with the same bits counts as
    // unchanged.
    uint32_t diff = 0;
    for (size_t i = 0; i < 8; ++i) diff |= a[i] ^ b[i];
    return diff == 0;
}
}  // namespace

// Inverts the 2x2 part through its determinant and the depth on its own.
Affine Affine::inverse() const {
    Affine r;
    float det = a * d - b * c;
    // An object squashed flat has determinant 0; a tiny value of the same sign stands in, so the
    // divisions below give large numbers instead of dividing by zero.
    if (std::fabs(det) < 1e-12f) det = det < 0 ? -1e-12f : 1e-12f;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The inverse offset is the old one sent through the new matrix and negated, so r.a to r.d
    // must be set first. With a = 2, d = 4, b = c = 0 and tx = 6, r.a is 0.5 and r.tx is -3.
    r.tx = -(r.a * tx + r.b * ty);
    r.ty = -(r.c * tx + r.d * ty);
    r.zs = std::fabs(zs) < 1e-12f ? 1.0f : 1.0f / zs;
    r.tz = -tz * r.zs;
    return r;
}

Object::Object(World& world, std::string name)
    : world_(&world), life_(std::make_shared<Life>()), name_(std::move(name)) {}

// The life mark drops first, so whoever shares it already sees the object as dead while component
// destructors run.
Object::~Object() {
    life_->alive = false;
    // Components go before children are freed so their destructors can still look around.
    components_.clear();
    children_.clear();
}

void Object::SetName(std::string n) {
    name_ = std::move(n);
    world_->NamesChanged();
}

// Climbs by parent_, not parent(), because parent() hides the very root this has to compare with.
bool Object::persistent() const {
    const Object* o = this;
    while (o->parent_) o = o->parent_;
    return o == world_->persistentRoot_.get();
}


// A copy of the list, so a caller can add, move or remove children while walking it. The pointers
// do not own the objects.
std::vector<Object*> Object::children() const {
    std::vector<Object*> out;
    out.reserve(children_.size());
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

size_t Object::siblingIndex() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return 0;
}

// The index counts in the list after this object is taken out: in A, B, C, moving A to 1 gives B,
// A, C. An index past the end means last.
void Object::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    size_t cur = siblingIndex();
    auto self = std::move(v[cur]);
    v.erase(v.begin() + long(cur));
    if (index > v.size()) index = v.size();
    v.insert(v.begin() + long(index), std::move(self));
    world_->StructureChanged();
}

// An object counts as a child of itself, which lets SetParent refuse an object as its own parent
// with the same test.
bool Object::IsChildOf(const Object& ancestor) const {
    for (const Object* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void Object::SetParent(Object* newParent, bool keepWorldPosition) {
    if (!parent_) return;  // hidden roots never move
    // With no new parent the object becomes a root on the side it is on now: persistent objects
    // stay persistent.
    Object* target = newParent;
    if (!target) target = persistent() ? world_->persistentRoot_.get() : world_->sceneRoot_.get();
    if (target == parent_) return;
    if (target->IsChildOf(*this)) return;  // would make a cycle
    // Read before relinking, since all three are worked out through the old parent chain.
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec3 worldScale = lossyScale();
    auto& v = parent_->children_;
    std::unique_ptr<Object> self;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == this) {
            self = std::move(v[i]);
            v.erase(v.begin() + long(i));
            break;
        }
    parent_ = target;
    target->children_.push_back(std::move(self));
    // Must follow the new parent_ link and precede the position code below, which would otherwise
    // read caches made under the old parent.
    Changed();
    if (keepWorldPosition) {
        Vec3 ps = parent() ? parent()->lossyScale() : Vec3{1, 1, 1};
        // Divides the parent's scale out: a world scale of 2 under a parent of 4 becomes 0.5.
        // Under a parent scaled to 0 the world value is kept as the local one.
        auto safe = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        // Written straight to the field; the Moved() inside SetRotation covers this change too.
        localScale_ = {safe(worldScale.x, ps.x), safe(worldScale.y, ps.y), safe(worldScale.z, ps.z)};
        SetRotation(worldRot);
        SetPosition(worldPos);
    }
    world_->StructureChanged();
    // Comes last, so hooks that run because of the move see the finished tree. Hidden roots count
    // as active parents.
    UpdateActiveInHierarchy(target->activeInHierarchy_ || target->hiddenRoot_);
}

// Takes one name at a time from the front and looks among direct children, inactive ones included.
// Empty parts are skipped, so "/A//B" finds the same as "A/B".
Object* Object::Find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) {
            path = rest;
            continue;
        }
        // Several children may share a name: take the first one under which the rest resolves.
        const Object* found = nullptr;
        for (auto& c : cur->children_) {
            if (c->name_ != part) continue;
            if (rest.empty()) {
                found = c.get();
                break;
            }
            // The recursive call resolves the whole remaining path. If it fails, the loop goes on
            // to the next child of the same name.
            if (Object* deeper = c->Find(rest)) return deeper;
        }
        if (!found) return nullptr;
        cur = found;
        path = rest;
    }
    return const_cast<Object*>(cur);
}

// Tests a child before its own descendants and finishes that branch before the next sibling. This
// object's own name is not tested.
Object* Object::FindDescendant(std::string_view name) const {
    for (auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (Object* d = c->FindDescendant(name)) return d;
    }
    return nullptr;
}

std::string Object::path() const {
    std::string p = name_;
    for (const Object* o = parent(); o; o = o->parent()) p = o->name_ + "/" + p;
    return p;
}

// ---- activation

void Object::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    // Under an inactive parent only activeSelf_ changes in effect; the object comes on later, when
    // the parent does.
    bool parentActive = parent_ ? (parent_->hiddenRoot_ || parent_->activeInHierarchy_) : true;
    UpdateActiveInHierarchy(parentActive);
}

void Object::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    // A mouth shape or a glow that blinks has only drawing components: the world's hook lists
    // need no remaking for it (its children see to their own).
    // (Walks skip those of inactive objects as they come to them: only one going active needs
    // the lists made again.)
    if (now && !activeInHierarchy_ &&
        std::any_of(components_.begin(), components_.end(), [](const auto& c) { return c->inHookLists(); }))
        world_->HooksChanged();
    if (world_->building() && !awakened_) {
        // Objects being built are activated together once the whole tree exists.
        activeInHierarchy_ = now;
        for (auto& c : children_) c->UpdateActiveInHierarchy(now);
        return;
    }
    // A hook run by ActivateComponents may switch this object off again; children follow what it
    // ended as, not what it was asked to be.
    if (now == activeInHierarchy_) {
        // Catches objects switched on while the world was building: their flag is already set but
        // no hook has run yet.
        if (now && !awakened_) ActivateComponents(true);
        for (auto& c : children_) c->UpdateActiveInHierarchy(activeInHierarchy_);
        return;
    }
    // Set before any hook runs, so hooks read the new state and ActivateComponents can tell when
    // one of them has changed it back.
    activeInHierarchy_ = now;
    if (now) {
        ActivateComponents(true);
        // Index loop, since hooks may change the list of children. The flag is read again each
        // round, as a child's hook may switch this object off.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
    } else {
        // Children first go quiet, then this object.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(false);
        ActivateComponents(false);
    }
}

void Object::ActivateComponents(bool on) {
    if (on) {
        // Set before the hooks, so a component added by one of them is started at once by Attach;
        // its created_ and enabledHookDone_ marks then keep this loop from starting it twice.
        awakened_ = true;
        // Index loop: a hook may add components to this object.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (!c->created_) {
                // Marked before the call, so OnCreate runs once even if the hook switches the
                // object off and on again. OnEnable, in contrast, runs again at each activation.
                c->created_ = true;
                world_->Guarded(c, "OnCreate", [c] { c->OnCreate(); });
                if (!activeInHierarchy_) return;  // the hook turned us off again
            }
            if (c->enabled_ && !c->enabledHookDone_) {
                c->enabledHookDone_ = true;
                world_->Guarded(c, "OnEnable", [c] { c->OnEnable(); });
                world_->OnComponentActivated(c);
                if (!activeInHierarchy_) return;
            }
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            // Only components that were given OnEnable get OnDisable, so the two stay paired. The
            // sequences and calls below end for disabled components as well.
            if (c->enabledHookDone_) {
                c->enabledHookDone_ = false;
                world_->Guarded(c, "OnDisable", [c] { c->OnDisable(); });
            }
            // Sequences and delayed calls end with the object's activity.
            world_->StopSequencesOf(*c, {});
            world_->CancelCalls(*c, {});
        }
    }
}

Component& Object::Attach(std::unique_ptr<Component> comp) {
    Component& c = *comp;
    c.object_ = this;
    // Taken here because typeid names the most derived class only once the component is fully
    // constructed.
    c.dynamicType_ = &typeid(c);
    if (!c.type_) c.type_ = Registry::Global().Find(typeid(c));
    components_.push_back(std::move(comp));
    world_->StructureChanged();
    // On an object that is inactive, not yet awakened or still being built, the hooks wait for
    // ActivateComponents.
    if (activeInHierarchy_ && awakened_ && !world_->building()) {
        c.created_ = true;
        world_->Guarded(&c, "OnCreate", [&c] { c.OnCreate(); });
        if (c.enabled_ && activeInHierarchy_ && !c.enabledHookDone_) {
            c.enabledHookDone_ = true;
            world_->Guarded(&c, "OnEnable", [&c] { c.OnEnable(); });
            world_->OnComponentActivated(&c);
        }
    }
    return c;
}

Component* Object::GetByTypeName(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->typeName() == typeName) return c.get();
    return nullptr;
}

// ---- transform

void Object::SetPose(Vec2 scale, float rotationDeg) {
    if (scale.x == poseScale_.x && scale.y == poseScale_.y && rotationDeg == poseRotation_) return;
    poseScale_ = scale;
    poseRotation_ = rotationDeg;
    Moved();
}

Affine Object::localMatrix() const {
    UpdateLocal();
    return local_cache_;
}

// Scales, then turns, then moves. With a turn of 90 degrees and a scale of (2, 1), a is about 0
// and c is 2, so local x points up at double length. A rectangle takes x and y from its layout and
// only z from localPosition_.
Affine Object::LocalMatrix(bool withPose) const {
    Vec3 p = localPosition_;
    if (rect_) {
        const Vec2 xy = RectLocalXY();
        p = {xy.x, xy.y, localPosition_.z};
    }
    const Vec2 pose = withPose ? poseScale_ : Vec2{1, 1};
    float r = (localRotation_ + (withPose ? poseRotation_ : 0)) * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    const float sx = localScale_.x * pose.x, sy = localScale_.y * pose.y;
    Affine m;
    m.a = cs * sx;
    m.b = -sn * sy;
    m.c = sn * sx;
    m.d = cs * sy;
    m.tx = p.x;
    m.ty = p.y;
    m.zs = localScale_.z;
    m.tz = p.z;
    return m;
}

void Object::UpdateLocal() const {
    if (!localStale_) return;
    local_cache_ = LocalMatrix(true);
    // Without a pose both come out the same, bit for bit (a pose turn of -0 still adds -0).
    const bool posed = poseScale_.x != 1 || poseScale_.y != 1 || poseRotation_ != 0 || std::signbit(poseRotation_);
    localBare_cache_ = posed ? LocalMatrix(false) : local_cache_;
    localStale_ = false;
}

Affine Object::WorkOutBare() const {
    UpdateLocal();
    const Object* p = parent();
    const Affine m = p ? p->localToWorldWithoutPoses() * localBare_cache_ : localBare_cache_;
    // The stamp moves only when the result differs, so an object marked stale that ends up where
    // it was does not count as moved.
    if (!SameBits(m, bare_cache_)) {
        bare_cache_ = m;
        ++bareStamp_;
    }
    bareStale_ = false;
    return bare_cache_;
}

Affine Object::parentToWorld() const {
    const Object* p = parent();
    return p ? p->localToWorld() : Affine{};
}

// The two marks are cleared separately, each by its own getter, so a walk may stop only where both
// are still set.
void Object::MarkWorldStale() const {
    if (worldStale_ && bareStale_) return;
    worldStale_ = bareStale_ = true;
    for (auto& c : children_)
        if (!c->worldStale_ || !c->bareStale_) c->MarkWorldStale();
}

void Object::MarkSizeStale() const {
    // Stopping here loses nothing: a rectangle below cannot have a fresh size or local matrix,
    // since working out either asks for this size and clears the mark.
    if (sizeStale_) return;
    sizeStale_ = true;
    for (auto& c : children_) {
        c->localStale_ = true;  // a rectangle's place follows the parent's size and pivot
        c->MarkSizeStale();
    }
}

void Object::Moved() const {
    localStale_ = true;
    MarkWorldStale();
}

void Object::Changed() const {
    localStale_ = true;
    MarkSizeStale();
    MarkWorldStale();
}

Affine Object::WorkOutWorld() const {
    UpdateLocal();
    // Asking for the parent's matrix refreshes every stale parent first, up to the root.
    Affine m = parentToWorld() * local_cache_;
    if (!SameBits(m, world_cache_)) {
        world_cache_ = m;
        ++worldStamp_;
    }
    worldStale_ = false;
    return world_cache_;
}

Vec2 Object::parentRectSize() const {
    // Asked even without a rectangle, so that a fresh size has only fresh sizes above it.
    const Object* p = parent();
    return p ? p->rectSize() : Vec2{0, 0};
}

Vec2 Object::parentRectPivot() const {
    const Object* p = parent();
    // The centre pivot for a parent without a rectangle has no effect on layout, as that parent's
    // size is 0.
    return (p && p->rect_) ? p->rect_->pivot : Vec2{0.5f, 0.5f};
}

// Finds the anchor points in the parent, then the pivot's place between them. For a parent 200
// wide with pivot 0.5, anchors 0 and 1, own pivot 0.25 and anchoredPosition 10: the anchors lie at
// -100 and 100, the pivot at -50, and x is -40.
Vec2 Object::RectLocalXY() const {
    const RectTransform& r = *rect_;
    Vec2 ps = parentRectSize(), pp = parentRectPivot();
    Vec2 pmin{-pp.x * ps.x, -pp.y * ps.y};
    Vec2 amin{pmin.x + r.anchorMin.x * ps.x, pmin.y + r.anchorMin.y * ps.y};
    Vec2 amax{pmin.x + r.anchorMax.x * ps.x, pmin.y + r.anchorMax.y * ps.y};
    return {amin.x + (amax.x - amin.x) * r.pivot.x + r.anchoredPosition.x,
            amin.y + (amax.y - amin.y) * r.pivot.y + r.anchoredPosition.y};
}

Vec3 Object::localPosition() const {
    if (!rect_) return localPosition_;
    UpdateLocal();
    // Reading the posed matrix is fine here, since a pose scales and turns but leaves tx and ty
    // alone.
    return {local_cache_.tx, local_cache_.ty, localPosition_.z};
}

void Object::SetLocalPosition(Vec3 p) {
    if (rect_) {
        const Vec3 cur3 = localPosition();
        const Vec2 cur{cur3.x, cur3.y};
        if (cur.x == p.x && cur.y == p.y && localPosition_.z == p.z) return;
        localPosition_ = p;
        // Layout decides the place, so the move is added to anchoredPosition: from x = -40 with
        // anchoredPosition 10, asking for 0 gives 50.
        rect_->anchoredPosition = rect_->anchoredPosition + (Vec2{p.x, p.y} - cur);
    } else {
        // Animations write their poses every step: writing the same value keeps the caches.
        if (localPosition_ == p) return;
        localPosition_ = p;
    }
    Moved();
}

// Goes through the parent's matrix only: the object's own scale, turn and pose do not shift its
// origin, but its parents' poses do.
Vec3 Object::position() const { return parentToWorld().apply(localPosition()); }

void Object::SetPosition(Vec3 world) { SetLocalPosition(parentToWorld().inverse().apply(world)); }

// A plain sum of angles up the chain, neither wrapped to 360 nor affected by poses or mirrored
// scales.
float Object::rotation() const {
    float r = localRotation_;
    for (const Object* o = parent(); o; o = o->parent()) r += o->localRotation_;
    return r;
}

void Object::SetRotation(float worldDeg) {
    const Object* p = parent();
    // Under a parent turned by 30, asking for 90 stores 60.
    localRotation_ = worldDeg - (p ? p->rotation() : 0.0f);
    Moved();
}

// Multiplies axis by axis and ignores turns, so it is only approximate for a turned object under
// an unevenly scaled parent.
Vec3 Object::lossyScale() const {
    Vec3 s = localScale_;
    for (const Object* o = parent(); o; o = o->parent())
        s = {s.x * o->localScale_.x, s.y * o->localScale_.y, s.z * o->localScale_.z};
    return s;
}

// ---- rectangle

void Object::EnableRect() {
    if (!rect_) rect_ = std::make_unique<RectTransform>();
    // Marks even an existing rectangle, because rect() hands out a reference and cannot see what
    // is written through it.
    Changed();
}

RectTransform& Object::rect() {
    EnableRect();
    return *rect_;
}

Vec2 Object::rectSize() const {
    if (!sizeStale_) return size_cache_;
    if (!rect_) {
        size_cache_ = {0, 0};
    } else {
        Vec2 ps = parentRectSize();
        // The anchors take a share of the parent and sizeDelta is added: anchors 0 and 1 in a
        // parent 200 wide with sizeDelta -20 give 180. With equal anchors the size is sizeDelta
        // itself.
        size_cache_ = {(rect_->anchorMax.x - rect_->anchorMin.x) * ps.x + rect_->sizeDelta.x,
                       (rect_->anchorMax.y - rect_->anchorMin.y) * ps.y + rect_->sizeDelta.y};
    }
    sizeStale_ = false;
    return size_cache_;
}

Rect Object::localRect() const {
    Vec2 s = rectSize();
    Vec2 pv = rect_ ? rect_->pivot : Vec2{0.5f, 0.5f};
    // Places the pivot at the origin: a size of 100 by 40 with pivot (0.5, 0) starts at (-50, 0).
    return {-pv.x * s.x, -pv.y * s.y, s.x, s.y};
}

// The bottom-left corner measured from the lower anchor. With anchoredPosition 10, sizeDelta 100
// and pivot 0.5 it is -40, and offsetMax is 60.
Vec2 Object::offsetMin() const {
    if (!rect_) return {};
    return {rect_->anchoredPosition.x - rect_->sizeDelta.x * rect_->pivot.x,
            rect_->anchoredPosition.y - rect_->sizeDelta.y * rect_->pivot.y};
}

Vec2 Object::offsetMax() const {
    if (!rect_) return {};
    return {rect_->anchoredPosition.x + rect_->sizeDelta.x * (1 - rect_->pivot.x),
            rect_->anchoredPosition.y + rect_->sizeDelta.y * (1 - rect_->pivot.y)};
}

void Object::SetOffsetMin(Vec2 v) {
    RectTransform& r = rect();
    // The opposite corner is read before anything is written, so it stays put. From -40 and 60,
    // setting -20 gives sizeDelta 80 and anchoredPosition 20, and offsetMax is still 60.
    Vec2 omax = offsetMax();
    r.sizeDelta = {omax.x - v.x, omax.y - v.y};
    r.anchoredPosition = {v.x + r.sizeDelta.x * r.pivot.x, v.y + r.sizeDelta.y * r.pivot.y};
}

void Object::SetOffsetMax(Vec2 v) {
    RectTransform& r = rect();
    Vec2 omin = offsetMin();
    r.sizeDelta = {v.x - omin.x, v.y - omin.y};
    // Uses the new sizeDelta, so it must come after the line that sets it.
    r.anchoredPosition = {omin.x + r.sizeDelta.x * r.pivot.x, omin.y + r.sizeDelta.y * r.pivot.y};
}

// Fills four entries, with poses included. Without a rectangle the size is 0 and all four fall on
// the object's origin.
void Object::WorldCorners(Vec3 out[4]) const {
    Rect r = localRect();
    Affine m = localToWorld();
    out[0] = m.apply({r.x, r.y, 0});
    out[1] = m.apply({r.x, r.y + r.h, 0});
    out[2] = m.apply({r.x + r.w, r.y + r.h, 0});
    out[3] = m.apply({r.x + r.w, r.y, 0});
}

}  // namespace eng
