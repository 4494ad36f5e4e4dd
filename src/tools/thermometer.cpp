/*
 * Snaps the thermometer to the first spot named in its tool row, then fills the ward's bar in
 * timed steps and finishes the item. The contact handler places the tool and starts the fill,
 * which runs as a sequence.
 */
#include "tools/thermometer.hpp"

#include "engine/world.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_table.hpp"
#include "tools/tool_util.hpp"

namespace tools {

void ThermometerItem::OnContactBegin(eng::Object& other) {
    const ToolRow* row = FindTool(object().name());
    if (!row || row->spots.empty() || other.name() != row->spots.front()) return;
    object().SetPosition(other.position());
    // Zero speed also makes the tool's ToolHint stop treating it as waiting, so it no longer glows
    // its targets or wiggles.
    if (auto* drag = object().Get<ItemDragScritp>()) drag->draggingSpeed = 0;
    PlayState(&other, "MouthOpen");
    Cue(world(), &SM::PlayThermometerFillSound);
    // A second contact must not start a second fill: it would finish the next item as well.
    if (!IsSequenceRunning("FillThermometerCoroutine"))
        StartSequence("FillThermometerCoroutine", FillThermometerCoroutine());
}

eng::Sequence ThermometerItem::FillThermometerCoroutine() {
    WardLink* ward = Ward(world());
    eng::Ref<eng::Image> bar = ward ? ImageOf(ward->thermometerProgressBar()) : nullptr;
    if (!bar) co_return;
    fillSteps = 0;
    // From an empty bar this takes about 50 steps, roughly a second. Fullness is tested after the
    // wait, so the last step is shown before the item ends.
    while (bar->fillAmount <= 1) {
        bar->SetFill(bar->fillAmount + 0.02f);
        ++fillSteps;
        co_await eng::Wait(0.02f);
        if (bar->fillAmount >= 1) {
            if (WardLink* w = Ward(world())) w->FinishedUsingItem();
            co_return;
        }
    }
}

}  // namespace tools
