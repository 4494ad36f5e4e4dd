// Timed sequences and delayed calls: starting and stopping, nesting, failures, and how they end with
// their object.
#include <stdexcept>

#include "test_world.hpp"

namespace coretest {
namespace {

using eng::NextFrame;
using eng::Object;
using eng::Sequence;
using eng::Wait;
using Lines = std::vector<std::string>;

// Fixture with one world holding object A and its recorder. The sequences write to the same hook
// log as the recorder, so one list of lines shows the order in which sequences, delayed calls and
// hooks ran.
class EngineSequences : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the world has to stand before the references and
    // the log pointer taken from it.
    TestWorld t;
    Object& a = t.Make("A");
    Recorder& r = t.Rec(a);
    HookLog* log = &t.hooks;

    // Runs A's first frame and empties the log, so a test sees only what it causes itself.
    void SetUp() override {
        t.Step();
        t.hooks.Take();
    }
    // Empties the whole log and returns only the matching lines, so each call covers what happened
    // since the last one. Matching is by prefix after the first dot: "seq" catches both "A.seqX"
    // and "A.seq.before", while a tag without the "A." part could be missed.
    Lines Seqs() { return Only(t.hooks.Take(), {"seq", "inner", "outer", "after", "Ping", "Pong"}); }
};

TEST_F(EngineSequences, StartAndStopByNameAndAll) {
    r.StartSequence("x", LogEveryFrame(log, "A.seqX"));
    r.StartSequence("y", LogEveryFrame(log, "A.seqY"));
    r.StartSequence("y", LogEveryFrame(log, "A.seqY2"));  // a second one of the same name
    r.StartSequence("z", LogEveryFrame(log, "A.seqZ"));
    t.Step();
    EXPECT_EQ(Seqs(), (Lines{"A.seqX", "A.seqY", "A.seqY2", "A.seqZ"}));

    // Ends both sequences named "y", not just the first or the latest.
    r.StopSequence("y");
    EXPECT_FALSE(r.IsSequenceRunning("y"));
    EXPECT_TRUE(r.IsSequenceRunning("x"));
    r.StopSequence("");  // no name stops nothing
    t.Step();
    EXPECT_EQ(Seqs(), (Lines{"A.seqX", "A.seqZ"}));

    r.StopAllSequences();
    EXPECT_FALSE(r.IsSequenceRunning(""));
    t.Step(2);
    EXPECT_EQ(Seqs(), Lines{});
    EXPECT_EQ(t.world.sequenceCount(), 0u);
}

// Stopping from inside does not cut the body short: it runs on to its next co_await, so the
// "running=0" line is still written and "A.seq.after" is not.
Sequence StopsItself(HookLog* log, Recorder* owner) {
    co_await NextFrame();
    log->Add("A.seq.before");
    owner->StopSequence("self");
    log->Add(std::string("A.seq.running=") + (owner->IsSequenceRunning("self") ? "1" : "0"));
    co_await NextFrame();
    log->Add("A.seq.after");
}

TEST_F(EngineSequences, ASequenceCanStopItself) {
    r.StartSequence("self", StopsItself(log, &r));
    r.StartSequence("other", LogEveryFrame(log, "A.seqOther"));
    t.Step(3);
    EXPECT_EQ(Seqs(), (Lines{"A.seq.before", "A.seq.running=0", "A.seqOther", "A.seqOther", "A.seqOther"}));
    EXPECT_EQ(t.world.sequenceCount(), 1u);
}

Sequence SwitchesOffItsObject(HookLog* log, Object* self) {
    co_await NextFrame();
    self->SetActive(false);
    log->Add("A.seq.switchedOff");
    co_await NextFrame();
    log->Add("A.seq.after");
}

TEST_F(EngineSequences, ASequenceThatSwitchesOffItsObjectEndsAtItsNextWait) {
    r.StartSequence("off", SwitchesOffItsObject(log, &a));
    t.Step();
    // Switched on again before the next frame, so the missing "A.seq.after" shows that the
    // sequence was ended, not merely held while the object was inactive.
    a.SetActive(true);
    t.Step(2);
    EXPECT_EQ(Seqs(), Lines{"A.seq.switchedOff"});
    EXPECT_EQ(t.world.sequenceCount(), 0u);
}

Sequence Inner(HookLog* log, float s) {
    log->Add("A.inner.begin");
    co_await Wait(s);
    log->Add("A.inner.end");
}

Sequence Outer(HookLog* log) {
    log->Add("A.outer.begin");
    co_await Inner(log, 0.05f);
    log->Add("A.outer.middle");
    co_await NextFrame();
    // A wait of 0 still gives up the current frame: this inner sequence begins in frame 4 and ends
    // in frame 5.
    co_await Inner(log, 0);
    log->Add("A.outer.end");
}

TEST_F(EngineSequences, AnAwaitedSequenceRunsInlineAndThenTheOuterOneGoesOn) {
    r.StartSequence("outer", Outer(log));
    EXPECT_EQ(Seqs(), (Lines{"A.outer.begin", "A.inner.begin"})) << "runs up to the first wait when started";
    t.Step(2);
    EXPECT_EQ(Seqs(), Lines{});
    // Three frames of 1/60 s reach the 0.05 s wait. The outer sequence goes on in the same frame
    // in which the inner one ends.
    t.Step();  // 0.05 s
    EXPECT_EQ(Seqs(), (Lines{"A.inner.end", "A.outer.middle"}));
    t.Step();
    EXPECT_EQ(Seqs(), (Lines{"A.inner.begin"}));
    t.Step();
    EXPECT_EQ(Seqs(), (Lines{"A.inner.end", "A.outer.end"}));
    EXPECT_FALSE(r.IsSequenceRunning("outer"));
}

// The name is taken by value so that the coroutine keeps its own copy. A reference to the caller's
// temporary string would dangle after the first wait.
Sequence Throws(HookLog* log, std::string who) {
    co_await NextFrame();
    log->Add(who + ".seq.throwing");
    throw std::runtime_error("broken bone");
}

Sequence ThrowsInside(HookLog* log, std::string who) {
    co_await Throws(log, who);
    log->Add(who + ".outer.after");  // never: the failure ends the whole sequence
}

Sequence ThrowsAtOnce() {
    throw std::runtime_error("no bandage");
    // Unreachable, but it makes the function a coroutine. Without it the exception would leave the
    // call itself, before StartSequence had a sequence to run.
    co_return;
}

TEST_F(EngineSequences, AFailingSequenceIsLoggedAndEndsAlone) {
    Object& b = t.Make("B");
    Recorder& rb = t.Rec(b);
    r.StartSequence("early", ThrowsAtOnce());
    // No step is needed, since the body runs up to its first wait inside StartSequence.
    EXPECT_TRUE(t.Logged("sequence \"early\" on \"A\" stopped: no bandage"));
    EXPECT_FALSE(r.IsSequenceRunning("early"));
    r.StartSequence("bad", Throws(log, "A"));
    rb.StartSequence("badNested", ThrowsInside(log, "B"));
    r.StartSequence("good", LogEveryFrame(log, "A.seqGood"));
    t.Step(2);
    EXPECT_EQ(Seqs(), (Lines{"A.seq.throwing", "B.seq.throwing", "A.seqGood", "A.seqGood"}));
    EXPECT_TRUE(t.Logged("sequence \"bad\" on \"A\" stopped: broken bone"));
    EXPECT_TRUE(t.Logged("sequence \"badNested\" on \"B\" stopped: broken bone"));
    EXPECT_FALSE(r.IsSequenceRunning("bad"));
    EXPECT_FALSE(rb.IsSequenceRunning("badNested"));
    EXPECT_TRUE(r.IsSequenceRunning("good"));
    t.Step();
    EXPECT_EQ(Only(t.hooks.Take(), {"OnFrame", "seq"}), (Lines{"A.OnFrame", "B.OnFrame", "A.seqGood"}));
}

// Each row ends the object in another way, in a fresh world, and expects the same result: neither
// sequence logs again and the loop's frame is freed.
TEST(EngineSequenceEnd, SequencesEndWithTheirObjectOrScene) {
    struct Row {
        const char* name;
        std::function<void(TestWorld&, Object& self)> end;
    } rows[] = {
        {"object deactivated", [](TestWorld&, Object& self) { self.SetActive(false); }},
        {"parent deactivated", [](TestWorld&, Object& self) { self.parent()->SetActive(false); }},
        {"component disabled and object deactivated",
         [](TestWorld&, Object& self) {
             // Disabled first, to check that deactivating the object also ends the sequences of a
             // component that is already disabled.
             self.Get<Recorder>()->SetEnabled(false);
             self.SetActive(false);
         }},
        {"object destroyed", [](TestWorld& t, Object& self) { t.world.Destroy(self); }},
        {"parent destroyed", [](TestWorld& t, Object& self) { t.world.Destroy(*self.parent()); }},
        {"scene left", [](TestWorld& t, Object&) { t.world.LoadScene("One"); }},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestWorld t;
        t.UseScenes(
            [&t](eng::World& w) {
                Object& parent = w.Create("Parent");
                t.Rec(w.Create("Self", &parent));
            },
            [](eng::World&) {});
        ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
        Object& self = *t.world.Find("Self");
        Recorder& rec = *self.Get<Recorder>();
        t.Step();
        rec.StartSequence("loop", GuardedLoop(&t.hooks, "Self.seq"));
        rec.StartSequence("wait", LogAfter(&t.hooks, "Self.seqWait", Wait(0.05f)));  // due in frame 3
        t.Step();
        t.hooks.Take();

        // Ended after the sequences of frame 2 have run.
        rec.on["OnAfterFrame"] = [&] {
            // Removes itself so that the ending happens once. Note() calls a copy of the function,
            // so erasing the map entry while it runs leaves the captures intact.
            rec.on.erase("OnAfterFrame");
            row.end(t, self);
        };
        t.Step(6);
        // The single "Self.seq" comes from frame 2, before the ending. The ".freed" line is
        // written by a destructor inside the coroutine, which proves its frame was destroyed and
        // not just left unresumed. Six frames go well past the due time of "wait", so its missing
        // line means it was dropped.
        EXPECT_EQ(Only(t.hooks.Take(), {"seq"}), (Lines{"Self.seq", "Self.seq.freed"}));
        EXPECT_EQ(t.world.sequenceCount(), 0u);
    }
}

TEST_F(EngineSequences, DelayedCallsRunByOperationNameAndCanBeCancelled) {
    // The names resolve to the operations registered for Recorder in RegisterCoreTestTypes, and
    // each writes its own line to the log.
    r.CallLater("Ping", 0.05f);
    r.CallLater("Pong", 0.02f);
    EXPECT_TRUE(r.IsCallPending("Ping"));
    // Two frames make about 0.033 s: past Pong's 0.02 s, short of Ping's 0.05 s.
    t.Step(2);
    EXPECT_EQ(Seqs(), Lines{"A.Pong"});
    t.Step();  // 0.05 s
    EXPECT_EQ(Seqs(), Lines{"A.Ping"});
    EXPECT_FALSE(r.IsCallPending("Ping"));

    // Several falling due in one frame run in the order they fall due, after the sequences.
    r.CallLater("Ping", 0.03f);
    r.CallLater("Pong", 0.01f);
    r.StartSequence("s", LogAfter(log, "A.seq", NextFrame()));
    // One long frame covers both delays. Ping was scheduled first but falls due later, at 0.03 s
    // against 0.01 s, so Pong runs before it.
    t.Step(1, 0.05f);
    EXPECT_EQ(Seqs(), (Lines{"A.seq", "A.Pong", "A.Ping"}));

    r.CallLater("Ping", 0.01f);
    r.CallLater("Pong", 0.01f);
    r.CancelCall("Ping");
    EXPECT_FALSE(r.IsCallPending("Ping"));
    EXPECT_TRUE(r.IsCallPending("Pong"));
    t.Step(2);
    EXPECT_EQ(Seqs(), Lines{"A.Pong"});

    r.CallLater("Ping", 0.01f);
    r.CallLater("Pong", 0.01f);
    r.CancelAllCalls();
    t.Step(2);
    EXPECT_EQ(Seqs(), Lines{});

    r.CallLater("Missing", 0);
    // Logged by the call itself, before any frame is stepped.
    EXPECT_TRUE(t.Logged("has no operation \"Missing\""));
}

TEST_F(EngineSequences, ACallCancelledByAnotherDueInTheSameFrameDoesNotRun) {
    // Runs after Ping has written its line. Pong is already due by then, as the 0.05 s frame
    // covers both delays, so the cancel has to work on calls of the frame in progress.
    r.on["Ping"] = [this] { r.CancelCall("Pong"); };
    r.CallLater("Ping", 0.01f);
    r.CallLater("Pong", 0.02f);
    t.Step(1, 0.05f);
    EXPECT_EQ(Seqs(), Lines{"A.Ping"});
}

TEST_F(EngineSequences, DelayedCallsDoNotReachAnInactiveObject) {
    Object& b = t.Make("B");
    Recorder& rb = t.Rec(b);
    rb.CallLater("Ping", 0.05f);
    t.Step();
    b.SetActive(false);
    // Brings the time to 0.05 s, when Ping would fall due, with B still inactive. The four frames
    // after B is switched on would show a call that was only postponed.
    t.Step(2);
    b.SetActive(true);
    t.Step(4);
    EXPECT_EQ(Seqs(), Lines{}) << "cancelled when the object went inactive";

    // Scheduled while inactive and still inactive when due: not called then, nor later.
    b.SetActive(false);
    rb.CallLater("Pong", 0.01f);
    t.Step(2);
    b.SetActive(true);
    t.Step(2);
    EXPECT_EQ(Seqs(), Lines{});
}

}  // namespace
}  // namespace coretest
