/*
 * Slides a scanner window after the finger while shifting the bones picture by the opposite
 * amount, until the window's trigger area meets the fracture. OnCreate records both resting
 * positions, which SetStartPosition restores and MoveRendgen computes from. Pressing and releasing
 * only set a flag; the movement happens in OnFrame. A contact with the fracture freezes the window
 * and starts the timed sequence that hands the item back to the ward.
 */
#include "tools/rendgen.hpp"

#include <string>
#include <vector>

#include "engine/registry.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {
// The fracture is the trigger area of this name on the bones picture.
constexpr const char* kFracture = "BonesImage";
}  // namespace

void Rendgen::OnCreate() {
    holdingRendgen = false;
    brokenBoneFound = false;
    rendgenStartPosition = object().anchoredPosition();
    bonesStartPosition = bonesImage ? bonesImage->anchoredPosition() : eng::Vec2{};
    // The sum of the two positions is what MoveRendgen keeps constant, so it must be taken before
    // anything moves. With no bones picture it is just the window's own start.
    bonesStartPositionOffset = bonesStartPosition + rendgenStartPosition;
}

void Rendgen::SetStartPosition() {
    brokenBoneFound = false;
    holdingRendgen = false;
    object().SetAnchoredPosition(rendgenStartPosition);
    if (bonesImage) bonesImage->SetAnchoredPosition(bonesStartPosition);
    // Finding the fracture switched this area off; unless it is on again, the next search could
    // never make contact.
    EnableArea(&object(), true);
}

void Rendgen::OnPointerPress(const eng::PointerEvent&) {
    holdingRendgen = true;
    mouseOffset = {};
}

void Rendgen::OnPointerRelease(const eng::PointerEvent&) {
    holdingRendgen = false;
    mouseOffset = {};
}

void Rendgen::OnFrame() {
    if (world().input().held() && holdingRendgen && !brokenBoneFound) MoveRendgen();
}

void Rendgen::MoveRendgen() {
    eng::Vec2 p = world().input().position();
    object().SetPosition(world().ScreenToWorld({p.x + mouseOffset.x, p.y + mouseOffset.y}, 10));
    // Subtracting the window's position from the fixed sum cancels its movement. With the window
    // starting at x 100 and the bones at 0 the sum is 100; at window x 130 the bones go to -30,
    // still 100 together.
    if (bonesImage) bonesImage->SetAnchoredPosition(bonesStartPositionOffset - object().anchoredPosition());
}

void Rendgen::OnContactBegin(eng::Object& other) {
    if (other.name() != kFracture) return;
    Cue(world(), &SM::PlayBrokenBoneFoundSound);
    world().log().Debug("Pronadjen prelom!");
    // Stops OnFrame from moving the window during the one-second wait, even with the finger still
    // down.
    brokenBoneFound = true;
    // With its area off, the scanner cannot touch the fracture again and announce a second find
    // during the wait.
    EnableArea(&object(), false);
    PlayState(&object(), "RendgenFound");
    WaitForFinishedUsingItem();
}

void Rendgen::WaitForFinishedUsingItem() {
    StartSequence("WaitForFinishedUsingItem", WaitForFinishedUsingItemCoroutine());
}

eng::Sequence Rendgen::WaitForFinishedUsingItemCoroutine() {
    co_await eng::Wait(1);
    brokenBoneFound = false;
    if (WardLink* ward = Ward(world())) ward->FinishedUsingItem();
}

std::vector<std::string> Rendgen::Check() const {
    std::vector<std::string> out;
    // The name may be on the picture itself or on a descendant, since OnContactBegin compares only
    // the name of the object touched.
    if (!bonesImage) out.push_back("field \"bonesImage\": not set");
    else if (!bonesImage->FindDescendant(kFracture) && bonesImage->name() != kFracture)
        out.push_back("the bones picture needs a trigger area named \"BonesImage\" at the fracture");
    if (!object().Get<eng::TriggerArea>()) out.push_back("the scanner needs a trigger area of its own");
    return out;
}

void RegisterRendgenTypes() {
    eng::Registry::Global()
        .Add<Rendgen>("Rendgen")
        .Field("bonesImage", &Rendgen::bonesImage)
        .Op("SetStartPosition", &Rendgen::SetStartPosition)
        .Op("MoveRendgen", &Rendgen::MoveRendgen)
        .Op("WaitForFinishedUsingItem", &Rendgen::WaitForFinishedUsingItem)
        .Check(&Rendgen::Check);

    ItemStarter row;
    row.start = [](eng::Object& item, WardLink&) {
        item.SetActive(true);
        if (auto* r = item.Get<Rendgen>()) r->SetStartPosition();
        PlayState(&item, "RendgenIdle");
    };
    row.check = [](const eng::Object& item) -> std::vector<std::string> {
        if (item.Get<Rendgen>()) return {};
        return {"needs a Rendgen"};
    };
    RegisterItemStarter("Rendgen", row);
}

}  // namespace tools
