/*
 * Moves a dragged object by easing it a fraction of the way each frame, towards the finger while
 * held and towards its rest position otherwise. A press sets two flags: isHoldingItem, which other
 * tool code reads and may clear, and following_, which lets the frame step do the moving instead
 * of the drag events. Release clears both and hides the highlights that a press showed.
 */
#include "tools/item_drag.hpp"

#include "engine/world.hpp"
#include "tools/drag_to_place.hpp"
#include "tools/holding_item.hpp"
#include "tools/tool_table.hpp"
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
        // Without a patient the parent serves as frame, and without a parent the world position is
        // kept. For a frame that is only shifted by (100, 0), a tool at (130, 40) is stored as
        // (30, 40); once the frame is at (300, 0), FollowPatient yields (330, 40).
        restLocal_ = frame ? frame->localToWorld().inverse().apply(object().position()) : object().position();
        startPosition = object().position();
    }
}

void ItemDragScritp::FollowPatient() {
    if (!returnToPlaceOnPatient) return;
    if (eng::Object* frame = restFrame_.get()) startPosition = frame->localToWorld().apply(restLocal_);
}

void ItemDragScritp::SetStartPosition() {
    switch (pieceKind) {
        case PieceKind::Potion:
        case PieceKind::Drill:
        case PieceKind::Polisher:
        case PieceKind::FixMaterial: startPosition = object().position(); break;
        case PieceKind::Tool:
        case PieceKind::Bone: break;
    }
}

namespace {
// A healed wound shows the ward's healed picture; sprites are named by path, so the name is the last
// part of it.
bool IsHealedSprite(const eng::Image* img, WardLink* ward) {
    if (!img) return false;
    const std::string& s = img->sprite;
    // An unset healed picture must not match an image that has no sprite either.
    if (ward && !ward->fixedThornAndWoundSprite().empty() && s == ward->fixedThornAndWoundSprite()) return true;
    // Without a slash the search gives npos, and npos + 1 wraps to 0, so the whole name is
    // compared.
    return s.substr(s.find_last_of('/') + 1) == "FixedThornAndWound";
}
}  // namespace

std::vector<eng::Image*> ItemDragScritp::Highlights(bool onPress) const {
    std::vector<eng::Image*> out;
    const ToolRow* row = FindTool(object().name());
    if (!row) return out;
    WardLink* ward = Ward(world());
    using From = HighlightRow::From;
    switch (row->highlight.from) {
        case From::None: break;
        case From::Image: out.push_back(row->highlight.image.Resolve(object(), ward)); break;
        case From::UnhealedWounds:
        case From::OpenWounds: {
            auto* hold = object().Get<HoldingItemOverItem>();
            if (!hold) break;
            for (size_t k = 0; k < hold->wounds.size(); ++k) {
                eng::Object* w = hold->wounds[k].get();
                if (!w) continue;
                // On release every wound's highlight goes, healed or not.
                if (onPress && row->highlight.from == From::UnhealedWounds && IsHealedSprite(ImageOf(w), ward)) continue;
                // The test of k comes first, so IsDone never gets an index outside its array of
                // five, however long the wounds list is.
                if (onPress && row->highlight.from == From::OpenWounds && (k >= 4 || hold->IsDone(int(k)))) continue;
                out.push_back(FirstChildImage(w));
            }
            break;
        }
    }
    return out;
}

void ItemDragScritp::OnPointerPress(const eng::PointerEvent&) {
    if (WardLink* ward = Ward(world()); ward && ward->popupOpened()) return;
    isHoldingItem = true;
    following_ = true;
    for (eng::Image* img : Highlights(true)) ShowImage(img, true);
    if (pieceKind == PieceKind::Potion) {
        // Calling an empty std::function throws, so it is tested first. While a potion is being
        // poured the hold is taken back, and the frame step, which needs both flags, leaves the
        // piece alone.
        const auto& pouring = Tools(world()).potionPouring;
        if (pouring && pouring()) isHoldingItem = false;
    }
}

void ItemDragScritp::OnPointerDrag(const eng::PointerEvent& ev) {
    // The per-frame step follows a tool the finger pressed; one only marked held (by a game) moves
    // with the drag events.
    if (!isHoldingItem || following_) return;
    DragTo(ev.position);
}

void ItemDragScritp::OnFrame() {
    if (following_ && isHoldingItem && world().input().held()) DragTo(world().input().position());
}

void ItemDragScritp::DragTo(eng::Vec2 screen) {
    eng::Vec2 aim{screen.x + offsetVector.x, screen.y + offsetVector.y};
    eng::Vec3 target = world().ScreenToWorld(aim, 10);
    // At speed 10 and a frame of 0.02 seconds the object covers 0.2 of the gap. A long frame of
    // 0.5 would give 5, and the clamp to 1 keeps it from shooting past the finger.
    float t = eng::Clamp01(draggingSpeed * world().deltaTime());
    object().SetPosition(eng::Lerp(object().position(), target, t));
}

void ItemDragScritp::OnAfterFrame() {
    // Runs also while the tool is held, so the rest position is current when it is let go.
    FollowPatient();
    if (isHoldingItem || !returnToStartPosition) return;
    // The way home is slower by a third: the same speed and frame give 0.13 instead of 0.2.
    float t = eng::Clamp01(draggingSpeed * world().deltaTime() / 1.5f);
    object().SetPosition(eng::Lerp(object().position(), eng::Vec3{startPosition.x, startPosition.y, 20}, t));
}

void ItemDragScritp::Release() {
    isHoldingItem = false;
    following_ = false;
    for (eng::Image* img : Highlights(false)) ShowImage(img, false);
}

}  // namespace tools
