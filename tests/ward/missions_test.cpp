// Missions drawn for new patients: pools per hospital, no repeats, the mixed mission, markings.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ward_rig.hpp"

using core::GlobalVariables;
using wardtest::Names;
using wardtest::WardRig;

namespace {

// Draws missions for throwaway patients in a real ward scene and compares what each one received
// with tables of expected items, pictures and markings. DrawOne makes one draw and packs the
// outcome into a Draw, and the draw tests look at single results or at the sequence. The last
// mission is kept in the game state as lastPlayedGame, so successive draws on one rig depend on
// each other. The last two tests leave drawing aside and check the ward's backgrounds, its two
// patients and the put-away areas.
struct Draw {
    int mission;
    std::vector<std::string> items;
    std::string picture;
    // Source names of the marking fields whose object has its own active flag set.
    std::set<std::string> shownMarkings;
};

// A fresh patient copy gets a mission; the copy is dropped afterwards.
Draw DrawOne(WardRig& rig) {
    auto& lm = rig.lm();
    eng::Object& p = rig.world().Instantiate(lm.deceasedCharacters[0], lm.patientesMenuPatientsHolder->child(0));
    // The draw reports its mission only through lastPlayedGame, read back below. Where a draw
    // leaves that value alone, Draw.mission holds the old number and not the mission the patient
    // got.
    lm.SetCharactersMissions(&p);
    auto* pt = p.Get<ward::Patient>();
    Draw d{core::Game(rig.world()).lastPlayedGame, Names(pt->characterMissionItems), pt->injuryImage->Get<eng::Image>()->sprite, {}};
// Applied to each field that WARD_PATIENT_MARKINGS lists. The field's spelling becomes the string
// in the set, so a renamed marking must be renamed in the expected tables too.
#define WARD_SHOWN(field) \
    if (pt->field->activeSelf()) d.shownMarkings.insert(#field);
    WARD_PATIENT_MARKINGS(WARD_SHOWN)
#undef WARD_SHOWN
    rig.world().Destroy(p);
    return d;
}

// Compared as vectors, so order and repeats count: mission 5 must list Needle and SewingWound
// twice. There is no row for mission 9, which borrows one of these lists. The lists must stay
// distinct, because the mixed mission's sub-mission is recognised by its list alone.
const std::map<int, std::vector<std::string>> kItems = {
    {0, {"ThermometerItem", "IceBag", "NoseDropsBottle", "Spoon"}},
    {1, {"PincetteItem", "TickRemovalBottle", "Creme", "CottonStickItem"}},
    {2, {"EarLamp", "SeekAndDestroyBacterias", "CottonPiece"}},
    {3, {"MouthMiniGame", "MouthSpray"}},
    {4, {"ClampItem", "MagicPotionGame", "Vakcine"}},
    {5, {"ShawingItem", "AlcoholCoton", "Needle", "SewingWound", "Needle", "SewingWound", "PlastersScrollRect"}},
    {6, {"UltraSound", "CraneGame", "FoodScrollRect"}},
    {7, {"Rendgen", "BonesPuzzleGame", "BandageItem"}},
    {8, {"TeethGame"}},
};

}  // namespace

TEST(WardMissions, EachHospitalDrawsFromItsPoolAndNeverRepeatsAMission) {
    WardRig rig;
    // Pool size by hospital, at index h - 1. Hospital 3 has size 5 and so may draw missions 0 to
    // 4.
    const int pool[] = {2, 3, 5, 6, 7, 8, 9, 10};
    for (int h = 1; h <= 8; ++h) {
        core::Game(rig.world()).selectedHospital = h;
        std::set<int> seen;
        // The rig is shared by all eight hospitals, so the first draw of one must also differ from
        // the last draw of the hospital before it.
        int prev = core::Game(rig.world()).lastPlayedGame;
        for (int i = 0; i < 120; ++i) {
            Draw d = DrawOne(rig);
            EXPECT_NE(d.mission, prev) << "hospital " << h << " draw " << i;
            EXPECT_GE(d.mission, 0);
            EXPECT_LT(d.mission, pool[h - 1]) << "hospital " << h;
            prev = d.mission;
            seen.insert(d.mission);
        }
        EXPECT_EQ(int(seen.size()), pool[h - 1]) << "hospital " << h << " should offer every mission of its pool";
    }
}

// With a pool of two and no repeats, each draw is forced: after 0 comes 1 and after 1 comes 0,
// which is 1 minus the previous one.
TEST(WardMissions, HospitalOneAlternatesTheFirstTwoMissions) {
    WardRig rig(1);
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(DrawOne(rig).mission);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], 1 - got[i - 1]) << "draw " << i;
}

TEST(WardMissions, EveryMissionListsItsItemsInOrderWithItsPictureAndMarkings) {
    WardRig rig(8);
    std::map<int, Draw> first;
    for (int i = 0; i < 400 && first.size() < 10; ++i) {
        Draw d = DrawOne(rig);
        // emplace leaves an existing entry alone, so the first draw of each mission is the one
        // checked. The loop ends early once all ten have turned up.
        first.emplace(d.mission, d);
    }
    // This has to stop the test, since first[m] below would quietly create an empty Draw for a
    // mission that never came.
    ASSERT_EQ(first.size(), 10u);
    // The full set of markings left showing per mission; an extra marking fails the comparison
    // just as a missing one does.
    const std::map<int, std::set<std::string>> kept = {
        {0, {"thermometerHolder", "noseDropsHolder", "sirupHolder", "nose", "forhead"}},
        {1, {"pinceteThornsHolder", "tickRemoveHolder", "cremeHolder", "cottonStickHolder"}},
        {2, {"cottonHolder", "earLampHolder"}},
        {3, {"mouthSprayHolder"}},
        {4, {"removeCreaturesHolder", "vakcineHolder"}},
        {5, {"shawingHolder", "needleHolder", "alcoholCottonHolder"}},
        {6, {"ultrasoundHolder"}},
        {7, {"bandageHolder"}},
        {8, {"thermometerHolder"}},
    };
    for (int m = 0; m <= 8; ++m) {
        EXPECT_EQ(first[m].items, kItems.at(m)) << "mission " << m;
        // Pictures count from one, so mission 0 shows ailment1.
        EXPECT_EQ(first[m].picture, "ailments/ailment" + std::to_string(m + 1));
        EXPECT_EQ(first[m].shownMarkings, kept.at(m)) << "mission " << m;
    }
    // The mixed mission runs one of the others, with the tenth picture and that one's markings.
    const Draw& mixed = first[9];
    EXPECT_EQ(mixed.picture, "ailments/ailment10");
    // The mixed mission reports only 9, so its sub-mission is found by matching its items against
    // kItems; -1 means no list matched.
    int sub = -1;
    for (auto& [m, items] : kItems)
        if (items == mixed.items) sub = m;
    ASSERT_GE(sub, 0) << "mission 9 ran no known sub-mission";
    EXPECT_EQ(mixed.shownMarkings, kept.at(sub));
}

TEST(WardMissions, AfterTheMixedMissionOnlyNineIsAvoided) {
    WardRig rig(8);
    // Many draws: each 9 is followed by anything but 9, and sub-missions may repeat the previous one.
    int nines = 0, subRepeats = 0;
    std::vector<std::string> prevItems;
    int prev = -1;
    for (int i = 0; i < 600; ++i) {
        Draw d = DrawOne(rig);
        if (prev == 9) {
            EXPECT_NE(d.mission, 9);
        }
        if (d.mission == 9) {
            ++nines;
            // Counts a mixed mission that runs what the previous patient had, such as mission 4
            // followed by a 9 with the items of 4.
            if (d.items == prevItems) ++subRepeats;
        }
        prev = d.mission;
        prevItems = d.items;
    }
    // An even draw over ten missions would give about 60 nines in 600, so a bound of 20 leaves
    // wide room for chance.
    EXPECT_GT(nines, 20);
    EXPECT_GT(subRepeats, 0) << "a sub-mission may equal the previous patient's mission";
}

TEST(WardMissions, HospitalOutsideTheMapGivesMissionZeroAndKeepsTheLastDraw) {
    // The nearest values on either side of the valid hospitals 1 to 8.
    for (int h : {0, 9}) {
        WardRig rig(1);
        core::Game(rig.world()).selectedHospital = h;
        // 4 differs from the mission 0 handed out, so an overwritten value would show. It also
        // means d.mission is 4 here, which is why the items and picture are checked instead.
        core::Game(rig.world()).lastPlayedGame = 4;
        Draw d = DrawOne(rig);
        EXPECT_EQ(core::Game(rig.world()).lastPlayedGame, 4) << h;
        EXPECT_EQ(d.items, kItems.at(0)) << h;
        EXPECT_EQ(d.picture, "ailments/ailment1") << h;
    }
}

TEST(WardMissions, TheWardShowsItsHospitalsLookAndTwoPatientsWithMissions) {
    WardRig rig(6);
    auto& lm = rig.lm();
    for (int i = 0; i < 8; ++i) {
        // Hospital 6 sits at index 5. The hospital backgrounds all stay off until the visit
        // starts.
        EXPECT_EQ(lm.receptionBackgrounds[size_t(i)]->activeSelf(), i == 5) << i;
        EXPECT_FALSE(lm.hospitalBackgrounds[size_t(i)]->activeSelf()) << i;
    }
    ASSERT_TRUE(lm.patient && lm.nextPatient);
    EXPECT_EQ(lm.patient->name(), "Patient");
    EXPECT_EQ(lm.nextPatient->name(), "NextPatient");
    EXPECT_FALSE(lm.patient->Get<ward::Patient>()->characterMissionItems.empty());
    EXPECT_FALSE(lm.nextPatient->Get<ward::Patient>()->characterMissionItems.empty());
    EXPECT_EQ(lm.patient->localPosition().x, ward::kReceptionX);
    EXPECT_EQ(lm.nextPatient->localPosition().x, ward::kNextPatientX);
    rig.StartVisit();
    EXPECT_TRUE(lm.hospitalBackgrounds[5]->activeSelf());
}

TEST(WardMissions, PuttingAwayTweezersOrClampHidesTheirPutAwayArea) {
    WardRig rig;
    auto& lm = rig.lm();
    rig.StartVisit();
    auto& p = rig.patient();
    p.removedThorns->SetActive(true);
    p.removedCreatures->SetActive(true);
    // An item with no put-away area comes first, to show that only the matching tool hides
    // something.
    lm.TurnOffAdditionalItems(p.cremeItem.get());
    EXPECT_TRUE(p.removedThorns->activeSelf());
    EXPECT_TRUE(p.removedCreatures->activeSelf());
    lm.TurnOffAdditionalItems(p.pincetteItem.get());
    EXPECT_FALSE(p.removedThorns->activeSelf());
    lm.TurnOffAdditionalItems(p.clampItem.get());
    EXPECT_FALSE(p.removedCreatures->activeSelf());
}
