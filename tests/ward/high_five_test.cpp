// The high five: the star, its storage and unlocks, the banner, the way back to the reception and the
// patient change.
#include <gtest/gtest.h>

#include <climits>

#include "ward_rig.hpp"

using core::GlobalVariables;
using wardtest::WardRig;

namespace {

// Runs a visit to its end so the high-five hand is up.
void ToHighFive(WardRig& rig) {
    rig.StartVisit();
    auto& lm = rig.lm();
    // The index jumps to the last item, so a single finish leads straight to the high five
    // whichever mission the patient drew.
    lm.currentMissionItemIndex = int(lm.missionItems.size()) - 1;
    lm.FinishedUsingItem();
    rig.Seconds(2.1f);  // long enough after the ice bag, the spoon and the nose drops too
    // A fatal assertion in a helper leaves only the helper, not the test that called it, so a
    // caller carries on after a failure here.
    ASSERT_TRUE(rig.patient().highfiveHand->activeSelf());
}

// The cast is unchecked and relies on the rig running on the in-memory store, which counts its
// saves.
int Saves(WardRig& rig) { return static_cast<plat::MemoryStore&>(rig.store()).saves(); }

}  // namespace

TEST(WardHighFive, StarsStoredUnlocksAndTheBanner) {
    struct Case {
        int stars;
        std::vector<int> lockedBefore;  // hospitals whose key holds "0" before
        bool banner;
        std::vector<int> unlockedAfter;
    };
    // The star won is added before the unlocks are decided, so the row with 4 stars tests 5. Five
    // stars open hospital 2 and nothing more, 25 open everything up to 4, and 140 open the last
    // one. With 6 no new requirement is reached, so no banner plays.
    const std::vector<Case> cases = {
        {4, {2, 3, 4, 5, 6, 7, 8}, true, {2}},
        {5, {3, 4, 5, 6, 7, 8}, false, {2}},  // hospital 2 came with the bonus star already
        {139, {8}, true, {2, 3, 4, 5, 6, 7, 8}},
        {24, {2, 3, 4, 5, 6, 7, 8}, true, {2, 3, 4}},  // every requirement met is unlocked, not only the one reached
    };
    for (const Case& c : cases) {
        WardRig rig;
        plat::Store& store = rig.store();
        for (int k = 2; k <= 8; ++k) {
            // A hospital that is not listed as locked gets its own marker, so every key from 2 to
            // 8 has a known value before the visit.
            bool locked = std::find(c.lockedBefore.begin(), c.lockedBefore.end(), k) != c.lockedBefore.end();
            store.SetString(core::UnlockMarkerKey(k), locked ? "0" : core::UnlockMarker(k));
        }
        core::Game(rig.world()).numberOfStars = c.stars;
        ToHighFive(rig);
        auto& lm = rig.lm();
        // The count is taken after the visit has run, so saves made on the way to the hand are not
        // credited to the high five.
        const int savesBefore = Saves(rig);
        rig.HighFive();
        // The text shows the new total at once, while the count itself and the store are checked
        // after the star animation, 2.5 s later.
        EXPECT_EQ(lm.starsNumberEndHolder->Get<eng::Text>()->text, std::to_string(c.stars + 1)) << c.stars;
        EXPECT_EQ(rig.State(lm.starAnimationHolder.get()), "StarAquired");
        rig.Seconds(2.5f);
        eng::Object* banner = lm.newHospitalUnlockedAnimationHolder->child(0);
        EXPECT_EQ(rig.State(banner) == "NewHospitalUnlockedAnimation", c.banner) << c.stars;
        EXPECT_EQ(core::Game(rig.world()).numberOfStars, c.stars + 1);
        EXPECT_EQ(store.GetInt("StarsNumber"), c.stars + 1) << c.stars;
        for (int k = 2; k <= 8; ++k) {
            bool unlocked = std::find(c.unlockedAfter.begin(), c.unlockedAfter.end(), k) != c.unlockedAfter.end();
            EXPECT_EQ(core::IsHospitalUnlocked(store, k), unlocked) << c.stars << " stars, hospital " << k;
        }
        EXPECT_GT(Saves(rig), savesBefore) << "the star is saved at once";
    }
}

TEST(WardHighFive, AKeyHoldingSomethingElseStaysButTheBannerStillPlays) {
    WardRig rig;
    // The key holds neither the locked "0" nor the hospital's marker. Only a locked key is turned
    // into an unlocked one, but the banner depends on the star count reaching 5 and so plays all
    // the same.
    rig.store().SetString(core::UnlockMarkerKey(2), "junk");
    core::Game(rig.world()).numberOfStars = 4;
    ToHighFive(rig);
    rig.HighFive();
    rig.Seconds(2.5f);
    EXPECT_EQ(rig.store().GetString(core::UnlockMarkerKey(2)), "junk");
    EXPECT_EQ(rig.State(rig.lm().newHospitalUnlockedAnimationHolder->child(0)), "NewHospitalUnlockedAnimation");
}

TEST(WardHighFive, WithAPopUpOpenOnlyTheInterstitialIsRequested) {
    WardRig rig;
    // With 4 stars a normal high five would store the fifth, unlock a hospital and play the
    // banner, so anything that slips past the pop-up shows up in the checks.
    core::Game(rig.world()).numberOfStars = 4;
    ToHighFive(rig);
    auto& lm = rig.lm();
    rig.menus().ShowPopUpMenu(rig.Find("PopUpSettings"));
    const int ads = rig.game().ads().interstitials();
    const int saves = Saves(rig);
    rig.HighFive();
    rig.Seconds(3);
    EXPECT_EQ(rig.game().ads().interstitials(), ads + 1);
    EXPECT_EQ(core::Game(rig.world()).numberOfStars, 4);
    EXPECT_EQ(rig.store().GetInt("StarsNumber"), 0);
    EXPECT_EQ(Saves(rig), saves);
    EXPECT_TRUE(rig.patient().highfiveHand->activeSelf());
    EXPECT_TRUE(lm.doctorMenu->activeSelf());
    EXPECT_NE(rig.State(lm.starAnimationHolder.get()), "StarAquired");
    EXPECT_TRUE(rig.ButtonOn(rig.patient().HighFiveButtonObject())) << "the hand can be pressed once the pop-up is closed";
}

TEST(WardHighFive, BackToTheReceptionAndTheNextPatientWalksIn) {
    WardRig rig;
    auto& lm = rig.lm();
    // These are references that turn empty when their object is destroyed, which lets the test see
    // that the old patient is gone. A plain pointer would keep its value.
    eng::Ref<eng::Object> leaving = lm.patient;
    eng::Ref<eng::Object> arriving = lm.nextPatient;
    ToHighFive(rig);
    auto& p = rig.patient();
    eng::Ref<eng::Object> cotton = p.cottonPieceItem;
    cotton->SetActive(true);
    // The mission may not contain the cotton, so it is added to the list by hand. On the way back
    // the ward hides the mission's items, and the cotton is the exception being tested.
    lm.missionItems.push_back(cotton);
    const int ads = rig.game().ads().interstitials();
    rig.HighFive();
    EXPECT_EQ(rig.game().ads().interstitials(), ads + 1);
    EXPECT_FALSE(rig.ButtonOn(p.HighFiveButtonObject()));
    EXPECT_FALSE(rig.ButtonOn(lm.playPatientButton1));
    EXPECT_FALSE(rig.ButtonOn(lm.settingsButton));
    rig.Seconds(2.5f);
    EXPECT_TRUE(lm.patientMenu->activeSelf());
    EXPECT_FALSE(lm.doctorMenu->activeSelf());
    EXPECT_EQ(leaving->parent(), lm.patientesMenuPatientsHolder->child(0));
    EXPECT_FALSE(p.highfiveHand->activeSelf());
    EXPECT_EQ(lm.currentMissionItemIndex, 0);
    EXPECT_TRUE(cotton->activeSelf()) << "the cotton leaves with its patient";
    for (auto& item : lm.missionItems)
        if (item->name() != "CottonPiece") {
            EXPECT_FALSE(item->activeSelf()) << item->name();
        }
    EXPECT_EQ(rig.State(p.mouth.get()), "MouthOpen");

    // The patient change: 0.5 s, then 52 steps of 0.01 s each way.
    ASSERT_GE(rig.Until([&] { return arriving->localPosition().x < ward::kNextPatientX; }), 0);
    ASSERT_GE(rig.Until([&] { return arriving->name() == "Patient" && !leaving; }), 0);
    EXPECT_FALSE(leaving) << "the patient that walked out is gone";
    EXPECT_EQ(lm.patient.get(), arriving.get());
    EXPECT_EQ(arriving->localPosition().x, ward::kReceptionX);
    EXPECT_EQ(arriving->localPosition().y, ward::kPatientY);
    ASSERT_TRUE(lm.nextPatient);
    EXPECT_NE(lm.nextPatient.get(), arriving.get());
    EXPECT_EQ(lm.nextPatient->name(), "NextPatient");
    EXPECT_EQ(lm.nextPatient->localPosition().x, ward::kNextPatientX);
    EXPECT_FALSE(lm.nextPatient->Get<ward::Patient>()->characterMissionItems.empty());
    EXPECT_TRUE(rig.ButtonOn(lm.playPatientButton1));
    EXPECT_FALSE(rig.ButtonOn(lm.playPatientButton2)) << "the second button waits for the next visit";
    // Two frames pass before counting, and objects already marked as destroyed are skipped, so the
    // result is the patient at the reception and the one waiting.
    rig.Frames(2);
    int patients = 0;
    for (eng::Object* o : lm.patientesMenuPatientsHolder->child(0)->children())
        if (o->Get<ward::Patient>() && !o->destroyed()) ++patients;
    EXPECT_EQ(patients, 2);
    EXPECT_GT(rig.game().cues().Count("PlayCatWalkingSound"), 0u);
    EXPECT_GT(rig.game().cues().Count("PlayHighFiveSound"), 0u);
}

TEST(WardHighFive, BonusStarPopUpClosesOnlyWhenShown) {
    WardRig rig;
    auto& lm = rig.lm();
    // With no pop-up open, the refusal must do nothing; the second half sends the same answer
    // through the real button.
    lm.DontWantToWatchVideoForStar();
    EXPECT_FALSE(rig.menus().popupOpened);
    rig.menus().ShowPopUpMenu(lm.bonusStarPopup.get());
    // The pop-up is given time to finish opening before the click, and the same time to close
    // before it is checked.
    rig.Seconds(1.3f);
    rig.Click("BonusStarPopup//AnimationHolder/Body/NoThanksButton");
    rig.Seconds(1.3f);
    EXPECT_FALSE(lm.bonusStarPopup->activeSelf());
    EXPECT_FALSE(rig.menus().popupOpened);
}

TEST(WardHighFive, TheStarCountStaysAtTheTopOfInt) {
    WardRig rig;
    // One more star would overflow the int, which is undefined behaviour in C++. The count has to
    // stop at the top in all three places: the text, the running count and the store.
    core::Game(rig.world()).numberOfStars = INT_MAX;
    ToHighFive(rig);
    rig.HighFive();
    EXPECT_EQ(rig.lm().starsNumberEndHolder->Get<eng::Text>()->text, std::to_string(INT_MAX));
    rig.Seconds(2.5f);
    EXPECT_EQ(core::Game(rig.world()).numberOfStars, INT_MAX);
    EXPECT_EQ(rig.store().GetInt("StarsNumber"), INT_MAX);
}

// A real tap on an object's screen centre, through the pointer hit test.
static void TapOn(WardRig& rig, eng::Object& o) {
    eng::Vec3 c[4];
    o.WorldCorners(c);
    // Corners 0 and 2 lie opposite each other, so their average is the centre of the object.
    eng::Vec2 at = rig.world().WorldToScreen({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0});
    auto* dev = rig.world().device();
    dev->Inject({plat::DeviceEvent::Kind::PointerDown, at.x, at.y});
    // Press and release go into separate frames, so the press is handled before the release
    // arrives; the frame after the release lets the click take effect.
    rig.Frames(1);
    dev->Inject({plat::DeviceEvent::Kind::PointerUp, at.x, at.y});
    rig.Frames(1);
}

TEST(WardHighFive, TheTreatedPatientCannotStartASecondVisitBeforeTheNextHasWalkedIn) {
    WardRig rig;
    auto& lm = rig.lm();
    eng::Ref<eng::Object> leaving = lm.patient;
    eng::Ref<eng::Object> arriving = lm.nextPatient;
    eng::Object& holder = *lm.patientesMenuPatientsHolder->child(0);
    ToHighFive(rig);
    rig.HighFive();
    rig.Seconds(2.5f);  // the reception is back, the treated patient still stands there
    ASSERT_TRUE(lm.patientMenu->activeSelf());
    EXPECT_FALSE(rig.ButtonOn(&holder));
    TapOn(rig, holder);
    lm.SetCurrentLevel();  // nor by any other way in
    // A visit that had started would have swapped the rooms after 0.4 s, so 0.6 s is enough to see
    // that neither the tap nor the direct call got through.
    rig.Seconds(0.6f);
    EXPECT_TRUE(lm.patientMenu->activeSelf());
    EXPECT_FALSE(lm.doctorMenu->activeSelf());
    // The newcomer gets the name "Patient" only once it has taken over, so the name marks the
    // point from which a visit may start again.
    ASSERT_GE(rig.Until([&] { return arriving->name() == "Patient"; }), 0);
    EXPECT_FALSE(leaving);
    EXPECT_TRUE(rig.ButtonOn(&holder));
    TapOn(rig, holder);
    rig.Seconds(0.6f);
    EXPECT_TRUE(lm.doctorMenu->activeSelf()) << "the next patient's visit starts";
    EXPECT_EQ(arriving->parent(), lm.doctorMenuPatientHolder.get());
}

TEST(WardHighFive, AnOnScreenBackButtonDoesWhatTheBackKeyDoesDuringAVisit) {
    WardRig rig;
    auto& lm = rig.lm();
    ASSERT_TRUE(lm.treatmentBackButton);
    eng::Object& back = *lm.treatmentBackButton;
    EXPECT_FALSE(back.activeInHierarchy()) << "the reception has its own way back";
    rig.StartVisit();
    EXPECT_TRUE(back.activeInHierarchy());
    eng::Object* popup = rig.Find("Canvas/PopUps/PopUpBack");
    for (eng::Object* screen : {lm.doctorMenu.get(), lm.craneGame.get()}) {
        SCOPED_TRACE(screen->name());
        rig.menus().ShowMenu(screen);
        // A frame passes between showing the screen and tapping, so the pointer test meets the
        // screen that has just been put up.
        rig.Frames(1);
        TapOn(rig, back);  // drawn over the treatment room and the game screens
        EXPECT_TRUE(popup->activeSelf());
        EXPECT_TRUE(rig.menus().popupOpened);
        rig.Seconds(1.3f);
        rig.Click("PopUpBack//AnimationHolder/Body/StayButton");
        rig.Seconds(1.3f);
        EXPECT_FALSE(popup->activeSelf());
    }
    // The loop ends on the crane game, so the treatment room is put back before the visit is
    // played to its end.
    rig.menus().ShowMenu(lm.doctorMenu.get());
    ToHighFive(rig);
    rig.HighFive();
    rig.Seconds(2.5f);
    EXPECT_FALSE(back.activeInHierarchy());
}
