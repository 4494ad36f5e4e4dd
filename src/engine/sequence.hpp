// Timed sequences: C++20 coroutines owned by a component and resumed by the world's frame loop.
//
//   eng::Sequence Blink() {
//       while (true) { co_await eng::Wait(0.5f); Toggle(); }
//   }
//   StartSequence("Blink", Blink());
//
// A sequence runs synchronously up to its first co_await when started. It may await:
//   eng::Wait(seconds)   resumes in the per-frame phase once that much game time has passed;
//   eng::NextFrame()     resumes in the next per-frame phase;
//   eng::EndOfFrame()    resumes after the current frame has been drawn;
//   another Sequence     runs it to completion inline, then continues.
// Awaiting anything else, or using these awaitables outside a Sequence, does not compile.
#pragma once
#include <coroutine>
#include <exception>
#include <string>
#include <utility>

namespace eng {

class Component;

enum class WakeKind { None, Seconds, NextFrame, EndOfFrame };

// What a suspension needs to know of "now": read once per frame by the scheduler, so every
// sequence sees the same time.
struct SequenceClock {
    double now = 0;                       // game time of the current frame
    unsigned long long framePhase = 0;    // count of per-frame resume passes begun
    unsigned long long endPhase = 0;      // count of end-of-frame resume passes begun
};

// Book-keeping of one running sequence; owned by the world's scheduler.
struct SequenceState {
    std::string name;
    Component* owner = nullptr;
    const SequenceClock* clock = nullptr;
    unsigned long long id = 0;
    std::coroutine_handle<> current;  // innermost frame to resume
    WakeKind wake = WakeKind::None;
    double wakeTime = 0;              // for Seconds
    unsigned long long wakePhase = 0; // phase counter at suspension
    bool done = false;
    bool running = false;
    bool stopRequested = false;
    std::string error;                // what an escaped exception said
};

class Sequence {
public:
    struct promise_type {
        SequenceState* state = nullptr;
        std::coroutine_handle<> continuation;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // A finished inner sequence hands back to its awaiter through state->current: the world's
        // Resume runs whichever frame is current until one waits (no symmetric transfer, which
        // needs tail calls that WebAssembly engines do not all have).
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation && p.state && p.state->error.empty()) {
                    p.state->current = p.continuation;
                    return;
                }
                if (p.state) p.state->done = true;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {
            std::string what = "unknown exception";
            try {
                throw;
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            if (state) state->error = what;
        }
    };

    Sequence() = default;
    explicit Sequence(std::coroutine_handle<promise_type> h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return bool(h_); }
    std::coroutine_handle<promise_type> handle() const { return h_; }

    // Awaiting a sequence inside another runs it inline, sharing the outer one's state.
    struct Awaiter {
        std::coroutine_handle<promise_type> child;
        bool await_ready() const noexcept { return !child || child.done(); }
        void await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
            child.promise().state = parent.promise().state;
            child.promise().continuation = parent;
            if (parent.promise().state)
                parent.promise().state->current = child;  // the world's Resume runs it next
            else
                child.resume();
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const& noexcept { return {h_}; }
    Awaiter operator co_await() const&& noexcept { return {h_}; }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

struct Wait {
    float seconds;
    explicit Wait(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const noexcept {
        if (auto* s = h.promise().state) {
            s->wake = WakeKind::Seconds;
            s->wakeTime = s->clock->now + double(seconds);
            s->wakePhase = s->clock->framePhase;
        }
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const noexcept {
        if (auto* s = h.promise().state) {
            s->wake = WakeKind::NextFrame;
            s->wakePhase = s->clock->framePhase;
        }
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const noexcept {
        if (auto* s = h.promise().state) {
            s->wake = WakeKind::EndOfFrame;
            s->wakePhase = s->clock->endPhase;
        }
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
