// Every tool on every patient template: each one, started as the ward starts it and brought to its
// targets, treats its ailment. Catches tools whose places, wounds or thorns a template lacks.
#include "engine/scene_data.hpp"
#include "tool_rig.hpp"
#include "tools/tool_util.hpp"
#include "ward/patient.hpp"

namespace toolstest {
namespace {

// Finds the parts the tools ask the ward for by their object names on the patient.
struct PatientWard : StandInWard {
    // The part's numeric value indexes the name table, so the names must stay in the order of the
    // PatientPart values. The search starts at patientObj, which the test has to set before the
    // tool starts.
    Object* patientPart(tools::PatientPart part) override {
        static const char* names[] = {"Mouth", "Nose", "Ear", "StomackPlace", "BandagePlace", "BandageImageHolder"};
        return patientObj->FindDescendant(names[int(part)]);
    }
};

// One row of the table that drives the test. The tool is looked up under Body/Tools, and a null
// start or putAway skips that stage for the row.
struct Use {
    const char* tool;
    const char* start;                 // the start operation the ward calls, if any
    // A plain entry is a path given to Body's Find and stands for one object. A starred entry
    // matches the exact name at any depth, so "Thorn*" takes each "Thorn" but not "ThornWound".
    std::vector<std::string> targets;  // under the patient's Body; "X*" is every object named X
    float seconds;                     // spent on each target
    const char* putAway;               // the area each pulled thing goes to
};

const std::vector<Use>& Uses() {
    static const std::vector<Use> uses = {
        {"ThermometerItem", nullptr, {"Mouth"}, 1.3f, nullptr},
        {"IceBag", "StartDraggAndDropGame", {"Forhead/IceBagPlace"}, 1, nullptr},
        {"Spoon", "StartDraggAndDropGame", {"SirupHolder/SpoonPlace"}, 1, nullptr},
        {"Vakcine", "StartDraggAndDropGame", {"VakcineHolder/VakcinePlace"}, 2.3f, nullptr},
        {"BandageItem", "StartDraggAndDropGame", {"BandagePlace"}, 1, nullptr},
        {"CottonPiece", "StartDraggAndDropGame", {"Ear"}, 1, nullptr},
        {"Needle", "StartDraggAndDropGame", {"NeedleHolder/ShawingWound"}, 0.2f, nullptr},
        {"NoseDropsBottle", "HoldingItemStartGame", {"Nose"}, 3, nullptr},
        {"EarLamp", "HoldingItemStartGame", {"Ear"}, 3, nullptr},
        {"MouthSpray", "HoldingItemStartGame", {"Mouth"}, 3, nullptr},
        {"UltraSound", "HoldingItemStartGame", {"StomackPlace"}, 3.5f, nullptr},
        {"EyeDropsBottle", "HoldingItemStartGame", {"LeftEye", "RightEye"}, 1.2f, nullptr},
        {"Creme", "HoldingItemStartGame", {"ThornWound*", "CremeHolder/Rash"}, 1.2f, nullptr},
        {"CottonStickItem", "HoldingItemStartGame", {"SmallWound*"}, 1.2f, nullptr},
        {"AlcoholCoton", "HoldingItemStartGame", {"DirtyWound*"}, 1.2f, nullptr},
        {"PincetteItem", "StartPinceteAndThornsGame", {"Thorn*"}, 0.1f, "RemovedThorns"},
        {"ClampItem", "StartPinceteAndThornsGame", {"Creature*"}, 0.1f, "RemovedCreatures"},
        {"TickRemovalBottle", "StartShawingWoundsGame", {"Tick*"}, 1, nullptr},
        {"ShawingItem", "StartShawingWoundsGame", {"Wound*"}, 1.3f, nullptr},
    };
    return uses;
}

// The list is complete before the first target is treated. A plain path that finds nothing still
// gives one empty entry, which the caller's assertion reports, while a starred name without a
// match gives an empty list, which shows up only in the count of targets. The text must not be
// empty, because its last character is read.
std::vector<eng::Ref<Object>> Targets(Object& body, const std::string& t) {
    if (t.back() != '*') return {body.Find(t)};
    std::vector<eng::Ref<Object>> out;
    std::string name = t.substr(0, t.size() - 1);
    for (Object* o : tools::Descendants(body))
        if (o->name() == name) out.push_back(o);
    return out;
}

// Each pairing of patient and tool gets a new rig, so no fills or leftovers pass from one row to
// the next. A failed ASSERT leaves the whole test, so the rows after it are not tried, while a
// failed EXPECT lets them run.
TEST(ToolsOnPatients, EveryToolTreatsEveryPatient) {
    for (const char* animal : {"kitten", "puppy", "bunny", "panda"}) {
        for (const Use& use : Uses()) {
            SCOPED_TRACE(std::string(animal) + " " + use.tool);
            ToolRig rig;
            PatientWard ward;
            ward.bar = rig.ward.bar;
            ward.barFill = rig.ward.barFill;
            ward.sparkle = rig.ward.sparkle;
            tools::SetWard(rig.world, &ward);
            Object& canvas = rig.world.Create("Canvas");
            canvas.Add<eng::Canvas>();
            rig.world.LayoutCanvases();
            eng::SceneData data(TILLOMED_ASSET_DIR);
            std::string err;
            auto tmpl = data.LoadTemplate(std::string("templates/patients/") + animal + ".json", err);
            ASSERT_TRUE(tmpl) << err;
            Object& patient = rig.world.Instantiate(tmpl, &canvas);
            auto* p = patient.Get<ward::Patient>();
            ASSERT_TRUE(p);
            ward.patientObj = &patient;
            ward.thermometer = p->thermometerProgressBar.get();
            Object& body = *patient.Find("Body");
            Object* tool = body.Find(std::string("Tools/") + use.tool);
            ASSERT_TRUE(tool);
            if (use.putAway) body.Find(use.putAway)->SetActive(true);
            tool->SetActive(true);
            rig.Step();
            if (use.start) {
                ASSERT_TRUE(eng::CallOnObject(*tool, "", use.start, {}));
            }
            rig.Seconds(0.7f);
            auto& drag = ToolRig::Drag(*tool);
            // This stands in for a finger: the tool counts as held while SetPosition carries it
            // about, until Release below.
            drag.isHoldingItem = true;
            int targets = 0;
            for (auto& t : use.targets)
                for (auto& target : Targets(body, t)) {
                    // A finished tick is gone already.
                    if (t == "Tick*" && !target) continue;
                    ASSERT_TRUE(target) << t;
                    ++targets;
                    Vec3 at = target->position();
                    tool->SetPosition(at);
                    rig.Seconds(use.seconds);
                    // A tip that holds something ignores other things, so each pulled thing has to
                    // be put away before the tool moves to the next target.
                    if (use.putAway) {
                        tool->SetPosition(body.Find(use.putAway)->position());
                        rig.Seconds(0.1f);
                    }
                }
            EXPECT_GE(targets, 1);
            drag.Release();
            rig.Seconds(0.5f);
            float filled = 0;
            for (float f : ward.fills) filled += f;
            // A tool may report its end itself or only fill the bar, so either passes. Five ticks
            // at 0.2 each, for instance, add up to about 1, and the limit of 0.97 leaves room for
            // rounding. A tool that does both must still finish no more than once, which the next
            // check covers.
            EXPECT_TRUE(ward.finished == 1 || filled >= 0.97f) << "finished " << ward.finished << ", filled " << filled;
            EXPECT_LE(ward.finished, 1);
            // The local ward is destroyed before the rig, being declared after it, so the world is
            // pointed back at the rig's own ward first.
            tools::SetWard(rig.world, &rig.ward);
        }
    }
}

}  // namespace
}  // namespace toolstest
