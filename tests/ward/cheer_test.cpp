// How the ward answers: each item fades the marks it cures and no others, the last leaves a
// beaming patient with every mark gone, and the star of the high five lands in the counter before
// the visit stores it; the new-hospital banner shows the hospital it announces; a touch on the
// patient is answered.
#include <gtest/gtest.h>

#include "tools/item_drag.hpp"
#include "ward/cheer.hpp"
#include "ward_rig.hpp"

using wardtest::WardRig;

namespace {

// The most opaque image at or below an object.
float Opacity(eng::Object* o) {
    float a = 0;
    for (auto* i : o->GetAll<eng::Image>()) a = std::max(a, i->color.a);
    for (eng::Object* c : o->children()) a = std::max(a, Opacity(c));
    return a;
}

uint64_t Count(WardRig& rig, const char* cue) { return rig.game().cues().Count(cue); }

}  // namespace

TEST(WardCheer, EachItemFadesItsOwnMarksAndTheLastLeavesABeamingPatient) {
    WardRig rig;
    rig.StartVisit();
    auto& lm = rig.lm();
    auto& p = rig.patient();
    // Mission 0's markings, whichever mission this patient drew.
    for (auto* m : {p.forhead.get(), p.nose.get(), p.sirupHolder.get(), p.thermometerHolder.get()}) m->SetActive(true);
    rig.UseItems({p.iceBag.get(), p.noseDropsBottle.get(), p.spoon.get()});
    const float fever = Opacity(p.forhead.get()), runny = Opacity(p.nose.get());
    ASSERT_GT(fever, 0.5f);
    ASSERT_GT(runny, 0.5f);

    const uint64_t chimes = Count(rig, "PlaySuccessSound");
    lm.FinishedUsingItem();  // the ice bag: its thermometer wait, the sparkle, then the fade
    rig.Seconds(2.8f);
    EXPECT_EQ(Opacity(p.forhead.get()), 0.0f) << "the fever is gone by the end of its item";
    EXPECT_EQ(Opacity(p.nose.get()), runny) << "the runny nose is another item's";
    EXPECT_GT(Count(rig, "PlaySuccessSound"), chimes);
    EXPECT_GT(rig.game().cues().Count(p.object().Get<ward::PatientCheer>()->relievedCue), 0u);

    lm.FinishedUsingItem();  // the nose drops
    rig.Seconds(2.8f);
    EXPECT_EQ(Opacity(p.nose.get()), 0.0f);
    EXPECT_GT(Opacity(p.sirupHolder.get()), 0.5f);

    lm.FinishedUsingItem();  // the spoon, the last item
    rig.Seconds(2.2f);
    EXPECT_GT(rig.Until([&] { return Opacity(p.sirupHolder.get()) == 0 && Opacity(p.thermometerHolder.get()) == 0; }, 1),
              -1.0f);
    EXPECT_TRUE(p.highfiveHand->activeSelf());
    EXPECT_EQ(rig.State(p.mouth.get()), "MouthOpen") << "the ward's own mouth state is kept";
    EXPECT_EQ(rig.State(p.mouth.get(), 1), "Beaming");
    EXPECT_FALSE(p.mouth->Find("MouthOpenImage")->activeSelf()) << "no 'aah' at the happy moment";
    EXPECT_TRUE(p.mouth->Find("MouthSmileImage")->activeSelf());
    EXPECT_GT(rig.game().cues().Count(p.object().Get<ward::PatientCheer>()->laughCue), 0u);
}

TEST(WardCheer, TheStarLandsInTheCounterAndTheBannerShowsTheNewHospital) {
    WardRig rig;
    EXPECT_GT(Count(rig, "PlayBubbleSound"), 0u) << "the patient's thought bubble pops up at the reception";
    core::Game(rig.world()).numberOfStars = 4;
    rig.StartVisit();
    auto& lm = rig.lm();
    lm.currentMissionItemIndex = int(lm.missionItems.size()) - 1;
    lm.FinishedUsingItem();
    rig.Seconds(2.1f);
    auto* counter = rig.Get<eng::Text>("Canvas/StarCounter/NumberOfStarsText");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text, "4");
    rig.HighFive();
    const float landed = rig.Until([&] { return counter->text == "5"; }, 3);
    EXPECT_GT(landed, 1.2f);
    EXPECT_LT(landed, 2.4f) << "before the visit stores the star";
    EXPECT_GT(Count(rig, "PlayStarSound"), 0u);
    rig.Seconds(2.6f - landed);
    auto* picture = rig.Get<eng::Image>("Canvas/NewHospitalUnlockedAnimationHolder/Banner/Ribbon/HospitalPicture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->sprite, "map/hospital2");
    EXPECT_EQ(core::Game(rig.world()).numberOfStars, 5);
    EXPECT_EQ(counter->text, "5");
}

// A press on the patient in the treatment room that no tool takes squashes it and gets a voice;
// a press on a tool leaves it alone.
TEST(WardCheer, ATouchOnThePatientNoToolTakesSquashesItAndItSpeaks) {
    WardRig rig;
    auto& p = rig.patient();
    auto* cheer = p.object().Get<ward::PatientCheer>();
    auto* dev = rig.world().device();
    auto screenOf = [&](eng::Object& o) {
        eng::Vec3 c[4];
        o.WorldCorners(c);
        return rig.world().WorldToScreen({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0});
    };
    auto press = [&](eng::Vec2 at) {
        dev->Inject({plat::DeviceEvent::Kind::PointerDown, at.x, at.y});
        rig.Frames(1);
        dev->Inject({plat::DeviceEvent::Kind::PointerUp, at.x, at.y});
    };
    rig.StartVisit();
    const eng::Vec2 belly = screenOf(*p.object().FindDescendant("Body"));
    const uint64_t said = Count(rig, cheer->hurtCue.c_str());  // the visit starts with an "ouch"
    bool squashed = false;
    press(belly);
    for (int i = 0; i < 10; ++i) {
        rig.Frames(1);
        squashed = squashed || std::fabs(p.object().poseScale().y - 1) > 0.02f;
    }
    EXPECT_TRUE(squashed);
    EXPECT_EQ(Count(rig, cheer->hurtCue.c_str()), said + 1);
    press(belly);  // straight again: the squash, but no second voice yet
    rig.Seconds(0.5f);
    EXPECT_EQ(Count(rig, cheer->hurtCue.c_str()), said + 1);
    EXPECT_NEAR(p.object().poseScale().y, 1, 1e-4) << "back to its shape";

    rig.Seconds(1);
    // The first tool, held over the belly: the press is the tool's.
    eng::Object* tool = rig.lm().missionItems[0].get();
    ASSERT_TRUE(tool && tool->activeInHierarchy() && tool->Get<tools::ItemDragScritp>());
    tool->SetPosition(p.object().FindDescendant("Body")->position() + eng::Vec3{0, 0, 20});
    press(screenOf(*tool));
    rig.Seconds(0.2f);
    EXPECT_EQ(Count(rig, cheer->hurtCue.c_str()), said + 1) << "the tool took that press";
}
