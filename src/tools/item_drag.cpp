#include "tools/item_drag.hpp"

#include "engine/world.hpp"
#include "tools/drag_to_place.hpp"
#include "tools/holding_item.hpp"
#include "tools/tool_util.hpp"

namespace tools {

ToolState& Tools(eng::World& world) { return world.Slot<ToolState>(); }

void ItemDragScritp::OnCreate() {
    isHoldingItem = false;
    SetStartPosition();
    if (returnToPlaceOnPatient) {
        eng::Object* frame = OwnPatient(object());
        if (!frame) frame = object().parent();
        restFrame_ = frame;
        restLocal_ = frame ? frame->localToWorld().inverse().apply(object().position()) : object().position();
        startPosition = object().position();
    }
}

void ItemDragScritp::FollowPatient() {
    if (!returnToPlaceOnPatient) return;
    if (eng::Object* frame = restFrame_.get()) startPosition = frame->localToWorld().apply(restLocal_);
}

void ItemDragScritp::SetStartPosition() {
    const std::string& n = object().name();
    if (n == "Potion" || n == "Drill" || n == "Polisher" || n == "FixMaterial") startPosition = object().position();
}

namespace {
// A healed wound shows the ward's healed picture; sprites are named by path, so the name is the last
// part of it.
bool IsHealedSprite(const eng::Image* img, WardLink* ward) {
    if (!img) return false;
    const std::string& s = img->sprite;
    if (ward && !ward->fixedThornAndWoundSprite().empty() && s == ward->fixedThornAndWoundSprite()) return true;
    return s.substr(s.find_last_of('/') + 1) == "FixedThornAndWound";
}
}  // namespace

std::vector<eng::Image*> ItemDragScritp::Highlights(bool onPress) const {
    std::vector<eng::Image*> out;
    const std::string& n = object().name();
    WardLink* ward = Ward(world());
    auto part = [&](PatientPart p) { return ward ? ward->patientPart(p) : nullptr; };
    if (n == "Creme" || n == "CottonStickItem") {
        auto* hold = object().Get<HoldingItemOverItem>();
        if (!hold) return out;
        for (size_t k = 0; k < hold->wounds.size(); ++k) {
            eng::Object* w = hold->wounds[k].get();
            if (!w) continue;
            if (onPress && n == "Creme" && IsHealedSprite(ImageOf(w), ward)) continue;
            if (onPress && n == "CottonStickItem" && (k >= 4 || hold->IsDone(int(k)))) continue;
            out.push_back(FirstChildImage(w));
        }
    } else if (n == "CottonPiece") {
        out.push_back(FirstChildImage(part(PatientPart::Ear)));
    } else if (n == "Vakcine" || n == "IceBag") {
        auto* drop = object().Get<DragItemToAppropriatePlace>();
        eng::Object* place = drop ? drop->FirstPlace() : nullptr;
        out.push_back(n == "Vakcine" ? ImageOf(place) : FirstChildImage(place));
    } else if (n == "UltraSound") {
        out.push_back(ImageOf(part(PatientPart::StomackPlace)));
    } else if (n == "BandageItem") {
        out.push_back(ImageOf(part(PatientPart::BandagePlace)));
    }
    return out;
}

void ItemDragScritp::OnPointerPress(const eng::PointerEvent&) {
    if (WardLink* ward = Ward(world()); ward && ward->popupOpened()) return;
    isHoldingItem = true;
    for (eng::Image* img : Highlights(true)) ShowImage(img, true);
    if (object().name() == "Potion" && Tools(world()).potionPouring && Tools(world()).potionPouring()) isHoldingItem = false;
}

void ItemDragScritp::OnPointerDrag(const eng::PointerEvent& ev) {
    if (!isHoldingItem) return;
    DragTo(ev.position);
}

void ItemDragScritp::DragTo(eng::Vec2 screen) {
    eng::Vec2 aim{screen.x + offsetVector.x, screen.y + offsetVector.y};
    eng::Vec3 target = world().ScreenToWorld(aim, 10);
    float t = eng::Clamp01(draggingSpeed * world().deltaTime());
    object().SetPosition(eng::Lerp(object().position(), target, t));
}

void ItemDragScritp::OnAfterFrame() {
    FollowPatient();
    if (isHoldingItem || !returnToStartPosition) return;
    float t = eng::Clamp01(draggingSpeed * world().deltaTime() / 1.5f);
    object().SetPosition(eng::Lerp(object().position(), eng::Vec3{startPosition.x, startPosition.y, 20}, t));
}

void ItemDragScritp::Release() {
    isHoldingItem = false;
    for (eng::Image* img : Highlights(false)) ShowImage(img, false);
}

}  // namespace tools
