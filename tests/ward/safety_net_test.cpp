// A mission item that cannot start is logged and skipped: the visit goes on to the next item, or
// to the high five after the last one.
#include <gtest/gtest.h>

#include "ward_rig.hpp"

using wardtest::WardRig;

namespace {

// Starts a bad mission item by hand in a running visit and checks that the reason is logged and
// the visit moves on. Each of three causes runs twice on a fresh rig, once with the cotton piece
// after the bad item and once with nothing after it.
TEST(WardSafetyNet, AnItemThatCannotStartIsSkippedAndTheVisitGoesOn) {
    struct Case {
        const char* what;
        const char* logged;
        // Called after the visit has started; it prepares the bad item on that rig's patient and
        // returns it, or null for a missing tool.
        eng::Object* (*item)(WardRig&);
    } cases[] = {
        {"no starter row", "has no item starter: skipped",
         [](WardRig& r) {
             eng::Object* lotion = r.patient().cremeItem.get();
             lotion->SetName("Lotion");
             return lotion;
         }},
        {"the tool missing from the patient", "is missing from the patient: skipped", [](WardRig&) {
             // The cast gives the lambda the return type that the function pointer needs; a bare
             // nullptr would not convert.
             return static_cast<eng::Object*>(nullptr);
         }},
        {"an object its row cannot start", "needs a HoldingItemOverItem: skipped",
         [](WardRig& r) { return &r.world().Create("EarLamp", r.patient().notAnimatedObjectsHolder.get()); }},
    };
    for (const Case& c : cases) {
        for (bool last : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (last ? ", the last item" : ", then the cotton piece"));
            WardRig rig;
            rig.StartVisit();
            auto& lm = rig.lm();
            eng::Object* bad = c.item(rig);
            eng::Object* cotton = rig.patient().cottonPieceItem.get();
            lm.missionItems = {bad};
            if (!last) lm.missionItems.push_back(cotton);
            // Switched off first, so that finding it active later proves the visit moved on to it.
            cotton->SetActive(false);
            lm.currentMissionItemIndex = 0;
            // Drops the launch's messages, so a match can only come from this start.
            rig.game().log().ClearCaptured();
            lm.StartAppropriateItemGame(bad);
            rig.Seconds(1);
            bool logged = false;
            for (auto& l : rig.game().log().captured()) logged = logged || l.find(c.logged) != std::string::npos;
            EXPECT_TRUE(logged);
            if (last) {
                EXPECT_TRUE(rig.patient().highfiveHand->activeSelf());
            } else {
                EXPECT_EQ(lm.currentMissionItemIndex, 1);
                EXPECT_TRUE(cotton->activeSelf());
                EXPECT_FALSE(rig.patient().highfiveHand->activeSelf());
            }
        }
    }
}

}  // namespace
