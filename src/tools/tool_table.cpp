/*
 * Builds the data row of each treatment tool and turns it into the starter the ward runs when that
 * tool's turn comes. MakeRows runs once, on the first call of ToolRows; FindTool indexes the
 * finished rows by name, and RegisterToolStarters passes each one through StarterFor into the
 * ward's item table. FindTool hands out pointers into the rows, so they must not change once
 * built, while a starter holds its own copies. ImageAt::Resolve works apart from this: it turns a
 * row's description of an image into the actual image at the moment it is asked.
 */
#include "tools/tool_table.hpp"

#include <string_view>
#include <unordered_map>

#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "sound/sound_manager.hpp"
#include "tools/drag_to_place.hpp"
#include "tools/holding_item.hpp"
#include "tools/pincette.hpp"
#include "tools/shawing.hpp"
#include "tools/thermometer.hpp"

namespace tools {

namespace {

using SM = sound::SoundManager;
using From = ImageAt::From;
using P = PatientPart;

// A field that a block leaves out keeps its default from the header, which mostly means no cue, no
// state and no effect. The order of the blocks has no effect on lookup by name, as long as the
// names differ.
std::vector<ToolRow> MakeRows() {
    std::vector<ToolRow> rows;
    // The returned reference points into the vector and may dangle after the next add, which can
    // move the rows. So each row is filled in a block of its own before the next one is added.
    auto add = [&](std::string name, ToolKind kind) -> ToolRow& {
        ToolRow& r = rows.emplace_back();
        r.name = std::move(name);
        r.kind = kind;
        return r;
    };

    // ---- hold-over tools
    {
        ToolRow& r = add("NoseDropsBottle", ToolKind::HoldOver);
        r.spots = {"Nose"};
        r.hold.finishesItself = true;
        r.hold.workCue = &SM::PlayNoseDropsSound;
        r.hold.stopCue = &SM::StopNoseDropsSound;
        r.hold.workState = "NoseDropsActive";
        r.hold.idleState = "NoseDropsInactive";
        r.hold.finishCue = &SM::StopNoseDropsSound;
        r.hold.finishHidesSpotMark = true;  // the runny nose
        r.lowersThermometer = 0.2f;
    }
    {
        ToolRow& r = add("UltraSound", ToolKind::HoldOver);
        r.spots = {"StomackPlace"};
        // Two different enums called From meet here: the outer one is HighlightRow's and says
        // which images light up, the inner one is the alias for ImageAt's and says where the
        // single image is found.
        r.highlight = {HighlightRow::From::Image, {From::Part, P::StomackPlace}};
        r.hold.finishesItself = true;
        r.hold.enterCue = &SM::PlayUltrasoundSound;
        r.hold.leaveCue = &SM::StopUltrasoundSound;
        r.hold.hidesSpotWhileOver = true;
        r.hold.finishCue = &SM::StopUltrasoundSound;
    }
    {
        ToolRow& r = add("MouthSpray", ToolKind::HoldOver);
        r.spots = {"Mouth"};
        r.hold.finishesItself = true;
        r.hold.workCue = &SM::PlaySpraySound;
        r.hold.stopCue = &SM::StopSpraySound;
        r.hold.mouthWorkState = "MouthOpen";
        r.hold.mouthIdleState = "MouthClosed";
        r.hold.workParticles = true;
        r.hold.finishCue = &SM::StopSpraySound;
    }
    {
        ToolRow& r = add("EarLamp", ToolKind::HoldOver);
        r.spots = {"Ear"};
        r.hold.finishesItself = true;
        r.hold.workLight = true;
        r.hold.enterCue = &SM::PlayTurnOnLampSound;  // the switch clicks on and off
        r.hold.leaveCue = &SM::PlayTurnOnLampSound;
    }
    {
        ToolRow& r = add("Creme", ToolKind::HoldOver);
        // With no spots named, the tool works on its wounds, each taking an equal part: with four
        // wounds, a quarter of the treatment each.
        r.highlight.from = HighlightRow::From::UnhealedWounds;
        r.hold.workCue = &SM::PlayCremeSound;
        r.hold.stopCue = &SM::StopCremeSound;
        r.hold.workState = "CremeActive";
        r.hold.idleState = "CremeIdle";
        r.hold.stopsOnAnyLeave = true;
        r.hold.healedSprite = true;
        r.hold.woundsLosingMark = {"ThornWound", "SmallWound"};
    }
    {
        ToolRow& r = add("CottonStickItem", ToolKind::HoldOver);
        r.highlight.from = HighlightRow::From::OpenWounds;
        r.hold.workCue = &SM::PlayRubbingSound;
        r.hold.stopCue = &SM::StopRubbingSound;
        r.hold.stopsOnAnyLeave = true;
        r.hold.healedSprite = true;
        r.hold.woundsLosingMark = {"ThornWound", "SmallWound"};
        // Four wounds at 0.25 add up to 1, so the child images go from clear to opaque if they
        // start at alpha 0.
        r.hold.dirtierPerWound = 0.25f;
    }
    {
        ToolRow& r = add("AlcoholCoton", ToolKind::HoldOver);
        r.hold.workCue = &SM::PlayRubbingSound;
        r.hold.stopCue = &SM::StopRubbingSound;
        r.hold.stopsOnAnyLeave = true;
        r.hold.sparkleOnHeal = true;
    }
    {
        ToolRow& r = add("EyeDropsBottle", ToolKind::HoldOver);
        // Two spots, so each needs half of the treatment. finishesItself stays false because it is
        // meant for tools with a single spot.
        r.spots = {"LeftEye", "RightEye"};
        r.hold.logOffset = 1;  // the eye drops log their spots one line on
    }

    // ---- drop-on-target tools
    {
        ToolRow& r = add("IceBag", ToolKind::DropOn);
        r.highlight = {HighlightRow::From::Image, {From::FirstPlaceChild}};
        r.drop.dropCue = &SM::PlayIceBagSound;
        // The place's child goes at the drop, but the place's own image stays until the item ends.
        // The part member keeps its default here, and Resolve does not read it for the FirstPlace
        // kinds.
        r.drop.hideAtDrop = {From::FirstPlaceChild};
        r.drop.hideAtEnd = {From::FirstPlace};
        r.lowersThermometer = 0.2f;
    }
    {
        ToolRow& r = add("BandageItem", ToolKind::DropOn);
        r.highlight = {HighlightRow::From::Image, {From::Part, P::BandagePlace}};
        r.drop.dropCue = &SM::PlayBandageSound;
        r.drop.showStateOn = {From::Part, P::BandageImageHolder};
        r.drop.partState = "BandageImageShow";
        r.drop.hideAtDrop = {From::Part, P::BandagePlace};
        r.drop.cueAfterDrop = &SM::StopBandageSound;
    }
    {
        ToolRow& r = add("Vakcine", ToolKind::DropOn);
        r.highlight = {HighlightRow::From::Image, {From::FirstPlace}};
        r.drop.dropCue = &SM::PlayVakcineSound;
        r.drop.dropState = "VakcineShot";
        r.drop.hideAtDrop = {From::FirstPlace};
        // Comes on top of the usual 0.7 s, so the item ends 2.1 s after the drop.
        r.drop.extraWait = 1.4f;
    }
    {
        ToolRow& r = add("Spoon", ToolKind::DropOn);
        r.drop.waitCue = &SM::PlaySyrupSound;
        r.drop.waitState = "GiveSirup";
        r.drop.mouthState = "MouthSwallow";
        r.lowersThermometer = 0.2f;
    }
    {
        ToolRow& r = add("CottonPiece", ToolKind::DropOn);
        r.highlight = {HighlightRow::From::Image, {From::PartChild, P::Ear}};
        r.drop.hideAtDrop = {From::FirstPlaceChild};
        r.drop.staysInPlace = true;  // in the ear
        // Goes together with staysInPlace: that one moves the piece under its place, this one
        // keeps the ward from hiding it when the item is put away.
        r.staysOnPatient = true;
    }
    {
        ToolRow& r = add("Needle", ToolKind::DropOn);
        r.drop.showsBar = true;
        r.drop.startsAtRest = true;
        r.drop.handsOverWound = "ShawingWound";
    }

    // ---- tweezers and clamp
    {
        ToolRow& r = add("PincetteItem", ToolKind::Pull);
        // Filled by position, in the order PullRow declares its members. The area is given twice,
        // as an object name and as a PatientPart, and both must mean the same area: StarterFor
        // uses only the part.
        r.pull = {"Thorn", &SM::PlayThornPullSound, "RemovedThorns", true, P::RemovedThorns};
    }
    {
        ToolRow& r = add("ClampItem", ToolKind::Pull);
        r.pull = {"Creature", &SM::PlaySnakeCaughtSound, "RemovedCreatures", false, P::RemovedCreatures};
    }

    // ---- tools whose marks count
    {
        ToolRow& r = add("ShawingItem", ToolKind::Rub);
        RubRow& m = r.rub;
        m.marks = "Wound";
        m.share = 0.5f;
        m.enterCue = &SM::PlayShavingSound;
        m.entersOnlyUnfinished = true;
        m.particlesOnEnter = true;
        m.vibrates = true;
        m.fadesIn = true;
        m.sparkleWhenDone = true;
        m.doneCue = &SM::StopShavingSound;
        m.leaveCue = &SM::StopShavingSound;
    }
    {
        ToolRow& r = add("TickRemovalBottle", ToolKind::Rub);
        RubRow& m = r.rub;
        m.marks = "Tick";
        // Five finished marks at 0.2 make a full bar; the 0.5 of ShawingItem needs two.
        m.share = 0.2f;
        m.enterCue = &SM::PlaySpraySound;
        m.doneCue = &SM::PlayTickRemoveSound;
        m.removedWhenDone = true;
        m.leaveCue = &SM::StopSpraySound;
        m.particlesStopDelay = 0.3f;  // the spray cloud lingers
    }

    // ---- the thermometer
    {
        ToolRow& r = add("ThermometerItem", ToolKind::Thermometer);
        r.spots = {"Mouth"};
        r.closesMouth = true;
    }
    return rows;
}

// A tool in use moves out of the patient's animated parts, keeping its place on screen.
void KeepStill(WardLink& ward, eng::Object* o) {
    // Without an object or a holder nothing moves, and the object stays under its present parent;
    // callers may therefore pass a part they did not find.
    eng::Object* still = ward.patientPart(PatientPart::NotAnimatedObjectsHolder);
    if (o && still) o->SetParent(still);
}

// Looks up the component a starter is about to run. When it is missing, the error names the item
// by its path and null comes back, so the caller must test the result.
template <class T>
T* Need(eng::Object& item, const char* type) {
    T* c = item.Get<T>();
    if (!c) item.world().log().Error("mission item \"" + item.path() + "\" has no " + type + ": it cannot start");
    return c;
}

// Makes the check function for a starter: an empty list means the item has its component,
// otherwise it holds one message. The function keeps only the pointer to the type name, so pass a
// string literal or something else that outlives the starter.
template <class T>
std::function<std::vector<std::string>(const eng::Object&)> NeedsComponent(const char* type) {
    return [type](const eng::Object& item) -> std::vector<std::string> {
        if (item.Get<T>()) return {};
        return {"mission item \"" + item.name() + "\" at \"" + item.path() + "\" needs a " + type};
    };
}

// Copies the put-away settings from the row and picks the functions by its kind. The screen and
// placeholder flags stay false, so a row from here replaces a placeholder whatever the order of
// registration.
ItemStarter StarterFor(const ToolRow& row) {
    ItemStarter s;
    s.lowersThermometer = row.lowersThermometer;
    s.closesMouth = row.closesMouth;
    s.staysOnPatient = row.staysOnPatient;
    switch (row.kind) {
        case ToolKind::HoldOver:
            s.start = [](eng::Object& item, WardLink& ward) {
                // The component starts while the item is still under its old parent, and the move
                // comes after. The move happens even when the component is missing.
                if (auto* c = Need<HoldingItemOverItem>(item, "HoldingItemOverItem")) c->HoldingItemStartGame();
                KeepStill(ward, &item);
            };
            s.check = NeedsComponent<HoldingItemOverItem>("HoldingItemOverItem");
            break;
        case ToolKind::DropOn:
            s.start = [](eng::Object& item, WardLink& ward) {
                if (auto* c = Need<DragItemToAppropriatePlace>(item, "DragItemToAppropriatePlace"))
                    c->StartDraggAndDropGame();
                KeepStill(ward, &item);
            };
            s.check = NeedsComponent<DragItemToAppropriatePlace>("DragItemToAppropriatePlace");
            break;
        case ToolKind::Pull: {
            // Copied out so that the lambdas hold the value itself and no reference to the row.
            const PatientPart areaPart = row.pull.areaPart;
            s.start = [areaPart](eng::Object& item, WardLink& ward) {
                eng::Object* area = ward.patientPart(areaPart);
                // The area is shown and moved before the tweezers start, so it is already active
                // when their game begins.
                if (area) area->SetActive(true);
                KeepStill(ward, area);
                if (auto* c = Need<PincetteItem>(item, "PincetteItem")) c->StartPinceteAndThornsGame();
                KeepStill(ward, &item);
            };
            s.putAway = [areaPart](eng::Object&, WardLink& ward) {
                // The area is an object of its own beside the item, so hiding the item would leave
                // it on screen.
                if (eng::Object* area = ward.patientPart(areaPart)) area->SetActive(false);
            };
            s.check = NeedsComponent<PincetteItem>("PincetteItem");
            break;
        }
        case ToolKind::Rub:
            s.start = [](eng::Object& item, WardLink& ward) {
                if (auto* c = Need<ShawingItem>(item, "ShawingItem")) c->StartShawingWoundsGame();
                KeepStill(ward, &item);
            };
            s.check = NeedsComponent<ShawingItem>("ShawingItem");
            break;
        case ToolKind::Thermometer:
            // The thermometer itself needs no start: it waits for the mouth.
            s.start = [](eng::Object&, WardLink& ward) {
                eng::Object* fever = ward.thermometerProgressBar();
                // What is shown and moved is the parent of the fill object, so the whole bar
                // appears. The item itself stays under its parent, unlike in the other kinds.
                eng::Object* bar = fever ? fever->parent() : nullptr;
                if (bar) bar->SetActive(true);
                KeepStill(ward, bar);
            };
            s.check = NeedsComponent<ThermometerItem>("ThermometerItem");
            break;
    }
    return s;
}

}  // namespace

// Follows the description step by step and gives null as soon as a link is missing: no drop
// component, no place, no ward, no part or no image. Nothing is cached, so after a change of
// patient the same row finds the new patient's image.
eng::Image* ImageAt::Resolve(eng::Object& tool, WardLink* ward) const {
    auto imageOf = [](eng::Object* o) { return o ? o->Get<eng::Image>() : nullptr; };
    auto firstChild = [](eng::Object* o) { return o ? o->child(0) : nullptr; };
    switch (from) {
        case From::None: return nullptr;
        case From::FirstPlace:
        case From::FirstPlaceChild: {
            auto* drop = tool.Get<DragItemToAppropriatePlace>();
            eng::Object* place = drop ? drop->FirstPlace() : nullptr;
            return imageOf(from == From::FirstPlace ? place : firstChild(place));
        }
        case From::Part:
        case From::PartChild: {
            eng::Object* p = ward ? ward->patientPart(part) : nullptr;
            return imageOf(from == From::Part ? p : firstChild(p));
        }
    }
    return nullptr;
}

// Built on first use, so callers need not care about the order in which static objects are set up.
const std::vector<ToolRow>& ToolRows() {
    static const std::vector<ToolRow> rows = MakeRows();
    return rows;
}

const ToolRow* FindTool(std::string_view name) {
    // Asked several times a frame by tools in contact (a hash beats a walk of string compares);
    // the keys view the rows' own names, which live as long as the program.
    static const std::unordered_map<std::string_view, const ToolRow*> index = [] {
        std::unordered_map<std::string_view, const ToolRow*> m;
        // If two rows shared a name the later would win, as it does in RegisterItemStarter, so
        // lookup and starter would still agree.
        for (const ToolRow& r : ToolRows()) m[r.name] = &r;
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

void RegisterToolStarters() {
    // The name is copied into the item table, which therefore does not depend on the rows'
    // strings.
    for (const ToolRow& r : ToolRows()) RegisterItemStarter(r.name, StarterFor(r));
}

}  // namespace tools
