/*
 * Runs the bone puzzle from press to win. A press arms a piece's trigger area, contact with a slot
 * of the same index locks the piece and reports to the manager, found through an entry in the
 * world, and a release without a match sends the piece home. The manager counts the point, and its
 * bar sequence tests for the win only after the fill has caught up. Glides, fill and ending are
 * named sequences, so a step that takes over a piece first stops the glide it replaces.
 */
#include "treatment_games/bone_puzzle.hpp"

#include <cmath>

#include "engine/registry.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_util.hpp"
#include "treatment_games/tap_game_end.hpp"

namespace games {

using tools::Cue;
using tools::SM;

namespace {

struct BonePuzzleSlot {
    eng::Ref<BonePuzzleManager> live;
};

// Each name both starts and stops its glide, so the two uses must share one constant.
constexpr const char* kReturn = "ReturnToStartPositionCoroutine";
constexpr const char* kIntoSlot = "GoToAppropriatePosition";

}  // namespace

// ---- the game

BonePuzzleManager* BonePuzzleManager::Live(const eng::World& world) {
    auto* s = world.FindSlot<BonePuzzleSlot>();
    return s ? s->live.get() : nullptr;
}

void BonePuzzleManager::OnStart() {
    StartSequence("StartGameCoroutine", StartGameCoroutine());
    world().Slot<BonePuzzleSlot>().live = this;
}

void BonePuzzleManager::OnDestroy() {
    // Clear the entry only while it still names this manager, so a late destroy does not
    // unregister a newer one.
    if (auto* s = world().FindSlot<BonePuzzleSlot>(); s && s->live.get() == this) s->live = nullptr;
}

void BonePuzzleManager::StartGame() { StartSequence("StartGameCoroutine", StartGameCoroutine()); }

eng::Sequence BonePuzzleManager::StartGameCoroutine() {
    co_await eng::Wait(0.02f);
    points = 0;
    for (auto& piece : boneParts)
        if (auto* b = piece ? piece->Get<BonePartScript>() : nullptr) b->ResetPiece(bonePartsDraggingSpeed);
    if (progressBar) progressBar->fillAmount = 0;
    onePointFillAmount = maxPoints > 0 ? 1.0f / float(maxPoints) : 1.0f;
}

void BonePuzzleManager::UpdateProgressBar() {
    ++points;
    if (progressBar) progressBar->fillAmount += progressBarFillSpeed;
    StartSequence("FillProgressBar", FillProgressBar());
}

// Fills in steps until within 0.01 of the target. With 4 points and a step of 0.02, the first
// piece begins at the 0.02 added by UpdateProgressBar and stops near 0.24. The target is reread on
// each pass, so a piece placed meanwhile extends the run. Without a bar the loop ends at once and
// the win is still tested.
eng::Sequence BonePuzzleManager::FillProgressBar() {
    for (bool first = true;; first = false) {
        eng::Image* bar = progressBar.get();
        if (!bar || (!first && bar->fillAmount >= 1)) break;
        if (!(bar->fillAmount < onePointFillAmount * float(points) - 0.01f)) break;
        bar->fillAmount += progressBarFillSpeed;
        co_await eng::Wait(0.02f);
    }
    if (CheckForLevelFinished()) GameCompleted();
}

bool BonePuzzleManager::CheckForLevelFinished() {
    if (points != maxPoints) return false;
    world().log().Debug("Game finished!");
    return true;
}

void BonePuzzleManager::GameCompleted() {
    // Two bar runs may both see the last point; the game is won and handed back once.
    if (IsSequenceRunning("GameCompletedCoroutine")) return;
    StartSequence("GameCompletedCoroutine", GameCompletedCoroutine());
}

eng::Sequence BonePuzzleManager::GameCompletedCoroutine() {
    games::PlayGameSuccess(*this, celebrationParticle.get());
    co_await eng::Wait(1.5f);
    if (tools::WardLink* ward = tools::Ward(world())) ward->PlayTransition();
    co_await eng::Wait(0.45f);
    world().log().Debug("Game finished!");
    // Reset the pieces for the next round. The 0.03 second wait below is longer than the 0.02
    // second one at the head of StartGameCoroutine, which lets the reset come before the ward
    // takes over.
    StartGame();
    co_await eng::Wait(0.03f);
    games::HandBackToWard(tools::Ward(world()));
}

std::vector<std::string> BonePuzzleManager::Check() const {
    std::vector<std::string> out;
    if (!progressBar) out.push_back("field \"progressBar\": not set");
    // The test for less than 1 comes first, so a negative value is not turned into a huge size_t.
    // Empty entries in boneParts still count towards the size.
    if (maxPoints < 1 || size_t(maxPoints) > boneParts.size())
        out.push_back("field \"maxPoints\": between 1 and the number of pieces");
    for (auto& piece : boneParts) {
        if (!piece) continue;
        auto* b = piece->Get<BonePartScript>();
        if (!b || !b->part || !piece->Get<tools::ItemDragScritp>() || !piece->Get<eng::TriggerArea>()) {
            out.push_back("piece \"" + piece->path() + "\" needs a BonePartScript (part true), an ItemDragScritp and a trigger area");
            continue;
        }
        // The slot must share the piece's parent because OnContactBegin gives the slot's local
        // position to the piece as its target; under another parent the same numbers would mean
        // another place.
        bool slot = false;
        if (eng::Object* parent = piece->parent())
            for (eng::Object* o : parent->children())
                if (auto* s = o->Get<BonePartScript>(); s && !s->part && s->boneIndex == b->boneIndex) slot = true;
        if (!slot) out.push_back("piece \"" + piece->path() + "\" has no slot of its index beside it");
    }
    return out;
}

// ---- a piece or a slot

void BonePartScript::OnCreate() {
    boneMatched = false;
    startPosition = object().localPosition();
}

void BonePartScript::ResetPiece(float draggingSpeed) {
    // Stop both glides before moving the piece, or one still running would carry it away from its
    // start. The drag is set up again below because a match disables it and sets its speed to 0.
    StopSequence(kReturn);
    StopSequence(kIntoSlot);
    boneMatched = false;
    holdingThisPart = false;
    object().SetLocalPosition(startPosition);
    if (auto* d = object().Get<tools::ItemDragScritp>()) {
        d->SetEnabled(true);
        d->draggingSpeed = draggingSpeed;
        d->isHoldingItem = false;
    }
    tools::EnableArea(&object(), false);
}

void BonePartScript::OnPointerPress(const eng::PointerEvent&) {
    if (!part || boneMatched) return;
    // The finger has it now: a glide back still under way would pull against it.
    StopSequence(kReturn);
    holdingThisPart = true;
    tools::EnableArea(&object(), true);
}

void BonePartScript::OnPointerRelease(const eng::PointerEvent&) {
    // A piece matched under the finger has yet to be released; this return keeps that release from
    // pulling it out of its slot.
    if (!part || boneMatched) return;
    holdingThisPart = false;
    tools::EnableArea(&object(), false);
    ReturnToStartPosition();
}

void BonePartScript::OnContactBegin(eng::Object& other) {
    auto* slot = other.Get<BonePartScript>();
    // A slot that hears the same contact leaves here, because its part is false.
    if (!part || !slot || slot->boneIndex != boneIndex) return;
    StopSequence(kReturn);
    GoToAppropriatePosition(other.localPosition());
    boneMatched = true;
    if (auto* d = object().Get<tools::ItemDragScritp>()) d->draggingSpeed = 0;
    tools::EnableArea(&object(), false);
    Cue(world(), &SM::PlayBoneMatchedSound);
    if (BonePuzzleManager* game = BonePuzzleManager::Live(world())) game->UpdateProgressBar();
}

void BonePartScript::GoToAppropriatePosition(eng::Vec3 target) {
    StartSequence(kIntoSlot, GoToAppropriatePositionCoroutine(target));
}

eng::Sequence BonePartScript::GoToAppropriatePositionCoroutine(eng::Vec3 target) {
    if (auto* d = object().Get<tools::ItemDragScritp>()) d->SetEnabled(false);
    while (true) {
        eng::Vec3 p = object().localPosition();
        if (std::fabs(p.x - target.x) <= 0.02f && std::fabs(p.y - target.y) <= 0.02f) {
            object().SetLocalPosition(target);
            co_return;
        }
        // Each step closes a share of the gap that depends on frame time: at 1/60 second it is
        // 0.25, so a gap of 100 becomes 75, then 56.25. Such steps only creep up on the target, so
        // the 0.02 window above ends the glide on the exact position.
        eng::Vec2 xy = eng::Lerp(p.xy(), target.xy(), world().deltaTime() * 15);
        object().SetLocalPosition({xy.x, xy.y, 0});
        co_await eng::Wait(0.02f);
    }
}

void BonePartScript::ReturnToStartPosition() { StartSequence(kReturn, ReturnToStartPositionCoroutine()); }

eng::Sequence BonePartScript::ReturnToStartPositionCoroutine() {
    BonePuzzleManager* game = BonePuzzleManager::Live(world());
    const float speed = game ? game->bonePartsReturningSpeed : 20;
    while ((object().localPosition() - startPosition).length() >= 2) {
        eng::Vec3 p = object().localPosition();
        eng::Vec3 to = startPosition - p;
        // At 96 dpi and speed 20 a step is 20 units; at 192 dpi it is 40. From 50 units away the
        // first case leaves 30, then 10, then lands on the start, since 10 is within one step. The
        // loop runs only from 2 units up, so len is not zero in the division.
        float step = speed * world().dpi() / 96;
        float len = to.length();
        object().SetLocalPosition(len <= step ? startPosition : p + to * (step / len));
        co_await eng::Wait(0.01f);
        if ((object().localPosition() - startPosition).length() <= 2) object().SetLocalPosition(startPosition);
    }
}

// ---- registration

void RegisterBonePuzzleTypes() {
    auto& r = eng::Registry::Global();
    r.Add<BonePuzzleManager>("BonePuzzleManager")
        .Field("boneParts", &BonePuzzleManager::boneParts)
        .Field("progressBar", &BonePuzzleManager::progressBar)
        .Field("progressBarFillSpeed", &BonePuzzleManager::progressBarFillSpeed)
        .Field("bonePartsReturningSpeed", &BonePuzzleManager::bonePartsReturningSpeed)
        .Field("bonePartsDraggingSpeed", &BonePuzzleManager::bonePartsDraggingSpeed)
        .Field("maxPoints", &BonePuzzleManager::maxPoints)
        .Field("celebrationParticle", &BonePuzzleManager::celebrationParticle)
        .Op("StartGame", &BonePuzzleManager::StartGame)
        .Op("UpdateProgressBar", &BonePuzzleManager::UpdateProgressBar)
        .Op("GameCompleted", &BonePuzzleManager::GameCompleted)
        .Check(&BonePuzzleManager::Check);
    r.Add<BonePartScript>("BonePartScript")
        .Field("boneIndex", &BonePartScript::boneIndex)
        .Field("part", &BonePartScript::part)
        .Op("ReturnToStartPosition", &BonePartScript::ReturnToStartPosition);

    tools::ItemStarter row;
    row.screen = true;
    row.start = [](eng::Object& item, tools::WardLink&) {
        if (auto* game = item.Get<BonePuzzleManager>()) game->StartGame();
    };
    // The start call passes over an item without a manager in silence; this check reports it.
    row.check = [](const eng::Object& item) -> std::vector<std::string> {
        if (item.Get<BonePuzzleManager>()) return {};
        return {"needs a BonePuzzleManager"};
    };
    tools::RegisterItemStarter("BonesPuzzleGame", row);
}

}  // namespace games
