#include "tools/shawing.hpp"

#include "engine/world.hpp"
#include "platform/device.hpp"
#include "tools/tool_util.hpp"

namespace tools {

void ShawingItem::StartShawingWoundsGame() {
    StartSequence("StartShawingWoundsGameCoroutine", StartShawingWoundsGameCoroutine());
}

eng::Sequence ShawingItem::StartShawingWoundsGameCoroutine() {
    co_await eng::Wait(0.2f);
    if (WardLink* ward = Ward(world())) ShowEmptyItemsBar(*ward);
}

bool ShawingWound::IsWound() const { return object().name() == "Wound"; }
bool ShawingWound::IsTick() const { return object().name() == "Tick"; }

void ShawingWound::OnContactBegin(eng::Object& other) {
    if (IsWound() && other.name() == "ShawingItem") {
        if (percentageShawed < 1) {
            Cue(world(), &SM::PlayShavingSound);
            PlayParticles(other.child(0));
        }
    } else if (IsTick() && other.name() == "TickRemovalBottle") {
        Cue(world(), &SM::PlaySpraySound);
    }
}

void ShawingWound::OnContactStay(eng::Object& other) {
    if (percentageShawed >= 1) return;
    if (IsWound() && other.name() == "ShawingItem") {
        percentageShawed += shawingSpeed * world().deltaTime();
        if (auto* dev = world().device()) dev->Vibrate();
        if (percentageShawed >= 1) {
            Cue(world(), &SM::StopShavingSound);
            if (WardLink* ward = Ward(world())) {
                ward->FillProgressBarForAmount(0.5f);
                // A shaved wound gets the same sparkle as the other finished treatments.
                SparkleAt(ward->sparcleParticle(), object().position());
            }
        }
        ShowShawedPart();
    } else if (IsTick() && other.name() == "TickRemovalBottle") {
        percentageShawed += shawingSpeed * world().deltaTime();
        if (!ParticlesPlaying(other.child(0))) PlayParticles(other.child(0));
        if (percentageShawed >= 1) {
            if (WardLink* ward = Ward(world())) ward->FillProgressBarForAmount(0.2f);
            StartSequence("StopSprayingAfterADelayAndDestroy", StopSprayingAfterADelayAndDestroy(&other));
            Cue(world(), &SM::PlayTickRemoveSound);
        }
    }
}

void ShawingWound::OnContactEnd(eng::Object& other) {
    if (IsWound() && other.name() == "ShawingItem") {
        Cue(world(), &SM::StopShavingSound);
        StopParticles(other.child(0));
    } else if (IsTick() && other.name() == "TickRemovalBottle") {
        Cue(world(), &SM::StopSpraySound);
        StartSequence("StopSprayingAfterADelay", StopSprayingAfterADelay(&other));
    }
}

void ShawingWound::ShowShawedPart() { StartSequence("ShowShawedPart", ShowShawedPartCoroutine()); }

eng::Sequence ShawingWound::ShowShawedPartCoroutine() {
    co_await eng::Wait(0.02f);
    if (auto* img = ImageOf(object().parent())) img->SetAlpha(img->color.a + 0.02f);
}

eng::Sequence ShawingWound::StopSprayingAfterADelayAndDestroy(eng::Ref<eng::Object> bottle) {
    co_await eng::Wait(0.3f);
    Cue(world(), &SM::StopSpraySound);
    if (bottle) StopParticles(bottle->child(0));
    world().Destroy(object());
}

eng::Sequence ShawingWound::StopSprayingAfterADelay(eng::Ref<eng::Object> bottle) {
    co_await eng::Wait(0.3f);
    if (bottle) StopParticles(bottle->child(0));
}

}  // namespace tools
