// A world on a fake device, for engine tests: fixed 540 x 960 screen at 96 dpi, silent audio, no
// renderer unless a test sets one, in-memory store, manual clock, captured log. Tests push device
// events, step frames by hand and read the hook log that Recorder components write.
//
// Screen and world: with no camera the view is centred on (0, 0) with a half-height of 9.6, so one
// world unit is 50 pixels and the screen centre (270, 480) is the world origin.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/register_types.hpp"
#include "engine/component.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/sequence.hpp"
#include "engine/trigger.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "platform/clock.hpp"
#include "platform/device.hpp"
#include "platform/log.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"

namespace coretest {

constexpr float kFrame = 1.0f / 60.0f;

class SilentAudio : public plat::AudioOut {
public:
    int Play(const std::string&, float, bool) override { return 0; }
    void Stop(int) override {}
    void SetVolume(int, float) override {}
    bool IsPlaying(int) const override { return false; }
    float ClipLength(const std::string&) override { return 0; }
};

class FakeDevice : public plat::Device {
public:
    std::vector<plat::DeviceEvent> queue;  // handed to the world at the next frame
    plat::Renderer* drawer = nullptr;

    void Poll(std::vector<plat::DeviceEvent>& out) override {
        out.insert(out.end(), queue.begin(), queue.end());
        queue.clear();
    }
    int width() const override { return 540; }
    int height() const override { return 960; }
    float dpi() const override { return 96; }
    bool headless() const override { return true; }
    plat::AudioOut& audio() override { return audio_; }
    plat::Renderer* renderer() override { return drawer; }

    void Push(plat::DeviceEvent::Kind k, eng::Vec2 p = {}) { queue.push_back({k, p.x, p.y}); }
    void Inject(const plat::DeviceEvent& e) override { queue.push_back(e); }

private:
    SilentAudio audio_;
};

// The shared record of hooks, one "Name.Hook" line each.
struct HookLog {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Lines whose hook part (after the first '.') starts with one of the given words.
inline std::vector<std::string> Only(const std::vector<std::string>& lines,
                                     const std::vector<std::string_view>& hooks) {
    std::vector<std::string> out;
    for (auto& l : lines) {
        std::string_view hook = std::string_view(l).substr(l.find('.') + 1);
        for (auto h : hooks)
            if (hook.starts_with(h)) {
                out.push_back(l);
                break;
            }
    }
    return out;
}

enum PointerHooks : unsigned {
    kPress = 1,
    kDragBegin = 2,
    kDrag = 4,
    kDragEnd = 8,
    kRelease = 16,
    kClick = 32,
    kAllPointer = 63,
};

// Writes every hook it receives to the log, then runs the behaviour a test attached to that hook.
// Pointer hooks it is not set to handle are left unhandled (so they bubble) and not written.
class Recorder : public eng::Component {
public:
    std::string name;  // log prefix; the object's name when empty
    HookLog* log = nullptr;
    unsigned pointerHooks = kAllPointer;
    int sorting = 0;
    std::map<std::string, std::function<void()>> on;

    void OnCreate() override { Note("OnCreate"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnStart() override { Note("OnStart"); }
    void OnFrame() override { Note("OnFrame"); }
    void OnAfterFrame() override { Note("OnAfterFrame"); }
    void OnPhysicsStep() override { Note("OnPhysicsStep"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnPause() override { Note("OnPause"); }
    void OnResume() override { Note("OnResume"); }
    void OnQuit() override { Note("OnQuit"); }
    void OnSceneLoaded(int n, const std::string&) override { Note("OnSceneLoaded(" + std::to_string(n) + ")"); }
    void OnAnimate(float) override { Note("OnAnimate"); }
    void OnContactBegin(eng::Object& o) override { Note("OnContactBegin(" + o.name() + ")"); }
    void OnContactStay(eng::Object& o) override { Note("OnContactStay(" + o.name() + ")"); }
    void OnContactEnd(eng::Object& o) override { Note("OnContactEnd(" + o.name() + ")"); }

    void OnPointerPress(const eng::PointerEvent& e) override { Pointer(kPress, "OnPointerPress", e); }
    void OnPointerDragBegin(const eng::PointerEvent& e) override { Pointer(kDragBegin, "OnPointerDragBegin", e); }
    void OnPointerDrag(const eng::PointerEvent& e) override { Pointer(kDrag, "OnPointerDrag", e); }
    void OnPointerDragEnd(const eng::PointerEvent& e) override { Pointer(kDragEnd, "OnPointerDragEnd", e); }
    void OnPointerRelease(const eng::PointerEvent& e) override { Pointer(kRelease, "OnPointerRelease", e); }
    void OnPointerClick(const eng::PointerEvent& e) override { Pointer(kClick, "OnPointerClick", e); }
    int sortingOrder() const override { return sorting; }

    // Registered operations, for delayed calls.
    void Ping() { Note("Ping"); }
    void Pong() { Note("Pong"); }

    std::string prefix() const { return name.empty() ? object().name() : name; }
    void Note(const std::string& hook) {
        std::string key = hook.substr(0, hook.find('('));
        if (log) log->Add(prefix() + "." + hook);
        if (auto it = on.find(key); it != on.end()) {
            auto fn = it->second;  // the behaviour may replace itself
            fn();
        }
    }

private:
    void Pointer(unsigned bit, const char* hook, const eng::PointerEvent& e) {
        if (!(pointerHooks & bit)) {
            // Leaves the event to the parent, as a component without this hook would.
            eng::Component::OnPointerPress(e);
            return;
        }
        Note(hook);
    }
};

inline void RegisterCoreTestTypes() {
    static const bool once = [] {
        app::RegisterAllTypes();
        eng::Registry::Global().Add<Recorder>("CoreRecorder").Op("Ping", &Recorder::Ping).Op("Pong", &Recorder::Pong);
        return true;
    }();
    (void)once;
}

// Logs the tag once the awaitable has resumed the sequence.
template <class Awaitable>
eng::Sequence LogAfter(HookLog* log, std::string tag, Awaitable a) {
    co_await a;
    log->Add(tag);
}

// Logs the tag every frame until stopped.
inline eng::Sequence LogEveryFrame(HookLog* log, std::string tag) {
    while (true) {
        co_await eng::NextFrame();
        log->Add(tag);
    }
}

// Writes a line when destroyed: shows that a sequence's frame has been freed.
struct Sentinel {
    HookLog* log;
    std::string tag;
    ~Sentinel() { log->Add(tag); }
};

inline eng::Sequence GuardedLoop(HookLog* log, std::string tag) {
    Sentinel s{log, tag + ".freed"};
    while (true) {
        co_await eng::NextFrame();
        log->Add(tag);
    }
}

// Builds scenes in code: one builder per scene number.
class CodeScenes : public eng::SceneSource {
public:
    std::map<int, std::function<void(eng::World&)>> builders;
    bool Build(eng::World& w, const eng::SceneEntry& e, std::string& err) override {
        if (!Prepare(e, err)) return false;
        builders[e.number](w);
        return true;
    }
    bool Prepare(const eng::SceneEntry& e, std::string& err) override {
        if (builders.count(e.number)) return true;
        err = "no builder";
        return false;
    }
};

struct TestWorld {
    FakeDevice device;
    plat::MemoryStore store;
    plat::ManualClock clock;
    plat::Log log;
    plat::LoggingAds ads{log};
    plat::RecordingUrlOpener url;
    HookLog hooks;
    CodeScenes scenes;
    eng::World world{Setup()};

    eng::Object& Make(std::string name, eng::Object* parent = nullptr, eng::Vec3 pos = {}) {
        eng::Object& o = world.Create(std::move(name), parent);
        o.SetLocalPosition(pos);
        return o;
    }
    Recorder& Rec(eng::Object& o, std::string name = "") {
        // Fields first: the hooks it gets on being attached are recorded too.
        auto r = std::make_unique<Recorder>();
        r->log = &hooks;
        r->name = std::move(name);
        return static_cast<Recorder&>(o.Attach(std::move(r)));
    }
    eng::TriggerArea& Box(eng::Object& o, eng::Vec2 size = {1, 1}) {
        auto a = std::make_unique<eng::TriggerArea>();
        a->shape = eng::AreaShape::Box;
        a->size = size;
        return static_cast<eng::TriggerArea&>(o.Attach(std::move(a)));
    }
    eng::TriggerArea& Circle(eng::Object& o, float radius = 0.5f) {
        auto a = std::make_unique<eng::TriggerArea>();
        a->shape = eng::AreaShape::Circle;
        a->radius = radius;
        return static_cast<eng::TriggerArea&>(o.Attach(std::move(a)));
    }
    // A canvas root laid over the camera (one canvas unit is 0.01 world units, half a pixel).
    eng::Object& MakeCanvas(std::string name, int sortOrder = 0) {
        eng::Object& o = world.Create(std::move(name));
        o.Add<eng::Canvas>().sortOrder = sortOrder;
        world.LayoutCanvases();
        return o;
    }
    // A user-interface element whose trigger area covers its rectangle.
    eng::Object& MakeUi(std::string name, eng::Object& parent, eng::Vec2 size, eng::Vec2 anchored = {}) {
        eng::Object& o = world.Create(std::move(name), &parent);
        o.rect().sizeDelta = size;
        o.rect().anchoredPosition = anchored;
        Box(o, size);
        return o;
    }

    void Step(int frames = 1, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) world.Frame(dt);
    }
    eng::Vec2 ScreenOf(const eng::Object& o) const { return world.WorldToScreen(o.position()); }
    void Down(eng::Vec2 p) { device.Push(plat::DeviceEvent::Kind::PointerDown, p); }
    void Move(eng::Vec2 p) { device.Push(plat::DeviceEvent::Kind::PointerMove, p); }
    void Up(eng::Vec2 p) { device.Push(plat::DeviceEvent::Kind::PointerUp, p); }

    // Scenes 0 "Zero" and 1 "One", built by the given functions.
    void UseScenes(std::function<void(eng::World&)> zero, std::function<void(eng::World&)> one) {
        scenes.builders[0] = std::move(zero);
        scenes.builders[1] = std::move(one);
        world.SetSceneSource(&scenes);
        world.SetSceneList({{0, "Zero", "zero.json"}, {1, "One", "one.json"}});
    }

    bool Logged(std::string_view needle) const {
        for (auto& l : log.captured())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

private:
    eng::Services Setup() {
        RegisterCoreTestTypes();
        log.SetCapture(true);
        log.SetQuiet(true);
        return {&device, &store, &clock, &ads, &url, &log};
    }
};

// A world with one canvas, for user-interface tests. One canvas unit is half a pixel; the canvas
// centre is the screen centre (270, 480).
struct UiRig : TestWorld {
    eng::Object* canvas = nullptr;

    UiRig() { canvas = &MakeCanvas("Canvas"); }
    // A centred rectangle object at a canvas position.
    eng::Object& Ui(const std::string& name, eng::Object* parent, eng::Vec2 pos, eng::Vec2 size) {
        eng::Object& o = world.Create(name, parent ? parent : canvas);
        o.rect().sizeDelta = size;
        o.rect().anchoredPosition = pos;
        return o;
    }
};

}  // namespace coretest
