// The hospital map on the real scene: labels and locks, the once-only unlock, entering or refusing a
// hospital, and the carousel's arrows, swipes and flings; the carousel in a column on a small fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

#include "../core/game_rig.hpp"
#include "../engine/test_world.hpp"
#include "../ward/ward_rig.hpp"
#include "core/global_variables.hpp"
#include "core/scene_flow.hpp"
#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/ui.hpp"
#include "map/hospital_select_manager.hpp"
#include "map/scroll_rect_snap_controller.hpp"
#include "platform/store.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

using core::GlobalVariables;
using map::Map;
using map::HospitalSelectManager;
using map::ScrollRectSnapController;

namespace {

// These helpers take hospital numbers from 1, while snapPositions and currentCharacter count cards
// from 0. Hospital 2 is therefore card 1, and mixing the two shifts a check by one card.
std::string Card(int h) { return "Worlds//Hospital" + std::to_string(h); }
std::string Lock(int h) { return Card(h) + "/Lock"; }
std::string Label(int h) { return "World" + std::to_string(h) + "StarsRequirementText"; }

class MapRig : public coretest::GameRig {
public:
    MapRig() { ToMainMenu(); }
    // Stars in the game state; markers and played flags in the store (hospital -> flag).
    void Setup(int stars, std::map<int, int> unlocked) {
        // Call this before Open so that the scene starts from these values. A flag of 0 means the
        // unlock is still to be shown; the cases use 7 or 1 for one already shown.
        core::Game(world()).numberOfStars = stars;
        for (auto [h, flag] : unlocked) {
            store().SetString(core::UnlockMarkerKey(h), core::UnlockMarker(h));
            store().SetInt(core::UnlockAnimationKey(h), flag);
        }
    }
    void Open() {
        world().LoadScene("HospitalSelect");
        Frames(2);
        // A failed ASSERT returns from Open only, so the test goes on; the recorded failure tells
        // that later errors follow from the missing scene.
        ASSERT_EQ(world().currentSceneName(), "HospitalSelect");
    }
    void Leave() {
        world().LoadScene("MainScene");
        Frames(2);
    }
    ScrollRectSnapController& carousel() { return *Get<ScrollRectSnapController>("Worlds"); }
    HospitalSelectManager& manager() { return *Map(world()).hospitalSelectManager; }
    eng::ScrollView& scroll() { return *Get<eng::ScrollView>("Carousel"); }
    std::string State(const std::string& target) { return Get<eng::Animator>(target)->CurrentState(); }
    bool Active(const std::string& target) { return Find(target)->activeInHierarchy(); }
    std::string Text(const std::string& target) { return Get<eng::Text>(target)->text; }
    float Position() { return carousel().AxisPosition(); }
    float Snap(int card) { return carousel().snapPositions.at(size_t(card)); }
    bool Clickable(const std::string& target) { return Get<eng::Button>(target)->IsClickable(); }

    // The pointer on a canvas point (centre origin, y up).
    void Pointer(plat::DeviceEvent::Kind k, eng::Vec2 canvas) {
        const float w = float(world().screenWidth()), h = float(world().screenHeight());
        // One factor serves both axes because the canvas is scaled evenly. On a 540 x 960 screen
        // with a 1080 x 1920 canvas it is 0.5, so canvas point (0, -60) becomes pixel (270, 450).
        const float per = w / world().canvasSize().x;
        world().device()->Inject({k, w / 2 + canvas.x * per, h / 2 + canvas.y * per});
    }
    // Drags from the middle of the carousel by dx canvas units over the given seconds, holds the
    // finger still for a while, then lets go.
    void Swipe(float dx, float seconds, float still) {
        using K = plat::DeviceEvent::Kind;
        const eng::Vec2 start{0, -60};
        Pointer(K::PointerDown, start);
        Frames(1);
        // One move per frame at 60 frames a second: 0.8 s gives 48 moves and 0.08 s gives 5. The
        // lower bound of 1 keeps the division below valid for very short swipes.
        const int n = std::max(1, int(seconds * 60 + 0.5f));
        for (int i = 1; i <= n; ++i) {
            Pointer(K::PointerMove, {start.x + dx * float(i) / float(n), start.y});
            Frames(1);
        }
        // Holding still lets the drag's speed die away, so the release leads to a snap; with 0 the
        // speed of the last moves is kept and the carousel flings.
        Seconds(still);
        Pointer(K::PointerUp, {start.x + dx, start.y});
        Frames(1);
    }
    // Frames until the carousel rests (not gliding, not coasting), at most max seconds.
    void Settle(float max = 4) {
        for (int i = 0; i < int(max * 60); ++i) {
            // Three conditions are needed: a fling coasts without lerping, a glide may run with
            // the scroll view's velocity at zero, and a held finger can have neither.
            if (!carousel().lerping && std::fabs(scroll().velocity.x) < 1 && !carousel().holdingRect) {
                Frames(1);  // the scales follow the final position on the next frame
                return;
            }
            Frames(1);
        }
        ADD_FAILURE() << "the carousel did not come to rest";
    }
};

}  // namespace

TEST(HospitalMap, LabelsAndLocksFollowTheStarsAndTheStoredMarkers) {
    struct Case {
        const char* name;
        int stars;
        std::map<int, int> unlocked;
        std::vector<int> open;    // locks hidden at once, labels hidden
        std::vector<int> unlocking;  // marker stored, unlock not shown yet: lock up, label hidden
    };
    const std::vector<Case> cases = {
        {"nothing yet", 0, {}, {}, {}},
        {"two shown", 12, {{2, 7}, {3, 1}}, {2, 3}, {}},
        {"stars alone open no lock", 60, {{2, 7}}, {2}, {}},
        {"a marker whose unlock was not shown", 0, {{4, 0}}, {}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapRig rig;
        rig.Setup(c.stars, c.unlocked);
        // Another hospital's marker counts as locked.
        rig.store().SetString(core::UnlockMarkerKey(8), core::UnlockMarker(7));
        rig.Open();
        EXPECT_EQ(rig.Text("NumberOfStarsText"), std::to_string(c.stars));
        for (int h = 2; h <= 8; ++h) {
            SCOPED_TRACE(h);
            auto in = [h](const std::vector<int>& v) { return std::find(v.begin(), v.end(), h) != v.end(); };
            EXPECT_EQ(rig.Text(Label(h)), std::to_string(c.stars) + "/" + std::to_string(GlobalVariables::Requirement(h)));
            // These checks come right after the opening, within the first second, so an unlock
            // still to be shown has its lock up. With 60 stars hospital 3 has enough, yet without
            // a stored marker its lock and label stay.
            EXPECT_EQ(rig.Active(Lock(h)), !in(c.open));
            EXPECT_EQ(rig.Active(Label(h)), !in(c.open) && !in(c.unlocking));
            if (!in(c.open)) {
                EXPECT_EQ(rig.State(Lock(h) + "/LockOverlay"), "Locked");
            }
        }
        rig.Seconds(1.1f);
        for (int h : c.unlocking) EXPECT_EQ(rig.State(Lock(h) + "/LockOverlay"), "Unlock") << h;
    }
}

TEST(HospitalMap, TheSceneAsksForTheSameStarsAsTheGameState) {
    MapRig rig;
    rig.Open();
    // The requirements are held twice, in the scene's manager and in GlobalVariables, so a change
    // made on one side alone fails here.
    for (int h = 2; h <= 8; ++h) EXPECT_EQ(rig.manager().StarsRequirement(h), GlobalVariables::Requirement(h)) << h;
    EXPECT_EQ(core::Game(rig.world()).hospitalsHolder.get(), rig.Find("Worlds"));
}

TEST(HospitalMap, AHospitalWonInTheWardUnlocksOnceOnTheNextOpening) {
    wardtest::WardRig rig;
    core::Game(rig.world()).numberOfStars = 4;
    rig.StartVisit();
    // Jumping to the last item makes the next finish complete the visit, which adds the one star
    // that lifts 4 to the 5 hospital 2 asks for. The marker is stored in the ward already; the map
    // just has the unlock left to show.
    rig.lm().currentMissionItemIndex = int(rig.lm().missionItems.size()) - 1;
    rig.lm().FinishedUsingItem();
    rig.Seconds(2.1f);
    rig.HighFive();
    rig.Seconds(2.5f);
    ASSERT_EQ(core::Game(rig.world()).numberOfStars, 5);
    ASSERT_TRUE(core::IsHospitalUnlocked(rig.store(), 2));

    rig.world().LoadScene("HospitalSelect");
    rig.Frames(2);
    auto* carousel = rig.Get<ScrollRectSnapController>("Worlds");
    EXPECT_EQ(carousel->currentCharacter, 1) << "hospital 2's card is in focus";
    EXPECT_FLOAT_EQ(carousel->AxisPosition(), carousel->snapPositions[1]);
    const std::string overlay = Lock(2) + "/LockOverlay";
    // 0.9 s stays short of the one second delay, so the played flag is still 0 and the scene can
    // be left without using up the unlock.
    rig.Seconds(0.9f);
    EXPECT_EQ(rig.store().GetInt(core::UnlockAnimationKey(2)), 0);
    // Leaving within the first second keeps the unlock for the next opening.
    rig.world().LoadScene("MainScene");
    rig.Frames(2);
    rig.world().LoadScene("HospitalSelect");
    rig.Frames(2);
    rig.Seconds(1.1f);
    EXPECT_EQ(rig.Get<eng::Animator>(overlay)->CurrentState(), "Unlock");
    // The flag is stored once the delay has passed, not when the map opens; from then on the
    // unlock counts as shown.
    EXPECT_EQ(rig.store().GetInt(core::UnlockAnimationKey(2)), 7);
    rig.Seconds(0.5f);
    EXPECT_TRUE(rig.Get<eng::ParticleEmitter>(Lock(2) + "/UnlockBurst")->IsPlaying());
    EXPECT_TRUE(rig.Find(Lock(2))->activeSelf()) << "the animation takes the lock away, not the code";

    rig.world().LoadScene("MainScene");
    rig.Frames(2);
    rig.world().LoadScene("HospitalSelect");
    rig.Frames(2);
    // With the flag set, the lock is hidden at once and focus goes back to the chosen hospital
    // instead of the newly won one.
    EXPECT_FALSE(rig.Find(Lock(2))->activeSelf());
    EXPECT_EQ(rig.Get<ScrollRectSnapController>("Worlds")->currentCharacter, core::Game(rig.world()).selectedHospital - 1);
    EXPECT_FALSE(Map(rig.world()).hospitalSelectManager->IsSequenceRunning("UnlockHolspitalAnimationCoroutine"));
}

TEST(HospitalMap, OnceUnlockedTheFadedLockTakesNoTap) {
    MapRig rig;
    rig.Setup(5, {{2, 0}});
    rig.Open();
    ASSERT_EQ(rig.carousel().currentCharacter, 1);
    eng::Object* play = rig.Find(Card(2) + "/PlayButton");
    // Finds what a tap on the middle of the play button reaches. Corners 0 and 2 are opposite, so
    // their average is the centre. The hit may be a child object, so the parents are climbed until
    // the button or an object named Lock turns up.
    auto hit = [&] {
        eng::Vec3 c[4];
        play->WorldCorners(c);
        eng::Object* o = rig.world().HitTest(rig.world().WorldToScreen({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0}));
        while (o && o != play && o->name() != "Lock") o = o->parent();
        return o ? o->name() : std::string("nothing");
    };
    EXPECT_EQ(hit(), "Lock") << "a locked card is covered by its lock";
    rig.Seconds(1.1f);
    ASSERT_EQ(rig.State(Lock(2) + "/LockOverlay"), "Unlock");
    EXPECT_EQ(hit(), "PlayButton") << "the first tap after the unlock reaches the card's own button";
    // The lock is still active at this point, so it is its hold on touches, not its presence, that
    // has ended.
    EXPECT_TRUE(rig.Find(Lock(2))->activeSelf());
}

TEST(HospitalMap, HospitalsReachedTogetherUnlockOneOpeningAtATime) {
    MapRig rig;
    rig.Setup(10, {});
    // Ten stars are enough for hospitals 2 and 3 but not for 4. The first opening handles 2 and
    // leaves 3 without marker or flag; the second one handles 3. Leaving in between matters, since
    // one unlock is made per opening.
    for (int next : {2, 3}) {
        rig.Open();
        EXPECT_EQ(rig.carousel().currentCharacter, next - 1);
        rig.Seconds(1.6f);
        for (int h = 2; h <= 4; ++h) {
            EXPECT_EQ(core::IsHospitalUnlocked(rig.store(), h), h <= next) << "opening for " << next << ", hospital " << h;
            EXPECT_EQ(rig.store().GetInt(core::UnlockAnimationKey(h)), h <= next ? 7 : 0);
        }
        rig.Leave();
    }
    core::Game(rig.world()).selectedHospital = 3;
    rig.Open();
    EXPECT_EQ(rig.carousel().currentCharacter, 2) << "nothing new: the chosen hospital";
}

TEST(HospitalMap, PlayEntersAnOpenHospitalAndALockedOneShakesItsCard) {
    struct Case {
        int stars;
        std::optional<int> marker;  // hospital whose marker is stored
        int index;
        bool enters;
    };
    // A stored marker opens a hospital without the stars, and enough stars open one without a
    // marker. 0 and 9 lie outside the eight hospitals and are refused even with 200 stars.
    const Case cases[] = {
        {0, {}, 1, true},  {0, {}, 2, false}, {4, {}, 2, false}, {5, {}, 2, true},  // stars exactly enough
        {0, 3, 3, true},   {0, 3, 4, false},  {140, {}, 8, true}, {200, {}, 9, false}, {200, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hospital " + std::to_string(c.index) + ", " + std::to_string(c.stars) + " stars");
        MapRig rig;
        rig.Setup(c.stars, c.marker ? std::map<int, int>{{*c.marker, 7}} : std::map<int, int>{});
        rig.Open();
        rig.manager().PlayWorld(c.index);
        rig.Frames(1);
        EXPECT_EQ(core::Game(rig.world()).selectedHospital, c.enters ? c.index : 1);
        EXPECT_EQ(rig.Clickable("BackButton"), !c.enters);
        EXPECT_EQ(rig.Clickable(Card(1) + "/PlayButton"), !c.enters) << "leaving disables every card";
        // Indices 0 and 9 have no card to ask, and hospital 1 opens with 0 stars.
        if (c.index >= 2 && c.index <= 8) {
            EXPECT_EQ(rig.State(Card(c.index)) == "HospitalLocked", !c.enters);
        }
        rig.Seconds(2.6f);
        EXPECT_EQ(rig.world().currentSceneName(), c.enters ? "Ward" : "HospitalSelect");
    }
}

TEST(HospitalMap, EnteringHospitalTwoDrawsMissionsFromItsPool) {
    MapRig rig;
    rig.Setup(5, {{2, 7}});
    rig.Open();
    rig.manager().PlayWorld(2);
    rig.Seconds(2.6f);
    ASSERT_EQ(rig.world().currentSceneName(), "Ward");
    ward::LevelManager& lm = *ward::Level(rig.world()).levelManager;
    ward::Patient& p = *lm.CurrentPatient();
    // Hospital 2 offers the first three missions: the thermometer, the tweezers and the ear lamp
    // (which hospital 1 does not).
    std::set<eng::Object*> firsts;
    for (int i = 0; i < 60; ++i) {
        // Clearing first means front() can only be the mission drawn in this round. Comparing the
        // whole set catches a foreign mission as well as a missing one; if the three are equally
        // likely, 60 draws miss one about once in ten billion runs.
        p.characterMissionItems.clear();
        lm.SetCharactersMissions(&p.object());
        ASSERT_FALSE(p.characterMissionItems.empty());
        firsts.insert(p.characterMissionItems.front().get());
    }
    EXPECT_EQ(firsts, (std::set<eng::Object*>{p.thermometerItem.get(), p.pincetteItem.get(), p.earLamp.get()}));
}

TEST(HospitalCarousel, ArrowsMoveByTheirCountIgnoreAQuickSecondPressAndStopAtTheEnds) {
    MapRig rig;
    rig.Open();
    auto& c = rig.carousel();
    ASSERT_EQ(c.cardCount(), 8);
    EXPECT_EQ(c.currentCharacter, 0);
    auto* back = rig.Get<eng::GroupFade>("BackwardButton");
    auto* fwd = rig.Get<eng::GroupFade>("ForwardButton");
    EXPECT_FALSE(back->interactable);
    EXPECT_FLOAT_EQ(back->alpha, 0.3f);
    EXPECT_TRUE(fwd->interactable);

    struct Step {
        bool forward;
        int move;
        float after;  // seconds before the next step
        int card;     // in focus once it rests
    };
    // The first press comes at 0 s and the next two at 0.1 s and 0.35 s, so the three together
    // move one card. Counts past the end are cut: 5 + 10 stops at card 7 and 5 - 10 at card 0.
    const Step steps[] = {
        {true, 1, 0.1f, 1}, {true, 1, 0.25f, 1},  // ignored: within 0.4 s of the first
        {true, 1, 1.0f, 1},                        // still ignored (0.35 s)
        {true, 1, 1.0f, 2}, {true, 3, 1.0f, 5}, {true, 10, 1.0f, 7}, {true, 1, 1.0f, 7},
        {false, 2, 1.0f, 5}, {false, 10, 1.0f, 0}, {false, 1, 1.0f, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.forward ? c.ForwardButtonPressed(s.move) : c.BackwardButtonPressed(s.move);
        rig.Seconds(s.after);
        if (s.after >= 1.0f) {
            EXPECT_EQ(c.currentCharacter, s.card) << "step " << i;
            EXPECT_FLOAT_EQ(rig.Position(), rig.Snap(s.card)) << "step " << i;
        }
        ++i;
    }
    c.ForwardButtonPressed(7);
    rig.Seconds(1.0f);
    EXPECT_FALSE(fwd->interactable);
    EXPECT_TRUE(back->interactable);
    EXPECT_FLOAT_EQ(back->alpha, 1.0f);
}

TEST(HospitalCarousel, ASlowSwipeSnapsToTheNearestCardAndAFlingCoastsFirst) {
    MapRig rig;
    rig.Open();
    auto& c = rig.carousel();
    // Less than half a card, released slowly: back where it was.
    rig.Swipe(-400, 0.8f, 0.5f);
    EXPECT_TRUE(c.lerping);
    rig.Settle();
    EXPECT_FLOAT_EQ(rig.Position(), rig.Snap(0));
    // More than half a card: the next card.
    rig.Swipe(-700, 0.8f, 0.5f);
    rig.Settle();
    EXPECT_FLOAT_EQ(rig.Position(), rig.Snap(1));
    EXPECT_EQ(c.currentCharacter, 1);
    // At rest the card in focus is full size and its neighbours small.
    EXPECT_FLOAT_EQ(rig.Find(Card(2))->localScale().x, c.focusedElementScale);
    EXPECT_FLOAT_EQ(rig.Find(Card(1))->localScale().x, c.unfocusedElementsScale);
    EXPECT_FLOAT_EQ(rig.Find(Card(3))->localScale().x, c.unfocusedElementsScale);

    // A short flick: it coasts on (fast, not gliding) and snaps two cards on once slow.
    rig.Swipe(-300, 0.08f, 0);
    // The flick covers 300 units in 5 frames, 60 a frame, and is released without a pause. While
    // the speed is at least kSnapSpeed the carousel is left to coast, so lerping has to be false
    // here.
    rig.Frames(3);
    EXPECT_FALSE(c.lerping);
    EXPECT_GE(std::fabs(rig.scroll().velocity.x), ScrollRectSnapController::kSnapSpeed);
    const float coasting = rig.Position();
    // Moving forward lowers the axis position. Being more than 300 below the card it started from
    // shows travel beyond the drag itself.
    EXPECT_LT(coasting, rig.Snap(1) - 300);
    rig.Settle();
    EXPECT_LT(rig.Position(), coasting);
    // The comparison is exact, so the glide has to end by taking the snap position itself, not a
    // value close to it.
    EXPECT_EQ(rig.Position(), rig.Snap(c.currentCharacter));
    EXPECT_GE(c.currentCharacter, 2);
    EXPECT_EQ(rig.scroll().velocity.x, 0);
    for (int card = 0; card < 8; ++card) {
        const float s = rig.Find(Card(card + 1))->localScale().x;
        EXPECT_FLOAT_EQ(s, card == c.currentCharacter ? c.focusedElementScale : c.unfocusedElementsScale) << card;
    }
}

TEST(HospitalCarousel, ATouchStopsAGlideWhereItIs) {
    MapRig rig;
    rig.Open();
    auto& c = rig.carousel();
    c.ForwardButtonPressed(3);
    rig.Seconds(0.5f);  // the arrow's pause is over, the glide is not
    ASSERT_TRUE(c.lerping);
    rig.Pointer(plat::DeviceEvent::Kind::PointerDown, {0, -60});
    rig.Frames(2);
    EXPECT_FALSE(c.lerping);
    const float held = rig.Position();
    rig.Frames(10);
    // A finger resting on the carousel holds it even between cards; snapping waits for the
    // release.
    EXPECT_EQ(rig.Position(), held);
    rig.Pointer(plat::DeviceEvent::Kind::PointerUp, {0, -60});
    rig.Frames(1);
    rig.Settle();
    EXPECT_EQ(rig.Position(), rig.Snap(c.currentCharacter));
}

TEST(HospitalCarousel, OpensOnTheChosenHospitalEvenWhenItsNumberIsOutOfRange) {
    // Numbers outside 1 to 8 are clamped to the nearest card: 0 gives card 0 and 12 gives card 7.
    for (auto [selected, card] : {std::pair{1, 0}, {5, 4}, {8, 7}, {0, 0}, {12, 7}}) {
        MapRig rig;
        rig.Open();
        rig.Leave();
        core::Game(rig.world()).selectedHospital = selected;
        rig.Open();
        EXPECT_EQ(rig.carousel().currentCharacter, card) << selected;
        EXPECT_FLOAT_EQ(rig.Position(), rig.Snap(card)) << selected;
    }
}

// A column of three cards on a fixture: snap index i is card n - 1 - i, and the arrows move one card.
TEST(HospitalCarousel, AColumnStartsOnTheTopCardAndStepsOneCardAtATime) {
    coretest::TestWorld t;
    eng::Object& canvas = t.MakeCanvas("Canvas");
    eng::Object& view = t.world.Create("View", &canvas);
    eng::Object& content = t.world.Create("Content", &view);
    content.rect().sizeDelta = {10, 10};
    auto& grid = content.Add<eng::GridLayout>();
    grid.cellSize = {0, 0};
    for (int i = 0; i < 3; ++i) t.world.Create("Card" + std::to_string(i), &content).rect();
    // The components are filled in before Attach, so their settings are in place when the object
    // takes them over. The scroll view goes on first, ahead of the controller on its content.
    auto scroll = std::make_unique<eng::ScrollView>();
    scroll->content = &content;
    view.Attach(std::move(scroll));
    auto snap = std::make_unique<ScrollRectSnapController>();
    snap->horizontalList = false;
    snap->cellSizeX = 200;
    snap->cellSizeY = 100;
    snap->spacing = 20;
    snap->lerpingSpeed = 0.5f;
    core::Game(t.world).selectedHospital = 3;  // a column ignores it
    auto& c = static_cast<ScrollRectSnapController&>(content.Attach(std::move(snap)));
    t.Step(1);

    // A card and its gap take 100 + 20 = 120, and the positions are centred round 0. Card 0 is
    // snap index 2, hence the start at -120; the content is 3 * 100 + 2 * 20 = 340 high.
    EXPECT_EQ(c.snapPositions, (std::vector<float>{120, 0, -120}));
    EXPECT_EQ(view.rectSize(), (eng::Vec2{200, 100}));
    EXPECT_EQ(content.rectSize(), (eng::Vec2{200, 340}));
    EXPECT_EQ(grid.constraintCount, 1);
    EXPECT_EQ(grid.spacing, (eng::Vec2{0, 20}));
    EXPECT_FALSE(view.Get<eng::ScrollView>()->horizontal);
    EXPECT_EQ(c.currentCharacter, 0);
    EXPECT_FLOAT_EQ(c.AxisPosition(), -120);

    c.BackwardButtonPressed(5);
    EXPECT_FALSE(c.buttonPressed) << "nothing before the first card";
    c.ForwardButtonPressed(5);
    // Sixty frames outlast both the glide and the pause after a press, so the next press is
    // accepted and buttonPressed is clear before the last check.
    t.Step(60);
    EXPECT_EQ(c.currentCharacter, 1) << "one card, whatever the count";
    EXPECT_FLOAT_EQ(c.AxisPosition(), 0);
    c.ForwardButtonPressed(1);
    t.Step(60);
    EXPECT_EQ(c.currentCharacter, 2);
    EXPECT_FLOAT_EQ(c.AxisPosition(), 120);
    c.ForwardButtonPressed(1);
    EXPECT_FALSE(c.buttonPressed) << "nothing after the last card";
}
