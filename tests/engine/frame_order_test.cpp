// The frame order of world.hpp, checked against the hooks recorded while stepping frames by hand.
#include <cmath>

#include "test_world.hpp"

namespace coretest {
namespace {

using eng::NextFrame;
using eng::Wait;
using eng::EndOfFrame;
using Lines = std::vector<std::string>;

// Steps a small world by hand and compares the lines that recorders write to a shared log with an
// expected order. This recorder puts drawing into the same log, so its place among the hooks can
// be checked too. In the first test each case arranges a fresh Stage, the log is emptied, the
// case's frames run, and the filtered log must equal the expected lines. The other two tests count
// instead: physics steps against the time fed in, and frame hooks against switching a component or
// its parent off and on.
class DrawRecorder : public plat::Renderer {
public:
    // Not owned. Draw uses it unchecked, so it must be set before the first frame is drawn; Stage
    // does so before its warm-up step.
    HookLog* log = nullptr;
    void Draw(const plat::DrawList&) override { log->Add("Renderer.Draw"); }
    bool Screenshot(const std::string&) override { return false; }
};

// Two world objects with recorders and unit boxes: P at the origin (under the screen centre) and Q
// far to the right. One warm-up frame has run, so both have started.
struct Stage {
    // A Stage must stay where it was built: the drawer points at this world's log and the device
    // at this drawer, so a copy would still refer to the first one.
    TestWorld t;
    DrawRecorder drawer;
    eng::Object* P;
    eng::Object* Q;
    Recorder* p;
    Recorder* q;
    eng::Vec2 centre{270, 480};

    Stage() {
        P = &t.Make("P");
        Q = &t.Make("Q", nullptr, {5, 0, 0});
        p = &t.Rec(*P);
        q = &t.Rec(*Q);
        t.Box(*P);
        t.Box(*Q);
        drawer.log = &t.hooks;
        t.device.drawer = &drawer;
        // One whole physics step of 0.02 s, so no time is left over and a case's own 0.02 frame
        // gives exactly one step. The frame also takes OnStart out of the way of the cases.
        t.Step(1, 0.02f);
    }
    // At 0.8 Q's unit box spans 0.3 to 1.3 and P's spans -0.5 to 0.5, so they share 0.2 while x =
    // 0 lies in P alone.
    void Overlap() { Q->SetLocalPosition({0.8f, 0, 0}); }  // boxes overlap, the centre stays on P only
    // Runs fn the first time the recorder gets the hook.
    static void Once(Recorder& r, const std::string& hook, std::function<void()> fn) {
        // The flag is shared on the heap because a std::function may be copied, and all copies
        // must agree that fn has run.
        auto done = std::make_shared<bool>(false);
        // Replaces whatever callback the recorder had for this hook. The hook itself is still
        // logged each time; just fn is held back after the first.
        r.on[hook] = [done, fn] {
            if (*done) return;
            *done = true;
            fn();
        };
    }
};

struct Case {
    const char* name;
    std::function<void(Stage&)> arrange;  // may step frames itself; the log is cleared after it
    std::vector<float> frames;
    // Part of a name is enough: "OnContact" lets through OnContactBegin(Q), and "seq" lets through
    // P.seqNext. These are views, so they must point at text that outlives the case, such as
    // literals.
    std::vector<std::string_view> hooks;  // the hooks compared; empty: all
    Lines expected;
};

TEST(EngineFrameOrder, HooksRunInTheDocumentedPhases) {
    const std::vector<Case> cases = {
        {"the seven phases of one frame",
         [](Stage& s) {
             s.Overlap();
             s.t.Down(s.centre);
             // Started Q first, P second: sequences resume in start order, not hierarchy order.
             s.q->StartSequence("wait", LogAfter(&s.t.hooks, "Q.seqWait", Wait(0.01f)));
             s.p->StartSequence("next", LogAfter(&s.t.hooks, "P.seqNext", NextFrame()));
             s.q->StartSequence("end", LogAfter(&s.t.hooks, "Q.seqEnd", EndOfFrame()));
             s.p->CallLater("Ping", 0);
         },
         {0.02f},
         {},
         {"P.OnPhysicsStep", "Q.OnPhysicsStep", "P.OnContactBegin(Q)", "Q.OnContactBegin(P)", "P.OnPointerPress",
          "P.OnFrame", "Q.OnFrame", "Q.seqWait", "P.seqNext", "P.Ping", "P.OnAnimate", "Q.OnAnimate",
          "P.OnAfterFrame", "Q.OnAfterFrame", "Renderer.Draw", "Q.seqEnd"}},

        {"an object created during OnFrame starts before any per-frame hook of its own, in the next frame",
         [](Stage& s) {
             // N is created and enabled on the spot, in the middle of P's OnFrame, but the walks
             // already under way leave it out. Without Once the second frame would make another N.
             Stage::Once(*s.p, "OnFrame", [&s] { s.t.Rec(s.t.Make("N")); });
         },
         {0.02f, 0.02f},
         {"OnCreate", "OnEnable", "OnStart", "OnPhysicsStep", "OnFrame", "OnAnimate", "OnAfterFrame"},
         {"P.OnPhysicsStep", "Q.OnPhysicsStep", "P.OnFrame", "N.OnCreate", "N.OnEnable", "Q.OnFrame", "P.OnAnimate",
          "Q.OnAnimate", "P.OnAfterFrame", "Q.OnAfterFrame",
          // next frame
          "N.OnStart", "P.OnPhysicsStep", "Q.OnPhysicsStep", "N.OnPhysicsStep", "P.OnFrame", "Q.OnFrame",
          "N.OnFrame", "P.OnAnimate", "Q.OnAnimate", "N.OnAnimate", "P.OnAfterFrame", "Q.OnAfterFrame",
          "N.OnAfterFrame"}},

        {"NextFrame awaited in a physics step resumes in the same frame; awaited in OnFrame, in the next",
         [](Stage& s) {
             Stage::Once(*s.p, "OnPhysicsStep",
                         [&s] { s.p->StartSequence("a", LogAfter(&s.t.hooks, "P.seqFromPhysics", NextFrame())); });
             // Sequences resume after OnFrame, so this one could have resumed in the same frame by
             // position alone. It must not: a NextFrame awaited in OnFrame counts from the frame
             // already running.
             Stage::Once(*s.q, "OnFrame",
                         [&s] { s.q->StartSequence("b", LogAfter(&s.t.hooks, "Q.seqFromFrame", NextFrame())); });
         },
         {0.02f, 0.02f},
         {"OnPhysicsStep", "OnFrame", "seq"},
         {"P.OnPhysicsStep", "Q.OnPhysicsStep", "P.OnFrame", "Q.OnFrame", "P.seqFromPhysics",
          // next frame
          "P.OnPhysicsStep", "Q.OnPhysicsStep", "P.OnFrame", "Q.OnFrame", "Q.seqFromFrame"}},

        {"a release in the frame of a contact step comes after the contact",
         [](Stage& s) {
             s.t.Down(s.centre);
             s.t.Step(1, 0.02f);
             // Moved after the press has had its own frame. Any earlier and that frame's physics
             // step would report the contact, leaving none for the compared frame.
             s.Overlap();
             s.t.Up(s.centre);
         },
         {0.02f},
         {"OnPhysicsStep", "OnContact", "OnPointer", "OnFrame"},
         {"P.OnPhysicsStep", "Q.OnPhysicsStep", "P.OnContactBegin(Q)", "Q.OnContactBegin(P)", "P.OnPointerRelease",
          "P.OnPointerClick", "P.OnFrame", "Q.OnFrame"}},

        {"EndOfFrame resumes after the frame is drawn, also when awaited from OnFrame",
         [](Stage& s) {
             Stage::Once(*s.p, "OnFrame",
                         [&s] { s.p->StartSequence("e", LogAfter(&s.t.hooks, "P.seqEnd", EndOfFrame())); });
         },
         {0.02f},
         {"OnAfterFrame", "Draw", "seq"},
         {"P.OnAfterFrame", "Q.OnAfterFrame", "Renderer.Draw", "P.seqEnd"}},

        {"Wait(0.05) at 60 frames a second resumes in the third frame",
         [](Stage& s) { s.p->StartSequence("w", LogAfter(&s.t.hooks, "P.seqWait", Wait(0.05f))); },
         {kFrame, kFrame, kFrame, kFrame},
         {"OnFrame", "seq"},
         {"P.OnFrame", "Q.OnFrame", "P.OnFrame", "Q.OnFrame", "P.OnFrame", "Q.OnFrame", "P.seqWait", "P.OnFrame",
          "Q.OnFrame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case and kept alive through its frames, since the arranged callbacks
        // hold references to it.
        Stage s;
        c.arrange(s);
        s.t.hooks.Take();
        for (float dt : c.frames) s.t.world.Frame(dt);
        Lines got = s.t.hooks.Take();
        // With no filter the whole log is compared, so a hook nobody expected fails the case as
        // well.
        if (!c.hooks.empty()) got = Only(got, c.hooks);
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(s.t.Logged("error")) << (s.t.log.captured().empty() ? "" : s.t.log.captured().back());
    }
}

TEST(EngineFrameOrder, PhysicsStepsFollowAccumulatedTime) {
    // A frame may run several steps or none, and the remainder carries over. In the first run 0.05
    // gives 2 steps, 0.051 still 2, and 0.081 gives 4.
    const std::vector<std::vector<float>> runs = {
        {0.05f, 0.001f, 0.03f},
        {0.019f, 0.001f, 0.0195f, 0.0205f},
        {kFrame, kFrame, kFrame, kFrame, kFrame, kFrame},
        {0.1f, 0.0f, 0.02f},
    };
    for (auto& run : runs) {
        TestWorld t;
        int steps = 0;
        // No warm-up is needed: A starts at the head of the first frame, before its physics steps,
        // and so counts those too.
        t.Rec(t.Make("A")).on["OnPhysicsStep"] = [&steps] { ++steps; };
        double total = 0;
        for (size_t i = 0; i < run.size(); ++i) {
            t.world.Frame(run[i]);
            total += double(run[i]);
            SCOPED_TRACE("after frame " + std::to_string(i + 1) + " of a run starting " + std::to_string(run[0]));
            // The slack is in steps, about two microseconds. Without it a sum such as 0.019f +
            // 0.001f could land a hair under 0.02 and round down to no step.
            EXPECT_EQ(steps, int(std::floor(total / 0.02 + 1e-4)));
        }
    }
}

TEST(EngineFrameOrder, FrameHooksFollowEnablingAndActivationChanges) {
    TestWorld t;
    eng::Object& parent = t.Make("Parent");
    eng::Object& child = t.Make("Child", &parent);
    Recorder& r = t.Rec(child);
    t.Step(1, kFrame);
    // Emptying the log first drops what the switching itself wrote, so the result covers one
    // frame: 2 for OnFrame and OnAfterFrame, 0 when the child is off.
    auto frames = [&] {
        t.hooks.Take();
        t.Step(1, kFrame);
        return Only(t.hooks.Take(), {"OnFrame", "OnAfterFrame"}).size();
    };
    // Run in order on one world, each starting from the state the last one left, and paired by
    // index with the counts in expected.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        // Each switch-off is followed by a new object, so the world rebuilds what it walks meanwhile.
        {"disabled", [&] { r.SetEnabled(false); t.Make("Other"); }},
        {"enabled again", [&] { r.SetEnabled(true); }},
        {"parent inactive", [&] { parent.SetActive(false); t.Make("Another"); }},
        {"parent active again", [&] { parent.SetActive(true); }},
        // With nothing else changing, the walks themselves pass over what was switched off.
        {"disabled alone", [&] { r.SetEnabled(false); }},
        {"enabled alone", [&] { r.SetEnabled(true); }},
        {"parent inactive alone", [&] { parent.SetActive(false); }},
        {"parent active alone", [&] { parent.SetActive(true); }},
    };
    const size_t expected[] = {0, 2, 0, 2, 0, 2, 0, 2};
    EXPECT_EQ(frames(), 2u);
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].second();
        EXPECT_EQ(frames(), expected[i]) << steps[i].first;
    }
}

}  // namespace
}  // namespace coretest
