/*
 * Lets a tool rub or spray a mark until the mark is done, with the progress kept on the mark.
 * RowFor decides whether a touching object is a suitable tool and supplies the settings for the
 * contact handlers. OnContactBegin starts cues and particles, OnContactStay adds progress and pays
 * the ward's bar once, and OnContactEnd stops the effects. Delayed steps run as sequences, which
 * look up the tool again after waiting.
 */
#include "tools/shawing.hpp"

#include "engine/world.hpp"
#include "platform/device.hpp"
#include "tools/tool_table.hpp"
#include "tools/tool_util.hpp"

namespace tools {

void ShawingItem::StartShawingWoundsGame() {
    StartSequence("StartShawingWoundsGameCoroutine", StartShawingWoundsGameCoroutine());
}

eng::Sequence ShawingItem::StartShawingWoundsGameCoroutine() {
    co_await eng::Wait(0.2f);
    if (WardLink* ward = Ward(world())) ShowEmptyItemsBar(*ward);
}

const RubRow* ShawingWound::RowFor(const eng::Object& tool) const {
    const unsigned long long version = world().treeVersion();
    // Cached entries are matched by address alone, so they are dropped before any lookup once the
    // tree has changed.
    if (version != rowVersion_) {
        rows_ = {};
        rowVersion_ = version;
    }
    for (const KnownRow& k : rows_)
        if (k.object == &tool) return k.row;
    const ToolRow* r = FindTool(tool.name());
    const RubRow* row = r && r->kind == ToolKind::Rub && r->rub.marks == object().name() ? &r->rub : nullptr;
    // Objects that are no tool for this mark are stored too, with a null row, so they also skip
    // the name search. Entries are reused in a ring: the ninth new object overwrites the first.
    rows_[rowsNext_++ % rows_.size()] = {&tool, row};
    return row;
}

// Nothing here asks whether the tool is held: a tool passing over a mark on its way home works too.
void ShawingWound::OnContactBegin(eng::Object& other) {
    const RubRow* r = RowFor(other);
    if (!r || (r->entersOnlyUnfinished && percentageShawed >= 1)) return;
    if (r->enterCue) Cue(world(), r->enterCue);
    if (r->particlesOnEnter) PlayParticles(other.child(0));
}

void ShawingWound::OnContactStay(eng::Object& other) {
    const RubRow* r = RowFor(other);
    // Progress at 1 or more ends the work here, so the completion block below runs only on the
    // step that crosses 1 and the share is paid once.
    if (!r || percentageShawed >= 1) return;
    // Nothing is treated under a pop-up.
    if (WardLink* ward = Ward(world()); ward && ward->popupOpened()) return;
    // Scaling by the frame time makes this a rate: at speed 1 a mark needs one second of contact,
    // at speed 2 half a second. Progress survives a break in contact.
    percentageShawed += shawingSpeed * world().deltaTime();
    if (r->vibrates)
        if (auto* dev = world().device()) dev->Vibrate();
    if (!r->particlesOnEnter && !ParticlesPlaying(other.child(0))) PlayParticles(other.child(0));
    if (percentageShawed >= 1) {
        if (r->doneCue) Cue(world(), r->doneCue);
        if (WardLink* ward = Ward(world())) {
            ward->FillProgressBarForAmount(r->share);
            // A finished mark gets the same sparkle as the other finished treatments.
            if (r->sparkleWhenDone) SparkleAt(ward->sparcleParticle(), object().position());
        }
        if (r->removedWhenDone)
            StartSequence("StopSprayingAfterADelayAndDestroy", StopSprayingAfterADelayAndDestroy(&other));
    }
    if (r->fadesIn) ShowShawedPart();
}

void ShawingWound::OnContactEnd(eng::Object& other) {
    const RubRow* r = RowFor(other);
    if (!r) return;
    if (r->leaveCue) Cue(world(), r->leaveCue);
    if (r->particlesStopDelay > 0)
        StartSequence("StopSprayingAfterADelay", StopSprayingAfterADelay(&other));
    else
        StopParticles(other.child(0));
}

void ShawingWound::ShowShawedPart() { StartSequence("ShowShawedPart", ShowShawedPartCoroutine()); }

eng::Sequence ShawingWound::ShowShawedPartCoroutine() {
    co_await eng::Wait(0.02f);
    // Each run adds 0.02 to the opacity of the parent's picture, so going from clear to opaque
    // takes about 50 runs.
    if (auto* img = ImageOf(object().parent())) img->SetAlpha(img->color.a + 0.02f);
}

eng::Sequence ShawingWound::StopSprayingAfterADelayAndDestroy(eng::Ref<eng::Object> bottle) {
    co_await eng::Wait(0.3f);
    // The tool may have gone during the wait, so the reference is tested before its row and
    // particles are used.
    if (const RubRow* r = bottle ? RowFor(*bottle) : nullptr)
        if (r->leaveCue) Cue(world(), r->leaveCue);
    if (bottle) StopParticles(bottle->child(0));
    // Removing the mark comes last, because this sequence belongs to the mark's own component.
    world().Destroy(object());
}

eng::Sequence ShawingWound::StopSprayingAfterADelay(eng::Ref<eng::Object> bottle) {
    const RubRow* r = bottle ? RowFor(*bottle) : nullptr;
    co_await eng::Wait(r ? r->particlesStopDelay : 0.3f);
    if (bottle) StopParticles(bottle->child(0));
}

}  // namespace tools
