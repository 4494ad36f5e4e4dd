/*
 * Moves a pressed object with the pointer, and on the first accepted contact runs a timed
 * coroutine that fills a bar.
 */
#include "app/demo_types.hpp"

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace app {

void DemoDrag::OnPointerDrag(const eng::PointerEvent& ev) {
    // OnPause clears held, so a drag that goes on after a pause moves nothing until the next
    // press.
    if (!held) return;
    eng::Vec3 p = world().ScreenToWorld(ev.position, depth);
    object().SetPosition(p);
}

void DemoTarget::OnContactBegin(eng::Object& other) {
    if (!acceptName.empty() && other.name() != acceptName) return;
    // Later contacts are counted but start no second sequence.
    ++contacts;
    if (contacts > 1) return;
    if (label) label->text = "Treating...";
    StartSequence("FillBar", FillBar());
}

eng::Sequence DemoTarget::FillBar() {
    float fill = 0;
    if (bar) bar->fillAmount = 0;
    while (fill < 1.0f) {
        co_await eng::Wait(stepSeconds);
        // The step must be above zero for the loop to end. With 0.3 the bar shows 0.3, 0.6, 0.9,
        // then 1.
        fill = std::min(1.0f, fill + step);
        if (bar) bar->fillAmount = fill;
    }
    if (label) label->text = doneText;
}

void RegisterDemoTypes() {
    auto& r = eng::Registry::Global();
    r.Add<DemoDrag>("DemoDrag").Field("depth", &DemoDrag::depth);
    r.Add<DemoTarget>("DemoTarget")
        .Field("bar", &DemoTarget::bar)
        .Field("label", &DemoTarget::label)
        .Field("acceptName", &DemoTarget::acceptName)
        .Field("step", &DemoTarget::step)
        .Field("stepSeconds", &DemoTarget::stepSeconds)
        .Field("doneText", &DemoTarget::doneText);
}

}  // namespace app
