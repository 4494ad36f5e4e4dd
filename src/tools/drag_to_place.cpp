#include "tools/drag_to_place.hpp"

#include <cmath>

#include "engine/audio_source.hpp"
#include "engine/world.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {
bool RunsWithoutBar(const std::string& n) {
    return n == "CottonPiece" || n == "Vakcine" || n == "Spoon" || n == "IceBag" || n == "BandageItem";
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
    const std::string& n = object().name();
    if (WardLink* ward = Ward(world())) {
        if (!RunsWithoutBar(n)) ShowEmptyItemsBar(*ward);
        else if (eng::Object* bar = ward->itemsProgressbar()) bar->SetActive(false);
    }
    if (n == "Needle")
        if (auto* drag = object().Get<ItemDragScritp>()) {
            drag->FollowPatient();
            object().SetPosition({drag->startPosition.x, drag->startPosition.y, 20});
        }
    co_await eng::Wait(0.2f);
    for (auto& p : placesToDragItem) EnableArea(p.get(), true);
}

bool DragItemToAppropriatePlace::IsElementInArray(const eng::Object* element) const {
    for (auto& p : placesToDragItem)
        if (p.get() && p.get() == element) return true;
    return false;
}

void DragItemToAppropriatePlace::OnContactBegin(eng::Object& other) {
    const std::string& n = object().name();
    WardLink* ward = Ward(world());
    auto part = [&](PatientPart p) { return ward ? ward->patientPart(p) : nullptr; };
    auto* drag = object().Get<ItemDragScritp>();
    if (IsElementInArray(&other) && n != "Needle") {
        WaitUntilFinishedUsingItem();
        if (drag) drag->draggingSpeed = 0;
        GoToAppropriatePosition(other.position());
        eng::Object* first = FirstPlace();
        if (n == "Vakcine") {
            ShowImage(ImageOf(first), false);
            Cue(world(), &SM::PlayVakcineSound);
            PlayState(&object(), "VakcineShot");
        } else if (n == "BandageItem") {
            Cue(world(), &SM::PlayBandageSound);
            PlayState(part(PatientPart::BandageImageHolder), "BandageImageShow");
            ShowImage(ImageOf(part(PatientPart::BandagePlace)), false);
            TurnOffBandageSound();
        } else if (n == "IceBag") {
            ShowImage(FirstChildImage(first), false);
            Cue(world(), &SM::PlayIceBagSound);
        } else if (n == "CottonPiece") {
            ShowImage(FirstChildImage(first), false);
            // The cotton stays in the ear and leaves with the patient.
            if (first) object().SetParent(first);
        }
        EnableArea(&other, false);
        return;
    }
    if (n == "Needle" && other.name() == "ShawingWound" && !needleUsed_) {
        needleUsed_ = true;
        other.SetName("ShawedWound");
        if (auto* s = sound::SoundManager::Instance(world()))
            if (s->characterKuka) s->characterKuka->Play();
        if (ward) {
            ward->SetWoundForSewing(&other);
            ward->FinishedUsingItem();
        }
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
    const std::string n = object().name();
    if (n == "Spoon") {
        Cue(world(), &SM::PlaySyrupSound);
        PlayState(&object(), "GiveSirup");
        if (WardLink* ward = Ward(world())) PlayState(ward->patientPart(PatientPart::Mouth), "MouthSwallow");
    }
    co_await eng::Wait(0.7f);
    if (n == "Vakcine") co_await eng::Wait(1.4f);
    if (n == "IceBag") ShowImage(ImageOf(FirstPlace()), false);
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
    Cue(world(), &SM::StopBandageSound);
}

std::vector<std::string> DragItemToAppropriatePlace::Check() const {
    if (placesToDragItem.empty() && placeName.empty() && object().name() != "Needle")
        return {"DragItemToAppropriatePlace on \"" + object().path() + "\" has no place and no placeName"};
    return {};
}

}  // namespace tools
