// Scene objects: transforms, finding, rectangles, activation, destruction, objects kept across loads.
#include "test_world.hpp"

namespace coretest {
namespace {

using eng::Object;
using eng::Vec2;
using eng::Vec3;
using Lines = std::vector<std::string>;

// Builds small object trees in a test world, changes them and reads back what the engine makes of
// it. Placement tests work the expected numbers out by hand and compare them here axis by axis,
// with a small tolerance for float rotation. Activation, destruction and scene tests compare the
// log the recorders write; taking the log empties it, so each comparison covers what happened
// since the last take. Destroying an object or asking for a scene inside a hook takes effect at
// the end of the frame, which is why those tests step a frame before they look for the result.
void ExpectNear(Vec3 got, Vec3 want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The test library makes a new fixture for each test, so t always begins as a new world. Tests
// that loop over rows make a local world per row instead, so that one row cannot disturb the next.
class EngineObjects : public ::testing::Test {
protected:
    TestWorld t;
};

TEST_F(EngineObjects, WorldTransformComposesThroughRotatedAndScaledParents) {
    Object& gp = t.Make("GP", nullptr, {1, 2, 3});
    gp.SetLocalScale({2, 1, 2});
    Object& p = t.Make("P", &gp);
    p.SetLocalRotation(90);
    // Worked through: (1, 0, 1) turned by 90 degrees is (0, 1, 1), times the scale (2, 1, 2) is
    // (0, 1, 2), plus (1, 2, 3) is (1, 3, 5). Scaling the child's own axis first would give y = 4.
    Object& c = t.Make("C", &p, {1, 0, 1});
    // The child's x axis is turned onto the grandparent's y axis, which is not stretched: scaling
    // applies after the parent's rotation, not to the child's own axes.
    ExpectNear(c.position(), {1, 3, 5}, "child world position");
    EXPECT_FLOAT_EQ(c.rotation(), 90);

    // Setting a world position is the inverse of reading it.
    c.SetPosition({-2, 7, 1});
    ExpectNear(c.position(), {-2, 7, 1}, "after SetPosition");
    // The same steps backwards: less the grandparent's position (-3, 5, -2), divided by its scale
    // (-1.5, 5, -1), turned back by 90 degrees (5, 1.5, -1).
    ExpectNear(c.localPosition(), {5, 1.5f, -1}, "local after SetPosition");
}

TEST_F(EngineObjects, SetParentKeepsWorldPlacementUnlessAskedNotTo) {
    Object& np = t.Make("NewParent", nullptr, {1, 1, 0});
    np.SetLocalRotation(90);
    // Equal in x and y on purpose. An uneven scale over a child at another angle would shear it,
    // and no local scale could then restore the world scale of 1.
    np.SetLocalScale({2, 2, 1});
    Object& a = t.Make("A", nullptr, {3, 4, 0});
    a.SetLocalRotation(30);
    Object& b = t.Make("B", nullptr, {3, 4, 0});

    // To stay in place, a gets new local values: position (1.5, -1), rotation -60 and scale 0.5
    // undo the new parent's placement.
    a.SetParent(&np);
    EXPECT_EQ(a.parent(), &np);
    ExpectNear(a.position(), {3, 4, 0}, "kept world position");
    EXPECT_NEAR(a.rotation(), 30, 1e-4f);
    ExpectNear(a.lossyScale(), {1, 1, 1}, "kept world scale");

    b.SetParent(&np, false);
    ExpectNear(b.localPosition(), {3, 4, 0}, "kept local position");
    // The local (3, 4) is doubled to (6, 8), turned to (-8, 6) and added to the parent's (1, 1).
    ExpectNear(b.position(), {1 - 8, 1 + 6, 0}, "moved with the new parent");

    // Back to a root, still in place; and never under its own descendant.
    a.SetParent(nullptr);
    EXPECT_EQ(a.parent(), nullptr);
    ExpectNear(a.position(), {3, 4, 0}, "back at the root");
    // b hangs under np by now, so this would close a loop. The call is refused and np stays a
    // root.
    np.SetParent(&b);
    EXPECT_EQ(np.parent(), nullptr);
}

// Three forms are tried: a path from a root with single slashes, a bare name found at any depth,
// and a name followed by // and a path below the first object of that name.
TEST_F(EngineObjects, FindByPathBareNameAndNamePath) {
    Object& canvas = t.Make("Canvas");
    Object& popups1 = t.Make("PopUps", &canvas);
    Object& other = t.Make("Other", &popups1);
    Object& popups2 = t.Make("PopUps", &canvas);  // same name: paths look under both
    Object& rate = t.Make("PopUpRate", &popups2);
    Object& title = t.Make("Title", &rate);
    Object& patient = t.Make("Patient");
    Object& mouth = t.Make("Mouth", &t.Make("Head", &patient));
    // Hierarchy order goes down into each root before the next one, so the Mouth inside Patient
    // still comes first although this one is nearer the top.
    t.Make("Mouth");  // a later root of the same name
    Object& hidden = t.Make("Hidden", &patient);
    hidden.SetActive(false);

    struct Row {
        const char* target;
        Object* want;
    } rows[] = {
        {"Canvas/PopUps/PopUpRate", &rate},
        {"Canvas/PopUps/Other", &other},
        {"Canvas/PopUps/PopUpRate/Title", &title},
        {"PopUpRate", &rate},
        {"Mouth", &mouth},  // first in hierarchy order
        {"Hidden", &hidden},  // inactive objects are found too
        {"Patient//Head/Mouth", &mouth},
        {"PopUps//PopUpRate", nullptr},  // below the first PopUps only
        {"Canvas/Missing", nullptr},
        {"Missing//Head", nullptr},
        {"", nullptr},
    };
    for (auto& r : rows) EXPECT_EQ(t.world.Find(r.target), r.want) << r.target;

    // On an object the path starts below it, so its own name is left out.
    EXPECT_EQ(canvas.Find("PopUps/PopUpRate/Title"), &title);
    // An empty path means the object itself here, while the world's Find gives null for it.
    EXPECT_EQ(canvas.Find(""), &canvas);
    EXPECT_EQ(title.path(), "Canvas/PopUps/PopUpRate/Title");
}

TEST_F(EngineObjects, RectanglesLayOutInTheParentRectangle) {
    struct Row {
        const char* name;
        // Anchors are fractions of the parent's rectangle. The size is the anchors' span plus the
        // size given, and the pivot sits at its fraction between the anchors plus the anchored
        // offset. For the stretched row with margins: 400 - 40 = 360 wide, pivot at 200 - 10 =
        // 190, so the left edge is at 190 - 180 = 10.
        Vec2 parentPivot, anchorMin, anchorMax, pivot, size, anchored;
        Vec2 wantMin, wantMax;  // corners in the parent's space, parent rect 400 x 200 from (0, 0)
    } rows[] = {
        {"centred", {0, 0}, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {0, 0}, {150, 75}, {250, 125}},
        {"centred in a centre-pivot parent", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {10, 0},
         {160, 75}, {260, 125}},
        {"pinned to the top-right corner", {0, 0}, {1, 1}, {1, 1}, {1, 1}, {50, 40}, {-5, -5}, {345, 155},
         {395, 195}},
        {"pivot at the bottom-left", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {60, 30}, {20, 10}, {20, 10}, {80, 40}},
        {"stretched with margins", {0, 0}, {0, 0}, {1, 1}, {.5f, .5f}, {-40, -60}, {-10, -10}, {10, 20},
         {370, 160}},
        {"stretched across the top band", {0, 0}, {0, .75f}, {1, 1}, {.5f, 1}, {0, 0}, {0, 0}, {0, 150},
         {400, 200}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorld w;
        Object& parent = w.Make("Parent");
        parent.rect().sizeDelta = {400, 200};
        parent.rect().pivot = r.parentPivot;
        // Put the parent's bottom-left corner at the world origin whatever its pivot.
        parent.SetLocalPosition({400 * r.parentPivot.x, 200 * r.parentPivot.y, 0});
        Object& child = w.Make("Child", &parent);
        auto& rt = child.rect();
        rt.anchorMin = r.anchorMin;
        rt.anchorMax = r.anchorMax;
        rt.pivot = r.pivot;
        rt.sizeDelta = r.size;
        rt.anchoredPosition = r.anchored;
        Vec3 corners[4];
        // Corner 0 is the bottom-left and corner 2 the top-right, which together fix an unturned
        // rectangle.
        child.WorldCorners(corners);
        ExpectNear(corners[0], {r.wantMin.x, r.wantMin.y, 0}, "bottom-left");
        ExpectNear(corners[2], {r.wantMax.x, r.wantMax.y, 0}, "top-right");
        EXPECT_FLOAT_EQ(child.rectSize().x, r.wantMax.x - r.wantMin.x);
        EXPECT_FLOAT_EQ(child.rectSize().y, r.wantMax.y - r.wantMin.y);

        // Offsets are the corners relative to the anchors; setting them back changes nothing.
        Vec2 omin = child.offsetMin(), omax = child.offsetMax();
        // In the row with margins these are (10, 20) and (370 - 400, 160 - 200) = (-30, -40).
        child.SetOffsetMin(omin);
        child.SetOffsetMax(omax);
        child.WorldCorners(corners);
        ExpectNear(corners[0], {r.wantMin.x, r.wantMin.y, 0}, "bottom-left after offsets");
    }

    // Moving one edge by its offset leaves the other where it was.
    Object& parent = t.Make("Parent");
    parent.rect().sizeDelta = {400, 200};
    // With its pivot at the bottom-left and its position at the origin, the parent's space and
    // world space agree, so the corners can be read as they are.
    parent.rect().pivot = {0, 0};
    Object& child = t.Make("Child", &parent);
    child.rect().anchorMin = {0, 0};
    child.rect().anchorMax = {1, 1};
    child.SetOffsetMin({10, 20});
    child.SetOffsetMax({-30, -40});
    Vec3 c[4];
    child.WorldCorners(c);
    ExpectNear(c[0], {10, 20, 0}, "offset min");
    ExpectNear(c[2], {370, 160, 0}, "offset max");
    // To hold the far corner still, the setter has to change size and position together: the
    // rectangle grows from 360 x 140 to 370 x 160.
    child.SetOffsetMin({0, 0});
    child.WorldCorners(c);
    ExpectNear(c[0], {0, 0, 0}, "moved min");
    ExpectNear(c[2], {370, 160, 0}, "max unchanged");
}

// World matrices and laid-out sizes are kept until something above changes: a grandchild read
// before each change must show the change when read again.
TEST_F(EngineObjects, CachedPlacementsFollowEveryChangeAboveThem) {
    struct Row {
        const char* name;
        std::function<void(Object& gp, Object& p, Object& other)> change;
        Vec3 want;  // the grandchild's world position afterwards
        Vec2 wantSize;
    };
    // The grandchild sits at the parent's right edge: x = 50 in a 100-wide parent.
    const std::vector<Row> rows = {
        {"grandparent moves", [](Object& gp, Object&, Object&) { gp.SetLocalPosition({10, 0, 0}); }, {60, 0, 0},
         {20, 20}},
        {"grandparent turns", [](Object& gp, Object&, Object&) { gp.SetLocalRotation(90); }, {0, 50, 0}, {20, 20}},
        {"grandparent scales", [](Object& gp, Object&, Object&) { gp.SetLocalScale({2, 2, 1}); }, {100, 0, 0},
         {20, 20}},
        {"parent widens", [](Object&, Object& p, Object&) { p.rect().sizeDelta = {300, 100}; }, {150, 0, 0},
         {20, 20}},
        {"parent's pivot moves", [](Object&, Object& p, Object&) { p.rect().pivot = {0, 0.5f}; }, {100, 0, 0},
         {20, 20}},
        {"grandparent's rectangle stretches the parent",
         [](Object& gp, Object& p, Object&) {
             // Anchored across the grandparent's width with nothing added, the parent is as wide
             // as it. Widening the grandparent to 200 therefore moves the parent's right edge from
             // 50 to 100.
             p.rect().anchorMax = {1, 0.5f};
             p.rect().anchorMin = {0, 0.5f};
             p.rect().sizeDelta = {0, 100};
             gp.rect().sizeDelta = {200, 100};
         },
         {100, 0, 0}, {20, 20}},
        {"grandchild stretches across the parent",
         [](Object&, Object& p, Object&) { p.child(0)->rect().anchorMin = {0, 1}; }, {0, 0, 0}, {120, 20}},
        {"parent moves under another object",
         [](Object&, Object& p, Object& other) { p.SetParent(&other, false); }, {-50, 0, 0}, {20, 20}},
        {"parent moves by its local position", [](Object&, Object& p, Object&) { p.SetLocalPosition({10, 5, 0}); },
         {60, 5, 0}, {20, 20}},
        {"parent moves by its anchored position", [](Object&, Object& p, Object&) { p.SetAnchoredPosition({10, 5}); },
         {60, 5, 0}, {20, 20}},
        {"grandparent is posed", [](Object& gp, Object&, Object&) { gp.SetPose({2, 2}, 0); }, {100, 0, 0}, {20, 20}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorld w;
        Object& gp = w.Make("GP");
        gp.rect().sizeDelta = {100, 100};
        Object& p = w.Make("P", &gp);
        p.rect().sizeDelta = {100, 100};
        Object& c = w.Make("C", &p);
        c.rect().anchorMin = c.rect().anchorMax = {1, 1};
        c.rect().sizeDelta = {20, 20};
        // The anchors put it at the parent's top-right corner, (50, 50); this brings it down to
        // (50, 0), where a turn or a scale is easy to read off.
        c.rect().anchoredPosition = {0, -50};
        Object& other = w.Make("Other");
        // The same size as the grandparent, so moving the parent under it changes the origin and
        // nothing else: -100 + 50 = -50.
        other.rect().sizeDelta = {100, 100};
        other.SetLocalPosition({-100, 0, 0});
        ExpectNear(c.position(), {50, 0, 0}, "before");
        EXPECT_EQ(c.rectSize(), (Vec2{20, 20}));
        r.change(gp, p, other);
        ExpectNear(c.position(), r.want, "after");
        EXPECT_EQ(c.rectSize(), r.wantSize);
    }
}

TEST_F(EngineObjects, ARectangleGivenToAParentLaterLaysOutTheChildLaidOutBefore) {
    TestWorld w;
    Object& p = w.Make("P");
    Object& c = w.Make("C", &p);
    c.rect().anchorMin = c.rect().anchorMax = {1, 1};
    c.rect().sizeDelta = {20, 20};
    ExpectNear(c.position(), {0, 0, 0}, "under a parent without a rectangle");
    EXPECT_EQ(c.rectSize(), (Vec2{20, 20}));
    // Asking for the rectangle is what gives p one. The child is not touched, so what it kept from
    // the earlier read has to be dropped because of p's change alone.
    p.rect().sizeDelta = {100, 60};
    ExpectNear(c.position(), {50, 30, 0}, "in the parent's new rectangle");
    // Now the anchors span the parent's width: 100 + 20 = 120.
    c.rect().anchorMin = {0, 1};
    EXPECT_EQ(c.rectSize(), (Vec2{120, 20}));
}

// Get<T> remembers, per pair of classes, where a T sits in a component; the answers must stay
// those of dynamic_cast, also where the component part is not first in the class.
struct Mixin {
    // The virtual destructor and the field take up room at the front of a class that lists Mixin
    // first, which pushes its component part away from the start.
    virtual ~Mixin() = default;
    double payload = 1;
};
// Here a Speaker pointer and a pointer to its Component part hold different addresses, so an
// answer remembered without the offset would be wrong.
struct Speaker : Mixin, eng::Component {};
struct LoudSpeaker : Speaker {};
struct Lamp : eng::Component {};

TEST_F(EngineObjects, GetFindsComponentsByTheirClassesAndBases) {
    Object& o = t.Make("O");
    // Added before the speaker, so it is the first match when any Component is asked for.
    Lamp& lamp = o.Add<Lamp>();
    LoudSpeaker& loud = o.Add<LoudSpeaker>();
    Object& bare = t.Make("Bare");
    bare.Add<Lamp>();
    for (int pass = 0; pass < 2; ++pass) {  // first asked, then remembered
        SCOPED_TRACE(pass);
        EXPECT_EQ(o.Get<Lamp>(), &lamp);
        EXPECT_EQ(o.Get<Speaker>(), static_cast<Speaker*>(&loud));
        EXPECT_EQ(o.Get<LoudSpeaker>(), &loud);
        EXPECT_EQ(o.Get<eng::Component>(), &lamp);
        EXPECT_EQ(o.GetAll<eng::Component>().size(), 2u);
        // A miss has to be remembered as correctly as a hit: this object holds a Lamp alone, and
        // o's speaker must not colour the answer.
        EXPECT_EQ(bare.Get<Speaker>(), nullptr);
        EXPECT_EQ(bare.Get<LoudSpeaker>(), nullptr);
    }
}

TEST_F(EngineObjects, DeactivatingAParentQuietsChildrenAndEndsTheirSequencesAndCalls) {
    Object& parent = t.Make("Parent");
    Object& child = t.Make("Child", &parent);
    t.Rec(parent);
    Recorder& cr = t.Rec(child);
    t.Step();
    cr.StartSequence("loop", LogEveryFrame(&t.hooks, "Child.seq"));
    cr.CallLater("Ping", 0.05f);
    t.hooks.Take();

    parent.SetActive(false);
    // Children are disabled before their parent, the reverse of the order in which they wake.
    EXPECT_EQ(t.hooks.Take(), (Lines{"Child.OnDisable", "Parent.OnDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own switch is untouched, which is how it comes back by itself when the parent
    // does.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(cr.IsSequenceRunning("loop"));
    EXPECT_FALSE(cr.IsCallPending("Ping"));

    t.Step(6);
    EXPECT_EQ(t.hooks.Take(), Lines{}) << "an inactive object gets no hooks, sequences or calls";

    parent.SetActive(true);
    t.Step();
    // Parents wake first; a second activation does not start them again; what was stopped stays so.
    EXPECT_EQ(Only(t.hooks.Take(), {"OnEnable", "OnStart", "seq", "Ping"}), (Lines{"Parent.OnEnable", "Child.OnEnable"}));
}

TEST_F(EngineObjects, AnObjectSwitchedOffByItsOwnOnEnableKeepsItsChildrenOff) {
    Object& parent = t.Make("Parent");
    // Inactive before the recorder is added, so OnCreate waits for the first activation instead of
    // running at once.
    parent.SetActive(false);
    Recorder& pr = t.Rec(parent);
    Object& child = t.Make("Child", &parent);
    t.Rec(child);
    // Runs inside the SetActive(true) below, so the engine has to notice the change before it goes
    // on to the children.
    pr.on["OnEnable"] = [&parent] { parent.SetActive(false); };

    parent.SetActive(true);
    EXPECT_FALSE(parent.activeInHierarchy());
    EXPECT_FALSE(child.activeInHierarchy());
    // No line from the child at all: its OnCreate is still waiting too, since it has never been
    // active.
    EXPECT_EQ(t.hooks.Take(), (Lines{"Parent.OnCreate", "Parent.OnEnable", "Parent.OnDisable"}));
    t.Step();
    EXPECT_EQ(t.hooks.Take(), Lines{});
}

TEST_F(EngineObjects, DestroyedObjectsGoAtTheEndOfTheFrameAndTheirRefsReadEmpty) {
    Object& killer = t.Make("Killer");
    Object& doomed = t.Make("Doomed");
    Object& child = t.Make("Child", &doomed);
    t.Rec(doomed);
    t.Rec(child);
    eng::Ref<Object> doomedRef(doomed), childRef(child);
    eng::Ref<Recorder> compRef(child.Get<Recorder>());
    bool stillThereAfterFrame = false;
    Recorder& kr = t.Rec(killer);
    // Marks the whole subtree at once and frees it later. One frame is stepped with this callback
    // in place; in a second, the ref would be empty when dereferenced.
    kr.on["OnFrame"] = [&] { t.world.Destroy(*doomedRef); };
    // The ref is tested before it is followed, because following an empty one is an error.
    kr.on["OnAfterFrame"] = [&] { stillThereAfterFrame = bool(childRef) && childRef->destroyed(); };
    t.hooks.Take();

    t.Step();
    EXPECT_TRUE(stillThereAfterFrame) << "reachable and marked until the end of the frame";
    EXPECT_FALSE(doomedRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(t.world.Find("Doomed"), nullptr);
    // Two passes over the subtree, each with children first: all are disabled before the first is
    // destroyed.
    EXPECT_EQ(Only(t.hooks.Take(), {"OnDisable", "OnDestroy"}),
              (Lines{"Child.OnDisable", "Doomed.OnDisable", "Child.OnDestroy", "Doomed.OnDestroy"}));
    EXPECT_EQ(t.world.AllObjects().size(), 1u);
}

TEST_F(EngineObjects, DereferencingAnEmptyRefInAHookIsLoggedAndTheFrameGoesOn) {
    Object& a = t.Make("A");
    t.Make("Gone");
    eng::Ref<Object> unset;
    eng::Ref<Object> gone(t.world.Find("Gone"));
    t.world.Destroy(*gone);
    // Frees the destroyed object, so its ref is empty by the next frame. The recorder is added
    // after this, which keeps the failing callbacks out of it.
    t.Step();
    Recorder& ar = t.Rec(a);
    ar.on["OnFrame"] = [&] { unset->SetActive(false); };
    ar.on["OnAfterFrame"] = [&] { gone->SetActive(false); };
    // Comes after A in the order, so its lines show that a failed hook stops neither the rest of
    // its phase nor the later phases.
    t.Rec(t.Make("B"));
    t.Step();
    EXPECT_TRUE(t.Logged("OnFrame on \"A\": reference not set"));
    // A ref that once pointed somewhere gives another message than one never set, so it must
    // remember more than being empty.
    EXPECT_TRUE(t.Logged("OnAfterFrame on \"A\": reference to a destroyed object"));
    Lines got = Only(t.hooks.Take(), {"OnFrame", "OnAfterFrame"});
    EXPECT_EQ(got, (Lines{"A.OnFrame", "B.OnFrame", "A.OnAfterFrame", "B.OnAfterFrame"}));
}

TEST_F(EngineObjects, ObjectsKeptAcrossLoadsSurviveASceneSwitch) {
    t.UseScenes(
        [this](eng::World& w) {
            t.Rec(w.Create("Level"));
            Object& keeper = w.Create("Keeper");
            t.Make("Bag", &keeper);
            t.Rec(keeper);
        },
        [this](eng::World& w) { t.Rec(w.Create("Other")); });
    ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
    Object* keeper = t.world.Find("Keeper");
    ASSERT_NE(keeper, nullptr);
    // Keeping the bag alone would tear it from its parent, so the mark goes on the root and
    // everything below comes along.
    t.world.KeepAcrossLoads(*t.world.Find("Keeper/Bag"));  // keeps the whole root
    EXPECT_TRUE(keeper->persistent());
    eng::Ref<Object> level(t.world.Find("Level")), kept(keeper);
    t.Step();
    // Started before Level's, so it logs first although Level comes earlier in the hierarchy. The
    // loop also writes a line when it is freed, which shows whose sequence ended.
    keeper->Get<Recorder>()->StartSequence("tick", GuardedLoop(&t.hooks, "Keeper.seq"));
    t.world.Find("Level")->Get<Recorder>()->StartSequence("tick", GuardedLoop(&t.hooks, "Level.seq"));
    // The request waits for the end of the frame, so both sequences still run once after it.
    keeper->Get<Recorder>()->on["OnFrame"] = [&] { t.world.LoadScene("One"); };
    t.hooks.Take();

    t.Step();  // the switch happens at the end of this frame
    EXPECT_EQ(t.world.currentSceneName(), "One");
    EXPECT_FALSE(level);
    ASSERT_TRUE(kept);
    EXPECT_EQ(t.world.Find("Keeper/Bag")->parent(), kept.get());
    EXPECT_NE(t.world.Find("Other"), nullptr);
    Lines got = t.hooks.Take();
    // The old scene is gone, sequence included, before the new one is announced; the new scene's
    // objects hear of it before the kept one. No freed line appears for the keeper.
    EXPECT_EQ(Only(got, {"OnDestroy", "OnSceneLoaded", "seq"}),
              (Lines{"Keeper.seq", "Level.seq", "Level.OnDestroy", "Level.seq.freed", "Other.OnSceneLoaded(1)",
                     "Keeper.OnSceneLoaded(1)"}));

    // Otherwise the next frame would ask for the scene again.
    keeper->Get<Recorder>()->on.erase("OnFrame");
    t.Step();
    EXPECT_EQ(Only(t.hooks.Take(), {"seq"}), Lines{"Keeper.seq"}) << "kept objects keep their sequences";
}

TEST_F(EngineObjects, AKeptObjectDestroyedWhileTheSceneIsLeftIsStillFreed) {
    t.UseScenes(
        [this](eng::World& w) {
            Object& music = w.Create("Music");
            t.Rec(music);
            t.Rec(w.Create("Menu"));
        },
        [](eng::World& w) { w.Create("Map"); });
    ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
    Object& music = *t.world.Find("Music");
    t.world.KeepAcrossLoads(music);
    eng::Ref<Object> kept(music);
    // The menu takes the music with it as it goes.
    t.world.Find("Menu")->Get<Recorder>()->on["OnDestroy"] = [&] { t.world.Destroy(*kept); };
    t.world.Find("Menu")->Get<Recorder>()->on["OnFrame"] = [&] { t.world.LoadScene("One"); };
    t.Step();  // the scene changes at the end of this frame
    // Destroyed while the switch was already clearing objects, it is marked but not yet freed;
    // that is left to the end of the next frame.
    EXPECT_TRUE(kept && kept->destroyed());
    t.Step();
    EXPECT_FALSE(kept);
    EXPECT_EQ(t.world.Find("Music"), nullptr);
}

// A scene whose objects ask for another scene while they are being activated (before any frame)
// finishes loading first, then gives way; nothing of it is touched after it goes.
TEST_F(EngineObjects, ASceneAskedForWhileAnotherActivatesFollowsIt) {
    t.UseScenes(
        [this](eng::World& w) {
            Recorder& splash = t.Rec(w.Create("Splash"));
            splash.on["OnCreate"] = [&w] { w.LoadScene("One"); };
            // Built and activated even though Splash has already asked to leave: the request waits
            // until the scene is complete.
            t.Rec(w.Create("Logo"));
        },
        [this](eng::World& w) { t.Rec(w.Create("Menu")); });
    // Both loads are finished when this returns, with no frame stepped between them.
    ASSERT_TRUE(t.world.LoadSceneNow(t.world.sceneList()[0]));
    EXPECT_EQ(t.world.currentSceneName(), "One");
    EXPECT_EQ(t.world.Find("Splash"), nullptr);
    // The first scene is announced to its own objects before they are destroyed, and nothing of
    // Menu runs until they are gone. The number is the scene's place in the list.
    EXPECT_EQ(Only(t.hooks.Take(), {"OnCreate", "OnDestroy", "OnSceneLoaded"}),
              (Lines{"Splash.OnCreate", "Logo.OnCreate", "Splash.OnSceneLoaded(0)", "Logo.OnSceneLoaded(0)",
                     "Splash.OnDestroy", "Logo.OnDestroy", "Menu.OnCreate", "Menu.OnSceneLoaded(1)"}));
}

}  // namespace
}  // namespace coretest
