// The plaster and food strips in the real ward, played by finger: a drag out of a strip makes a
// copy that follows the finger, a swipe along it scrolls; plasters stick to sewn wounds, foods are
// eaten at the mouth; a copy let go anywhere else goes.
#include <algorithm>

#include "../ward/ward_rig.hpp"
#include "tools/plaster.hpp"

namespace {

using eng::Object;
using eng::Vec2;
using K = plat::DeviceEvent::Kind;

class PanelRig : public wardtest::WardRig {
public:
    Vec2 finger;

    PanelRig() : WardRig(4) { StartVisit(); }

    // Starts a strip as the ward starts its item, as the visit's only item.
    void StartStrip(Object* strip) {
        UseItems({strip});
        lm().StartAppropriateItemGame(strip);
        Seconds(0.2f);
    }
    // The needle's two wounds, shown and sewn.
    std::vector<Object*> SewnWounds() {
        Object* holder = patient().needleHolder.get();
        holder->SetActive(true);
        std::vector<Object*> out;
        for (Object* w : holder->children()) {
            w->SetName("ShawedWound");
            out.push_back(w);
        }
        return out;
    }
    Vec2 ScreenOf(const Object& o) { return world().WorldToScreen(o.position()); }
    void Down(Vec2 p) {
        world().device()->Inject({K::PointerDown, p.x, p.y});
        finger = p;
        Frames(1);
    }
    void FingerTo(Vec2 to, int frames = 15) {
        Vec2 from = finger;
        for (int i = 1; i <= frames; ++i) {
            finger = eng::Lerp(from, to, float(i) / float(frames));
            world().device()->Inject({K::PointerMove, finger.x, finger.y});
            Frames(1);
        }
    }
    void Lift() {
        world().device()->Inject({K::PointerUp, finger.x, finger.y});
        Frames(1);
    }
    // Presses a picture, drags it up out of the strip and on to a point.
    void DragOut(const std::string& picture, Vec2 to) {
        Down(ScreenOf(*Find(picture)));
        FingerTo(finger + Vec2{0, 60}, 4);
        FingerTo(to);
        Seconds(0.3f);
    }
    // The copies out of the strips now (the originals stay inactive).
    std::vector<Object*> Copies() {
        std::vector<Object*> out;
        for (Object* o : lm().doctorMenu->children())
            if (o->activeSelf() && (o->name() == "Plaster" || o->name() == "Food")) out.push_back(o);
        return out;
    }
    bool Scrolls(Object* strip) { return strip->Get<eng::ScrollView>()->enabled(); }
    int Cues(const std::string& cue) { return int(game().cues().Count(cue)); }
    bool HighFiveShown() { return patient().highfiveHand->activeSelf(); }
};

TEST(PlasterStrip, TwoPlastersOnSewnWoundsEndTheItem) {
    PanelRig rig;
    auto wounds = rig.SewnWounds();
    Object* strip = rig.lm().plastersScrollRect.get();
    rig.StartStrip(strip);
    EXPECT_TRUE(rig.lm().plastersPlateHolder->activeSelf());
    EXPECT_FALSE(rig.lm().itemsProgressbar->activeSelf());

    rig.DragOut("PlasterHearts", rig.ScreenOf(*wounds[0]));
    ASSERT_EQ(wounds[0]->name(), "WoundFixed");
    Object* first = wounds[0]->children().back();
    EXPECT_EQ(first->name(), "Plaster");
    EXPECT_EQ(first->Get<eng::Image>()->sprite, "plasters/hearts");
    EXPECT_EQ(rig.Cues("PlayPlasterSound"), 1);
    rig.Lift();
    // Stuck, it stays when the finger lifts; the strip scrolls again.
    EXPECT_TRUE(first->activeInHierarchy());
    EXPECT_TRUE(rig.Scrolls(strip));

    // A second plaster on the same wound does nothing; let go, it goes.
    rig.DragOut("PlasterStars", rig.ScreenOf(*wounds[0]));
    EXPECT_EQ(rig.Cues("PlayPlasterSound"), 1);
    rig.Lift();
    rig.Frames(2);
    EXPECT_TRUE(rig.Copies().empty());

    rig.DragOut("PlasterStars", rig.ScreenOf(*wounds[1]));
    EXPECT_EQ(wounds[1]->name(), "WoundFixed");
    rig.Lift();
    EXPECT_EQ(rig.Cues("PlayPlasterSound"), 2);
    EXPECT_EQ(tools::Plaster::plastersPasted(rig.world()), 2);
    // The item ends 0.7 s after the second plaster (0.3 s already passed with the finger down).
    auto finishing = [&] { return rig.lm().IsSequenceRunning("FinishedUsingItemCoroutine"); };
    rig.Seconds(0.3f);
    EXPECT_FALSE(finishing());
    rig.Seconds(0.15f);
    EXPECT_TRUE(finishing());
    rig.Seconds(0.6f);
    EXPECT_TRUE(rig.HighFiveShown());
    // The plasters turned with their wounds and stay on them.
    for (Object* w : wounds) EXPECT_NEAR(w->children().back()->rotation(), w->rotation(), 1e-3);
}

TEST(PlasterStrip, ASwipeAlongTheStripScrollsAndACopyLetGoOverNothingGoes) {
    PanelRig rig;
    Object* strip = rig.lm().plastersScrollRect.get();
    rig.StartStrip(strip);
    Object* content = strip->Find("Content");
    const float before = content->anchoredPosition().x;

    // Along the strip: it scrolls, no copy.
    rig.Down(rig.ScreenOf(*rig.Find("PlasterDots")));
    rig.FingerTo(rig.finger + Vec2{-150, 8});
    EXPECT_TRUE(rig.Copies().empty());
    rig.Lift();
    EXPECT_LT(content->anchoredPosition().x, before - 100);

    // Out of it: a copy follows the finger, the strip holds still; let go over nothing, it goes.
    rig.DragOut("PlasterDots", rig.finger + Vec2{0, 250});
    ASSERT_EQ(rig.Copies().size(), 1u);
    EXPECT_FALSE(rig.Scrolls(strip));
    Object* copy = rig.Copies()[0];
    EXPECT_NEAR(rig.ScreenOf(*copy).y, rig.finger.y, 10);
    rig.Lift();
    rig.Frames(1);
    EXPECT_TRUE(rig.Copies().empty());
    EXPECT_TRUE(rig.Scrolls(strip));
    EXPECT_EQ(rig.Cues("PlayPlasterSound"), 0);
}

TEST(PlasterStrip, ASecondPressWhileACopyIsOutLetsTheFirstGo) {
    PanelRig rig;
    rig.StartStrip(rig.lm().foodScrollRect.get());
    rig.DragOut("FoodFish", rig.finger + Vec2{0, 250});
    ASSERT_EQ(rig.Copies().size(), 1u);
    // The finger lifts and presses again within one frame, on another picture.
    Vec2 at = rig.ScreenOf(*rig.Find("FoodApple"));
    rig.world().device()->Inject({K::PointerUp, rig.finger.x, rig.finger.y});
    rig.world().device()->Inject({K::PointerDown, at.x, at.y});
    rig.finger = at;
    rig.Frames(2);
    EXPECT_TRUE(rig.Copies().empty());
    rig.FingerTo(rig.finger + Vec2{0, 250});
    ASSERT_EQ(rig.Copies().size(), 1u);
    EXPECT_EQ(rig.Copies()[0]->Get<eng::Image>()->sprite, "food/apple");
    rig.Lift();
}

TEST(FoodStrip, FourFoodsFillTheBarInQuartersAndEndTheItem) {
    PanelRig rig;
    rig.StartStrip(rig.lm().foodScrollRect.get());
    EXPECT_TRUE(rig.lm().foodPlateHolder->activeSelf());
    EXPECT_TRUE(rig.lm().itemsProgressbar->activeSelf());
    Object* mouth = rig.patient().mouth.get();
    const float quarters[] = {0.26f, 0.52f, 0.78f};
    for (float q : quarters) {
        rig.DragOut("FoodCarrot", rig.ScreenOf(*mouth));
        rig.Seconds(0.3f);
        EXPECT_NEAR(rig.fill().fillAmount, q, 1e-4);
        EXPECT_EQ(rig.State(mouth), "MouthChew");
        EXPECT_EQ(rig.State(rig.Copies()[0]), "FoodEaten");
        // An eaten food brought back to the mouth feeds nothing more.
        rig.FingerTo(rig.ScreenOf(*mouth) + Vec2{0, -200});
        rig.FingerTo(rig.ScreenOf(*mouth));
        rig.Seconds(0.4f);
        EXPECT_NEAR(rig.fill().fillAmount, q, 1e-4);
        rig.Lift();
        rig.Frames(1);
        EXPECT_TRUE(rig.Copies().empty()) << "the eaten food goes when the finger lifts";
    }
    EXPECT_EQ(rig.Cues("PlayChewingSound"), 3);
    rig.DragOut("FoodCheese", rig.ScreenOf(*mouth));
    rig.Lift();
    rig.Seconds(2.5f);
    EXPECT_TRUE(rig.HighFiveShown());

    // At a full bar a food is not eaten.
    rig.fill().fillAmount = 1;
    rig.StartStrip(rig.lm().foodScrollRect.get());
    rig.fill().fillAmount = 1;
    rig.DragOut("FoodCheese", rig.ScreenOf(*mouth));
    EXPECT_EQ(rig.Cues("PlayChewingSound"), 4);
    rig.Lift();
}

}  // namespace
