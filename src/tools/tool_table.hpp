// The treatment tools as data: one row per tool, keyed by the tool's object name, which is also
// the mission-item name the ward starts it by. A row says everything in which the tool differs
// from the others of its kind: what it works on, its share of the items bar, its cues, animation
// states and effects, and how its item ends. The tool components read their tool's row and branch
// on nothing else; adding a tool is adding a row here and its template.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/ward_link.hpp"

namespace eng {
class Image;
class Object;
}  // namespace eng

namespace sound {
class SoundManager;
}

namespace tools {

using CueFn = void (sound::SoundManager::*)();

// The kinds of tool, each with its own component and start operation.
enum class ToolKind {
    HoldOver,     // HoldingItemOverItem: held over spots for a while
    DropOn,       // DragItemToAppropriatePlace: brought onto a place
    Pull,         // PincetteItem: picks things and puts them away
    Rub,          // ShawingItem: its marks (ShawingWound) count while it touches them
    Thermometer,  // ThermometerItem: snaps into the mouth and fills the fever bar
};

// An image a tool switches, found from its own places or on the current patient.
struct ImageAt {
    enum class From {
        None,
        FirstPlace,       // the image on the tool's first place (DragItemToAppropriatePlace)
        FirstPlaceChild,  // the image on that place's first child
        Part,             // the image on a part of the patient
        PartChild,        // the image on that part's first child
    };
    From from = From::None;
    PatientPart part = PatientPart::Mouth;

    eng::Image* Resolve(eng::Object& tool, WardLink* ward) const;
};

// The target highlight a pressed tool shows (and hides on release).
struct HighlightRow {
    enum class From {
        None,
        Image,            // the one image `image` names
        UnhealedWounds,   // the first child of each wound that does not yet show the healed sprite
        OpenWounds,       // the first child of each of the first four wounds not yet done
    };
    From from = From::None;
    ImageAt image;
};

// Hold-over tools. Spots are the objects named in `spots`, or the tool's wounds when there are
// none; each spot needs 1 / (number of spots) of the whole treatment.
struct HoldRow {
    // The item ends with FinishedUsingItem when the (single) spot is done; otherwise the last spot
    // fills the items bar (FillProgressBarForAmount(1)).
    bool finishesItself = false;
    // The working effect, on while a spot is being worked and off when the tool leaves it (any
    // contact when stopsOnAnyLeave) or is let go.
    CueFn workCue = nullptr;
    CueFn stopCue = nullptr;
    std::string workState, idleState;            // on the tool
    std::string mouthWorkState, mouthIdleState;  // on the patient's mouth
    bool workParticles = false;                  // the effect on the tool's first child
    bool workLight = false;                      // the image on the tool's first child
    bool stopsOnAnyLeave = false;
    // Entering and leaving a spot, held or not.
    CueFn enterCue = nullptr;
    CueFn leaveCue = nullptr;
    bool hidesSpotWhileOver = false;  // the spot's own image (its highlight)
    // A finished single spot.
    CueFn finishCue = nullptr;
    bool finishHidesSpotMark = false;  // the image on the spot's first child
    // A healed wound (or spot).
    bool healedSprite = false;                   // shows the ward's healed picture
    std::vector<std::string> woundsLosingMark;   // wounds so named hide their highlight
    bool sparkleOnHeal = false;
    float dirtierPerWound = 0;  // alpha added to the tool's two child images, first four wounds
    int logOffset = 0;          // the heal lines count from spot 1 + logOffset
};

// Drop-on-target tools.
struct DropRow {
    bool showsBar = false;      // the others run with the items bar hidden
    bool startsAtRest = false;  // put at its rest position when it starts
    // Touching an object of this name hands it to the sewing game (renamed "ShawedWound") and
    // ends the item at once, instead of a drop.
    std::string handsOverWound;
    // At the drop.
    CueFn dropCue = nullptr;
    std::string dropState;  // on the tool
    ImageAt hideAtDrop;
    ImageAt showStateOn;    // a part of the patient playing `partState`
    std::string partState;
    bool staysInPlace = false;       // moves under its place, and so leaves with the patient
    CueFn cueAfterDrop = nullptr;    // 0.7 s after the drop
    // The end-of-item wait, from the drop.
    CueFn waitCue = nullptr;
    std::string waitState;   // on the tool
    std::string mouthState;  // on the patient's mouth
    float extraWait = 0;     // after the 0.7 s
    ImageAt hideAtEnd;
};

// Tweezers and clamp.
struct PullRow {
    std::string picks;  // the object name of what it picks
    CueFn pickCue = nullptr;
    std::string area;   // the put-away area's object name
    bool fullOnFourth = false;  // the fourth and later fill the whole bar, the others a quarter
    PatientPart areaPart = PatientPart::RemovedThorns;
};

// Tools whose marks count: the mark (ShawingWound) named `marks` counts while this tool touches it.
struct RubRow {
    std::string marks;
    float share = 0;  // of the items bar, per finished mark
    CueFn enterCue = nullptr;
    bool entersOnlyUnfinished = false;  // a finished mark stays quiet
    bool particlesOnEnter = false;      // the tool's effect starts on entering (else while working)
    bool vibrates = false;
    bool fadesIn = false;               // the mark's parent image, the worked picture, fades in
    bool sparkleWhenDone = false;
    CueFn doneCue = nullptr;
    bool removedWhenDone = false;       // gone 0.3 s after it is done
    CueFn leaveCue = nullptr;
    float particlesStopDelay = 0;       // after leaving
};

struct ToolRow {
    std::string name;
    ToolKind kind = ToolKind::HoldOver;
    // The objects it works on by name: the hold-over spots, the thermometer's mouth.
    std::vector<std::string> spots;
    HighlightRow highlight;
    HoldRow hold;
    DropRow drop;
    PullRow pull;
    RubRow rub;
    // How the ward puts its item away (see ItemStarter).
    float lowersThermometer = 0;
    bool closesMouth = false;
    bool staysOnPatient = false;
};

// The row of a tool, or null for an object that is no tool (a game piece, say).
const ToolRow* FindTool(std::string_view name);
const std::vector<ToolRow>& ToolRows();

// Registers one item starter per tool row.
void RegisterToolStarters();

}  // namespace tools
