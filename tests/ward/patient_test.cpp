// Patients on their own: the walk in, the high-five handler, the pupils.
#include <gtest/gtest.h>

#include <cmath>

#include "ward_rig.hpp"

using wardtest::WardRig;

// Runs patients in the real ward scene, stepping frames by hand and reading back positions,
// animator states and buttons. The walk is followed frame by frame until the next patient takes
// over as the current one. High fives are counted through the interstitial ads they trigger, and
// the pupils are steered with injected pointer events, once at the normal frame time and once with
// a single long frame.
TEST(WardPatient, WalkingInTakesFiftyTwoStepsAndEnablesTheButtonsOnlyOnArrival) {
    WardRig rig;
    auto& lm = rig.lm();
    eng::Object* next = lm.nextPatient.get();
    eng::Object* holder = next->parent();
    // Both buttons start switched off, so finding them on at the end proves that the arrival
    // enabled them.
    holder->Get<eng::Button>()->SetInteractable(false);
    lm.playPatientButton1->Get<eng::Button>()->SetInteractable(false);
    next->Get<ward::Patient>()->CharacterComingToOrdination();
    EXPECT_EQ(rig.State(next), "CharacterWalking");
    int steps = 0;
    float lastX = next->localPosition().x;
    // Arrival renames the patient, which ends the loop; the cap of 100 stops a walk that never
    // arrives.
    while (next->name() == "NextPatient" && steps < 100) {
        EXPECT_FALSE(rig.ButtonOn(holder)) << "still walking";
        EXPECT_FALSE(rig.ButtonOn(lm.playPatientButton1));
        rig.Frames(1);
        // Only frames that moved the patient count. The last step and its snap to the reception
        // spot fall in one frame and so count once.
        if (next->localPosition().x != lastX) ++steps, lastX = next->localPosition().x;
    }
    EXPECT_EQ(steps, 52) << "52 steps of 17; the last one ends at -31 and snaps to -17 in the same frame";
    EXPECT_EQ(next->localPosition().x, ward::kReceptionX);
    EXPECT_EQ(rig.State(next), "IdleState");
    EXPECT_EQ(lm.patient.get(), next);
    EXPECT_TRUE(rig.ButtonOn(holder));
    EXPECT_TRUE(rig.ButtonOn(lm.playPatientButton1));
}

TEST(WardPatient, EveryPatientAnswersItsOwnHighFiveOnce) {
    WardRig rig;
    auto& lm = rig.lm();
    auto& p = rig.patient();
    p.highfiveHand->SetActive(true);
    // Ads may already have been shown since launch, so the counts are compared with this starting
    // value.
    const int ads = rig.game().ads().interstitials();
    p.HighFiveButtonObject()->Get<eng::Button>()->Click();
    EXPECT_EQ(rig.game().ads().interstitials(), ads + 1) << "one handler, one high five";
    // The next patient has its own handler too.
    auto* next = lm.nextPatient->Get<ward::Patient>();
    next->highfiveHand->SetActive(true);
    next->HighFiveButtonObject()->Get<eng::Button>()->Click();
    EXPECT_EQ(rig.game().ads().interstitials(), ads + 2);
}

TEST(WardPatient, PupilsFollowTheHeldPointerWithinTheirLimitAndGlideBack) {
    WardRig rig;
    auto& p = rig.patient();
    eng::Object* eye = p.object().FindDescendant("PupilLeft");
    auto* follow = eye->Get<ward::EyesFollow>();
    ASSERT_TRUE(follow && follow->reference);
    auto dist = [&] {
        // The rest position is read afresh on each call, because it moves with the patient.
        const eng::Vec3 rest = follow->reference->position();
        eng::Vec3 e = eye->position();
        return std::hypot(e.x - rest.x, e.y - rest.y);
    };
    auto* dev = rig.world().device();
    dev->Inject({plat::DeviceEvent::Kind::PointerDown, 530, 900});  // top right of the screen
    rig.Seconds(1);
    // The pointer is far beyond the pupil's reach, so after a second the pupil should sit within a
    // tenth of its limit.
    EXPECT_NEAR(dist(), follow->limit, follow->limit * 0.1f);
    EXPECT_GT(eye->position().x, follow->reference->position().x);
    EXPECT_GT(eye->position().y, follow->reference->position().y);
    dev->Inject({plat::DeviceEvent::Kind::PointerUp, 530, 900});
    rig.Seconds(1);
    EXPECT_LT(dist(), follow->limit * 0.1f);
}

TEST(WardPatient, ASlowFrameBringsThePupilsToTheirTargetAndNoFurther) {
    WardRig rig;
    eng::Object* eye = rig.patient().object().FindDescendant("PupilLeft");
    auto* follow = eye->Get<ward::EyesFollow>();
    ASSERT_TRUE(follow && follow->reference);
    auto* dev = rig.world().device();
    dev->Inject({plat::DeviceEvent::Kind::PointerDown, 530, 900});
    // Unclamped, a factor of 4 would carry the pupil three times the distance past its target,
    // well outside the limit.
    rig.world().Frame(0.2f);  // factor x frame time is 4 here: a step four times the way
    const eng::Vec3 rest = follow->reference->position();
    const eng::Vec3 e = eye->position();
    // The extra thousandth only absorbs float rounding.
    EXPECT_LE(std::hypot(e.x - rest.x, e.y - rest.y), follow->limit * 1.001f);
    dev->Inject({plat::DeviceEvent::Kind::PointerUp, 530, 900});
    rig.world().Frame(0.2f);
    const eng::Vec3 home = follow->reference->position();  // the patient breathes: its rest moves
    EXPECT_NEAR(eye->position().x, home.x, 1e-4);
    EXPECT_NEAR(eye->position().y, home.y, 1e-4);
}
