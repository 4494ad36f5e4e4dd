/*
 * Snaps a tool onto a place of the patient when the two touch, plays the effects of the tool's row
 * and then reports the item to the ward. A start looks up the places, lets the needle be used
 * again and, after a short wait, turns the places' areas on. A touch then runs two sequences side
 * by side: one moves the tool to the place, the other waits and ends the item. A row that names a
 * wound to hand over takes another path, without snap or wait.
 */
#include "tools/drag_to_place.hpp"

#include <cmath>

#include "engine/audio_source.hpp"
#include "engine/world.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_table.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {
// A tool without a row behaves as a plain drop: no effects of its own.
const DropRow& RowOf(const eng::Object& tool) {
    // Static because a reference to it is returned, and WaitUntilFinishedUsingItemCoroutine still
    // reads its row after its waits.
    static const DropRow none;
    const ToolRow* r = FindTool(tool.name());
    return r && r->kind == ToolKind::DropOn ? r->drop : none;
}
}  // namespace

void DragItemToAppropriatePlace::FindPlaces() {
    if (!placesToDragItem.empty() || placeName.empty()) return;
    if (eng::Object* p = FindOnOwnPatient(object(), placeName)) placesToDragItem.push_back(p);
}

void DragItemToAppropriatePlace::OnStart() {
    FindPlaces();
    StartDraggAndDropGame();
}

void DragItemToAppropriatePlace::StartDraggAndDropGame() {
    FindPlaces();
    needleUsed_ = false;
    StartSequence("StartDragAndDropGameCoroutine", StartDragAndDropGameCoroutine());
}

eng::Sequence DragItemToAppropriatePlace::StartDragAndDropGameCoroutine() {
    const DropRow& row = RowOf(object());
    if (WardLink* ward = Ward(world())) {
        if (row.showsBar) ShowEmptyItemsBar(*ward);
        else if (eng::Object* bar = ward->itemsProgressbar()) bar->SetActive(false);
    }
    if (row.startsAtRest)
        if (auto* drag = object().Get<ItemDragScritp>()) {
            // startPosition may be stale if the patient has moved, so it is brought up to date
            // before the tool is put there.
            drag->FollowPatient();
            object().SetPosition({drag->startPosition.x, drag->startPosition.y, 20});
        }
    co_await eng::Wait(0.2f);
    // A drop turns the touched place's area off, so a restarted game has to turn the areas on
    // again.
    for (auto& p : placesToDragItem) EnableArea(p.get(), true);
}

bool DragItemToAppropriatePlace::IsElementInArray(const eng::Object* element) const {
    // An entry that points to nothing is skipped; otherwise a null element would count as a match.
    for (auto& p : placesToDragItem)
        if (p.get() && p.get() == element) return true;
    return false;
}

void DragItemToAppropriatePlace::OnContactBegin(eng::Object& other) {
    const DropRow& row = RowOf(object());
    WardLink* ward = Ward(world());
    auto* drag = object().Get<ItemDragScritp>();
    if (IsElementInArray(&other) && row.handsOverWound.empty()) {
        WaitUntilFinishedUsingItem();
        // Zero speed makes the drag component's step factor 0, so neither the finger nor the glide
        // home pulls against the snap.
        if (drag) drag->draggingSpeed = 0;
        GoToAppropriatePosition(other.position());
        if (row.dropCue) Cue(world(), row.dropCue);
        if (!row.dropState.empty()) PlayState(&object(), row.dropState);
        if (!row.partState.empty() && ward) PlayState(ward->patientPart(row.showStateOn.part), row.partState);
        ShowImage(row.hideAtDrop.Resolve(object(), ward), false);
        if (row.cueAfterDrop) TurnOffBandageSound();
        if (row.staysInPlace)
            if (eng::Object* first = FirstPlace()) object().SetParent(first);
        EnableArea(&other, false);
        return;
    }
    if (!row.handsOverWound.empty() && other.name() == row.handsOverWound && !needleUsed_) {
        // Set before the ward is told, and cleared again in StartDraggAndDropGame, so a second
        // wound touched in between is ignored.
        needleUsed_ = true;
        other.SetName("ShawedWound");
        if (auto* s = sound::SoundManager::Instance(world()))
            if (s->characterKuka) s->characterKuka->Play();
        if (ward) {
            ward->SetWoundForSewing(&other);
            ward->FinishedUsingItem();
        }
        // No longer held, the needle stops following the finger and can glide back to its rest
        // position.
        if (drag) drag->isHoldingItem = false;
    }
}

void DragItemToAppropriatePlace::GoToAppropriatePosition(eng::Vec3 target) {
    StartSequence("GoToAppropriatePosition", GoToAppropriatePositionCoroutine(target));
}

eng::Sequence DragItemToAppropriatePlace::GoToAppropriatePositionCoroutine(eng::Vec3 target) {
    if (auto* drag = object().Get<ItemDragScritp>()) drag->SetEnabled(false);
    while (true) {
        eng::Vec3 p = object().position();
        // Each step covers a fraction of what is left, so the tool would only creep closer; within
        // 0.02 on both axes the loop ends and the exact target is set. With a frame time of 0.02
        // the fraction is 0.3, and a gap of 1 becomes 0.7, then 0.49.
        if (std::fabs(p.x - target.x) <= 0.02f && std::fabs(p.y - target.y) <= 0.02f) break;
        float t = eng::Clamp01(world().deltaTime() * 15);
        object().SetPosition({eng::Lerp(p.x, target.x, t), eng::Lerp(p.y, target.y, t), 0});
        co_await eng::Wait(0.02f);
    }
    object().SetPosition(target);
    if (WardLink* ward = Ward(world())) SparkleAt(ward->sparcleParticle(), target);
}

void DragItemToAppropriatePlace::WaitUntilFinishedUsingItem() {
    StartSequence("WaitUntilFinishedUsingItem", WaitUntilFinishedUsingItemCoroutine());
}

eng::Sequence DragItemToAppropriatePlace::WaitUntilFinishedUsingItemCoroutine() {
    const DropRow& row = RowOf(object());
    if (row.waitCue) Cue(world(), row.waitCue);
    if (!row.waitState.empty()) PlayState(&object(), row.waitState);
    if (!row.mouthState.empty())
        if (WardLink* ward = Ward(world())) PlayState(ward->patientPart(PatientPart::Mouth), row.mouthState);
    co_await eng::Wait(0.7f);
    // The row's wait comes on top of the fixed one: an extraWait of 0.5 ends the item after about
    // 1.2 seconds.
    if (row.extraWait > 0) co_await eng::Wait(row.extraWait);
    ShowImage(row.hideAtEnd.Resolve(object(), Ward(world())), false);
    if (WardLink* ward = Ward(world())) {
        if (justDropItem) ward->FinishedUsingItem();
        else ward->FillProgressBarForAmount(1);
    }
}

void DragItemToAppropriatePlace::TurnOffBandageSound() {
    StartSequence("TurnOffBandageSound", TurnOffBandageSoundCoroutine());
}

eng::Sequence DragItemToAppropriatePlace::TurnOffBandageSoundCoroutine() {
    co_await eng::Wait(0.7f);
    // The row is looked up again after the wait instead of being carried across it.
    if (CueFn cue = RowOf(object()).cueAfterDrop) Cue(world(), cue);
}

std::vector<std::string> DragItemToAppropriatePlace::Check() const {
    // A tool that hands over a wound matches it by name and needs no place, so it is not reported.
    if (placesToDragItem.empty() && placeName.empty() && RowOf(object()).handsOverWound.empty())
        return {"DragItemToAppropriatePlace on \"" + object().path() + "\" has no place and no placeName"};
    return {};
}

}  // namespace tools
