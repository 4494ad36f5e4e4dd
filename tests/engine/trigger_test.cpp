// Trigger areas: the overlap geometry and the begin / stay / end contacts found in physics steps.
#include "test_world.hpp"

namespace coretest {
namespace {

using eng::Object;
using eng::TriggerArea;
using eng::Vec2;
using eng::Vec3;
using Lines = std::vector<std::string>;

struct AreaDef {
    eng::AreaShape shape;
    float w, h;  // box size, or radius in w
    Vec3 pos;
    float rot = 0;
    Vec3 scale{1, 1, 1};
};
constexpr auto kBox = eng::AreaShape::Box;
constexpr auto kCircle = eng::AreaShape::Circle;

TEST(EngineTriggers, OverlapGeometry) {
    struct Row {
        const char* name;
        AreaDef a, b;
        bool overlap;
    } rows[] = {
        {"boxes apart", {kBox, 1, 1, {0, 0}}, {kBox, 1, 1, {1.1f, 0}}, false},
        {"boxes overlapping at their corners", {kBox, 1, 1, {0, 0}}, {kBox, 1, 1, {0.9f, 0.9f}}, true},
        {"a turned box reaches further along x", {kBox, 1, 1, {0, 0}, 45}, {kBox, 1, 1, {1.1f, 0}}, true},
        {"a turned box misses a box near its old corner", {kBox, 1, 1, {0, 0}, 45}, {kBox, 1, 1, {0.95f, 0.95f}},
         false},
        {"two turned boxes, separated only along a turned axis", {kBox, 2, 0.2f, {0, 0}, 45},
         {kBox, 2, 0.2f, {0.3f, -0.3f}, 45}, false},
        {"a long thin box turned across another", {kBox, 4, 0.2f, {0, 0}, 90}, {kBox, 0.5f, 0.5f, {0, 1.8f}}, true},
        {"box scaled by its object", {kBox, 1, 1, {0, 0}, 0, {3, 1, 1}}, {kBox, 1, 1, {1.9f, 0}}, true},
        {"circle beside a box edge", {kBox, 1, 1, {0, 0}}, {kCircle, 0.5f, 0, {0.9f, 0}}, true},
        {"circle off a box corner", {kBox, 1, 1, {0, 0}}, {kCircle, 0.5f, 0, {0.9f, 0.9f}}, false},
        {"circle touching a turned box's point", {kBox, 1, 1, {0, 0}, 45}, {kCircle, 0.2f, 0, {0.9f, 0}}, true},
        {"circle inside a box", {kBox, 2, 2, {0, 0}}, {kCircle, 0.1f, 0, {0.2f, 0.2f}}, true},
        {"circles nearly touching", {kCircle, 0.5f, 0, {0, 0}}, {kCircle, 0.5f, 0, {0.99f, 0}}, true},
        {"circles just apart", {kCircle, 0.5f, 0, {0, 0}}, {kCircle, 0.5f, 0, {0.7f, 0.75f}}, false},
        {"circle grown by its object's scale", {kCircle, 0.5f, 0, {0, 0}, 0, {2, 2, 1}}, {kCircle, 0.5f, 0, {1.4f, 0}},
         true},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorld t;
        auto make = [&t](const char* name, const AreaDef& d) -> TriggerArea& {
            Object& o = t.Make(name, nullptr, d.pos);
            o.SetLocalRotation(d.rot);
            o.SetLocalScale(d.scale);
            return d.shape == kBox ? t.Box(o, {d.w, d.h}) : t.Circle(o, d.w);
        };
        TriggerArea& a = make("A", r.a);
        TriggerArea& b = make("B", r.b);
        EXPECT_EQ(eng::Overlaps(a.WorldShape(), b.WorldShape()), r.overlap);
        EXPECT_EQ(eng::Overlaps(b.WorldShape(), a.WorldShape()), r.overlap) << "the other way round";
    }

    // A turned parent turns its children's boxes too.
    TestWorld t;
    Object& parent = t.Make("Parent");
    parent.SetLocalRotation(90);
    TriggerArea& bar = t.Box(t.Make("Bar", &parent), {4, 0.2f});
    TriggerArea& block = t.Box(t.Make("Block", nullptr, {0, 1.8f}), {0.5f, 0.5f});
    EXPECT_TRUE(eng::Overlaps(bar.WorldShape(), block.WorldShape()));
    parent.SetLocalRotation(0);
    EXPECT_FALSE(eng::Overlaps(bar.WorldShape(), block.WorldShape()));

    // A pose (a lifted or wiggling tool, a squashed button) is for the eye only: it turns what is
    // drawn but not what the area touches, its own or a parent's.
    parent.SetPose({1, 1}, 90);
    EXPECT_FALSE(eng::Overlaps(bar.WorldShape(), block.WorldShape()));
    bar.object().SetPose({3, 3}, 0);
    EXPECT_FALSE(eng::Overlaps(bar.WorldShape(), block.WorldShape()));
    EXPECT_NE(bar.object().localToWorld().applyVector({1, 0}).y, 0.0f) << "drawn turned";
}

// A and B with recorders and unit boxes; B starts out of reach.
struct Pair {
    TestWorld t;
    Object& A = t.Make("A");
    Object& B = t.Make("B", nullptr, {3, 0, 0});
    Recorder& ra = t.Rec(A);
    Recorder& rb = t.Rec(B);
    TriggerArea& areaA = t.Box(A);
    TriggerArea& areaB = t.Box(B);

    Pair() {
        t.Step(1, 0.02f);
        t.hooks.Take();
    }
    void Touch() { B.SetLocalPosition({0.5f, 0, 0}); }
    Lines Take(const std::vector<std::string_view>& hooks) { return Only(t.hooks.Take(), hooks); }
};

TEST(EngineContacts, BeginOnceStayEveryStepEndOnSeparation) {
    Pair p;
    const std::vector<std::string_view> hooks = {"OnContact", "OnPhysicsStep"};
    p.Touch();
    p.t.Step(1, 0.04f);  // two steps
    EXPECT_EQ(p.Take(hooks), (Lines{"A.OnPhysicsStep", "B.OnPhysicsStep", "A.OnContactBegin(B)", "B.OnContactBegin(A)",
                                    "A.OnPhysicsStep", "B.OnPhysicsStep", "A.OnContactStay(B)", "B.OnContactStay(A)"}));
    p.t.Step(1, 0.01f);  // no step: no contact hooks either
    EXPECT_EQ(p.Take(hooks), Lines{});
    p.B.SetLocalPosition({3, 0, 0});
    p.t.Step(1, 0.02f);
    EXPECT_EQ(p.Take(hooks), (Lines{"A.OnPhysicsStep", "B.OnPhysicsStep", "A.OnContactEnd(B)", "B.OnContactEnd(A)"}));
    p.t.Step(1, 0.02f);
    EXPECT_EQ(p.Take(hooks), (Lines{"A.OnPhysicsStep", "B.OnPhysicsStep"}));
}

TEST(EngineContacts, ContactsEndAtOnceWhenAnAreaOrItsObjectGoes) {
    struct Row {
        const char* name;
        std::function<void(Pair&)> end;
        Lines atOnce;      // during the call itself
        Lines afterFrame;  // in the next frame (one physics step)
        bool beginsAgain;  // once undone, with B still in place
    };
    const std::vector<Row> rows = {
        {"B's area disabled", [](Pair& p) { p.areaB.SetEnabled(false); }, {"A.OnContactEnd(B)", "B.OnContactEnd(A)"},
         {}, true},
        {"B deactivated", [](Pair& p) { p.B.SetActive(false); }, {"B.OnDisable", "A.OnContactEnd(B)"}, {}, true},
        {"B's parent deactivated",
         [](Pair& p) {
             p.B.SetParent(&p.t.Make("Holder"));
             p.B.parent()->SetActive(false);
         },
         {"B.OnDisable", "A.OnContactEnd(B)"}, {}, true},
        {"B destroyed", [](Pair& p) { p.t.world.Destroy(p.B); }, {},
         {"A.OnContactStay(B)", "B.OnContactStay(A)", "B.OnDisable", "A.OnContactEnd(B)", "B.OnDestroy"}, false},
    };
    const std::vector<std::string_view> hooks = {"OnContact", "OnDisable", "OnDestroy"};
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        Pair p;
        p.Touch();
        p.t.Step(1, 0.02f);
        p.t.hooks.Take();

        row.end(p);
        EXPECT_EQ(p.Take(hooks), row.atOnce);
        p.t.Step(1, 0.02f);
        EXPECT_EQ(p.Take(hooks), row.afterFrame);
        EXPECT_EQ(p.t.world.areaCount(), 1u);

        if (!row.beginsAgain) continue;
        p.areaB.SetEnabled(true);
        p.B.SetActive(true);
        if (p.B.parent()) p.B.parent()->SetActive(true);
        p.t.Step(1, 0.02f);
        EXPECT_EQ(p.Take({"OnContactBegin"}), (Lines{"A.OnContactBegin(B)", "B.OnContactBegin(A)"}));
    }
}

// A begin hook that switches another area off ends that area's new contacts at once; the rest of
// the step's contacts are delivered as found.
TEST(EngineContacts, AnAreaSwitchedOffByABeginHookGetsNoBeginOfItsOwn) {
    Pair p;
    Object& C = p.t.Make("C", nullptr, {0.25f, 0, 0});
    p.t.Rec(C);
    p.t.Box(C);
    p.ra.on["OnContactBegin"] = [&p] { p.areaB.SetEnabled(false); };
    p.Touch();
    p.t.Step(1, 0.02f);
    EXPECT_EQ(p.Take({"OnContact"}),
              (Lines{"A.OnContactBegin(B)", "A.OnContactEnd(B)", "B.OnContactEnd(A)", "B.OnContactEnd(C)",
                     "C.OnContactEnd(B)", "A.OnContactBegin(C)", "C.OnContactBegin(A)"}));
    p.ra.on.clear();
    p.t.Step(1, 0.02f);
    EXPECT_EQ(p.Take({"OnContact"}), (Lines{"A.OnContactStay(C)", "C.OnContactStay(A)"}));
}

// Switched off and on again between two steps while it moves, an area has ended its contacts and
// begins them again, though the step finds the very pairs it found before.
TEST(EngineContacts, AnAreaSwitchedOffAndOnBetweenStepsBeginsAgain) {
    Pair p;
    for (float x : {0.5f, 0.51f, 0.52f}) {
        p.B.SetLocalPosition({x, 0, 0});
        p.t.Step(1, 0.02f);
    }
    p.t.hooks.Take();
    p.areaB.SetEnabled(false);
    p.areaB.SetEnabled(true);
    EXPECT_EQ(p.Take({"OnContact"}), (Lines{"A.OnContactEnd(B)", "B.OnContactEnd(A)"}));
    p.B.SetLocalPosition({0.53f, 0, 0});
    p.t.Step(1, 0.02f);
    EXPECT_EQ(p.Take({"OnContact"}), (Lines{"A.OnContactBegin(B)", "B.OnContactBegin(A)"}));
}

// A component that takes only some contact hooks stops being called for the others, never for its own.
TEST(EngineContacts, AComponentGetsTheContactHooksItTakesEveryStep) {
    struct StayCounter : eng::Component {
        int stays = 0;
        void OnContactStay(Object&) override { ++stays; }
    };
    Pair p;
    auto& counter = p.A.Add<StayCounter>();
    p.Touch();
    p.t.Step(4, 0.02f);
    EXPECT_EQ(counter.stays, 3);  // begin, then three stays
    EXPECT_NE(counter.skippedHooks() & eng::Component::kNoContactBegin, 0u);
    EXPECT_EQ(counter.skippedHooks() & eng::Component::kNoContactStay, 0u);
    p.B.SetLocalPosition({3, 0, 0});
    p.t.Step(1, 0.02f);
    p.Touch();
    p.t.Step(2, 0.02f);
    EXPECT_EQ(counter.stays, 4);
    EXPECT_EQ(p.Take({"OnContactBegin"}), (Lines{"A.OnContactBegin(B)", "B.OnContactBegin(A)",
                                                 "A.OnContactBegin(B)", "B.OnContactBegin(A)"}));
}

// Areas that kept still keep their contacts without being tested again, so every way an area can
// come to overlap, other than its own object moving, must still be seen.
TEST(EngineContacts, ContactsFollowEveryWayAnAreaMoves) {
    struct Row {
        const char* name;
        std::function<void(Pair&, Object& holder)> touch;
    };
    const std::vector<Row> rows = {
        {"B's parent moves", [](Pair&, Object& h) { h.SetLocalPosition({-2.5f, 0, 0}); }},
        {"B's parent grows", [](Pair&, Object& h) { h.SetLocalScale({0.1f, 1, 1}); }},
        {"B's box grows", [](Pair& p, Object&) { p.areaB.size = {6, 1}; }},
        {"B's box moves off its centre", [](Pair& p, Object&) { p.areaB.offset = {-2.5f, 0}; }},
        {"B's box becomes a wide circle", [](Pair& p, Object&) {
             p.areaB.shape = eng::AreaShape::Circle;
             p.areaB.radius = 2.8f;
         }},
        {"A turns its long box", [](Pair& p, Object&) {
             p.areaA.size = {0.2f, 6};
             p.t.hooks.Take();
             p.t.Step(1, 0.02f);  // upright: still apart
             p.A.SetLocalRotation(90);
         }},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        Pair p;
        Object& holder = p.t.Make("Holder");
        p.B.SetParent(&holder);
        p.t.Step(3, 0.02f);
        row.touch(p, holder);
        p.t.hooks.Take();
        p.t.Step(1, 0.02f);
        EXPECT_EQ(p.Take({"OnContactBegin", "OnContactEnd"}), (Lines{"A.OnContactBegin(B)", "B.OnContactBegin(A)"}));
        p.t.Step(2, 0.02f);
        EXPECT_EQ(p.Take({"OnContactBegin", "OnContactEnd"}), Lines{});
        holder.SetLocalPosition({40, 0, 0});
        p.t.Step(1, 0.02f);
        EXPECT_EQ(p.Take({"OnContactEnd"}), (Lines{"A.OnContactEnd(B)", "B.OnContactEnd(A)"}));
    }
}

}  // namespace
}  // namespace coretest
