/*
 * Lets a tool pull thorns out of the patient, carry them one at a time and put them away in slots.
 * Touching a thorn hangs it on pickedObjectHolder, touching a put-away area moves it to the next
 * free slot and advances the ward's bar, and DropItem sends it back to where it was. The game
 * start has to run before that, because it records each thorn's home and resets the count that
 * also picks the slot. holdingThorn tells these steps whether the tool is loaded.
 */
#include "tools/pincette.hpp"

#include "engine/world.hpp"
#include "tools/tool_table.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {
// Depth is left out, so a thorn that differs from its home only in z counts as being there.
float DistanceXY(eng::Vec3 a, eng::Vec3 b) { return (a.xy() - b.xy()).length(); }
}  // namespace

void ThornScrpt::SetThornAtTheBegining() {
    thornRemoved = false;
    // The way back after a drop ends here, so this has to be recorded while the thorn still sits
    // in its wound.
    startingPosition = object().position();
}

void ThornScrpt::ReturnToStartPosition() {
    StartSequence("ReturnToStartingPositionCoroutine", ReturnToStartingPositionCoroutine());
}

float ThornScrpt::HomeRadius() const { return kHomeRadiusCanvasUnits * world().canvasUnit(); }

eng::Sequence ThornScrpt::ReturnToStartingPositionCoroutine() {
    const float home = HomeRadius();
    while (DistanceXY(object().position(), startingPosition) >= home) {
        eng::Vec3 p = object().position();
        eng::Vec2 to = startingPosition.xy() - p.xy();
        // A fixed distance per pass, not scaled by frame time. It grows with the screen's density:
        // at 96 dpi it equals movingSpeed, at 192 dpi it is twice that.
        float step = movingSpeed * world().dpi() / 96;
        float len = to.length();
        // The last step lands on the home point instead of jumping over it and swinging back.
        eng::Vec2 next = len <= step ? startingPosition.xy() : p.xy() + to * (step / len);
        object().SetPosition({next.x, next.y, p.z});
        co_await eng::Wait(0.01f);
        // Inside the home radius the thorn takes its exact recorded position, including the depth
        // that the steps left unchanged.
        if (DistanceXY(object().position(), startingPosition) <= home) object().SetPosition(startingPosition);
    }
}

void PincetteItem::FindThorns() {
    eng::Object* patient = OwnPatient(object());
    if (!patient) return;
    // The name alone is not enough: an object without ThornScrpt could not be picked up or sent
    // home.
    if (thorns.empty() && !thornName.empty()) {
        for (eng::Object* o : Descendants(*patient))
            if (o != patient && o->name() == thornName && o->Get<ThornScrpt>()) thorns.push_back(o);
    }
    if (removedThorns.empty() && !areaName.empty())
        if (eng::Object* area = patient->FindDescendant(areaName))
            for (eng::Object* slot : area->children()) removedThorns.push_back(slot);
}

void PincetteItem::OnStart() { FindThorns(); }

void PincetteItem::StartPinceteAndThornsGame() {
    FindThorns();
    StartSequence("StartPinceteAntthornsGameCoroutine", StartPinceteAntthornsGameCoroutine());
}

eng::Sequence PincetteItem::StartPinceteAntthornsGameCoroutine() {
    co_await eng::Wait(0.2f);
    if (WardLink* ward = Ward(world())) ShowEmptyItemsBar(*ward);
    for (auto& t : thorns)
        if (t)
            if (auto* s = t->Get<ThornScrpt>()) s->SetThornAtTheBegining();
    thornsRemoved = 0;
    holdingThorn = false;
}

bool PincetteItem::Pick(eng::Object& other) {
    const ToolRow* row = FindTool(object().name());
    // False means that this contact was no pick-up, and OnContactBegin then tries it as a put-away
    // area. A loaded tool also ends here, so it can reach the area.
    if (!row || row->kind != ToolKind::Pull || other.name() != row->pull.picks || holdingThorn) return false;
    auto* thorn = other.Get<ThornScrpt>();
    if (!thorn || thorn->thornRemoved || !pickedObjectHolder) return false;
    other.SetParent(pickedObjectHolder.get());
    // Set after the change of parent, because zero is meant relative to the holder.
    other.SetLocalPosition({0, 0, 0});
    holdingThorn = true;
    if (row->pull.pickCue) Cue(world(), row->pull.pickCue);
    PlayState(object().child(0), "PincetteGrab");
    return true;
}

bool PincetteItem::PutAway(eng::Object& other, bool fullOnFourth) {
    if (!holdingThorn || !pickedObjectHolder) return false;
    eng::Object* held = pickedObjectHolder->child(0);
    if (!held) return false;
    // More thorns than slots would otherwise lose the thorn: the area itself takes the extras.
    eng::Object* slot = thornsRemoved < int(removedThorns.size()) ? removedThorns[thornsRemoved].get() : nullptr;
    if (!slot) slot = &other;
    held->SetPosition(slot->position());
    // Pick refuses a thorn marked this way, so one that was put away stays there.
    if (auto* s = held->Get<ThornScrpt>()) s->thornRemoved = true;
    held->SetParent(slot);
    holdingThorn = false;
    ++thornsRemoved;
    // Counted after the increase: thorns one to three pass 0.25, and from the fourth on a
    // fullOnFourth row passes 1.
    if (WardLink* ward = Ward(world())) ward->FillProgressBarForAmount(fullOnFourth && thornsRemoved > 3 ? 1.0f : 0.25f);
    PlayState(object().child(0), "PincetteRelease");
    return true;
}

void PincetteItem::OnContactBegin(eng::Object& other) {
    if (Pick(other)) return;
    // Any put-away area takes a held thing, by that area's rule, whichever tool holds it.
    for (const ToolRow& r : ToolRows())
        if (r.kind == ToolKind::Pull && other.name() == r.pull.area) {
            PutAway(other, r.pull.fullOnFourth);
            return;
        }
}

void PincetteItem::DropItem() {
    if (!holdingThorn || !pickedObjectHolder) return;
    eng::Object* held = pickedObjectHolder->child(0);
    if (held) {
        // The thorn leaves the holder before it travels home, or it would keep moving along with
        // the tool.
        held->SetParent(object().parent());
        if (auto* s = held->Get<ThornScrpt>()) s->ReturnToStartPosition();
    }
    holdingThorn = false;
    // The dropped thorn still lies under the tool; with the area off for a moment it can get away
    // before it would be picked again.
    TurnOffColliderForTimeDelay();
    PlayState(object().child(0), "PincetteRelease");
}

void PincetteItem::TurnOffColliderForTimeDelay() {
    StartSequence("TurnOffColliderForTimeDelay", TurnOffColliderCoroutine());
}

eng::Sequence PincetteItem::TurnOffColliderCoroutine() {
    EnableArea(&object(), false);
    co_await eng::Wait(0.2f);
    EnableArea(&object(), true);
}

std::vector<std::string> PincetteItem::Check() const {
    std::vector<std::string> out;
    // Without a holder, picking, putting away and dropping all return at once, so the tool would
    // do nothing.
    if (!pickedObjectHolder) out.push_back("PincetteItem on \"" + object().path() + "\" has no pickedObjectHolder");
    if (thorns.empty() && thornName.empty())
        out.push_back("PincetteItem on \"" + object().path() + "\" has no thorns and no thornName");
    return out;
}

}  // namespace tools
