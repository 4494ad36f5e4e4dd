// The world: every live scene object, the frame loop, the scheduler of timed sequences and delayed
// calls, trigger contacts, pointer dispatch and the scene list.
//
// Frame order (World::Frame), the contract every test relies on:
//   1. device events are read: pointer, back key, pause, resume, quit;
//   2. physics steps, fixed 0.02 s each, as many as the accumulated time allows: physics-step hooks,
//      then trigger contacts are found and begin / continue / end are delivered;
//   3. pointer events are hit-tested (topmost target first) and delivered;
//   4. per-frame hooks; then timed sequences waiting for a frame or for seconds resume, in the order
//      they started; then due delayed calls, in the order they fall due;
//   5. animation controllers and particles advance (OnAnimate) and fire their events;
//   6. after-frame hooks;
//   7. the frame is drawn; sequences waiting for the end of the frame resume;
//   then objects destroyed during the frame are freed and a requested scene change takes place.
// Components that became active and enabled get OnStart before the next physics step or per-frame
// hook they would receive, so objects created during a frame start before their first OnFrame.
// Hooks walk components in hierarchy order (scene roots, then objects kept across loads), parents
// before children, components in the order they were added.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.hpp"
#include "engine/cue_log.hpp"
#include "engine/input.hpp"
#include "engine/object.hpp"
#include "engine/random.hpp"

namespace plat {
struct DrawList;
struct DeviceEvent;
class Device;
class Store;
class Clock;
class Ads;
class UrlOpener;
class Log;
}  // namespace plat

namespace eng {

class TriggerArea;
class Camera;
class SpriteSizes;
class Canvas;
struct TemplateData;
using Template = std::shared_ptr<const TemplateData>;

// What the world reaches outside itself. All pointers must outlive the world.
struct Services {
    plat::Device* device = nullptr;
    plat::Store* store = nullptr;
    plat::Clock* clock = nullptr;
    plat::Ads* ads = nullptr;
    plat::UrlOpener* url = nullptr;
    plat::Log* log = nullptr;
    // Sound cues played, by method name, for scripted checks; null when nothing reads them.
    CueLog* cueLog = nullptr;
};

struct SceneEntry {
    int number = 0;
    std::string name;
    std::string file;  // relative to the asset root
};

// Builds a scene's objects into the world. The JSON loader is the real one; tests give their own.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    // Creates the scene's objects (inactive for hooks: the world activates them afterwards).
    // Returns false and fills err on failure.
    virtual bool Build(World& world, const SceneEntry& scene, std::string& err) = 0;
    // Checks that a scene can be built (used before an asynchronous load reports progress).
    virtual bool Prepare(const SceneEntry& scene, std::string& err) = 0;
};

class AsyncLoad {
public:
    bool allowActivation = false;
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : prepared_ ? 0.9f : 0.0f; }
    const SceneEntry& scene() const { return scene_; }

private:
    friend class World;
    SceneEntry scene_;
    bool prepared_ = false;
    bool done_ = false;
    bool failed_ = false;
};

class World {
public:
    static constexpr float kPhysicsStep = 0.02f;
    static constexpr float kMaxFrameTime = 0.25f;

    explicit World(Services services);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- services
    const Services& services() const { return services_; }
    plat::Log& log() const;
    plat::Store& store() const;
    plat::Clock& clock() const;
    plat::Ads& ads() const;
    plat::UrlOpener& url() const;
    plat::Device* device() const { return services_.device; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    // A second seeded stream for looks alone (particles): what an effect draws never shifts what
    // the game draws, so adding a sparkle changes no mission or game.
    Random& effectsRandom() { return effectsRandom_; }

    // --- per-world state
    // One value of each type T, owned by this world and made (value-initialised) on first use.
    // Game code keeps what the game shares between scenes here rather than in static fields, so
    // a new world, and with it a scripted restart, starts clean by construction.
    template <class T>
    T& Slot() {
        auto& p = slots_[std::type_index(typeid(T))];
        if (!p) p = std::make_shared<T>();
        return *static_cast<T*>(p.get());
    }
    template <class T>
    T* FindSlot() const {
        auto it = slots_.find(std::type_index(typeid(T)));
        return it == slots_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // --- objects
    // A new object, a root of the current scene unless a parent is given. Created inside a frame,
    // it is activated at once (OnCreate, OnEnable) and starts before its first per-frame hook.
    Object& Create(std::string name, Object* parent = nullptr);
    // Copies of templates and of live objects (registered fields and child structure).
    Object& Instantiate(const Template& tmpl, Object* parent = nullptr);
    Object& Instantiate(const Object& original, Object* parent = nullptr);
    // Marks the object and its children; they are freed at the end of the frame.
    void Destroy(Object& obj);
    // Keeps a root object (and its children) across scene loads.
    void KeepAcrossLoads(Object& obj);
    // "A/B/C" from a root, a bare name (the first of that name in hierarchy order, active or not),
    // or "NAME//PATH" (a path below the first object named NAME).
    Object* Find(std::string_view target) const;
    std::vector<Object*> Roots() const;
    // Every object in hierarchy order, parents first.
    std::vector<Object*> AllObjects() const;
    // Both read the hierarchy order in place (no copy): looking calls no component.
    template <class T>
    std::vector<T*> FindAll() const {
        RebuildOrder();
        std::vector<T*> out;
        for (Object* o : order_)
            for (auto& c : o->components())
                if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* FindFirst() const {
        RebuildOrder();
        for (Object* o : order_)
            if (auto* t = o->Get<T>()) return t;
        return nullptr;
    }

    // --- time (game time; frame time is the fixed step inside physics steps)
    double time() const { return clock_.now; }
    float deltaTime() const { return inPhysics_ ? kPhysicsStep : frameDelta_; }
    long long frameCount() const { return frameCount_; }
    const SequenceClock& sequenceClock() const { return clock_; }

    // --- the frame loop
    void Frame(float dt);
    // Delivers quit hooks once; the device or runner then stops calling Frame.
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    bool paused() const { return paused_; }
    // Pause / resume from outside the device (the script runner).
    void Pause();
    void Resume();
    // Builds the draw list of the world as it stands and hands it to the device's renderer. Frames
    // do this themselves when the renderer draws every frame; a headless screenshot asks for it.
    void Draw();
    // Where image aspects come from when the draw list is built; null: the SVG files of the assets.
    void SetSpriteSizes(const SpriteSizes* sizes) { spriteSizes_ = sizes; }

    // --- screen and camera
    int screenWidth() const;
    int screenHeight() const;
    float dpi() const;
    Camera* mainCamera() const;
    // The world point under a screen pixel (origin bottom-left, y up), z = camera z + depth.
    Vec3 ScreenToWorld(Vec2 screen, float depth) const;
    Vec2 WorldToScreen(Vec3 world) const;
    // Canvas size in canvas units for the current screen (the 1080 x 1920 reference, stretched
    // along one axis), and world units per canvas unit.
    Vec2 canvasSize() const;
    float canvasUnit() const;
    // Lays every canvas over the camera; called on scene load and when the screen size changes.
    void LayoutCanvases();

    // --- scenes
    void SetSceneSource(SceneSource* source) { source_ = source; }
    void SetSceneList(std::vector<SceneEntry> list) { sceneList_ = std::move(list); }
    const std::vector<SceneEntry>& sceneList() const { return sceneList_; }
    const SceneEntry* FindScene(std::string_view nameOrNumber) const;
    int currentSceneNumber() const { return current_.number; }
    // How many scenes have been loaded into this world (the current one counts).
    unsigned long long sceneLoads() const { return sceneLoads_; }
    // Whether the last scene built had errors (it runs with what could be built).
    bool lastLoadFailed() const { return lastLoadFailed_; }
    const std::string& currentSceneName() const { return current_.name; }
    // At once: the switch happens at the end of the current frame (or right away outside a frame).
    bool LoadScene(int number);
    bool LoadScene(std::string_view name);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int number);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(std::string_view name);
    // Loads a scene right now (start-up, tests); inside a frame it waits for the frame's end, like
    // LoadScene. False with a log line when the scene cannot be loaded.
    bool LoadSceneNow(const SceneEntry& entry);
    // The hidden root the scene builder creates objects under.
    Object& sceneRoot() { return *sceneRoot_; }
    // Activates objects built by a scene source (OnCreate, OnEnable in hierarchy order).
    void ActivateTree(Object& obj);
    bool inFrame() const { return inFrame_; }
    // Set while a scene is being built, so that objects are not activated one by one.
    bool building() const { return building_ > 0; }
    void BeginBuild() { ++building_; }
    void EndBuild() { --building_; }

    // --- internals used by components
    void RegisterArea(TriggerArea* a);
    void UnregisterArea(TriggerArea* a);  // ends its contacts at once
    void StructureChanged() {
        orderDirty_ = true;
        ++treeVersion_;
    }
    // Moves on with every change of the tree or of an object's name, so that what was found by a
    // path can be kept until then.
    unsigned long long treeVersion() const { return treeVersion_; }
    void NamesChanged() { ++treeVersion_; }
    // A component was enabled, woke from idle, or an object went active: the hook lists are made
    // again before the next walk (the walks skip, as they come, what went the other way).
    void HooksChanged() const { ++activityVersion_; }
    void OnComponentActivated(Component* c);
    void StartSequenceFor(Component& owner, std::string name, Sequence seq);
    void StopSequencesOf(Component& owner, std::string_view name);  // empty name: all
    bool IsSequenceRunning(const Component& owner, std::string_view name) const;
    void ScheduleCall(Component& owner, std::string op, float delay);
    void CancelCalls(Component& owner, std::string_view op);  // empty op: all
    bool IsCallPending(const Component& owner, std::string_view op) const;
    void ComponentGoing(Component& c);  // drops its sequences, calls and contacts
    // Runs fn, turning an escaping exception into a log line naming the component and the hook.
    template <class F>
    void Guarded(Component* c, const char* hook, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportHookError(c, hook, e.what());
        } catch (...) {
            ReportHookError(c, hook, "unknown exception");
        }
    }
    void ReportHookError(Component* c, const char* hook, const char* what);
    // Hierarchy draw/hit order index of an object (0 = first); valid within a frame.
    int OrderIndex(const Object* o) const;
    Object* HitTest(Vec2 screen) const;
    size_t sequenceCount() const { return sequences_.size(); }
    size_t areaCount() const { return areas_.size(); }

private:
    friend class Object;
    struct PendingCall {
        Component* owner;
        std::shared_ptr<Life> life;
        std::string op;
        double due;
        unsigned long long seq;    // scheduling order, and the call's identity
        unsigned long long phase;  // per-frame pass it was scheduled in; it runs in a later one
    };
    // A running sequence: the root coroutine frame goes before the state it points into.
    struct Running {
        std::unique_ptr<SequenceState> state;
        Sequence root;
    };
    struct Contact {
        TriggerArea* a;
        TriggerArea* b;
        unsigned long long idA, idB;  // the areas' ids, a's the smaller: the order pairs are kept in
    };

    void ReadDeviceEvents();
    void PhysicsStep();
    void FindContacts();
    std::vector<TriggerArea*>::iterator AreaSlot(const TriggerArea* a);
    bool AreaRegistered(const TriggerArea* a) const;
    void DispatchPointer();
    void RunStarts();
    void ResumeSequences(WakeKind kind);
    void RunDueCalls();
    void FreeDestroyed();
    void SwitchScene(const SceneEntry& entry);
    void ApplyPendingScenes();
    void RebuildOrder() const;
    // Calls fn on every enabled component of an active object, in hierarchy order, skipping those
    // whose type does not override the hook (skipBit).
    template <class F>
    void ForEachActive(const char* hook, unsigned skipBit, F&& fn);
    void DeliverContact(TriggerArea* self, Object& other, int kind);
    [[gnu::noinline]] void DeliverContactFrom(size_t first, TriggerArea* self, Object& other, int kind);
    void Resume(SequenceState& s);
    Object* PointerChain(Object* hit, int kind, const PointerEvent& ev);
    void DestroyNow(Object& obj);
    void CollectDestroyed(Object& o, std::vector<Object*>& out);

    Services services_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
    Input input_;
    Random random_;
    Random effectsRandom_{0x5eed};
    SequenceClock clock_;
    float frameDelta_ = 1.0f / 60.0f;
    double physicsAccum_ = 0;
    long long frameCount_ = 0;
    bool inPhysics_ = false;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    std::unique_ptr<plat::DrawList> drawList_;  // kept between frames so a steady frame allocates nothing
    const SpriteSizes* spriteSizes_ = nullptr;
    bool quitDelivered_ = false;
    bool paused_ = false;
    int building_ = 0;

    std::unique_ptr<Object> persistentRoot_;
    std::unique_ptr<Object> sceneRoot_;
    mutable bool orderDirty_ = true;
    unsigned long long treeVersion_ = 1;
    mutable std::vector<Object*> order_;
    mutable std::vector<Component*> comps_;      // every component, hierarchy order
    // Per frame hook (by its skip bit), the components not yet known to leave it alone, in
    // hierarchy order, made with the order. Of those, the enabled ones of active objects, made
    // again from that list when something has come on since (activity changes often, the tree
    // seldom); what went off meanwhile is skipped as a walk comes to it. A component found not to
    // override a hook is left out when they are next made.
    std::vector<Component*> hookComps_[4];
    std::vector<Component*> activeHookComps_[4];
    unsigned long long activeHookVersion_[4] = {0, 0, 0, 0};
    bool walkingHook_[4] = {false, false, false, false};  // a walk of that list is under way
    mutable bool hookCompsDirty_ = true;
    mutable unsigned long long activityVersion_ = 1;
    // Per class of component, the frame hooks it is known to leave alone (skip bits).
    mutable std::unordered_map<const std::type_info*, unsigned> typeNoHooks_;
    std::vector<std::vector<Component*>> snapshots_;  // hook walks in progress, by depth
    size_t walkDepth_ = 0;
    mutable std::vector<Camera*> cameras_;
    mutable std::vector<Object*> canvasRoots_;
    std::vector<Component*> startQueue_;
    std::vector<Object*> destroyQueue_;

    std::vector<Running> sequences_;  // in the order they started
    unsigned long long nextSequenceId_ = 1;
    std::vector<PendingCall> calls_;
    unsigned long long nextCallSeq_ = 1;

    std::vector<TriggerArea*> areas_;  // sorted by id
    unsigned long long nextAreaId_ = 1;
    std::vector<Contact> contacts_;
    unsigned long long contactRemovals_ = 0;  // moves on when an area leaves and takes its contacts
    struct ContactScratch;  // buffers of the contact search, kept from step to step
    std::unique_ptr<ContactScratch> scratch_;

    // pointer
    struct PointerState {
        bool down = false;
        Vec2 pos;
        Vec2 pressPos;
        Object* hit = nullptr;
        std::shared_ptr<Life> hitLife;
        Object* pressTarget = nullptr;
        std::shared_ptr<Life> pressLife;
        Object* dragTarget = nullptr;
        std::shared_ptr<Life> dragLife;
        bool dragging = false;
        bool clickEligible = false;
    } pointer_;
    struct PendingPointer {
        int kind;  // 0 down, 1 move, 2 up
        Vec2 pos;
    };
    std::vector<PendingPointer> pointerEvents_, dispatching_;
    std::vector<std::vector<Component*>> pointerScratch_;  // PointerChain's, by depth
    size_t pointerDepth_ = 0;
    std::vector<plat::DeviceEvent> deviceEvents_;

    SceneSource* source_ = nullptr;
    std::vector<SceneEntry> sceneList_;
    SceneEntry current_;
    std::optional<SceneEntry> pendingScene_;
    bool switching_ = false;
    bool lastLoadFailed_ = false;
    unsigned long long sceneLoads_ = 0;
    std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
};

}  // namespace eng
