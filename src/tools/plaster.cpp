#include "tools/plaster.hpp"

#include <cmath>

#include "engine/animation.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_util.hpp"

namespace tools {

namespace {

struct PanelSlot {
    int plastersPasted = 0;
};

constexpr float kFollowRate = 30.0f / 1.5f;  // share of the way to the finger per second
constexpr float kGlideRate = 15;
constexpr float kFullBar = 0.999f;           // a food at a full bar is not eaten

eng::ScrollView* ScrollOf(eng::Object* panel) { return panel ? panel->Get<eng::ScrollView>() : nullptr; }

void SetScrolling(WardLink& ward, WardObject panel, bool on) {
    if (eng::ScrollView* sv = ScrollOf(ward.wardObject(panel))) sv->SetEnabled(on);
}

void Show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}

// The strip a picture sits in, to tell a swipe along it from a drag out of it.
eng::ScrollView* StripOf(eng::Object& picture) {
    for (eng::Object* o = picture.parent(); o; o = o->parent())
        if (auto* sv = o->Get<eng::ScrollView>()) return sv;
    return nullptr;
}

bool HasPicture(const eng::Object& o) {
    if (const Plaster* p = o.Get<Plaster>(); p && !p->dragOut.empty()) return true;
    for (const eng::Object* c : o.children())
        if (HasPicture(*c)) return true;
    return false;
}

}  // namespace

int& Plaster::plastersPasted(eng::World& world) { return world.Slot<PanelSlot>().plastersPasted; }

bool Plaster::IsPlaster() const { return object().name().find("Plaster") != std::string::npos; }
bool Plaster::IsFood() const { return object().name().find("Food") != std::string::npos; }

void Plaster::OnPointerPress(const eng::PointerEvent&) {
    if (createdPlaster) return;
    const eng::Image* img = object().Get<eng::Image>();
    if (WardLink* ward = Ward(world()); ward && img) ward->SetClickedPlasterImage(img->sprite);
    // The pressed picture is the selected control, as a pressed button would be: the ward forgets
    // the picture on a press that selects nothing.
    eng::Selection::Set(object());
    // The picture answers the touch at once, whatever the finger does next.
    if (auto* a = object().Get<eng::Animator>(); a && a->controller && a->controller->Find("PicturePressed"))
        a->Play("PicturePressed", 0, 0);
}

void Plaster::OnPointerDragBegin(const eng::PointerEvent& ev) {
    const eng::ScrollView* strip = StripOf(object());
    eng::Vec2 d = ev.position - ev.pressPosition;
    const bool across = strip && strip->horizontal && !strip->vertical ? std::fabs(d.y) > std::fabs(d.x)
                        : strip && strip->vertical && !strip->horizontal ? std::fabs(d.x) > std::fabs(d.y)
                                                                          : true;
    if (createdPlaster || !across || dragOut.empty()) {
        eng::Component::OnPointerDragBegin(ev);  // the strip scrolls
        return;
    }
    dragOut.Invoke(&world().log());
}

void Plaster::OnFrame() {
    const eng::Input& in = world().input();
    WardLink* ward = Ward(world());
    // Any finger lifted gives the panel its scrolling back.
    if (in.releasedThisFrame() && ward) {
        if (IsPlaster()) SetScrolling(*ward, WardObject::PlastersScrollRect, true);
        else if (IsFood()) SetScrolling(*ward, WardObject::FoodScrollRect, true);
    }
    if (!createdPlaster) return;
    eng::Vec3 target = world().ScreenToWorld(in.position(), 20);
    float t = eng::Clamp01(world().deltaTime() * kFollowRate);
    object().SetPosition(eng::Lerp(object().position(), target, t));
    // Let go, it goes; a lift and a new press within one frame count as let go too, so a copy never
    // jumps to the next press.
    if (!in.held() || in.releasedThisFrame()) world().Destroy(object());
}

void Plaster::OnContactBegin(eng::Object& other) {
    WardLink* ward = Ward(world());
    if (other.name() == "ShawedWound" && IsPlaster() && createdPlaster) {
        // Only a plaster still on the finger sticks: one already stuck takes no second wound.
        GoToAppropriatePosition(other.position());
        object().SetParent(&other);
        object().SetRotation(other.rotation());
        other.SetName("WoundFixed");
        PlayState(&object(), "PlasterStick");
        Cue(world(), &SM::PlayPlasterSound);
        if (++plastersPasted(world()) == 2) WaitAndThanFinish();
    } else if (other.name() == "Mouth" && IsFood() && !eaten_ && ward) {
        const eng::Image* fill = ItemsBarFill(*ward);
        if (fill && fill->fillAmount >= kFullBar) return;
        // Eaten once: an eaten food that comes back to the mouth feeds nothing.
        eaten_ = true;
        ward->FillProgressBarForAmount(0.25f);
        PlayState(&other, "MouthChew");
        Cue(world(), &SM::PlayChewingSound);
        PlayState(&object(), "FoodEaten");
    }
}

void Plaster::GoToAppropriatePosition(eng::Vec3 target) {
    createdPlaster = false;
    StartSequence("GoToAppropriatePosition", GoToAppropriatePositionCoroutine(target));
}

eng::Sequence Plaster::GoToAppropriatePositionCoroutine(eng::Vec3 target) {
    while (true) {
        eng::Vec3 p = object().position();
        if (std::fabs(p.x - target.x) <= 0.02f && std::fabs(p.y - target.y) <= 0.02f) break;
        float t = eng::Clamp01(world().deltaTime() * kGlideRate);
        object().SetPosition({eng::Lerp(p.x, target.x, t), eng::Lerp(p.y, target.y, t), 0});
        co_await eng::Wait(0.02f);
    }
    object().SetPosition(target);
}

void Plaster::WaitAndThanFinish() { StartSequence("WaitAndThanFinish", WaitAndThanFinishCoroutine()); }

eng::Sequence Plaster::WaitAndThanFinishCoroutine() {
    co_await eng::Wait(0.7f);
    if (WardLink* ward = Ward(world())) ward->FinishedUsingItem();
}

void Plaster::ReleaseCheck() {
    if (auto* drag = object().Get<ItemDragScritp>(); drag && drag->draggingSpeed > 0) world().Destroy(object());
}

void RegisterPlasterTypes() {
    eng::Registry::Global()
        .Add<Plaster>("Plaster")
        .Field("createdPlaster", &Plaster::createdPlaster)
        .Field("dragOut", &Plaster::dragOut)
        .Op("WaitAndThanFinish", &Plaster::WaitAndThanFinish)
        .Op("ReleaseCheck", &Plaster::ReleaseCheck);

    // Both panels scroll again when they start: a finger still down when the last item ended never
    // gave the scrolling back.
    auto checkStrip = [](const eng::Object& item) -> std::vector<std::string> {
        std::vector<std::string> out;
        if (!item.Get<eng::ScrollView>()) out.push_back("needs a ScrollView (the strip)");
        if (!HasPicture(item)) out.push_back("needs pictures: Plaster components whose dragOut makes the copy");
        return out;
    };
    ItemStarter plasters;
    plasters.start = [](eng::Object& item, WardLink& ward) {
        Plaster::plastersPasted(item.world()) = 0;
        Show(ward.itemsProgressbar(), false);
        Show(ward.wardObject(WardObject::PlastersPlateHolder), true);
        Show(ward.wardObject(WardObject::FoodPlateHolder), false);
        if (eng::ScrollView* sv = ScrollOf(&item)) sv->SetEnabled(true);
    };
    plasters.check = checkStrip;
    RegisterItemStarter("PlastersScrollRect", plasters);

    ItemStarter food;
    food.start = [](eng::Object& item, WardLink& ward) {
        Show(ward.wardObject(WardObject::FoodPlateHolder), true);
        Show(ward.wardObject(WardObject::PlastersPlateHolder), false);
        // The quarters each food adds are the child's count.
        ShowEmptyItemsBar(ward);
        if (eng::ScrollView* sv = ScrollOf(&item)) sv->SetEnabled(true);
    };
    food.check = checkStrip;
    RegisterItemStarter("FoodScrollRect", food);
}

}  // namespace tools
