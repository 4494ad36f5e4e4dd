// The shaver and the tick spray, counted by the marks; and the thermometer.
#include "tool_rig.hpp"

namespace toolstest {
namespace {

// Sets up a rubbing tool and the marks it works on. Both the shaver and the spray carry the same
// ShawingItem component here, so the object's name alone tells them apart.
struct RubRig : ToolRig {
    Object* tool = nullptr;
    eng::ParticleEmitter* effect = nullptr;

    Object& RubTool(const std::string& name) {
        tool = &Tool(name, {-6, -6, 0});
        tool->Add<tools::ShawingItem>().StartShawingWoundsGame();
        Object& fx = world.Create("Effect", tool);
        effect = &fx.Add<eng::ParticleEmitter>();
        // The emitter is stopped at once, so when a test later sees it emitting, the rubbing has
        // started it.
        effect->Stop();
        Seconds(0.22f);
        return *tool;
    }
    // A mark under a parent whose image is the shaved picture, invisible at first.
    Object& Mark(const std::string& name, Vec3 pos, float speed) {
        Object& shaved = world.Create("Shaved", patient);
        shaved.Add<eng::Image>().color.a = 0;
        Object& m = Part(name, pos, {1, 1}, &shaved);
        // The speed is the share of the mark done per second: 2 takes half a second and 5 a fifth.
        m.Add<tools::ShawingWound>().shawingSpeed = speed;
        return m;
    }
    void At(Vec3 p, int steps = 1) {
        tool->SetPosition(p);
        Step(steps);
    }
    void Away() { At({-6, -6, 0}); }
};

TEST(ToolRub, ShavingAWoundFillsHalfTheBarAndVibratesOnlyWhileUnfinished) {
    RubRig rig;
    rig.RubTool("ShawingItem");
    // No finger holds the tool, so its return to the start is switched off and it stays on the
    // mark where the test puts it.
    ToolRig::Drag(*rig.tool).returnToStartPosition = false;
    Object& wound = rig.Mark("Wound", {2, 0, 0}, 2);  // half a second
    EXPECT_TRUE(rig.ward.bar->activeSelf());
    rig.At(wound.position());
    EXPECT_EQ(rig.CueCount("PlayShavingSound"), 1);
    EXPECT_TRUE(rig.effect->isEmitting());
    // The step inside At only makes the contact. Each step after it adds 0.02 * 2 = 0.04, so 24 of
    // them reach 0.96 and the wound is still unfinished.
    rig.Step(24);
    EXPECT_TRUE(rig.ward.fills.empty());
    EXPECT_EQ(rig.device.vibrations, 24);
    rig.Step();  // the 25th step of 0.02 s finishes it
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{0.5f}));
    EXPECT_EQ(rig.CueCount("StopShavingSound"), 1);
    EXPECT_TRUE(rig.effect->isEmitting());  // the debris runs on until the shaver leaves
    rig.Step(20);
    // The 20 extra steps add neither vibration nor colour. The picture stays at 25 * 0.02 = 0.5,
    // the value it had when the wound was finished.
    EXPECT_EQ(rig.device.vibrations, 25);
    EXPECT_NEAR(wound.parent()->Get<eng::Image>()->color.a, 0.5f, 1e-4);  // 0.02 a step
    rig.Away();
    EXPECT_FALSE(rig.effect->isEmitting());
    rig.At(wound.position(), 5);
    EXPECT_EQ(rig.CueCount("PlayShavingSound"), 1);  // a finished wound stays quiet
    EXPECT_EQ(rig.device.vibrations, 25);
    Object& second = rig.Mark("Wound", {-2, 0, 0}, 2);
    rig.At(second.position(), 30);
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{0.5f, 0.5f}));
}

TEST(ToolRub, SprayingATickRemovesItAndItsCloudLater) {
    RubRig rig;
    rig.RubTool("TickRemovalBottle");
    ToolRig::Drag(*rig.tool).returnToStartPosition = false;
    // A Ref turns false once its object is destroyed, so it can be tested after the tick is gone.
    eng::Ref<Object> tick = &rig.Mark("Tick", {2, 0, 0}, 5);  // a fifth of a second
    // One step of contact and three of spraying at 0.1 each leave the tick unfinished when the
    // bottle moves away.
    rig.At(tick->position(), 4);
    EXPECT_EQ(rig.CueCount("PlaySpraySound"), 1);
    EXPECT_TRUE(rig.effect->isEmitting());
    rig.Away();
    EXPECT_EQ(rig.CueCount("StopSpraySound"), 1);  // at once
    // Away has already used one step of 0.02 s, so this checks at 0.28 s and the next wait at 0.34
    // s, on either side of the 0.3 s delay.
    rig.Seconds(0.26f);
    EXPECT_TRUE(rig.effect->isEmitting());
    rig.Seconds(0.06f);
    EXPECT_FALSE(rig.effect->isEmitting());  // the cloud 0.3 s later

    rig.At(tick->position());
    // The loop stops on the step that fills the bar, so the waits below count from that moment:
    // the tick is still there at 0.28 s and gone at 0.32 s.
    for (int i = 0; i < 20 && rig.ward.fills.empty(); ++i) rig.Step();
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{0.2f}));
    EXPECT_EQ(rig.CueCount("PlayTickRemoveSound"), 1);
    rig.Seconds(0.28f);
    EXPECT_TRUE(tick);
    rig.Seconds(0.04f);
    EXPECT_FALSE(tick);
    EXPECT_FALSE(rig.effect->isEmitting());
    EXPECT_GE(rig.CueCount("StopSpraySound"), 2);
}

TEST(ToolRub, FiveTicksFillTheBarInFifths) {
    RubRig rig;
    rig.RubTool("TickRemovalBottle");
    ToolRig::Drag(*rig.tool).returnToStartPosition = false;
    for (int k = 0; k < 5; ++k) {
        Object& tick = rig.Mark("Tick", {float(k) * 2 - 4, 3, 0}, 5);
        // One step makes the contact, ten finish the tick at 0.1 each, and three are spare.
        rig.At(tick.position(), 14);
        rig.Away();
    }
    EXPECT_EQ(rig.ward.fills, std::vector<float>(5, 0.2f));
    // The spray only works on ticks, the shaver only on wounds.
    Object& wound = rig.Mark("Wound", {0, -3, 0}, 5);
    rig.At(wound.position(), 20);
    EXPECT_EQ(wound.Get<tools::ShawingWound>()->percentageShawed, 0);
}

TEST(ToolThermometer, SnapsIntoTheMouthAndFillsInSinglePrecisionSteps) {
    struct Row {
        float start;
        // Even a thermometer that starts full takes one step before it finishes, and the other
        // starts take 51 and 26. The counts are compared exactly, so a change in how the fill is
        // added up can break them.
        int steps;
    } rows[] = {{0, 51}, {0.5f, 26}, {1, 1}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.start);
        ToolRig rig;
        Object& mouth = rig.Part("Mouth", {0, 3, 0});
        mouth.Add<eng::Animator>().SetController(Poses({"MouthClosed", "MouthOpen"}));
        Object& other = rig.Part("Nose", {3, -3, 0});
        Object& tool = rig.Tool("ThermometerItem", {-3, -3, 0});
        auto& thermo = tool.Add<tools::ThermometerItem>();
        ToolRig::Drag(tool).returnToStartPosition = false;
        rig.ward.thermometer->Get<eng::Image>()->fillAmount = r.start;
        // Resting on the nose must not start the filling, which shows that the tool reacts to the
        // mouth and not to just any part.
        tool.SetPosition(other.position());
        rig.Step(3);
        EXPECT_FALSE(thermo.IsSequenceRunning("FillThermometerCoroutine"));
        // The tool is placed half a unit below the mouth, so the check at y = 3 proves that it was
        // pulled into place.
        tool.SetPosition({0, 2.5f, 0});
        rig.Step();
        EXPECT_NEAR(tool.position().y, 3, 1e-5);  // on the mouth
        EXPECT_EQ(ToolRig::Drag(tool).draggingSpeed, 0);
        EXPECT_EQ(StateOf(mouth), "MouthOpen");
        EXPECT_EQ(rig.CueCount("PlayThermometerFillSound"), 1);
        // A finger dragging it now moves it nowhere.
        ToolRig::Drag(tool).isHoldingItem = true;
        // The tool counts as held, but its dragging speed is 0 after the snap, so the drag has no
        // effect.
        ToolRig::Drag(tool).DragTo({0, 0});
        EXPECT_NEAR(tool.position().y, 3, 1e-5);
        rig.Seconds(1.2f);
        EXPECT_EQ(thermo.fillSteps, r.steps);
        EXPECT_EQ(rig.ward.finished, 1);
        EXPECT_EQ(rig.ward.thermometer->Get<eng::Image>()->fillAmount, 1);
    }
}

}  // namespace
}  // namespace toolstest
