#include "tools/holding_item.hpp"

#include <algorithm>

#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {
const char* kDoneLines[] = {"Zavrseno drzanje item 1!", "Zavrseno drzanje item 2!", "Zavrseno drzanje item 3!",
                            "Zavrseno drzanje item 4!", "Zavrseno drzanje item 5!"};
}  // namespace

float& HoldingItemOverItem::holdingTime(int k) {
    float* t[] = {&holdingTimeItemOne, &holdingTimeItemTwo, &holdingTimeItemThree, &holdingTimeItemFour,
                  &holdingTimeItemFive};
    return *t[k];
}

bool& HoldingItemOverItem::done(int k) {
    bool* d[] = {&item1Done, &item2Done, &item3Done, &item4Done, &item5Done};
    return *d[k];
}

void HoldingItemOverItem::FindWounds() {
    if (!wounds.empty()) return;
    eng::Object* patient = OwnPatient(object());
    if (!patient) return;
    // Several wounds may share a name: each name takes the next one, in hierarchy order.
    std::vector<eng::Object*> all = Descendants(*patient);
    for (auto& n : woundNames) {
        eng::Object* found = nullptr;
        for (eng::Object* o : all)
            if (o->name() == n && std::none_of(wounds.begin(), wounds.end(), [o](auto& w) { return w.get() == o; })) {
                found = o;
                break;
            }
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
    for (int k = 0; k < 5; ++k) {
        holdingTime(k) = 0;
        done(k) = false;
    }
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
    for (int k = 0; k < 5; ++k) s += holdingTime(k);
    return s;
}

void HoldingItemOverItem::ShowOnBar(float value) {
    if (WardLink* ward = Ward(world()))
        if (auto* fill = ItemsBarFill(*ward)) fill->SetFill(value);
}

void HoldingItemOverItem::OnContactBegin(eng::Object& other) {
    const std::string& n = object().name();
    if (n == "UltraSound" && other.name() == "StomackPlace") {
        Cue(world(), &SM::PlayUltrasoundSound);
        ShowImage(ImageOf(&other), false);
    } else if (n == "EarLamp" && other.name() == "Ear") {
        Cue(world(), &SM::PlayTurnOnLampSound);
    }
}

void HoldingItemOverItem::OnContactStay(eng::Object& other) {
    if (!Held()) return;
    const std::string& n = object().name();
    if (n == "Creme" || n == "CottonStickItem") CountWounds(other);
    else if (n == "AlcoholCoton" || n == "EyeDropsBottle") CountTwoSpots(other);
    else CountSingleSpot(other);
}

void HoldingItemOverItem::CountSingleSpot(eng::Object& other) {
    const std::string& n = object().name();
    const std::string& o = other.name();
    WardLink* ward = Ward(world());
    auto part = [&](PatientPart p) { return ward ? ward->patientPart(p) : nullptr; };
    bool finished = false;
    if (n == "NoseDropsBottle" && o == "Nose") {
        if (!droppingStarted) {
            Cue(world(), &SM::PlayNoseDropsSound);
            droppingStarted = true;
            PlayState(&object(), "NoseDropsActive");
        }
        Add(holdingTimeItemOne);
        ShowOnBar(holdingTimeItemOne);
        if (holdingTimeItemOne >= 1) {
            EnableArea(&other, false);
            ShowImage(FirstChildImage(part(PatientPart::Nose)), false);
            Cue(world(), &SM::StopNoseDropsSound);
            finished = true;
        }
    } else if (n == "UltraSound" && o == "StomackPlace") {
        Add(holdingTimeItemOne);
        ShowOnBar(holdingTimeItemOne);
        if (holdingTimeItemOne >= 1) {
            Cue(world(), &SM::StopUltrasoundSound);
            EnableArea(&other, false);
            finished = true;
        }
    } else if (n == "MouthSpray" && o == "Mouth") {
        Add(holdingTimeItemOne);
        if (!droppingStarted) {
            Cue(world(), &SM::PlaySpraySound);
            droppingStarted = true;
            PlayState(part(PatientPart::Mouth), "MouthOpen");
            PlayParticles(object().child(0));
        }
        ShowOnBar(holdingTimeItemOne);
        if (holdingTimeItemOne >= 1) {
            Cue(world(), &SM::StopSpraySound);
            EnableArea(&other, false);
            finished = true;
        }
    } else if (n == "EarLamp" && o == "Ear") {
        Add(holdingTimeItemOne);
        ShowOnBar(holdingTimeItemOne);
        ShowImage(FirstChildImage(&object()), true);
        if (holdingTimeItemOne >= 1) {
            EnableArea(&other, false);
            finished = true;
        }
    }
    if (finished && ward) ward->FinishedUsingItem();
}

void HoldingItemOverItem::CountWounds(eng::Object& other) {
    int n = int(wounds.size());
    if (n == 0) return;
    float share = 1.0f / float(n);
    for (int k = 0; k < 5 && k < n; ++k) {
        if (wounds[k].get() != &other || done(k)) continue;
        float& t = holdingTime(k);
        if (t < share) {
            Add(t);
            ShowOnBar(SumOfTimes());
            if (!droppingStarted) {
                droppingStarted = true;
                if (object().name() == "Creme") {
                    Cue(world(), &SM::PlayCremeSound);
                    PlayState(&object(), "CremeActive");
                } else {
                    Cue(world(), &SM::PlayRubbingSound);
                }
            }
        }
        if (t >= share) HealWound(k, n);
    }
}

void HoldingItemOverItem::HealWound(int k, int n) {
    done(k) = true;
    world().log().Debug(kDoneLines[k]);
    eng::Object* w = wounds[k].get();
    if (WardLink* ward = Ward(world()))
        if (auto* img = ImageOf(w)) img->SetSprite(ward->fixedThornAndWoundSprite());
    if (w->name() == "ThornWound" || w->name() == "SmallWound") ShowImage(FirstChildImage(w), false);
    bool firstFour = item1Done && item2Done && item3Done && item4Done;
    bool allDone = (n == 5 && firstFour && item5Done) || (k < 4 && n == 4 && firstFour);
    if (allDone)
        if (WardLink* ward = Ward(world())) ward->FillProgressBarForAmount(1);
    if (object().name() == "CottonStickItem" && k < 4) {
        // The stick gets dirtier with each wound it cleans.
        if (auto* first = FirstChildImage(&object())) {
            eng::Color c = first->color;
            c.a += 0.25f;
            first->color = c;
            if (auto* second = ImageOf(object().child(1))) second->color = c;
        }
    }
    if (droppingStarted) StopWorking();
}

// The cream's and the cotton stick's working effect.
void HoldingItemOverItem::StopWorking() {
    droppingStarted = false;
    if (object().name() == "Creme") {
        Cue(world(), &SM::StopCremeSound);
        PlayState(&object(), "CremeIdle");
    } else {
        Cue(world(), &SM::StopRubbingSound);
    }
}

void HoldingItemOverItem::CountTwoSpots(eng::Object& other) {
    bool alcohol = object().name() == "AlcoholCoton";
    WardLink* ward = Ward(world());
    for (int k = 0; k < 2; ++k) {
        bool match = alcohol ? (k < int(wounds.size()) && wounds[k].get() == &other)
                             : other.name() == (k == 0 ? "LeftEye" : "RightEye");
        if (!match || done(k)) continue;
        float& t = holdingTime(k);
        if (t < 0.5f) {
            Add(t);
            if (alcohol && !droppingStarted) {
                droppingStarted = true;
                Cue(world(), &SM::PlayRubbingSound);
            }
            ShowOnBar(holdingTimeItemOne + holdingTimeItemTwo);
        }
        if (t < 0.5f) continue;
        done(k) = true;
        // The eye drops log their spots one line on.
        world().log().Debug(kDoneLines[alcohol ? k : k + 1]);
        if (alcohol) {
            droppingStarted = false;
            Cue(world(), &SM::StopRubbingSound);
            if (ward) SparkleAt(ward->sparcleParticle(), other.position());
        }
        if (done(1 - k) && ward) ward->FillProgressBarForAmount(1);
    }
}

void HoldingItemOverItem::OnContactEnd(eng::Object& other) {
    const std::string& n = object().name();
    const std::string& o = other.name();
    WardLink* ward = Ward(world());
    if (n == "NoseDropsBottle" && o == "Nose" && droppingStarted) {
        Cue(world(), &SM::StopNoseDropsSound);
        droppingStarted = false;
        PlayState(&object(), "NoseDropsInactive");
    } else if (n == "EarLamp" && o == "Ear") {
        Cue(world(), &SM::PlayTurnOnLampSound);
        ShowImage(FirstChildImage(&object()), false);
    } else if (n == "MouthSpray" && o == "Mouth") {
        Cue(world(), &SM::StopSpraySound);
        droppingStarted = false;
        StopParticles(object().child(0));
        PlayState(ward ? ward->patientPart(PatientPart::Mouth) : nullptr, "MouthClosed");
    } else if (n == "UltraSound" && o == "StomackPlace") {
        Cue(world(), &SM::StopUltrasoundSound);
        ShowImage(ImageOf(&other), true);
    } else if (n == "AlcoholCoton" || n == "CottonStickItem") {
        droppingStarted = false;
        Cue(world(), &SM::StopRubbingSound);
    } else if (n == "Creme") {
        Cue(world(), &SM::StopCremeSound);
        droppingStarted = false;
        PlayState(&object(), "CremeIdle");
    }
}

void HoldingItemOverItem::OnAfterFrame() {
    if (!world().input().releasedThisFrame()) return;
    const std::string& n = object().name();
    if (n == "NoseDropsBottle" && droppingStarted) {
        Cue(world(), &SM::StopNoseDropsSound);
        droppingStarted = false;
        PlayState(&object(), "NoseDropsInactive");
    } else if (n == "Creme" && droppingStarted) {
        StopWorking();
    } else if (n == "EarLamp") {
        ShowImage(FirstChildImage(&object()), false);
    } else if (n == "MouthSpray") {
        Cue(world(), &SM::StopSpraySound);
        droppingStarted = false;
        StopParticles(object().child(0));
        WardLink* ward = Ward(world());
        PlayState(ward ? ward->patientPart(PatientPart::Mouth) : nullptr, "MouthClosed");
    } else if (n == "CottonStickItem" || n == "AlcoholCoton") {
        droppingStarted = false;
        Cue(world(), &SM::StopRubbingSound);
    }
}

std::vector<std::string> HoldingItemOverItem::Check() const {
    const std::string& n = object().name();
    bool needsWounds = n == "Creme" || n == "CottonStickItem" || n == "AlcoholCoton";
    if (needsWounds && wounds.empty() && woundNames.empty())
        return {"HoldingItemOverItem on \"" + object().path() + "\" has no wounds and no woundNames"};
    return {};
}

}  // namespace tools
