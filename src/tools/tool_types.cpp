/*
 * Makes the tool components known to the engine's global registry, with their fields, operations
 * and checks under text names. One call of RegisterToolTypes does it all and ends by filling the
 * ward's item table from the tool rows. The name list for PieceKind comes first, because a
 * template specialization has to be declared before any use that would instantiate it.
 */
#include "tools/tool_types.hpp"

#include "engine/registry.hpp"
#include "tools/drag_to_place.hpp"
#include "tools/holding_item.hpp"
#include "tools/item_drag.hpp"
#include "tools/pincette.hpp"
#include "tools/shawing.hpp"
#include "tools/thermometer.hpp"
#include "tools/tool_table.hpp"

namespace eng {
// Pairs each listed value with its text name. A value added to PieceKind needs a pair here too, or
// the list has no name for it.
template <>
struct EnumNames<tools::PieceKind> {
    static const std::vector<std::pair<const char*, tools::PieceKind>>& Get() {
        using K = tools::PieceKind;
        // Built on the first call and shared by later ones, so the returned reference stays valid.
        static const std::vector<std::pair<const char*, K>> names = {
            {"Tool", K::Tool},     {"Potion", K::Potion},           {"Drill", K::Drill},
            {"Polisher", K::Polisher}, {"FixMaterial", K::FixMaterial}, {"Bone", K::Bone}};
        return names;
    }
};
}  // namespace eng

namespace tools {

// The text names are separate from the member pointers: renaming a C++ member leaves its
// registered name as it was, and whatever looks it up by name depends on that string, odd spelling
// included.
void RegisterToolTypes() {
    auto& r = eng::Registry::Global();
    r.Add<ItemDragScritp>("ItemDragScritp")
        .Field("pieceKind", &ItemDragScritp::pieceKind)
        .Field("draggingSpeed", &ItemDragScritp::draggingSpeed)
        .Field("startPosition", &ItemDragScritp::startPosition)
        .Field("offsetVector", &ItemDragScritp::offsetVector)
        .Field("returnToStartPosition", &ItemDragScritp::returnToStartPosition)
        .Field("returnToPlaceOnPatient", &ItemDragScritp::returnToPlaceOnPatient)
        .Op("SetStartPosition", &ItemDragScritp::SetStartPosition)
        .Op("Release", &ItemDragScritp::Release);
    r.Add<DragItemToAppropriatePlace>("DragItemToAppropriatePlace")
        .Field("placesToDragItem", &DragItemToAppropriatePlace::placesToDragItem)
        .Field("justDropItem", &DragItemToAppropriatePlace::justDropItem)
        .Field("placeName", &DragItemToAppropriatePlace::placeName)
        .Op("StartDraggAndDropGame", &DragItemToAppropriatePlace::StartDraggAndDropGame)
        .Op("WaitUntilFinishedUsingItem", &DragItemToAppropriatePlace::WaitUntilFinishedUsingItem)
        .Op("TurnOffBandageSound", &DragItemToAppropriatePlace::TurnOffBandageSound)
        .Check(&DragItemToAppropriatePlace::Check);
    // HoldingItemStartGame is reachable by name through this entry, while the starter for
    // hold-over tools calls it directly; a change to it affects both ways in.
    r.Add<HoldingItemOverItem>("HoldingItemOverItem")
        .Field("neededTime", &HoldingItemOverItem::neededTime)
        .Field("wounds", &HoldingItemOverItem::wounds)
        .Field("woundNames", &HoldingItemOverItem::woundNames)
        .Op("HoldingItemStartGame", &HoldingItemOverItem::HoldingItemStartGame)
        .Check(&HoldingItemOverItem::Check);
    r.Add<PincetteItem>("PincetteItem")
        .Field("thorns", &PincetteItem::thorns)
        .Field("removedThorns", &PincetteItem::removedThorns)
        .Field("pickedObjectHolder", &PincetteItem::pickedObjectHolder)
        .Field("thornName", &PincetteItem::thornName)
        .Field("areaName", &PincetteItem::areaName)
        .Op("StartPinceteAndThornsGame", &PincetteItem::StartPinceteAndThornsGame)
        .Op("DropItem", &PincetteItem::DropItem)
        .Op("TurnOffColliderForTimeDelay", &PincetteItem::TurnOffColliderForTimeDelay)
        .Check(&PincetteItem::Check);
    r.Add<ThornScrpt>("ThornScrpt")
        .Field("movingSpeed", &ThornScrpt::movingSpeed)
        .Op("SetThornAtTheBegining", &ThornScrpt::SetThornAtTheBegining)
        .Op("ReturnToStartPosition", &ThornScrpt::ReturnToStartPosition);
    // No fields are registered here; marks, share and cues for this kind of tool are set in its
    // RubRow.
    r.Add<ShawingItem>("ShawingItem").Op("StartShawingWoundsGame", &ShawingItem::StartShawingWoundsGame);
    r.Add<ShawingWound>("ShawingWound")
        .Field("shawingSpeed", &ShawingWound::shawingSpeed)
        .Op("ShowShawedPart", &ShawingWound::ShowShawedPart);
    // Registered by name alone: its starter calls no method on it, and only the item check asks
    // whether it is there.
    r.Add<ThermometerItem>("ThermometerItem");
    // Fills the item table along with the types, so both are ready after this one call.
    RegisterToolStarters();
}

}  // namespace tools
