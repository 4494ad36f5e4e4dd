// Scene objects: the named nodes of a scene tree. An object owns its children and its components,
// has its own active flag and is active in the hierarchy only while all its parents are, and carries
// a transform. User-interface objects also carry a rectangle laid out inside the parent's rectangle;
// for them the local x and y follow from the rectangle.
//
// Contract: objects are created and destroyed only through the World. Destroy() takes effect at the
// end of the frame; until then the object is still reachable but marked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace eng {

class World;
class Component;

struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};
};

// A 2D affine map with a separate depth: world = M * local + t, z = zScale * lz + tz.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, zs = 1, tz = 0;
    Vec3 apply(Vec3 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty, zs * p.z + tz}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
    // Inline: worked out for every object whose parent moved, where a call costs as much as the sum.
    Affine operator*(const Affine& o) const {
        Affine r;
        r.a = a * o.a + b * o.c;
        r.b = a * o.b + b * o.d;
        r.c = c * o.a + d * o.c;
        r.d = c * o.b + d * o.d;
        r.tx = a * o.tx + b * o.ty + tx;
        r.ty = c * o.tx + d * o.ty + ty;
        r.zs = zs * o.zs;
        r.tz = zs * o.tz + tz;
        return r;
    }
    Affine inverse() const;
};

// dynamic_cast<T*>(c) for components, remembering per pair of types whether and where a T sits in
// the component's class (fixed for a given most-derived class): lookups such as Get<T> up a
// parent chain run every frame.
template <class T>
T* ComponentAs(Component* c);

class Object {
public:
    Object(World& world, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    World& world() const { return *world_; }
    const std::shared_ptr<Life>& life() const { return life_; }

    const std::string& name() const { return name_; }
    void SetName(std::string n);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool destroyed() const { return destroyed_; }
    // True for objects kept across scene loads.
    bool persistent() const;

    // Parent and children. Roots have no parent.
    Object* parent() const { return (parent_ && !parent_->hiddenRoot_) ? parent_ : nullptr; }
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    std::vector<Object*> children() const;
    size_t siblingIndex() const;
    void SetSiblingIndex(size_t i);
    // Moves this object under a new parent (nullptr: a root of its scene). By default the world
    // position is kept; otherwise the local values are kept.
    void SetParent(Object* newParent, bool keepWorldPosition = true);
    bool IsChildOf(const Object& ancestor) const;
    // Child path lookup: "PopUps/PopUpRate" relative to this object. Empty path: this object.
    Object* Find(std::string_view path) const;
    // First descendant (depth first, including inactive ones) of the given name.
    Object* FindDescendant(std::string_view name) const;
    std::string path() const;

    // Transform.
    Vec3 localPosition() const;
    void SetLocalPosition(Vec3 p);
    float localRotation() const { return localRotation_; }  // degrees about z, counter-clockwise
    void SetLocalRotation(float deg) {
        // Animations write their poses every step: writing the same value keeps the caches.
        if (localRotation_ == deg) return;
        localRotation_ = deg;
        Moved();
    }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        if (localScale_ == s) return;
        localScale_ = s;
        Moved();
    }
    // A pose laid over the transform for feedback motion (a pressed button's squash, a tool that
    // wiggles or is lifted): it scales and turns the object about its origin (a rectangle's
    // pivot), children, drawing and pointer hits included, and leaves localScale and localRotation
    // to the animation controllers and the code that own them. Trigger contacts leave it out (see
    // localToWorldWithoutPoses), so a lifted or wiggling tool touches exactly what it would at
    // rest. Not saved; reads as 1 and 0 in lossyScale and rotation.
    Vec2 poseScale() const { return poseScale_; }
    float poseRotation() const { return poseRotation_; }
    void SetPose(Vec2 scale, float rotationDeg);
    Vec3 position() const;
    void SetPosition(Vec3 world);
    float rotation() const;  // world rotation about z
    void SetRotation(float worldDeg);
    Vec3 lossyScale() const;
    // Kept until the object or a parent moves; the kept case is inline, as it is asked for up
    // every parent chain.
    Affine localToWorld() const { return worldStale_ ? WorkOutWorld() : world_cache_; }
    Affine localMatrix() const;
    // The same, leaving out the poses of this object and its parents.
    Affine localToWorldWithoutPoses() const { return bareStale_ ? WorkOutBare() : bare_cache_; }
    // Change whenever the world matrix does, with or without the poses (a cheap "has it moved" test).
    unsigned worldStamp() const {
        localToWorld();
        return worldStamp_;
    }
    unsigned worldStampWithoutPoses() const {
        localToWorldWithoutPoses();
        return bareStamp_;
    }

    // User-interface rectangle.
    bool hasRect() const { return rect_ != nullptr; }
    void EnableRect();
    // Enables the rectangle if needed. Counts as a change: write through the reference at once,
    // and read no laid-out value of this object between taking it and writing.
    RectTransform& rect();
    const RectTransform* rectOrNull() const { return rect_.get(); }
    Vec2 rectSize() const;          // laid-out size in parent units
    Rect localRect() const;         // in own local space, relative to the pivot
    Vec2 anchoredPosition() const { return rect_ ? rect_->anchoredPosition : Vec2{}; }
    void SetAnchoredPosition(Vec2 p) {
        if (!rect_) {
            rect().anchoredPosition = p;
            return;
        }
        if (rect_->anchoredPosition == p) return;
        // A move within the parent: sizes, and the places of children in this rectangle, stay.
        rect_->anchoredPosition = p;
        Moved();
    }
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // World-space corners of the rectangle (bottom-left, top-left, top-right, bottom-right).
    void WorldCorners(Vec3 out[4]) const;

    // Components.
    template <class T>
    T* Get() const {
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // Searches this object, then its descendants depth first (inactive ones included).
    template <class T>
    T* GetInChildren() const {
        if (auto* t = Get<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    T* GetInParent() const {
        for (const Object* o = this; o; o = o->parent())
            if (auto* t = o->Get<T>()) return t;
        return nullptr;
    }
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    Component& Attach(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* GetByTypeName(std::string_view typeName) const;

private:
    friend class World;
    void UpdateActiveInHierarchy(bool parentActive);
    Affine LocalMatrix(bool withPose) const;
    // This object's rectangle (or its place in the tree) changed: its laid-out size and matrices,
    // and those of everything below it, are worked out again when next asked for.
    void Changed() const;
    // Only its own position, rotation, scale or pose changed: sizes stay, and below it only the
    // world matrices are worked out again, since children's local matrices do not depend on it.
    void Moved() const;
    void MarkWorldStale() const;
    Affine WorkOutWorld() const;
    Affine WorkOutBare() const;
    void MarkSizeStale() const;
    void UpdateLocal() const;
    void ActivateComponents(bool on);
    Affine parentToWorld() const;
    Vec2 parentRectSize() const;
    Vec2 parentRectPivot() const;
    Vec2 RectLocalXY() const;

    World* world_;
    std::shared_ptr<Life> life_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool awakened_ = false;
    Object* parent_ = nullptr;  // may be one of the world's hidden root nodes
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    Vec2 poseScale_{1, 1};
    float poseRotation_ = 0;
    std::unique_ptr<RectTransform> rect_;
    bool hiddenRoot_ = false;
    // Caches of the local and world matrices and the laid-out size. Working one out works out the
    // parent's first, so a stale object has only stale objects below it and marking a subtree stops
    // where it finds one already stale. A local matrix depends on the object's own transform and,
    // for a rectangle, on the parent's size.
    mutable bool worldStale_ = true, sizeStale_ = true, bareStale_ = true, localStale_ = true;
    mutable Affine world_cache_{};
    mutable Affine bare_cache_{};  // without the poses
    mutable Affine local_cache_{}, localBare_cache_{};
    mutable Vec2 size_cache_{};
    // Move on whenever the world matrix comes out different, so a user can tell it moved.
    mutable unsigned worldStamp_ = 0, bareStamp_ = 0;
    mutable int orderIndex_ = -1;  // place in the world's hierarchy order
};

namespace detail {
// Where a T sits inside the components of one most-derived class, by a small number each T gets
// on its first lookup: after the first time a lookup is one indexed load, whichever classes a
// walk up a parent chain meets (a failing dynamic_cast walks the whole class graph).
struct CastTable {
    static constexpr std::ptrdiff_t kUnknown = PTRDIFF_MAX, kNotA = PTRDIFF_MIN;
    std::vector<std::ptrdiff_t> offsets;  // by slot
};
size_t NewCastSlot();
template <class T>
size_t CastSlot() {
    static const size_t slot = NewCastSlot();
    return slot;
}
// The component's table (made for its class on first need); null before it is attached.
inline CastTable* CastsOf(const Component* c);  // engine/component.hpp
CastTable* MakeCastsOf(Component* c);
template <class T>
T* CastAndNote(Component* c, size_t slot) {
    T* t = dynamic_cast<T*>(c);
    if (CastTable* table = MakeCastsOf(c)) {
        if (table->offsets.size() <= slot) table->offsets.resize(slot + 1, CastTable::kUnknown);
        table->offsets[slot] =
            t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : CastTable::kNotA;
    }
    return t;
}
}  // namespace detail

template <class T>
T* ComponentAs(Component* c) {
    if (!c) return nullptr;
    const size_t slot = detail::CastSlot<T>();
    if (const detail::CastTable* t = detail::CastsOf(c); t && slot < t->offsets.size()) {
        const std::ptrdiff_t off = t->offsets[slot];
        if (off == detail::CastTable::kNotA) return nullptr;
        if (off != detail::CastTable::kUnknown) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + off);
    }
    return detail::CastAndNote<T>(c, slot);
}

}  // namespace eng
