// The ward contract: everything a treatment tool, a panel or a treatment game needs of the ward,
// and the one way each of them reports back. They reach the ward only through this interface, so
// tests can put a small stand-in in its place, and the ward never needs to know their classes.
//
// How a mission item starts: the ward looks the item's object name up in the table of item
// starters (RegisterItemStarter below) and calls its start function with the item object and the
// ward. A tool or game hands the item back exactly once, with FinishedUsingItem (or by filling the
// items bar past its top with FillProgressBarForAmount).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Object;
class World;
}  // namespace eng

namespace tools {

// Parts of the current patient the tools aim at or animate; each is named so on the patient.
// NotAnimatedObjectsHolder: a tool in use moves under it, out of the patient's animated parts.
// RemovedThorns, RemovedCreatures: the put-away areas of the tweezers and the clamp.
enum class PatientPart {
    Mouth,
    Nose,
    Ear,
    StomackPlace,
    BandagePlace,
    BandageImageHolder,
    NotAnimatedObjectsHolder,
    RemovedThorns,
    RemovedCreatures,
};

// Objects of the ward scene that tools, panels and games use.
enum class WardObject {
    DoctorMenu,             // the treatment room screen
    SuccessParticle,        // the effect a won treatment game plays
    PotionPouringPosition,  // where a potion is poured over the cauldron
    PlastersScrollRect,
    FoodScrollRect,
    PlastersPlateHolder,
    FoodPlateHolder,
    Plaster,                // the inactive original a panel copies
    Food,
    RendgenItem,
    SettingsButton,
};

class WardLink {
public:
    virtual ~WardLink() = default;
    virtual eng::Object* itemsProgressbar() = 0;
    virtual eng::Object* sparcleParticle() = 0;
    virtual eng::Object* thermometerProgressBar() = 0;
    virtual std::string fixedThornAndWoundSprite() = 0;
    virtual bool popupOpened() = 0;
    virtual eng::Object* patient() = 0;
    virtual eng::Object* patientPart(PatientPart part) = 0;
    virtual void SetWoundForSewing(eng::Object* wound) = 0;
    virtual void FillProgressBarForAmount(float amount) = 0;
    virtual void FinishedUsingItem() = 0;

    // The rest of the contract has plain defaults, so that small test stand-ins need not spell
    // out what their test does not touch.
    virtual eng::Object* wardObject(WardObject) { return nullptr; }
    // The wound the needle handed over for the sewing game, or null.
    virtual eng::Object* woundForSewing() { return nullptr; }
    // The ward's item transition (its paw wipe), as between two tools.
    virtual void PlayTransition() {}
    // Shows a screen of the ward (a treatment game's, or the treatment room) through its menus.
    virtual void ShowScreen(eng::Object& /*screen*/) {}
    // The treatment room again, after a treatment game's own screen.
    virtual void ShowDoctorMenu() {}
    virtual void DisableSettingsButton() {}
    virtual void EnableSettingsButton() {}
    // The number of the selected hospital (1..8).
    virtual int selectedHospital() { return 1; }
    // The picture last pressed in the plaster or food panel, which the ward's next copy out of a
    // panel shows; empty: none.
    virtual void SetClickedPlasterImage(const std::string& /*sprite*/) {}
};

// The ward the tools and games of this world talk to, or null outside the ward scene.
WardLink* Ward(const eng::World& world);
// Sets that ward: the live ward links itself while it lives; tests put a stand-in there.
void SetWard(eng::World& world, WardLink* ward);

// ---- mission items

// How a mission item is started when its turn comes, and how the ward puts it away afterwards.
// `screen`: the item is a treatment game shown as a screen of its own, which plays its own
// transition back, so the ward adds none when the item is put away.
struct ItemStarter {
    std::function<void(eng::Object& item, WardLink& ward)> start;
    bool screen = false;

    // Putting the item away, after the item was handed back:
    // the fever bar goes down by this much first (and the ward waits 1.5 s for it);
    float lowersThermometer = 0;
    // the patient's mouth closes after the transition;
    bool closesMouth = false;
    // the item is not hidden: it stays on the patient and leaves with it;
    bool staysOnPatient = false;
    // and what else the item leaves behind that goes with it (a put-away area, say).
    std::function<void(eng::Object& item, WardLink& ward)> putAway;

    // Problems with an item object this row would start, for the scene check ("needs a
    // HoldingItemOverItem"); may be empty.
    std::function<std::vector<std::string>(const eng::Object& item)> check;

    // A stand-in until the item's real row exists: it never replaces a real row, and a real row
    // replaces it whatever the order of registration.
    bool placeholder = false;
};

// One row per mission-item object name ("CraneGame", "EarLamp", ...); a later row for the same
// name replaces the earlier one (placeholders aside, see above). Filled once at start-up, with the
// component types.
void RegisterItemStarter(std::string itemName, ItemStarter starter);
// The row for an item name, or null: an item with no row cannot start (the scene check reports it).
const ItemStarter* FindItemStarter(std::string_view itemName);
std::vector<std::string> ItemStarterNames();

}  // namespace tools
