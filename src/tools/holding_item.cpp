/*
 * Counts how long a held tool overlaps each of its spots and heals a spot once its share of the
 * needed time is reached. Contact events drive it: a stay adds time, updates the bar and starts
 * the work effects, while leaving a spot, lifting the finger or a pop-up stops them. Times are
 * kept as parts of the whole bar, so their sum is the bar's fill. HoldingItemStartGame must have
 * run first, because it derives the filling speed from neededTime. The flag droppingStarted pairs
 * each start of the effects with one stop.
 */
#include "tools/holding_item.hpp"

#include <algorithm>

#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_table.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {
const char* kDoneLines[] = {"Zavrseno drzanje item 1!", "Zavrseno drzanje item 2!", "Zavrseno drzanje item 3!",
                            "Zavrseno drzanje item 4!", "Zavrseno drzanje item 5!"};
// Must match the number of timer and done fields, since the accessors below index arrays of five
// without checking k.
constexpr int kSpots = 5;
}  // namespace

// Gathers the separate fields into an array of pointers and returns a reference, so callers write
// straight into the field. k must be 0 to 4.
float& HoldingItemOverItem::holdingTime(int k) {
    float* t[] = {&holdingTimeItemOne, &holdingTimeItemTwo, &holdingTimeItemThree, &holdingTimeItemFour,
                  &holdingTimeItemFive};
    return *t[k];
}

bool& HoldingItemOverItem::done(int k) {
    bool* d[] = {&item1Done, &item2Done, &item3Done, &item4Done, &item5Done};
    return *d[k];
}

const ToolRow* HoldingItemOverItem::Row() const {
    if (const unsigned long long version = world().treeVersion(); version != rowVersion_) {
        const ToolRow* r = FindTool(object().name());
        // A miss or a row of another kind is remembered as null too, so it is not searched for
        // again until the tree version changes.
        row_ = r && r->kind == ToolKind::HoldOver ? r : nullptr;
        rowVersion_ = version;
    }
    return row_;
}

void HoldingItemOverItem::FindWounds() {
    // A list that is already filled is kept, so the second call from HoldingItemStartGame only
    // matters if the first found no patient.
    if (!wounds.empty()) return;
    eng::Object* patient = OwnPatient(object());
    if (!patient) return;
    // Several wounds may share a name: each name takes the next one, in hierarchy order.
    std::vector<eng::Object*> all = Descendants(*patient);
    // For the names A, B, A the result is the first A, then B, then the second A, because a wound
    // already taken is passed over.
    for (auto& n : woundNames) {
        eng::Object* found = nullptr;
        for (eng::Object* o : all)
            if (o->name() == n && std::none_of(wounds.begin(), wounds.end(), [o](auto& w) { return w.get() == o; })) {
                found = o;
                break;
            }
        // A name that is not found still takes an entry, which keeps later wounds at the index of
        // their name, and so on their own timer.
        wounds.push_back(found);
    }
}

void HoldingItemOverItem::OnStart() { FindWounds(); }

void HoldingItemOverItem::HoldingItemStartGame() {
    FindWounds();
    StartSequence("HoldingItemStartGameCoroutine", HoldingItemStartGameCoroutine());
}

eng::Sequence HoldingItemOverItem::HoldingItemStartGameCoroutine() {
    co_await eng::Wait(0.6f);
    droppingStarted = false;
    for (int k = 0; k < kSpots; ++k) {
        holdingTime(k) = 0;
        done(k) = false;
    }
    // The bar's full length is 1, so a neededTime of 3 gives a third of the bar per second. With
    // three spots each share is also a third, which makes one second per spot and three in all.
    progressBarFillingSpeed = 1 / neededTime;
    if (WardLink* ward = Ward(world())) ShowEmptyItemsBar(*ward);
}

bool HoldingItemOverItem::Held() const {
    auto* drag = object().Get<ItemDragScritp>();
    return drag && drag->isHoldingItem;
}

void HoldingItemOverItem::Add(float& time) { time += progressBarFillingSpeed * world().deltaTime(); }

float HoldingItemOverItem::SumOfTimes() {
    float s = 0;
    for (int k = 0; k < kSpots; ++k) s += holdingTime(k);
    return s;
}

void HoldingItemOverItem::ShowOnBar(float value) {
    if (WardLink* ward = Ward(world()))
        if (auto* fill = ItemsBarFill(*ward)) fill->SetFill(value);
}

int HoldingItemOverItem::SpotCount() const {
    const ToolRow* r = Row();
    if (!r) return 0;
    // Named spots in the row take precedence over the wounds list, and anything past the fifth is
    // left out because it has no timer.
    return std::min(kSpots, int(r->spots.empty() ? wounds.size() : r->spots.size()));
}

int HoldingItemOverItem::SpotIndex(const eng::Object& other) const {
    const ToolRow* r = Row();
    if (!r) return -1;
    const int n = SpotCount();
    for (int k = 0; k < n; ++k) {
        // Wounds are compared by identity, since several may share a name; the row's spots are
        // compared by name.
        bool match = r->spots.empty() ? wounds[size_t(k)].get() == &other : r->spots[size_t(k)] == other.name();
        if (match) return k;
    }
    return -1;
}

bool HoldingItemOverItem::AllDone() const {
    const int n = SpotCount();
    for (int k = 0; k < n; ++k)
        if (!IsDone(k)) return false;
    // A tool without spots must not count as finished.
    return n > 0;
}

void HoldingItemOverItem::OnContactBegin(eng::Object& other) {
    const ToolRow* r = Row();
    if (!r || SpotIndex(other) < 0) return;
    if (r->hold.enterCue) Cue(world(), r->hold.enterCue);
    if (r->hold.hidesSpotWhileOver) ShowImage(ImageOf(&other), false);
}

void HoldingItemOverItem::OnContactStay(eng::Object& other) {
    // The tool can overlap a spot while gliding home, and that must not heal anything.
    if (!Held()) return;
    // Nothing is treated under a pop-up: the child is busy with it, not with the tool.
    if (WardLink* ward = Ward(world()); ward && ward->popupOpened()) {
        StopWorking();
        return;
    }
    const int k = SpotIndex(other);
    if (k < 0 || done(k)) return;
    // Reached only after a spot matched, so SpotCount is at least 1 here.
    const float share = 1.0f / float(SpotCount());
    float& t = holdingTime(k);
    if (t < share) {
        Add(t);
        ShowOnBar(SumOfTimes());
        StartWorking();
    }
    // Tested again after the addition, so the spot heals in the same frame in which its time fills
    // up. The last frame may carry the time slightly past the share.
    if (t >= share) Heal(k, other);
}

void HoldingItemOverItem::Heal(int k, eng::Object& spot) {
    const ToolRow& row = *Row();
    const HoldRow& h = row.hold;
    // Comes first so that AllDone below already counts this spot and OnContactStay skips it from
    // now on.
    done(k) = true;
    WardLink* ward = Ward(world());
    // Such a tool ends the item at its first healed spot; the other spots and the filling of the
    // bar are not waited for.
    if (h.finishesItself) {
        if (h.finishCue) Cue(world(), h.finishCue);
        // Once off, the spot cannot finish the item a second time.
        EnableArea(&spot, false);
        if (h.finishHidesSpotMark) ShowImage(FirstChildImage(&spot), false);
        if (ward) ward->FinishedUsingItem();
        return;
    }
    // The index is capped at the last line: k = 3 with a logOffset of 2 gives 5, which becomes 4.
    world().log().Debug(kDoneLines[std::min(kSpots - 1, k + h.logOffset)]);
    if (h.healedSprite) {
        if (auto* img = ImageOf(&spot); img && ward) img->SetSprite(ward->fixedThornAndWoundSprite());
        if (std::find(h.woundsLosingMark.begin(), h.woundsLosingMark.end(), spot.name()) != h.woundsLosingMark.end())
            ShowImage(FirstChildImage(&spot), false);
    }
    if (h.sparkleOnHeal && ward) SparkleAt(ward->sparcleParticle(), spot.position());
    if (AllDone() && ward) ward->FillProgressBarForAmount(1);
    if (h.dirtierPerWound > 0 && k < 4) {
        // The tool gets dirtier with each wound it cleans.
        if (auto* first = FirstChildImage(&object())) {
            eng::Color c = first->color;
            c.a += h.dirtierPerWound;
            first->color = c;
            // The second image takes over the whole colour, not just the added alpha, so both show
            // the same shade.
            if (auto* second = ImageOf(object().child(1))) second->color = c;
        }
    }
    // Clears droppingStarted, so the next spot starts the cue and the states afresh.
    StopWorking();
}

void HoldingItemOverItem::StartWorking() {
    const ToolRow* r = Row();
    // OnContactStay calls this on each frame that adds time; the flag lets only the first call
    // through, or the cue would restart again and again.
    if (!r || droppingStarted) return;
    const HoldRow& h = r->hold;
    droppingStarted = true;
    if (h.workCue) Cue(world(), h.workCue);
    if (!h.workState.empty()) PlayState(&object(), h.workState);
    if (!h.mouthWorkState.empty())
        if (WardLink* ward = Ward(world())) PlayState(ward->patientPart(PatientPart::Mouth), h.mouthWorkState);
    if (h.workParticles) PlayParticles(object().child(0));
    if (h.workLight) ShowImage(FirstChildImage(&object()), true);
}

void HoldingItemOverItem::StopWorking() {
    const ToolRow* r = Row();
    // Several events can ask for a stop in a row, and the flag keeps the stop cue from playing
    // when no work was going on.
    if (!r || !droppingStarted) return;
    const HoldRow& h = r->hold;
    droppingStarted = false;
    if (h.stopCue) Cue(world(), h.stopCue);
    if (!h.idleState.empty()) PlayState(&object(), h.idleState);
    if (!h.mouthIdleState.empty())
        if (WardLink* ward = Ward(world())) PlayState(ward->patientPart(PatientPart::Mouth), h.mouthIdleState);
    if (h.workParticles) StopParticles(object().child(0));
    if (h.workLight) ShowImage(FirstChildImage(&object()), false);
}

void HoldingItemOverItem::OnContactEnd(eng::Object& other) {
    const ToolRow* r = Row();
    if (!r) return;
    const bool spot = SpotIndex(other) >= 0;
    if (spot) {
        if (r->hold.leaveCue) Cue(world(), r->hold.leaveCue);
        if (r->hold.hidesSpotWhileOver) ShowImage(ImageOf(&other), true);
    }
    // With stopsOnAnyLeave, parting from an object that is not a spot also ends the effects.
    if (spot || r->hold.stopsOnAnyLeave) StopWorking();
}

void HoldingItemOverItem::OnAfterFrame() {
    // Once the finger is up, OnContactStay returns early without stopping anything, and the tool
    // may still overlap the spot, so the release is looked for here.
    if (world().input().releasedThisFrame()) StopWorking();
}

std::vector<std::string> HoldingItemOverItem::Check() const {
    const ToolRow* r = Row();
    if (!r)
        return {"HoldingItemOverItem on \"" + object().path() + "\": no hold-over tool is named \"" + object().name() +
                "\""};
    if (r->spots.empty() && wounds.empty() && woundNames.empty())
        return {"HoldingItemOverItem on \"" + object().path() + "\" has no wounds and no woundNames"};
    return {};
}

}  // namespace tools
