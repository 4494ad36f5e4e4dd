// A visit in the treatment room: the start, the items bar, putting items away, the item dispatch.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/item_drag.hpp"
#include "tools/plaster.hpp"
#include "tools/tool_util.hpp"
#include "tools/ward_link.hpp"
#include "ward_rig.hpp"

using wardtest::WardRig;

namespace {

// Fill values seen while a fill runs to its end (one entry per step).
std::vector<float> FillSteps(WardRig& rig, float amount) {
    // A fill can change the bar inside the call itself as well as on later frames, so the starting
    // value is noted before the call. Each entry is a value that differs from the one before it;
    // frames in which the bar stands still add nothing.
    std::vector<float> steps;
    float last = rig.fill().fillAmount;
    rig.lm().FillProgressBarForAmount(amount);
    // The cap of 400 frames lets a fill that never ends fail on its numbers instead of hanging the
    // test. The bar is read before the frame advances, so a change made by the call itself is
    // picked up on the first pass.
    for (int i = 0; i < 400 && rig.lm().IsSequenceRunning("FillProgressBar"); ++i) {
        if (rig.fill().fillAmount != last) steps.push_back(last = rig.fill().fillAmount);
        rig.Frames(1);
    }
    // The frame that ends the sequence also ends the loop, so a change made in that frame has to
    // be collected here or the count would be one short.
    if (rig.fill().fillAmount != last) steps.push_back(rig.fill().fillAmount);
    return steps;
}

// The fills are sums of 0.02 steps, which floats cannot hold exactly. The tolerance is far smaller
// than one step, so a missing or extra step still fails.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

}  // namespace

TEST(WardVisit, StartMovesThePatientIntoTheTreatmentRoomAndShowsTheFirstItemOnly) {
    WardRig rig;
    auto& lm = rig.lm();
    eng::Object* patient = lm.patient.get();
    // The list is copied before the visit starts, so the size and the order of the ward's items
    // are compared with what the patient carried at the reception.
    auto items = patient->Get<ward::Patient>()->characterMissionItems;
    lm.SetCurrentLevel();
    EXPECT_FALSE(rig.ButtonOn(lm.settingsButton));
    EXPECT_FALSE(rig.ButtonOn(lm.playPatientButton1));
    EXPECT_EQ(rig.State(lm.transitionAnimationHolder.get()), "TransitionAnimation");
    // The two waits stand on either side of the 0.4 s at which the rooms change: 0.3 s still finds
    // the reception, 0.5 s finds the treatment room.
    rig.Seconds(0.3f);
    EXPECT_TRUE(lm.patientMenu->activeSelf()) << "the reception stays until 0.4 s";
    rig.Seconds(0.2f);
    EXPECT_TRUE(lm.doctorMenu->activeSelf());
    EXPECT_FALSE(lm.patientMenu->activeSelf());
    EXPECT_EQ(patient->parent(), lm.doctorMenuPatientHolder.get());
    EXPECT_EQ(patient->anchoredPosition().x, 0);
    EXPECT_EQ(patient->anchoredPosition().y, 0);
    EXPECT_FALSE(patient->Get<ward::Patient>()->injuryImage->parent()->activeSelf());
    ASSERT_EQ(lm.missionItems.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->activeSelf(), i == 0) << i;
    EXPECT_TRUE(rig.ButtonOn(lm.playPatientButton1));
    EXPECT_TRUE(rig.ButtonOn(lm.playPatientButton2));
    // This brings the visit to 1.2 s. The play buttons are back as soon as the room has changed,
    // while the settings button returns later.
    rig.Seconds(0.7f);
    EXPECT_TRUE(rig.ButtonOn(lm.settingsButton));
}

TEST(WardVisit, ItemsBarSteps) {
    struct Case {
        const char* what;
        float from;
        std::vector<float> amounts;
        std::vector<float> ends;  // fill after each fill
        bool finishes;
        size_t lastSteps;  // steps of the last fill
    };
    const std::vector<Case> cases = {
        {"full fill from empty", 0, {1}, {0.98f}, true, 49},
        {"quarter from empty", 0, {0.25f}, {0.26f}, false, 13},
        {"four quarters", 0, {0.25f, 0.25f, 0.25f, 0.25f}, {0.26f, 0.52f, 0.78f, 0.98f}, true, 10},
        {"quarter from 0.9 starts at 0.75", 0.9f, {0.25f}, {0.98f}, true, 4},
    };
    for (const Case& c : cases) {
        // Each row gets a rig of its own, because a finishing row moves the ward on to its next
        // item and would spoil the start of the next row.
        WardRig rig;
        rig.StartVisit();
        auto& lm = rig.lm();
        lm.itemsProgressbar->SetActive(true);
        rig.fill().fillAmount = c.from;
        size_t steps = 0;
        for (size_t i = 0; i < c.amounts.size(); ++i) {
            // The count is overwritten on each pass, so after the loop it holds the steps of the
            // last fill alone, which is what lastSteps describes.
            steps = FillSteps(rig, c.amounts[i]).size();
            // The level is compared after every fill except the one that finishes the item; that
            // one is judged by its step count, the hidden bar and the item index.
            if (i + 1 < c.amounts.size() || !c.finishes) {
                EXPECT_TRUE(Near(rig.fill().fillAmount, c.ends[i])) << c.what << " fill " << i << ": " << rig.fill().fillAmount;
            }
        }
        EXPECT_EQ(steps, c.lastSteps) << c.what;
        if (c.finishes) {
            // The finishing sequence has started by now and moves on to the next item.
            EXPECT_FALSE(lm.itemsProgressbar->activeSelf()) << c.what;
            rig.Seconds(0.6f);
            EXPECT_EQ(lm.currentMissionItemIndex, 1) << c.what;
        } else {
            EXPECT_TRUE(lm.itemsProgressbar->activeSelf()) << c.what;
            // Two seconds is well past the 0.6 s in which a finishing row changes its item, so an
            // index still at 0 shows that a partial fill finishes nothing.
            rig.Seconds(2);
            EXPECT_EQ(lm.currentMissionItemIndex, 0) << c.what;
        }
    }
}

TEST(WardVisit, AFullFillShowsTheNextItemOneAndAHalfSecondsAfterTheBarHides) {
    // From the bar hiding: 1 s, then the transition's 0.5 s (3 s when the thermometer bar is lowered
    // first); the next item's start action runs 0.1 s after that.
    for (bool lowersThermometer : {false, true}) {
        WardRig rig;
        rig.StartVisit();
        auto& lm = rig.lm();
        auto& p = rig.patient();
        // The nose drops lower the thermometer too; the ice bag would hide the bar itself when it
        // starts, as the tools that run without a bar do.
        eng::Object* first = lowersThermometer ? p.noseDropsBottle.get() : p.earLamp.get();
        eng::Object* next = p.needleItem.get();
        rig.UseItems({first, next});
        lm.itemsProgressbar->SetActive(true);
        rig.fill().fillAmount = 0;
        lm.FillProgressBarForAmount(1);
        // Until gives the seconds it waited, and a result of 0 or more means the condition was
        // met. The clock for the next measurement therefore starts on the frame the bar hides, not
        // when the fill was asked for.
        ASSERT_GE(rig.Until([&] { return !lm.itemsProgressbar->activeSelf(); }), 0);
        const float expected = lowersThermometer ? 3.0f : 1.5f;
        float shown = rig.Until([&] { return next->activeSelf(); });
        EXPECT_NEAR(shown, expected, 0.05f) << lowersThermometer;
        EXPECT_FALSE(first->activeSelf());
        // The parent is noted while the needle is shown but not yet started. Its start action
        // moves it to another holder, so the change of parent marks the moment of the start.
        const eng::Object* holder = next->parent();
        float started = rig.Until([&] { return next->parent() != holder; });
        EXPECT_NEAR(started, 0.1f, 0.04f) << "the needle moves out of the animated body when it starts";
        EXPECT_EQ(next->parent(), p.notAnimatedObjectsHolder.get());
    }
}

TEST(WardVisit, FinishingGamesSkipsTheTransitionAndTheLastItemShowsTheHighFiveHand) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    eng::Object* crane = lm.craneGame.get();
    eng::Object* cotton = p.cottonPieceItem.get();
    // The two items finish in different ways: the crane is a game in the middle of the list, the
    // cotton a tool at its end. One list covers both paths.
    rig.UseItems({crane, cotton});
    eng::Object* transition = lm.transitionAnimationHolder.get();
    // The visit's start has already played the transition, so the animator is set back to idle.
    // Otherwise the state left from the start could not be told from one played by the finish.
    transition->Get<eng::Animator>()->Play("TransitionIdle");

    lm.FinishedUsingItem();
    EXPECT_FALSE(rig.ButtonOn(lm.settingsButton));
    // One frame is enough for a game: with no transition to wait for, the next item is up and the
    // index has moved on at once.
    rig.Frames(1);
    EXPECT_EQ(rig.State(transition), "TransitionIdle") << "a game brings its own transition";
    EXPECT_FALSE(crane->activeSelf());
    EXPECT_TRUE(cotton->activeSelf());
    EXPECT_EQ(lm.currentMissionItemIndex, 1);

    lm.itemsProgressbar->SetActive(true);
    lm.FinishedUsingItem();
    rig.Frames(1);
    EXPECT_EQ(rig.State(transition), "TransitionAnimation");
    // A tool's finish waits for the 0.5 s transition before the hand appears, and 0.55 s lands
    // just after it. The settings button takes longer and is checked another 0.7 s on.
    rig.Seconds(0.55f);
    EXPECT_TRUE(cotton->activeSelf()) << "the cotton stays in the ear";
    EXPECT_FALSE(lm.itemsProgressbar->activeSelf());
    EXPECT_TRUE(p.highfiveHand->activeSelf());
    EXPECT_EQ(rig.State(p.mouth.get()), "MouthOpen");
    rig.Seconds(0.7f);
    EXPECT_TRUE(rig.ButtonOn(lm.settingsButton));
}

TEST(WardVisit, ThermometerFinishClosesTheMouthAndLowersTheBarAfterIceBag) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    rig.UseItems({p.thermometerItem.get(), p.iceBag.get(), p.spoon.get()});
    rig.Seconds(0.2f);
    EXPECT_TRUE(p.thermometerProgressBar->parent()->activeSelf());
    // The mouth is opened by hand so that the closed mouth seen later can only come from finishing
    // the thermometer.
    p.PlayMouth("MouthOpen");
    lm.FinishedUsingItem();
    rig.Seconds(0.55f);
    EXPECT_EQ(rig.State(p.mouth.get()), "MouthClosed");
    auto* bar = p.thermometerProgressBar->Get<eng::Image>();
    // The bar is set to full so the drop has a known start. Ten steps of 0.02 lead from 1 to 0.80
    // and an eleventh to 0.78; the tolerance around 0.79 accepts both, as float rounding decides
    // whether the last step is taken.
    bar->fillAmount = 1;
    lm.FinishedUsingItem();  // the ice bag
    // 1.4 s is chosen to end inside the 1.5 s wait: the bar has already come down, but the ward
    // has not yet moved on from the ice bag.
    rig.Seconds(1.4f);
    EXPECT_NEAR(bar->fillAmount, 0.79f, 0.011f) << "0.2 lower, in steps of 0.02";
    EXPECT_EQ(lm.currentMissionItemIndex, 1) << "still waiting 1.5 s";
}

TEST(WardVisit, DispatchStartsEachItemAsItsKindNeeds) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    eng::Object* still = p.notAnimatedObjectsHolder.get();

    // Games become the screen.
    for (eng::Object* g : {lm.craneGame.get(), lm.mouthBacteriaGame.get(), lm.bonesPuzzleGame.get(), lm.magicPotionGame.get(),
                           lm.seekAndDestroyBacteriasGame.get(), lm.sewingWoundGame.get(), lm.teethGame.get()}) {
        lm.StartAppropriateItemGame(g);
        // An item's start action runs 0.1 s after the call, so each check here waits 0.15 s. Each
        // game is started while the one before it is still the current screen, which also shows
        // that one game can replace another.
        rig.Seconds(0.15f);
        EXPECT_TRUE(g->activeSelf()) << g->name();
        EXPECT_EQ(rig.menus().currentMenu.get(), g->Get<core::Menu>()) << g->name();
        EXPECT_FALSE(lm.doctorMenu->activeSelf()) << g->name();
    }
    // The last game has switched the treatment room off. It has to be the current screen again
    // before the tools, which live in it, are started.
    rig.menus().ShowMenu(lm.doctorMenu.get());

    // Tools leave the animated body.
    for (eng::Object* t : {p.mouthSpray.get(), p.noseDropsBottle.get(), p.alcoholCotonItem.get(), p.cremeItem.get(),
                           p.eyeDropsBottleItem.get(), p.earLamp.get(), p.cottonStickItem.get(), p.ultraSoundItem.get(),
                           p.iceBag.get(), p.bandageItem.get(), p.vakcineItem.get(), p.spoon.get(), p.needleItem.get(),
                           p.cottonPieceItem.get(), p.tickRemovalBottle.get(), p.shawingItem.get()}) {
        lm.StartAppropriateItemGame(t);
        rig.Seconds(0.15f);
        EXPECT_EQ(t->parent(), still) << t->name();
    }
    // Tweezers and clamp show their put-away areas.
    for (auto [tool, area] : {std::pair{p.pincetteItem.get(), p.removedThorns.get()},
                              std::pair{p.clampItem.get(), p.removedCreatures.get()}}) {
        // The area is hidden first, so finding it active afterwards is the work of the tool's
        // starter and not left over from the patient's mission.
        area->SetActive(false);
        lm.StartAppropriateItemGame(tool);
        rig.Seconds(0.15f);
        EXPECT_TRUE(area->activeSelf()) << tool->name();
        EXPECT_EQ(area->parent(), still);
        EXPECT_EQ(tool->parent(), still);
    }
    lm.StartAppropriateItemGame(p.thermometerItem.get());
    rig.Seconds(0.15f);
    EXPECT_TRUE(p.thermometerProgressBar->parent()->activeSelf());
    EXPECT_EQ(p.thermometerProgressBar->parent()->parent(), still);

    lm.StartAppropriateItemGame(lm.rendgenItem.get());
    rig.Seconds(0.15f);
    EXPECT_TRUE(lm.rendgenItem->activeSelf());
    EXPECT_EQ(rig.State(lm.rendgenItem.get()), "RendgenIdle");

    // The count and the bar are put into the state the starter has to undo: 3 plasters must become
    // 0 and the visible bar must hide. Starting from 0 and a hidden bar would prove nothing.
    tools::Plaster::plastersPasted(rig.world()) = 3;
    lm.itemsProgressbar->SetActive(true);
    lm.StartAppropriateItemGame(lm.plastersScrollRect.get());
    rig.Seconds(0.15f);
    EXPECT_EQ(tools::Plaster::plastersPasted(rig.world()), 0);
    EXPECT_FALSE(lm.itemsProgressbar->activeSelf());
    EXPECT_TRUE(lm.plastersPlateHolder->activeSelf());
    EXPECT_FALSE(lm.foodPlateHolder->activeSelf());
    // The food follows the plasters directly, because the two plates exclude each other: starting
    // either one has to hide the other.
    lm.StartAppropriateItemGame(lm.foodScrollRect.get());
    rig.Seconds(0.15f);
    EXPECT_TRUE(lm.foodPlateHolder->activeSelf());
    EXPECT_FALSE(lm.plastersPlateHolder->activeSelf());

    // Every start empties the bar first; an unknown name does nothing else.
    rig.fill().fillAmount = 0.5f;
    // The bar is checked right after the call, before a frame has passed, as it is emptied at once
    // and not by the delayed start action. The wait comes after it, to show that the action then
    // leaves the object under its parent.
    eng::Object& stranger = rig.world().Create("Stranger", lm.doctorMenu.get());
    lm.StartAppropriateItemGame(&stranger);
    EXPECT_EQ(rig.fill().fillAmount, 0);
    rig.Seconds(0.15f);
    EXPECT_EQ(stranger.parent(), lm.doctorMenu.get());
}

TEST(WardVisit, SewingTwiceShowsTheSameNeedleAgain) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    // The same needle object stands at positions 0 and 2. It is hidden when its first turn ends,
    // so its second turn works only if showing the next item switches it on again.
    rig.UseItems({p.needleItem.get(), lm.sewingWoundGame.get(), p.needleItem.get(), lm.sewingWoundGame.get()});
    lm.FinishedUsingItem();
    rig.Seconds(0.6f);
    EXPECT_TRUE(lm.sewingWoundGame->activeSelf());
    // The test finishes the sewing game from outside, so it brings the treatment room back itself
    // before handing the item in.
    rig.menus().ShowMenu(lm.doctorMenu.get());
    lm.FinishedUsingItem();
    rig.Seconds(0.2f);
    EXPECT_EQ(lm.currentMissionItemIndex, 2);
    EXPECT_TRUE(p.needleItem->activeSelf());
}

TEST(WardVisit, PanelsCopyOnlyAPressedChoice) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    // The child count is taken first because a copy is appended as the last child: its index is
    // then exactly the old count.
    const size_t before = lm.doctorMenu->childCount();
    lm.CreatePlaster();
    EXPECT_EQ(lm.doctorMenu->childCount(), before);
    lm.plastersScrollRect->SetActive(true);
    lm.clickedPlasterImage = "marks/bandage_on";
    lm.CreatePlaster();
    ASSERT_EQ(lm.doctorMenu->childCount(), before + 1);
    eng::Object* copy = lm.doctorMenu->child(before);
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_EQ(copy->Get<eng::Image>()->sprite, "marks/bandage_on");
    // A choice is used up by the copy it makes. If it stayed set, a later call without a press
    // would make another plaster.
    EXPECT_TRUE(lm.clickedPlasterImage.empty());
    EXPECT_FALSE(lm.plastersScrollRect->Get<eng::ScrollView>()->enabled());
}

TEST(WardVisit, ToolsReachTheLiveWardOnlyWhileItIsUp) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    tools::WardLink* link = tools::Ward(rig.world());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->patient(), lm.patient.get());
    EXPECT_EQ(link->patientPart(tools::PatientPart::Mouth), rig.patient().mouth.get());
    EXPECT_EQ(link->itemsProgressbar(), lm.itemsProgressbar.get());
    lm.itemsProgressbar->SetActive(true);
    link->FillProgressBarForAmount(0.25f);
    rig.Seconds(0.5f);
    EXPECT_NEAR(rig.fill().fillAmount, 0.26f, 1e-4f);
    rig.world().LoadScene("MainScene");
    // The link is asked for again after the scene change and the earlier pointer is not touched,
    // as the ward behind it goes with its scene. Tools should fetch the link when they need it and
    // expect null outside the ward.
    rig.Frames(2);
    EXPECT_EQ(tools::Ward(rig.world()), nullptr);
}

TEST(WardVisit, OverlappingFillsThatReachTheTopFinishTheItemOnce) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    // Three items are needed to see a double finish: a second one would move the index to 2 and
    // show the cotton, while a list of two would end at the high five instead.
    rig.UseItems({p.earLamp.get(), p.needleItem.get(), p.cottonPieceItem.get()});
    lm.itemsProgressbar->SetActive(true);
    rig.fill().fillAmount = 0;
    lm.FillProgressBarForAmount(1);
    rig.Seconds(0.5f);
    lm.FillProgressBarForAmount(1);
    rig.Seconds(4);
    EXPECT_EQ(lm.currentMissionItemIndex, 1);
    EXPECT_TRUE(p.needleItem->activeSelf());
    EXPECT_FALSE(p.cottonPieceItem->activeSelf());
}

TEST(WardVisit, AFinishOutsideAVisitLeavesTheSettingsButtonAlone) {
    WardRig rig;
    // No StartVisit comes before this, so the ward is still at the reception. During a visit a
    // finish turns the settings button off for a while; here it must stay on throughout.
    rig.lm().FinishedUsingItem();
    rig.Seconds(1);
    EXPECT_TRUE(rig.ButtonOn(rig.lm().settingsButton));
}

TEST(WardItems, AMissionItemWithoutAStarterFailsTheCheckWithItsNameAndPathAndStartsNothing) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    auto mentions = [](const std::vector<std::string>& problems, const std::string& name, const std::string& path) {
        for (auto& s : problems)
            if (s.find("\"" + name + "\"") != std::string::npos && s.find(path) != std::string::npos &&
                s.find("no item starter") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_FALSE(mentions(p.Check(), "Creme", p.cremeItem->path()));
    // Starters are looked up by object name, so renaming an item is enough to leave it without
    // one. The check before the rename shows that the message is not there for an item with a
    // starter.
    p.cremeItem->SetName("Lotion");
    EXPECT_TRUE(mentions(p.Check(), "Lotion", p.cremeItem->path()));
    lm.craneGame->SetName("Crane2");
    EXPECT_TRUE(mentions(lm.Check(), "Crane2", lm.craneGame->path()));

    // A ward that meets one anyway says so, and leaves the item alone.
    eng::Object* lotion = p.cremeItem.get();
    const eng::Object* parent = lotion->parent();
    // Earlier lines are dropped so that the message found below comes from this start.
    rig.game().log().ClearCaptured();
    lm.StartAppropriateItemGame(lotion);
    rig.Seconds(0.2f);
    EXPECT_EQ(lotion->parent(), parent);
    bool logged = false;
    for (auto& l : rig.game().log().captured()) logged = logged || l.find("\"Lotion\"") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(WardItems, ARealStarterRowReplacesAPlaceholderWhicheverComesFirst) {
    int calls = 0;
    tools::ItemStarter real;
    real.start = [&](eng::Object&, tools::WardLink&) { ++calls; };
    tools::ItemStarter stand;
    stand.placeholder = true;
    // Only the placeholder sets the screen flag, so a row without it shows that the real one took
    // its place whole and was not merged into it.
    stand.screen = true;
    tools::RegisterItemStarter("OrderTestA", stand);
    tools::RegisterItemStarter("OrderTestA", real);
    tools::RegisterItemStarter("OrderTestB", real);
    tools::RegisterItemStarter("OrderTestB", stand);
    for (const char* name : {"OrderTestA", "OrderTestB"}) {
        const tools::ItemStarter* row = tools::FindItemStarter(name);
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->placeholder) << name;
        EXPECT_FALSE(row->screen) << name;
    }
}

TEST(WardVisit, EveryShareCountsOnceWhateverOverlaps) {
    struct Case {
        const char* what;
        std::vector<std::vector<float>> frames;  // the fills asked for in each frame, a frame apart
    };
    // The shares in each row add up to exactly one item: 2 x 0.5, 5 x 0.2 and 4 x 0.25. A share
    // lost in an overlap would leave the index at 0, and one counted twice could finish a second
    // item and give 2.
    const std::vector<Case> cases = {
        {"two wounds shaved in one step", {{0.5f, 0.5f}}},
        {"ticks two at a time", {{0.2f, 0.2f}, {0.2f}, {0.2f, 0.2f}}},
        {"quarters overlapping", {{0.25f}, {0.25f, 0.25f}, {0.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WardRig rig;
        rig.StartVisit();
        auto& lm = rig.lm();
        auto& p = rig.patient();
        rig.UseItems({p.tickRemovalBottle.get(), p.needleItem.get(), p.cottonPieceItem.get()});
        lm.itemsProgressbar->SetActive(true);
        rig.fill().fillAmount = 0;
        for (auto& frame : c.frames) {
            for (float a : frame) lm.FillProgressBarForAmount(a);
            rig.Frames(1);
        }
        rig.Seconds(5);
        EXPECT_EQ(lm.currentMissionItemIndex, 1) << "finished, once";
    }
}

TEST(WardVisit, AFillStillRunningWhenItsItemIsPutAwayLeavesTheNextItemAlone) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    rig.UseItems({p.tickRemovalBottle.get(), p.needleItem.get(), p.cottonPieceItem.get()});
    lm.itemsProgressbar->SetActive(true);
    rig.fill().fillAmount = 0;
    lm.FillProgressBarForAmount(1);
    // The wait is short enough that the full fill is still climbing when the item is handed back,
    // which is the overlap this test is about.
    rig.Seconds(0.2f);
    lm.FinishedUsingItem();  // the tool handed its item back itself
    ASSERT_GE(rig.Until([&] { return lm.currentMissionItemIndex == 1; }), 0);
    rig.Seconds(0.3f);  // the needle has started, with its bar shown and empty
    EXPECT_TRUE(lm.itemsProgressbar->activeSelf());
    // This is long enough for the old fill to have run to its end had it survived. The needle's
    // bar must still be empty and the index unchanged, so a fill belongs to the item it was
    // started for.
    rig.Seconds(3);
    EXPECT_EQ(rig.fill().fillAmount, 0);
    EXPECT_EQ(lm.currentMissionItemIndex, 1);
}

TEST(WardVisit, FiveTicksSprayedInTheSameStepEndTheItem) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    eng::Object* spray = p.tickRemovalBottle.get();
    p.tickRemoveHolder->SetActive(true);  // this patient's mission had hidden its ticks
    rig.UseItems({spray, p.needleItem.get(), p.cottonPieceItem.get()});
    lm.StartAppropriateItemGame(spray);
    rig.Seconds(0.4f);
    std::vector<eng::Object*> ticks;
    for (eng::Object* o : tools::Descendants(p.object()))
        if (o->name() == "Tick") ticks.push_back(o);
    ASSERT_EQ(ticks.size(), 5u);
    // All five ticks are stacked on the first one, so a single position of the spray reaches them
    // together and their shares are asked for at once.
    for (eng::Object* t : ticks) t->SetPosition(ticks[0]->position());
    // The spray would otherwise travel back to its start position, away from the ticks, as no
    // finger holds it there.
    spray->Get<tools::ItemDragScritp>()->returnToStartPosition = false;
    spray->SetPosition(ticks[0]->position());
    ASSERT_GE(rig.Until([&] { return lm.currentMissionItemIndex == 1; }), 0) << "fill " << rig.fill().fillAmount;
}
