/*
 * Tests how animation clips are loaded, sampled and played. A controller, read from JSON or built
 * in code, holds states with tracks and events, and transitions driven by parameters. An animator
 * steps through it, writes track values to the objects named by their paths and calls event
 * operations on its own object. The local rig builds such an object with a probe that notes
 * events; tests step frames of 1/60 s and compare properties, states and notes. Children exist
 * before the controller is set, and poses show only after a step.
 */
#include "engine/animation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation_json.hpp"
#include "engine/scene_data.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"
#include "test_world.hpp"

namespace {

using coretest::kFrame;
using coretest::TestWorld;
using eng::Animator;
using eng::Object;
using eng::Vec2;
using eng::Vec3;

// Receives animation events; writes them to a list that outlives it (some handlers destroy it).
class AnimProbe : public eng::Component {
public:
    // Where events are noted; the list belongs to the rig. While this is null the notes are
    // dropped silently.
    std::vector<std::string>* notes = nullptr;

    void Note(const std::string& s) { Add(s); }
    void Count(int n) { Add("count" + std::to_string(n)); }
    // Hide, Kill, Mute and Switch act on the animator from inside one of its own events, which
    // could leave it working on a clip or an object that is gone.
    void Hide() { object().SetActive(false); }
    void Kill() { world().Destroy(object()); }
    void Mute() { object().Get<Animator>()->SetEnabled(false); }
    void Switch(const std::string& state) { object().Get<Animator>()->Play(state, 0, 0); }

private:
    void Add(const std::string& s) {
        if (notes) notes->push_back(s);
    }
};

void RegisterProbe() {
    // The registry is global, so the static makes the first call register everything and later
    // calls do nothing. The operation names are the ones the events in the JSON refer to.
    static const bool once = [] {
        eng::RegisterAnimationTypes();
        eng::Registry::Global()
            .Add<AnimProbe>("AnimProbe")
            .Op("Note", &AnimProbe::Note)
            .Op("Count", &AnimProbe::Count)
            .Op("Hide", &AnimProbe::Hide)
            .Op("Kill", &AnimProbe::Kill)
            .Op("Mute", &AnimProbe::Mute)
            .Op("Switch", &AnimProbe::Switch);
        return true;
    }();
    (void)once;
}

// Returns null on bad data after recording the reader's message as a failure, so it suits only
// documents that are expected to load.
eng::AnimControllerPtr Controller(const std::string& text) {
    std::string err;
    auto c = eng::AnimControllerFromJson(eng::Json::parse(text), err);
    EXPECT_TRUE(c) << err;
    return c;
}

struct Rig {
    TestWorld t;
    std::vector<std::string> notes;
    Object* obj = nullptr;
    Animator* anim = nullptr;

    // A path's parent has to come earlier in the list, because it is looked up while building:
    // "Panel" before "Panel/Icon".
    explicit Rig(eng::AnimControllerPtr c, std::vector<std::string> children = {}) {
        RegisterProbe();
        obj = &t.world.Create("Menu");
        for (auto& path : children) {
            Object* parent = obj;
            // "Panel/Icon" splits into the parent "Panel" and the name "Icon"; a path without a
            // slash goes right below the root object.
            auto slash = path.rfind('/');
            if (slash != std::string::npos) parent = obj->Find(path.substr(0, slash));
            t.world.Create(slash == std::string::npos ? path : path.substr(slash + 1), parent);
        }
        obj->Add<AnimProbe>().notes = &notes;
        anim = &obj->Add<Animator>();
        // Set last, when the children and the probe are there. The default state is entered at
        // once, without waiting for a step.
        anim->SetController(std::move(c));
    }
    void Step(int frames = 1, float dt = kFrame) { t.Step(frames, dt); }
};

TEST(AnimTrack, PositionKeysInterpolateOrStep) {
    struct Case {
        bool stepped;
        float t;
        Vec3 want;
    };
    // Between keys the value is mixed by time: at 1.5 y is halfway from 20 to 0 and z halfway from
    // 0 to -4, giving 10 and -2. A stepped track holds the last key reached, so 0.99 still gives
    // the first and 1.0 the second.
    const Case cases[] = {
        {false, -1.0f, {0, 0, 0}},   // before the first key: the first value
        {false, 0.0f, {0, 0, 0}},
        {false, 0.25f, {2.5f, 5, 0}},
        {false, 1.0f, {10, 20, 0}},  // on a key
        {false, 1.5f, {10, 10, -2}},
        {false, 3.0f, {10, 0, -4}},  // after the last key: the last value
        {true, 0.99f, {0, 0, 0}},
        {true, 1.0f, {10, 20, 0}},
        {true, 1.5f, {10, 20, 0}},
    };
    for (const Case& c : cases) {
        eng::AnimTrack track;
        track.property = eng::AnimProperty::Position;
        track.stepped = c.stepped;
        track.Key(0, Vec3{0, 0, 0}).Key(1, Vec3{10, 20, 0}).Key(2, Vec3{10, 0, -4});
        eng::AnimKey k = track.Sample(c.t);
        SCOPED_TRACE(testing::Message() << "stepped " << c.stepped << " t " << c.t);
        EXPECT_NEAR(k.v[0], c.want.x, 1e-5);
        EXPECT_NEAR(k.v[1], c.want.y, 1e-5);
        EXPECT_NEAR(k.v[2], c.want.z, 1e-5);
    }
}

TEST(Animator, EveryPropertyReachesItsTargetAndHigherLayersWin) {
    Rig r(Controller(R"({
      "states": {
        "Pose": {"length": 2, "tracks": [
          {"path": "", "property": "position", "keys": [[0, [0, 0, 0]], [2, [4, 8, 2]]]},
          {"path": "Panel", "property": "anchoredPosition", "keys": [[0, [0, 0]], [2, [100, -50]]]},
          {"path": "Panel", "property": "scale", "keys": [[0, [1, 1]], [2, [3, 3]]]},
          {"path": "Panel", "property": "rotation", "keys": [[0, 0], [2, 90]]},
          {"path": "Panel", "property": "color", "keys": [[0, "#000000"], [2, "#ffffff"]]},
          {"path": "Panel", "property": "alpha", "keys": [[0, 1], [2, 0]]},
          {"path": "Panel", "property": "imageEnabled", "keys": [[0, true], [0.5, false]]},
          {"path": "Panel/Icon", "property": "sprite", "keys": [[0, "a"], [0.9, "b"], [1.5, "c"]]},
          {"path": "Panel/Icon", "property": "color", "stepped": true,
           "keys": [[0, [1, 0, 0]], [0.5, [0, 1, 0]], [1.5, [0, 0, 1]]]},
          {"path": "Panel/Badge", "property": "active", "keys": [[0, true], [0.8, false]]}
        ]},
        "Lift": {"length": 1, "tracks": [{"path": "", "property": "position", "keys": [[0, [9, 9, 9]]]}]}
      }})"),
          {"Panel", "Panel/Icon", "Panel/Badge"});
    // anchoredPosition needs a rectangle, and color, alpha and imageEnabled need an Image. The
    // animator adds neither by itself, so both are prepared here.
    Object& panel = *r.obj->Find("Panel");
    panel.EnableRect();
    auto& image = panel.Add<eng::Image>();
    auto& sprite = r.obj->Find("Panel/Icon")->Add<eng::SpriteRenderer>();

    r.anim->speed = 0;  // hold the playhead where Play put it
    // Start times are fractions of the clip, so 0.5 of 2 s is 1 s. The values below are the tracks
    // at that moment: position is half of (4, 8, 2), rotation half of 90.
    ASSERT_TRUE(r.anim->Play("Pose", 0, 0.5f));
    r.Step();
    EXPECT_FLOAT_EQ(r.anim->NormalizedTime(), 0.5f);
    EXPECT_EQ(r.obj->localPosition(), (Vec3{2, 4, 1}));
    EXPECT_EQ(panel.anchoredPosition(), (Vec2{50, -25}));
    // The keys give only x and y; z is 1.
    EXPECT_EQ(panel.localScale(), (Vec3{2, 2, 1}));
    EXPECT_FLOAT_EQ(panel.localRotation(), 45);
    EXPECT_EQ(image.color, (eng::Color{0.5f, 0.5f, 0.5f, 0.5f}));  // alpha, the later track, wins on a
    EXPECT_FALSE(image.enabled());
    // Sprites do not blend: at 1 s the key at 0.9 is the last one reached. The stepped color does
    // the same and shows its key from 0.5.
    EXPECT_EQ(sprite.sprite, "b");
    EXPECT_EQ(sprite.color, (eng::Color{0, 1, 0, 1}));
    EXPECT_FALSE(r.obj->Find("Panel/Badge")->activeSelf());

    // Layer 1 writes the same position as layer 0. Its value has to win while layer 0 stays in its
    // own state.
    ASSERT_TRUE(r.anim->Play("Lift", 1, 0));
    r.Step();
    EXPECT_EQ(r.obj->localPosition(), (Vec3{9, 9, 9}));
    EXPECT_EQ(r.anim->CurrentState(0), "Pose");
    EXPECT_EQ(r.anim->CurrentState(1), "Lift");
}

// Creates a child whenever it is switched on: the tree changes in the middle of an animator's writes.
class Spawner : public eng::Component {
public:
    void OnEnable() override { world().Create("Spawned", &object()); }
};

// An ended clip holds its pose, written again at every step: over other writers, onto components
// and objects that arrive later, and past a write that changes the tree.
TEST(Animator, HeldPoseIsWrittenAgainAtEveryStep) {
    Rig r(Controller(R"({"default": "Shown", "states": {"Shown": {"length": 0.1, "tracks": [
        {"path": "Badge", "property": "active", "keys": [[0, true]]},
        {"path": "Panel", "property": "scale", "keys": [[0, [1, 1]], [0.1, [2, 2]]]},
        {"path": "Panel", "property": "alpha", "keys": [[0, 0.5]]}]}}})"),
          {"Badge", "Panel"});
    Object& badge = *r.obj->Find("Badge");
    badge.Add<Spawner>();
    Object& panel = *r.obj->Find("Panel");
    // Ten frames are about 0.17 s, past the 0.1 s clip, so from here on the pose is being held.
    r.Step(10);
    ASSERT_TRUE(r.anim->HasEnded());
    EXPECT_EQ(panel.localScale(), (Vec3{2, 2, 1}));

    panel.SetLocalScale({5, 5, 1});
    r.Step();
    EXPECT_EQ(panel.localScale(), (Vec3{2, 2, 1}));

    // The alpha track had no target so far, as the panel carried no Image. It must find the new
    // one without the state being played again.
    auto& image = panel.Add<eng::Image>();
    r.Step();
    EXPECT_FLOAT_EQ(image.color.a, 0.5f);

    // Switching the badge back on adds an object before the panel's writes.
    badge.SetActive(false);
    panel.SetLocalScale({5, 5, 1});
    image.color.a = 1;
    r.Step();
    EXPECT_TRUE(badge.activeSelf());
    EXPECT_EQ(panel.localScale(), (Vec3{2, 2, 1}));
    EXPECT_FLOAT_EQ(image.color.a, 0.5f);

    r.t.world.Destroy(panel);
    r.Step();
    // A new object under the old name: the track goes by path, so it must take this one over and
    // not hold on to the destroyed panel.
    Object& again = r.t.world.Create("Panel", r.obj);
    r.Step();
    EXPECT_EQ(again.localScale(), (Vec3{2, 2, 1}));
}

// Switched on, hands the animator on its parent another controller.
class Rebinder : public eng::Component {
public:
    eng::AnimControllerPtr next;
    void OnEnable() override {
        // Moved out, so the hand-over happens once and a later enable finds next empty.
        if (next) object().parent()->Get<Animator>()->SetController(std::move(next));
    }
};

// A write whose hooks bind another controller: the pose being written is finished from the
// controller going, which nothing but the animator held, and the new one poses from the next step.
TEST(Animator, ControllerReplacedByAWriteFinishesThePoseFirst) {
    Rig r(Controller(R"({"default": "Show", "states": {"Show": {"length": 0, "tracks": [
        {"path": "Badge", "property": "active", "keys": [[0, true]]},
        {"path": "Panel", "property": "scale", "keys": [[0, [2, 2]]]}]}}})"),
          {"Badge", "Panel"});
    Object& badge = *r.obj->Find("Badge");
    // Off at the start, so that the first pose switches the badge on and the Rebinder runs between
    // the two writes of that pose.
    badge.SetActive(false);
    badge.Add<Rebinder>().next = Controller(R"({"default": "Other", "states": {"Other": {"length": 0,
        "tracks": [{"path": "Panel", "property": "scale", "keys": [[0, [3, 3]]]}]}}})");
    Object& panel = *r.obj->Find("Panel");
    r.Step();
    EXPECT_TRUE(badge.activeSelf());
    EXPECT_EQ(panel.localScale(), (Vec3{2, 2, 1}));
    // The new controller is already bound and in its default state, although the panel still shows
    // the old pose's 2.
    EXPECT_EQ(r.anim->CurrentState(), "Other");
    r.Step();
    EXPECT_EQ(panel.localScale(), (Vec3{3, 3, 1}));
}

TEST(Animator, LoopedClipFiresEachEventOncePerLoop) {
    struct Case {
        float length;
        std::vector<float> events;
        int frames;
        float dt;
        std::vector<int> fired;  // per event
    };
    // In the second case 0.25 s cover loop starts at 0, 0.1 and 0.2 and the other event at 0.04,
    // 0.14 and 0.24, so both fire three times in one step.
    const Case cases[] = {
        // 1.6 s of a 0.5 s loop: loops start at 0, 0.5, 1.0 and 1.5; the mid point is passed 3 times.
        {0.5f, {0, 0.25f}, 96, kFrame, {4, 3}},
        // One long frame spans several loops of a short clip.
        {0.1f, {0, 0.04f}, 1, 0.25f, {3, 3}},
    };
    for (const Case& c : cases) {
        auto ctl = std::make_shared<eng::AnimController>();
        ctl->defaultState = "Spin";
        auto& clip = ctl->AddState("Spin", c.length, true);
        // The index goes along as the argument, so the notes "count0" and "count1" tell the events
        // apart.
        for (size_t i = 0; i < c.events.size(); ++i) clip.AddEvent(c.events[i], "Count", int(i));
        Rig r(ctl);
        float lowest = 1, highest = 0;
        for (int f = 0; f < c.frames; ++f) {
            r.Step(1, c.dt);
            lowest = std::min(lowest, r.anim->NormalizedTime());
            highest = std::max(highest, r.anim->NormalizedTime());
        }
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        for (size_t i = 0; i < c.fired.size(); ++i)
            EXPECT_EQ(std::count(r.notes.begin(), r.notes.end(), "count" + std::to_string(i)), c.fired[i])
                << "event " << i;
        // A looping clip wraps to 0 and must not report 1, which is how an ended clip reads.
        EXPECT_GE(lowest, 0);
        EXPECT_LT(highest, 1);
        EXPECT_TRUE(r.anim->IsPlaying("Spin"));
    }
}

TEST(Animator, PlayFromHalfWayFiresOnlyLaterEventsAndHoldsTheLastFrame) {
    Rig r(Controller(R"({"states": {"Slide": {"length": 1,
        "tracks": [{"path": "", "property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]]}],
        "events": [{"time": 0.2, "op": "Note", "arg": "a"}, {"time": 0.5, "op": "Note", "arg": "b"},
                   {"time": 0.8, "op": "Note", "arg": "c"}, {"time": 1, "op": "Note", "arg": "d"}]}}})"));
    ASSERT_TRUE(r.anim->Play("Slide", 0, 0.5f));
    EXPECT_FLOAT_EQ(r.anim->NormalizedTime(), 0.5f);
    r.Step();
    EXPECT_EQ(r.notes, (std::vector<std::string>{"b"}));  // the start time itself counts
    EXPECT_NEAR(r.obj->localPosition().x, 5 + 10 * kFrame, 1e-4);
    // 21 frames after the start at 0.5 the clip is at 0.5 + 21/60 = 0.85, past c but not d.
    r.Step(20);  // 0.85
    EXPECT_EQ(r.notes, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(r.anim->IsPlaying("Slide"));
    r.Step(10);
    // The clip ended within the ten frames above. Another half second must not fire d again,
    // although it lies exactly on the end.
    r.Step(30);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_TRUE(r.anim->HasEnded());
    // An ended state is still the current one but no longer counts as playing.
    EXPECT_FALSE(r.anim->IsPlaying("Slide"));
    EXPECT_EQ(r.anim->CurrentState(), "Slide");
    EXPECT_FLOAT_EQ(r.anim->NormalizedTime(), 1);
    EXPECT_FLOAT_EQ(r.obj->localPosition().x, 10);

    // Play(name) leaves the current state alone; a time restarts it.
    r.anim->Play("Slide");
    EXPECT_TRUE(r.anim->HasEnded());
    r.anim->Play("Slide", 0, 0);
    r.Step();
    // Restarted at 0 and one frame on, the clip has not yet reached a at 0.2, so nothing is added.
    EXPECT_EQ(r.notes.size(), 3u);
    EXPECT_NEAR(r.anim->NormalizedTime(), kFrame, 1e-5);
}

TEST(Animator, SpeedScalesPlaybackTime) {
    struct Case {
        float speed;
        // The clip is 1 s long, so this is 60 frames divided by the speed.
        int framesToEnd;
    };
    for (const Case c : {Case{1, 60}, Case{2, 30}, Case{0.5f, 120}}) {
        Rig r(Controller(R"({"default": "Go", "states": {"Go": {"length": 1,
            "events": [{"time": 1, "op": "Note", "arg": "end"}]}}})"));
        r.anim->speed = c.speed;
        // One frame short, so the end and the event on it must both fall in exactly the next step.
        r.Step(c.framesToEnd - 1);
        EXPECT_FALSE(r.anim->HasEnded()) << "speed " << c.speed;
        EXPECT_TRUE(r.notes.empty()) << "speed " << c.speed;
        r.Step();
        EXPECT_TRUE(r.anim->HasEnded()) << "speed " << c.speed;
        EXPECT_EQ(r.notes, (std::vector<std::string>{"end"})) << "speed " << c.speed;
    }
}

TEST(Animator, MenuOpensAndClosesOnIsOpenWithoutRetakingTransitions) {
    std::string err;
    auto ctl = eng::LoadAnimControllerFile(TILLOMED_TEST_DIR "/fixtures/anim/menu.json", err);
    ASSERT_TRUE(ctl) << err;
    Rig r(ctl, {"Panel"});
    Object& panel = *r.obj->Find("Panel");

    EXPECT_EQ(r.anim->CurrentState(), "Closed");  // the default, entered on enabling
    r.Step();
    EXPECT_EQ(panel.localScale(), (Vec3{0, 0, 1}));
    EXPECT_FALSE(panel.activeSelf());

    r.anim->SetBool("IsOpen", true);
    EXPECT_EQ(r.anim->CurrentState(), "Open");  // at once, not next frame
    // 15 frames are 0.25 s, and half of the full scale fits an opening of 0.5 s.
    r.Step(15);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_NEAR(panel.localScale().x, 0.5f, 1e-4);
    float half = r.anim->NormalizedTime();
    r.anim->SetBool("IsOpen", true);  // already open: no restart
    // Setting a parameter to the value it already has must not start the state over. No step lies
    // between the two readings, so they can be compared exactly.
    EXPECT_EQ(r.anim->NormalizedTime(), half);
    r.Step(30);
    EXPECT_EQ(panel.localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(r.notes, (std::vector<std::string>{"opening", "opened"}));  // "any" is not re-taken each frame

    r.anim->SetBool("IsOpen", false);
    EXPECT_EQ(r.anim->CurrentState(), "Closing");
    r.Step(15);
    EXPECT_EQ(r.notes.back(), "closed");
    EXPECT_EQ(r.anim->CurrentState(), "Closed");  // exit-time transition in the frame the clip ended
    r.Step(10);
    EXPECT_EQ(r.anim->CurrentState(), "Closed");
    EXPECT_EQ(panel.localScale(), (Vec3{0, 0, 1}));
    // One note each for opening, opened and closed: staying closed for ten more frames fires
    // nothing.
    EXPECT_EQ(r.notes.size(), 3u);
    EXPECT_FALSE(r.anim->GetBool("IsOpen"));
}

// Transitions are checked only when something they look at changed: each kind of change must
// still be seen, after checks that found nothing to take.
TEST(Animator, TransitionsFollowLoopsEndsAndParametersAfterQuietChecks) {
    // An exit-time transition waits for the end of the clip or of a loop, even when its condition
    // already holds. One without exit time is taken as soon as the parameter is set.
    Rig r(Controller(R"({
        "default": "Spin",
        "parameters": {"Tired": false, "Awake": false},
        "states": {
            "Spin": {"length": 0.5, "loop": true},
            "Slow": {"length": 0.25},
            "Rest": {"length": 0.5},
            "Up": {"length": 0.5}
        },
        "transitions": [
            {"from": "Spin", "to": "Slow", "when": "Tired", "is": true, "exitTime": true},
            {"from": "Slow", "to": "Rest", "exitTime": true},
            {"from": "Rest", "to": "Up", "when": "Awake", "is": true}
        ]})"));
    r.Step(10);
    r.anim->SetBool("Tired", true);  // taken only at the end of a loop
    EXPECT_EQ(r.anim->CurrentState(), "Spin");
    r.Step(10);
    EXPECT_EQ(r.anim->CurrentState(), "Spin");
    // 32 frames in all are 0.53 s, so the loop has just passed 0.5; after 20 frames it had not.
    r.Step(12);
    EXPECT_EQ(r.anim->CurrentState(), "Slow");  // the loop wrapped at 0.5 s
    // Slow lasts 0.25 s, or 15 frames, and its transition has no condition, so its end alone leads
    // on to Rest.
    r.Step(16);
    EXPECT_EQ(r.anim->CurrentState(), "Rest");  // Slow's end
    r.Step(5);
    r.anim->SetBool("Awake", true);
    EXPECT_EQ(r.anim->CurrentState(), "Up");
    r.anim->Play("Rest", 0, 0);  // played back by hand: Awake still holds at the next check
    r.Step();
    EXPECT_EQ(r.anim->CurrentState(), "Up");
}

TEST(Animator, EventHandlerThatStopsTheAnimatorEndsItsEvents) {
    struct Case {
        const char* op;
        const char* arg;  // nullptr: none
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"Hide", nullptr, {}},
        {"Kill", nullptr, {}},
        {"Mute", nullptr, {}},
        // Another state takes over: the old clip's remaining events are dropped, the new one's fire.
        {"Switch", "Other", {"other-start"}},
    };
    for (const Case& c : cases) {
        eng::Json handler = {{"time", 0.1}, {"op", c.op}};
        if (c.arg) handler["arg"] = c.arg;
        eng::Json doc = eng::Json::parse(R"({"default": "Run", "states": {
            "Run": {"length": 1, "events": [{"time": 0.1, "op": "Note", "arg": "same-time"},
                                            {"time": 0.3, "op": "Note", "arg": "later"}]},
            "Other": {"length": 1, "events": [{"time": 0, "op": "Note", "arg": "other-start"}]}}})");
        // The handler goes in front of "same-time" at the same 0.1. That note would appear only if
        // the animator went on with the old events after the handler had stopped it.
        doc["states"]["Run"]["events"].insert(doc["states"]["Run"]["events"].begin(), handler);
        Rig r(Controller(doc.dump()));
        // 40 frames are 0.67 s, well past "later" at 0.3, so a missing note means it was dropped
        // and not merely still to come.
        r.Step(40);
        SCOPED_TRACE(c.op);
        EXPECT_EQ(r.notes, c.notes);
        const std::string op = c.op;
        if (op == "Kill") {
            // r.obj points to a destroyed object in this case, so the check goes by name through
            // the world.
            EXPECT_EQ(r.t.world.Find("Menu"), nullptr);
        } else if (op == "Hide") {
            EXPECT_FALSE(r.obj->activeSelf());
        } else if (op == "Switch") {
            EXPECT_EQ(r.anim->CurrentState(), "Other");
        }
    }
}

TEST(AnimController, BadDataGivesAClearMessage) {
    struct Case {
        const char* doc;
        const char* message;
    };
    // Where the problem lies in a state, the message leads from the state down to the track, key
    // or event, with indexes counted from 0: "track 1" is the second track.
    const Case cases[] = {
        {R"({"states": {"Open": {"tracks": [{"property": "scale", "keys": [[0, [1, 1]]]},
                                             {"property": "colour", "keys": [[0, "#fff"]]}]}}})",
         R"(state "Open": track 1: unknown property "colour")"},
        {R"({"states": {"Open": {"length": 1, "tracks": [{"property": "scale", "keys": [[0, [1, 1]], [1, "big"]]}]}}})",
         R"(state "Open": track 0: key 1: property "scale" takes a 3-vector, got "big")"},
        {R"({"states": {"Open": {"tracks": [{"property": "active", "keys": [[0, 1]]}]}}})",
         R"(state "Open": track 0: key 0: property "active" takes a true or false, got 1)"},
        {R"({"states": {"Open": {"length": 1, "tracks": [{"property": "rotation", "keys": [[0.5, 0], [0.1, 9]]}]}}})",
         R"(state "Open": track 0: key 1: time 0.1 comes before the previous key's 0.5)"},
        {R"({"states": {"Open": {"lenght": 1}}})", R"(state "Open": unknown key "lenght")"},
        {R"({"states": {"Open": {"length": 1, "events": [{"time": 2, "op": "Note"}]}}})",
         R"(state "Open": event 0: time 2 is outside the clip (length 1))"},
        {R"({"states": {"Open": {"events": [{"time": 0, "op": "Note", "arg": [1]}]}}})",
         R"(state "Open": event 0: arg must be a number, a string or true / false, got [1])"},
        {R"({"default": "Shut", "states": {"Open": {}}})", R"(default state "Shut" is not one of the states)"},
        {R"({"parameters": {"IsOpen": false}, "states": {"Open": {}},
             "transitions": [{"to": "Gone", "when": "IsOpen"}]})",
         R"(transition 0: to: no state "Gone")"},
        {R"({"parameters": {"IsOpen": false}, "states": {"Open": {}},
             "transitions": [{"to": "Open", "when": "IsOpn"}]})",
         R"(transition 0: when: no parameter "IsOpn")"},
        {R"({"states": {"Open": {}}, "transitions": [{"to": "Open"}]})",
         R"(transition 0: needs a condition ("when") or "exitTime": true)"},
        {R"({"states": []})", "states must be an object of named states"},
    };
    for (const Case& c : cases) {
        std::string err;
        auto ctl = eng::AnimControllerFromJson(eng::Json::parse(c.doc), err);
        EXPECT_FALSE(ctl) << c.doc;
        // Only the beginning is compared, so a message may go on with further detail.
        EXPECT_TRUE(err.starts_with(c.message)) << "got: " << err << "\nwant: " << c.message;
    }
}

TEST(AnimController, SceneCheckNamesFileObjectFieldAndProblem) {
    // The scene check compares event operations and their argument types with the registered ones,
    // so the probe must be known before the file is read.
    RegisterProbe();
    eng::SceneData data(TILLOMED_ASSET_DIR);
    const std::string file = TILLOMED_TEST_DIR "/fixtures/anim/bad_scene.json";
    auto errors = data.CheckFile(file);
    const char* expected[] = {
        R"(Menu: Animator: controller: state "Open": track 0 (scale): no object "Panel/Missing" below "Menu")",
        R"(Menu: Animator: controller: state "Open": track 1 (alpha): no Image, SpriteRenderer or Text on "Menu")",
        R"(Menu: Animator: controller: state "Open": event 0 ("Nope" at 0.5): no component on "Menu" has the operation "Nope")",
        R"(Menu: Animator: controller: state "Open": event 1 ("Count" at 0.6): "Count" takes int, the event gives string)",
        R"(Broken: Animator.controller: anim/missing.json: cannot read the file)",
        R"(Typo: Animator.controller: state "Open": track 0: unknown property "colour")",
    };
    for (const char* want : expected) {
        bool found = false;
        // The problem and the scene file must appear in the same entry, so both are searched for
        // in one string.
        for (auto& e : errors) found = found || (e.find(want) != std::string::npos && e.find(file) != std::string::npos);
        EXPECT_TRUE(found) << "missing: " << want << "\nin:\n" << testing::PrintToString(errors);
    }
    // The equal count rules out extra reports beside the expected ones.
    EXPECT_EQ(errors.size(), std::size(expected)) << testing::PrintToString(errors);
}

TEST(Animator, UnknownStateAndBrokenTargetsAreLoggedNotFatal) {
    Rig r(Controller(R"({"default": "A", "states": {"A": {"length": 1, "loop": true, "tracks": [
        {"path": "Nowhere", "property": "scale", "keys": [[0, [1, 1]]]},
        {"path": "", "property": "anchoredPosition", "keys": [[0, [1, 1]]]}],
        "events": [{"time": 0.5, "op": "Nope"}]}}})"));
    // A failed Play returns false and leaves the running state as it was.
    EXPECT_FALSE(r.anim->Play("Missing", 0, 0));
    EXPECT_EQ(r.anim->CurrentState(), "A");
    r.Step(150);  // several loops: each problem is logged once
    EXPECT_TRUE(r.t.Logged(R"(no state "Missing")"));
    EXPECT_FALSE(r.obj->hasRect());  // a plain object is not turned into a rectangle
    int lines = 0;
    for (auto& l : r.t.log.captured()) lines += l.find("Animator on") != std::string::npos;
    // One line each for the state "Missing", the object "Nowhere", the rectangle that is not there
    // and the operation "Nope".
    EXPECT_EQ(lines, 4);
}

TEST(AnimController, CodeBuiltControllerSurvivesJsonAndCopies) {
    auto ctl = std::make_shared<eng::AnimController>();
    ctl->AddParameter("IsOpen", false);
    ctl->defaultState = "Idle";
    auto& idle = ctl->AddState("Idle", 1, true);
    idle.AddTrack("", eng::AnimProperty::Position).Key(0, Vec3{0, 0, 0}).Key(1, Vec3{0, 2, 0});
    idle.AddTrack("", eng::AnimProperty::Sprite).Key(0, "paw").Key(0.5f, "paw2");
    idle.AddTrack("", eng::AnimProperty::Active).Key(0, true);
    idle.AddTrack("", eng::AnimProperty::Color, true).Key(0, eng::Color{1, 0, 0, 1});
    // Added as 0.5, 0.25, 0.75; the clip sorts them by time, so 0.25 must be at the front.
    idle.AddEvent(0.5f, "Count", 7).AddEvent(0.25f, "Note", "x").AddEvent(0.75f, "Hide");
    ctl->AddState("Open", 0.5f).AddTrack("", eng::AnimProperty::Alpha).Key(0, 0.0f).Key(0.5f, 1.0f);
    ctl->AddTransition({"any", "Open", "IsOpen", true, false, 0});
    EXPECT_TRUE(ctl->Validate().empty()) << testing::PrintToString(ctl->Validate());
    EXPECT_FLOAT_EQ(idle.events.front().time, 0.25f);  // kept in time order

    std::string err;
    auto back = eng::AnimControllerFromJson(eng::AnimControllerToJson(*ctl), err);
    ASSERT_TRUE(back) << err;
    // The two are compared through their JSON form, so a value that is written but not read back
    // shows as a difference.
    EXPECT_EQ(eng::AnimControllerToJson(*back), eng::AnimControllerToJson(*ctl));

    // A key of the wrong kind, as only code can write it.
    auto wrong = std::make_shared<eng::AnimController>(*ctl);
    // In JSON a scale of [1, 1] is accepted as a 3-vector, but a Vec2 passed in code is not
    // converted and gets reported. The key is added to a copy, which leaves ctl valid for the rest
    // of the test.
    wrong->states["Open"].AddTrack("", eng::AnimProperty::Scale).Key(0, Vec2{1, 1});
    EXPECT_EQ(wrong->Validate(),
              (std::vector<std::string>{R"(state "Open": track 1: key 0: property "scale" takes a 3-vector, not a 2-vector)"}));

    // A live copy carries the controller through the field's JSON form.
    Rig r(ctl);
    r.anim->speed = 0.5f;
    Object& copy = r.t.world.Instantiate(*r.obj);
    auto* a2 = copy.Get<Animator>();
    ASSERT_NE(a2, nullptr);
    EXPECT_FLOAT_EQ(a2->speed, 0.5f);
    EXPECT_EQ(a2->CurrentState(), "Idle");
    // Both animators come from the same controller data, so a parameter value kept there instead
    // of in the animator would move the first one out of Idle too.
    a2->SetBool("IsOpen", true);
    EXPECT_EQ(a2->CurrentState(), "Open");
    EXPECT_EQ(r.anim->CurrentState(), "Idle");  // parameters are per animator
}

}  // namespace
