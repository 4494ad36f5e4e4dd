// Hold-over tools: counting only while held, progress kept across breaks, the working effects, and
// the multi-wound tools.
#include "tool_rig.hpp"

namespace toolstest {
namespace {

// Builds one hold-over tool and drives it by position and hold flag instead of finger moves, so a
// test can count the physics steps it spends over a spot. HoldTool must run before the other
// helpers, since they use the tool and component it stores.
struct HoldRig : ToolRig {
    Object* tool = nullptr;
    tools::HoldingItemOverItem* hold = nullptr;

    tools::HoldingItemOverItem& HoldTool(const std::string& name, float neededTime) {
        tool = &Tool(name, {-5, -5, 0});
        tool->Add<eng::Animator>().SetController(
            Poses({"Idle", "NoseDropsActive", "NoseDropsInactive", "CremeActive", "CremeIdle"}));
        // The tests reach these images as child 0 and child 1 of the tool, so the order in which
        // they are created matters.
        Object& light = world.Create("Light", tool);
        light.Add<eng::Image>().raycastTarget = false;
        Object& second = world.Create("Second", tool);
        second.Add<eng::Image>().raycastTarget = false;
        hold = &tool->Add<tools::HoldingItemOverItem>();
        hold->neededTime = neededTime;
        // The game starts after the needed time is set, and the wait afterwards lets the start
        // pass before a test brings the tool to a spot.
        hold->HoldingItemStartGame();
        Seconds(0.62f);
        return *hold;
    }
    // Sets the flag without any press, so the tool counts as held while no finger leads it.
    void Held(bool on) { ToolRig::Drag(*tool).isHoldingItem = on; }
    // The tool over an object for a number of physics steps.
    void Over(Object& spot, int steps) {
        // The position is set once, before the steps. The first of them begins the contact and
        // does not count, so n steps over a new spot give n - 1 steps of progress.
        tool->SetPosition(spot.position());
        Step(steps);
    }
    void Away(int steps = 1) {
        tool->SetPosition({-5, -5, 0});
        Step(steps);
    }
    float Bar() const { return ward.barFill->Get<eng::Image>()->fillAmount; }
    // Wounds, each with a highlight child; their own image shows the wound.
    std::vector<Object*> Wounds(int n, const char* name = "Wound") {
        std::vector<Object*> out;
        for (int k = 0; k < n; ++k) {
            // The wounds stand 3 units apart, so the tool touches one at a time. Four of them are
            // at x -6, -3, 0 and 3.
            Object& w = Part(name, {float(k) * 3 - 6, 4, 0});
            w.Add<eng::Image>().sprite = "scratch";
            Object& h = world.Create("Highlight", &w);
            // The highlights start switched on, so a test can see which ones the tool turns off
            // when a wound is done.
            Highlight(h).SetEnabled(true);
            hold->wounds.push_back(&w);
            out.push_back(&w);
        }
        return out;
    }
};

TEST(ToolHold, NoseDropsKeepProgressAcrossBreaks) {
    HoldRig rig;
    Object& nose = rig.Part("Nose", {0, 0, 0});
    Object& drip = rig.world.Create("Drip", &nose);
    drip.Add<eng::Image>();
    rig.ward.parts[tools::PatientPart::Nose] = &nose;
    rig.HoldTool("NoseDropsBottle", 1);  // 50 steps of 0.02 s
    rig.Held(true);
    // Two rounds with a break between them show that leaving the nose stops the drops and their
    // sound but does not reset the progress.
    for (int round = 0; round < 2; ++round) {
        rig.Over(nose, 20);
        EXPECT_EQ(StateOf(*rig.tool), "NoseDropsActive");
        rig.Away();
        EXPECT_EQ(StateOf(*rig.tool), "NoseDropsInactive");
        EXPECT_EQ(rig.CueCount("StopNoseDropsSound"), round + 1);
    }
    EXPECT_EQ(rig.CueCount("PlayNoseDropsSound"), 2);
    // The step that begins a contact does not count: 19 steps a round.
    EXPECT_NEAR(rig.Bar(), 0.76f, 1e-4);
    EXPECT_EQ(rig.ward.finished, 0);
    // Fifty steps of 0.02 leave single precision just short of 1: the fifty-first finishes.
    rig.Over(nose, 13);
    // The 13 steps add 12 to the 38 already counted, which makes 50 and still leaves the item
    // open.
    EXPECT_EQ(rig.ward.finished, 0);
    rig.Step();
    EXPECT_EQ(rig.ward.finished, 1);
    EXPECT_FALSE(drip.Get<eng::Image>()->enabled());
    // The area goes off at the finish, and ten more steps with the tool on the spot must not
    // finish the item a second time.
    EXPECT_FALSE(nose.Get<eng::TriggerArea>()->enabled());
    rig.Step(10);
    EXPECT_EQ(rig.ward.finished, 1);
}

TEST(ToolHold, AFreeToolCountsNothingButTheLampStillClicks) {
    HoldRig rig;
    Object& ear = rig.Part("Ear", {0, 0, 0});
    rig.HoldTool("EarLamp", 1);
    rig.Held(false);
    // Thirty steps would be more than half of the needed second, yet the time stays at exactly 0
    // because the tool is not held.
    rig.Over(ear, 30);
    rig.Away();
    EXPECT_EQ(rig.hold->holdingTimeItemOne, 0);
    EXPECT_EQ(rig.CueCount("PlayTurnOnLampSound"), 2);  // on entering and on leaving
    rig.Held(true);
    rig.Over(ear, 5);
    EXPECT_TRUE(rig.tool->child(0)->Get<eng::Image>()->enabled());  // its light
    // The tool stays over the ear, so it is the lifting finger that must put out the light and not
    // the end of the contact.
    rig.Tap();  // the finger lifts
    EXPECT_FALSE(rig.tool->child(0)->Get<eng::Image>()->enabled());
}

TEST(ToolHold, CreamHealsFiveWoundsAFifthOfTheTimeEach) {
    HoldRig rig;
    rig.HoldTool("Creme", 10);
    auto wounds = rig.Wounds(4);
    // The fifth wound has another name, so it is built by hand. It takes the next spot in the row,
    // x 6, and must join the list before any healing starts, so that each share is 10 s / 5 = 2 s.
    Object& thornWound = rig.Part("ThornWound", {6, 4, 0});
    thornWound.Add<eng::Image>().sprite = "scratch";
    rig.Highlight(rig.world.Create("Highlight", &thornWound)).SetEnabled(true);
    rig.hold->wounds.push_back(&thornWound);
    wounds.push_back(&thornWound);
    rig.Held(true);
    // 2 s each: 100 steps, and one more that finds the share complete.
    for (int k = 0; k < 4; ++k) {
        // These 99 steps count 98, or 1.96 s, so the wound must still be open. The two steps after
        // them bring the count to 100.
        rig.Over(*wounds[k], 99);
        EXPECT_FALSE(rig.hold->IsDone(k));
        rig.Step(2);
        EXPECT_TRUE(rig.hold->IsDone(k));
        EXPECT_EQ(wounds[k]->Get<eng::Image>()->sprite, "FixedThornAndWound");
        EXPECT_TRUE(wounds[k]->child(0)->Get<eng::Image>()->enabled());  // a plain wound keeps its mark
    }
    // Four of five shares are done, so the bar stands near 0.8, and the ward is not yet asked to
    // fill it.
    EXPECT_NEAR(rig.Bar(), 0.8f, 0.01f);
    EXPECT_TRUE(rig.ward.fills.empty());
    EXPECT_TRUE(rig.Logged("Zavrseno drzanje item 4!"));
    rig.Over(thornWound, 102);
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{1}));
    // Unlike the plain wounds above, this one loses its highlight when it is healed.
    EXPECT_FALSE(thornWound.child(0)->Get<eng::Image>()->enabled());
    EXPECT_TRUE(rig.Logged("Zavrseno drzanje item 5!"));
    EXPECT_EQ(StateOf(*rig.tool), "CremeIdle");
    EXPECT_GE(rig.CueCount("StopCremeSound"), 5);
}

TEST(ToolHold, CottonStickGetsDirtierWithEachOfItsFirstFourWounds) {
    HoldRig rig;
    rig.HoldTool("CottonStickItem", 0.4f);  // a tenth of a second a wound
    auto wounds = rig.Wounds(4, "SmallWound");
    // The first image starts clear, so its alpha shows the dirt added by each wound.
    rig.tool->child(0)->Get<eng::Image>()->color.a = 0;
    rig.Held(true);
    for (int k = 0; k < 4; ++k) {
        // A share is 0.4 s / 4 = 0.1 s, or 5 steps. Eight steps count 7, which leaves room for
        // rounding.
        rig.Over(*wounds[k], 8);
        // Both images are expected at the same alpha, 0.25 after the first wound and 1 after the
        // fourth, though the test cleared just the first of them.
        EXPECT_NEAR(rig.tool->child(0)->Get<eng::Image>()->color.a, 0.25f * float(k + 1), 1e-5);
        EXPECT_NEAR(rig.tool->child(1)->Get<eng::Image>()->color.a, 0.25f * float(k + 1), 1e-5);
        EXPECT_FALSE(wounds[k]->child(0)->Get<eng::Image>()->enabled());
    }
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{1}));
}

TEST(ToolHold, AlcoholCottonSparklesEachWoundAndStopsRubbingOnRelease) {
    HoldRig rig;
    rig.HoldTool("AlcoholCoton", 1);
    auto wounds = rig.Wounds(2);
    rig.Held(true);
    rig.Over(*wounds[0], 10);
    EXPECT_EQ(rig.CueCount("PlayRubbingSound"), 1);
    rig.Tap();  // let go over the wound
    EXPECT_EQ(rig.CueCount("StopRubbingSound"), 1);
    EXPECT_FALSE(rig.hold->droppingStarted);
    // The release stopped the sound and the rubbing state, but the wound is still completed by the
    // steps that follow over it.
    rig.Step(20);
    EXPECT_TRUE(rig.hold->item1Done);
    EXPECT_TRUE(rig.SparklePlayed());
    EXPECT_NEAR(rig.ward.sparkle->position().x, wounds[0]->position().x, 1e-4);
    EXPECT_TRUE(rig.ward.fills.empty());
    rig.Over(*wounds[1], 30);
    // The sparkle is a single object that moves on: it sat on the first wound and must now be on
    // the second.
    EXPECT_NEAR(rig.ward.sparkle->position().x, wounds[1]->position().x, 1e-4);
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{1}));
}

TEST(ToolHold, EyeDropsPlayNothingAndNeedBothEyes) {
    HoldRig rig;
    Object& left = rig.Part("LeftEye", {-2, 0, 0});
    Object& right = rig.Part("RightEye", {4, 0, 0});
    rig.HoldTool("EyeDropsBottle", 1);
    rig.Held(true);
    // Thirty steps count 29, or 0.58 s. That completes one eye although the tool needs 1 s in all,
    // so the time is shared between the eyes, and the bar is not filled until the second is done.
    rig.Over(left, 30);
    EXPECT_TRUE(rig.hold->item1Done);
    EXPECT_TRUE(rig.ward.fills.empty());
    rig.Over(right, 30);
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{1}));
    EXPECT_TRUE(rig.cues.empty());
    EXPECT_FALSE(rig.SparklePlayed());
}

TEST(ToolHold, UltrasoundRunsItsSoundEvenWhenFreeAndFinishesOnce) {
    HoldRig rig;
    Object& stomach = rig.Part("StomackPlace", {0, 0, 0});
    auto& mark = stomach.Add<eng::Image>();
    rig.HoldTool("UltraSound", 0.2f);
    rig.Over(stomach, 2);  // not held: the sound still starts
    EXPECT_EQ(rig.CueCount("PlayUltrasoundSound"), 1);
    EXPECT_FALSE(mark.enabled());
    rig.Away();
    // Leaving the spot brings its mark back, so the player can see again where the tool belongs.
    EXPECT_TRUE(mark.enabled());
    rig.Held(true);
    // The needed 0.2 s are 10 steps, so 15 go past the finish, and the count of 1 shows that the
    // extra steps do not end the item again.
    rig.Over(stomach, 15);
    EXPECT_EQ(rig.ward.finished, 1);
    EXPECT_EQ(rig.CueCount("StopUltrasoundSound"), 3);  // left once, finished, and the area went off
}

TEST(ToolHold, MouthSprayOpensTheMouthAndStopsOnRelease) {
    HoldRig spray;
    Object& mouth = spray.Part("Mouth", {0, 0, 0});
    mouth.Add<eng::Animator>().SetController(Poses({"MouthClosed", "MouthOpen"}));
    spray.ward.parts[tools::PatientPart::Mouth] = &mouth;
    spray.HoldTool("MouthSpray", 1);
    Object& cloud = *spray.tool->child(0);
    auto& emitter = cloud.Add<eng::ParticleEmitter>();
    // The emitter is stopped first, so finding it emitting later proves that the spray started it.
    emitter.Stop();
    spray.Held(true);
    // Ten steps are far from the 50 that 1 s needs, so what ends the spray below is the release
    // and not a finished item.
    spray.Over(mouth, 10);
    EXPECT_EQ(StateOf(mouth), "MouthOpen");
    EXPECT_TRUE(emitter.isEmitting());
    spray.Tap();
    EXPECT_EQ(StateOf(mouth), "MouthClosed");
    EXPECT_FALSE(emitter.isEmitting());
    EXPECT_EQ(spray.CueCount("StopSpraySound"), 1);
}

}  // namespace
}  // namespace toolstest

namespace toolstest {
namespace {

TEST(ToolHold, NothingCountsUnderAPopUp) {
    // A held tool over its spot, and a shaver over its wound, while a pop-up is open.
    HoldRig hold;
    Object& nose = hold.Part("Nose", {0, 0, 0});
    hold.HoldTool("NoseDropsBottle", 0.2f);
    hold.Held(true);
    // Two steps begin the contact and count once, 0.02 s of the 0.2 s needed, so the item is under
    // way when the pop-up opens.
    hold.Over(nose, 2);
    ASSERT_EQ(hold.CueCount("PlayNoseDropsSound"), 1);
    hold.ward.popup = true;
    // Thirty steps are three times the needed 10, so the item would finish here if time still
    // counted under the pop-up.
    hold.Step(30);
    EXPECT_EQ(hold.ward.finished, 0);
    EXPECT_LT(hold.hold->holdingTimeItemOne, 0.1f);
    EXPECT_EQ(hold.CueCount("StopNoseDropsSound"), 1) << "the drops stop dripping under the pop-up";
    hold.ward.popup = false;
    // The tool has not moved since the pop-up opened. Counting must go on by itself once it
    // closes, without leaving the nose and touching it again.
    hold.Step(15);
    EXPECT_EQ(hold.ward.finished, 1);

    ToolRig rub;
    Object& shaver = rub.Tool("ShawingItem", {-6, -6, 0});
    shaver.Add<tools::ShawingItem>();
    // Nobody holds the shaver, so returning is switched off to keep it on the wound for all 30
    // steps.
    ToolRig::Drag(shaver).returnToStartPosition = false;
    Object& wound = rub.Part("Wound", {2, 0, 0});
    wound.Add<tools::ShawingWound>().shawingSpeed = 5;
    rub.ward.popup = true;
    shaver.SetPosition(wound.position());
    rub.Step(30);
    // The contact itself begins under the pop-up here, so the wound must show no progress at all,
    // whereas the nose drops above had a little from before.
    EXPECT_EQ(wound.Get<tools::ShawingWound>()->percentageShawed, 0);
    EXPECT_TRUE(rub.ward.fills.empty());
}

}  // namespace
}  // namespace toolstest
