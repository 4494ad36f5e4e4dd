// Drop-on-target tools: the drop, its timing per tool, the needle and the cotton piece.
#include "tool_rig.hpp"

namespace toolstest {
namespace {

// Sets up one drop tool at x -3 and its place at x 3, with the images, the mouth and the animator
// poses the tests look at. The pointers stay null until DropTool has run, so Touch must come after
// it.
struct DropRig : ToolRig {
    Object* place = nullptr;
    eng::Image* placeImage = nullptr;
    eng::Image* placeChildImage = nullptr;
    Object* mouth = nullptr;

    Object& DropTool(const std::string& name, bool justDrop = true) {
        place = &Part(name + "Place", {3, 0, 0});
        placeImage = &place->Add<eng::Image>();
        placeImage->raycastTarget = false;
        Object& child = world.Create("Mark", place);
        placeChildImage = &child.Add<eng::Image>();
        placeChildImage->raycastTarget = false;
        // The mouth lies at y 5, off the line between tool and place, so the tool does not meet it
        // on the way.
        mouth = &Part("Mouth", {0, 5, 0});
        mouth->Add<eng::Animator>().SetController(Poses({"MouthClosed", "MouthSwallow"}));
        ward.parts[tools::PatientPart::Mouth] = mouth;
        Object& tool = Tool(name, {-3, 0, 0});
        tool.Add<eng::Animator>().SetController(Poses({"Idle", "VakcineShot", "GiveSirup"}));
        auto made = std::make_unique<tools::DragItemToAppropriatePlace>();
        // The component gets its places and its mode before it is attached, so both are in place
        // from its first step.
        made->placesToDragItem.push_back(place);
        made->justDropItem = justDrop;
        tool.Attach(std::move(made));
        Step();
        return tool;
    }
    // Puts the tool onto its place as a finger would leave it there.
    void Touch(Object& tool) {
        // The tool jumps straight onto the place without a finger. The step that follows lets the
        // contact be noticed before the test goes on.
        tool.SetPosition(place->position());
        Step();
    }
};

TEST(ToolDrop, EachToolEndsItsItemAfterItsPause) {
    struct Row {
        const char* tool;
        float seconds;
    } rows[] = {{"Vakcine", 2.1f}, {"BandageItem", 0.7f}, {"IceBag", 0.7f}, {"CottonPiece", 0.7f}, {"Spoon", 0.7f}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.tool);
        DropRig rig;
        Object& tool = rig.DropTool(r.tool);
        rig.Seconds(0.3f);  // the places are armed
        rig.Touch(tool);
        // The two waits bracket the pause. For 0.7 s the item must still be open after 0.64 s and
        // ended after 0.72 s; for the 2.1 s of the Vakcine row the times are 2.04 s and 2.12 s.
        rig.Seconds(r.seconds - 0.06f);
        EXPECT_EQ(rig.ward.finished, 0);
        rig.Seconds(0.08f);
        EXPECT_EQ(rig.ward.finished, 1);
        // Frozen on the place: the tool neither follows a finger nor glides home.
        EXPECT_FALSE(ToolRig::Drag(tool).enabled());
        EXPECT_FALSE(rig.place->Get<eng::TriggerArea>()->enabled());
        EXPECT_NEAR(tool.position().x, 3, 1e-4);
        // The tool rests on its place for three more seconds, and the count must stay at 1: a drop
        // ends its item once. A tool that just drops also leaves the bar hidden and unfilled.
        rig.Seconds(3);
        EXPECT_EQ(rig.ward.finished, 1);
        EXPECT_TRUE(rig.ward.fills.empty());
        EXPECT_FALSE(rig.ward.bar->activeSelf());
    }
}

TEST(ToolDrop, AToolGlidingHomeAcrossItsPlaceCountsAsDropped) {
    DropRig rig;
    Object& tool = rig.DropTool("IceBag");
    rig.Seconds(0.3f);
    // Let go beyond the place: on the way home it crosses it.
    ToolRig::Drag(tool).draggingSpeed = 3;
    // The place at 3 lies between 8 and the home at -3. Nobody holds the tool, so the contact
    // comes from the glide alone, and the tool must stop at 3 and not travel on.
    tool.SetPosition({8, 0, 0});
    rig.Seconds(2);
    EXPECT_NEAR(tool.position().x, 3, 1e-4);
    EXPECT_FALSE(rig.placeChildImage->enabled());
    EXPECT_FALSE(rig.placeImage->enabled());  // hidden 0.7 s later
    EXPECT_EQ(rig.ward.finished, 1);
    EXPECT_EQ(rig.CueCount("PlayIceBagSound"), 1);
    EXPECT_TRUE(rig.SparklePlayed());
    EXPECT_NEAR(rig.ward.sparkle->position().x, 3, 1e-4);
    EXPECT_NEAR(rig.ward.sparkle->position().z, -5, 1e-4);  // keeps its own depth
}

TEST(ToolDrop, SpoonGivesSyrupInTheFrameOfTheContact) {
    DropRig rig;
    Object& tool = rig.DropTool("Spoon");
    rig.Seconds(0.3f);
    // Touch runs a single step, so the sound, the tool's pose and the swallowing mouth must all
    // come with the contact and not after the 0.7 s pause.
    rig.Touch(tool);
    EXPECT_EQ(rig.CueCount("PlaySyrupSound"), 1);
    EXPECT_EQ(StateOf(tool), "GiveSirup");
    EXPECT_EQ(StateOf(*rig.mouth), "MouthSwallow");
}

TEST(ToolDrop, FillBarToolEndsThroughTheBar) {
    DropRig rig;
    Object& tool = rig.DropTool("Vakcine", false);
    rig.Seconds(0.3f);
    rig.Touch(tool);
    EXPECT_FALSE(rig.placeImage->enabled());
    EXPECT_EQ(rig.CueCount("PlayVakcineSound"), 1);
    EXPECT_EQ(StateOf(tool), "VakcineShot");
    // This is longer than the 2.1 s after which the same tool ends its item when it just drops.
    // Here the item is not finished directly; the ward is asked once to fill the bar to 1.
    rig.Seconds(2.2f);
    EXPECT_EQ(rig.ward.finished, 0);
    EXPECT_EQ(rig.ward.fills, (std::vector<float>{1}));
}

TEST(ToolDrop, BandageShowsItsPictureAndStopsItsSound) {
    DropRig rig;
    Object& holder = rig.Part("BandageImageHolder", {3, 0, 0});
    holder.Add<eng::Animator>().SetController(Poses({"Hidden", "BandageImageShow"}));
    // This is a different object from the place DropTool makes, which is named BandageItemPlace.
    // Both lie at x 3, and the picture checked below belongs to this one.
    Object& bandagePlace = rig.Part("BandagePlace", {3, 0, 0});
    auto& img = bandagePlace.Add<eng::Image>();
    rig.ward.parts[tools::PatientPart::BandageImageHolder] = &holder;
    rig.ward.parts[tools::PatientPart::BandagePlace] = &bandagePlace;
    Object& tool = rig.DropTool("BandageItem");
    rig.Seconds(0.3f);
    rig.Touch(tool);
    EXPECT_EQ(StateOf(holder), "BandageImageShow");
    EXPECT_FALSE(img.enabled());
    EXPECT_EQ(rig.CueCount("PlayBandageSound"), 1);
    EXPECT_EQ(rig.CueCount("StopBandageSound"), 0);
    // The sound was still running at the contact and must stop once the 0.7 s pause is over.
    rig.Seconds(0.72f);
    EXPECT_EQ(rig.CueCount("StopBandageSound"), 1);
}

TEST(ToolDrop, CottonPieceStaysInTheEar) {
    DropRig rig;
    Object& tool = rig.DropTool("CottonPiece");
    rig.Seconds(0.3f);
    rig.Touch(tool);
    rig.Seconds(1);
    EXPECT_EQ(tool.parent(), rig.place);
    // The cotton is now a child of the place, so moving the patient by -2 takes it from 3 to 1.
    rig.patient->SetLocalPosition({-2, 0, 0});
    EXPECT_NEAR(tool.position().x, 1, 1e-4);  // moves with the patient
}

TEST(ToolDrop, NeedleHandsTheWoundToTheWardOnce) {
    ToolRig rig;
    Object& wound = rig.Part("ShawingWound", {3, 0, 0});
    Object& kuka = rig.world.Create("Kuka");
    auto& src = kuka.Add<eng::AudioSource>();
    src.clip = "kuka";
    sound::SoundManager::Instance(rig.world)->characterKuka = &src;
    Object& needle = rig.Tool("Needle", {-3, 0, 0});
    // The rest position is set before the drop component is added. Its depth of 7 is not kept: the
    // needle is expected there at depth 20.
    ToolRig::Drag(needle).startPosition = {-4, 1, 7};
    needle.Add<tools::DragItemToAppropriatePlace>();
    rig.Step();
    EXPECT_NEAR(needle.position().x, -4, 1e-3);  // put at its rest position, depth 20
    EXPECT_NEAR(needle.position().z, 20, 1e-3);
    EXPECT_TRUE(rig.ward.bar->activeSelf());
    // The hold is set by hand, so the check after the contact shows that the needle itself lets
    // go.
    ToolRig::Drag(needle).isHoldingItem = true;
    needle.SetPosition({3, 0, 0});
    rig.Step();
    // The contact renames the wound, and the ward receives it to sew. The new name goes with the
    // second contact below, which must not finish the item again.
    EXPECT_EQ(wound.name(), "ShawedWound");
    EXPECT_EQ(rig.ward.sewing, &wound);
    EXPECT_EQ(rig.ward.finished, 1);
    EXPECT_FALSE(ToolRig::Drag(needle).isHoldingItem);
    EXPECT_TRUE(ToolRig::Drag(needle).enabled());  // no snap
    EXPECT_EQ(rig.device.clips.played, (std::vector<std::string>{"kuka"}));
    // Leave and touch again: the wound is no longer the one to sew.
    needle.SetPosition({-3, 0, 0});
    // The step between the two moves lets the needle leave the wound; without it the second move
    // would not make a new contact.
    rig.Step();
    needle.SetPosition({3, 0, 0});
    rig.Step();
    EXPECT_EQ(rig.ward.finished, 1);
    EXPECT_FALSE(rig.SparklePlayed());
}

}  // namespace
}  // namespace toolstest
