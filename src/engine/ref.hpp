// Weak references to scene objects and components. Game code keeps these in fields; once the target
// has been freed (end of the frame it was destroyed in) the reference reads as empty instead of
// dangling. Dereferencing an empty reference throws NullReference, which the frame loop catches and
// logs against the hook that did it, so one bad reference never takes the game down.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

namespace eng {

struct Life {
    bool alive = true;
};

class NullReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) {
        if (p_) life_ = p_->life();
    }
    Ref(T& p) : Ref(&p) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) : life_(o.lifeToken()), p_(o.get()) {}

    T* get() const { return (life_ && life_->alive) ? p_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    const std::shared_ptr<Life>& lifeToken() const { return life_; }

private:
    T& deref() const {
        T* p = get();
        if (!p) throw NullReference(p_ ? "reference to a destroyed object" : "reference not set");
        return *p;
    }
    std::shared_ptr<Life> life_;
    T* p_ = nullptr;
};

}  // namespace eng
