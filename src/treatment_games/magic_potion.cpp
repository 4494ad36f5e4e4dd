/*
 * Runs a matching game in which potions dragged to the cauldron must fit a randomly drawn recipe.
 * A potion's contact starts its pour sequence, which ends by giving its kind to the manager; a
 * match marks the recipe potion used, a miss draws a whole new recipe, and the last match ends the
 * game. The manager's pouringSequenceStarted locks the shelf from the start of a pour until the
 * match is marked or the new recipe is drawn. PotionScript serves both sides: potion is true for
 * those on the shelf and false for those in the recipe.
 */
#include "treatment_games/magic_potion.hpp"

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

// Lets potions reach the world's running manager through Live() without a link of their own. The
// entry is empty before a manager starts and after it is destroyed.
struct PotionGameSlot {
    eng::Ref<MagicPotionManager> live;
};

tools::ItemDragScritp* DragOf(eng::Object& o) { return o.Get<tools::ItemDragScritp>(); }

void PlayFromStart(eng::Object* o, const std::string& state) {
    if (auto* a = o ? o->Get<eng::Animator>() : nullptr) a->Play(state, 0, 0);
}

}  // namespace

// ---- the game

MagicPotionManager* MagicPotionManager::Live(const eng::World& world) {
    auto* s = world.FindSlot<PotionGameSlot>();
    return s ? s->live.get() : nullptr;
}

void MagicPotionManager::OnStart() {
    // From here on indices and usedIndices together hold each kind exactly once; DrawRecipe moves
    // kinds between them and relies on that.
    indices.clear();
    for (int k = 0; k < kKinds; ++k) indices.push_back(k);
    usedIndices.clear();
    world().Slot<PotionGameSlot>().live = this;
    // The drag component asks before it lets a potion be picked up.
    tools::Tools(world()).potionPouring = [game = eng::Ref<MagicPotionManager>(this)] {
        // With the manager gone the answer is false, so this hook does not hold back a pick-up.
        return game && game->pouringSequenceStarted;
    };
}

void MagicPotionManager::OnDestroy() {
    // Only the manager still in the slot clears it and the hook, so one that has taken over keeps
    // both.
    if (auto* s = world().FindSlot<PotionGameSlot>(); s && s->live.get() == this) {
        s->live = nullptr;
        tools::Tools(world()).potionPouring = nullptr;
    }
}

void MagicPotionManager::StartGameCoroutine() { StartSequence("StartGameCoroutine", StartGameSequence()); }

eng::Sequence MagicPotionManager::StartGameSequence() {
    // A game left in the middle of a pour (the screen hidden under it) must not leave a potion
    // frozen or tilted for the next one.
    for (PotionScript* p : world().FindAll<PotionScript>())
        if (p->potion && p->object().IsChildOf(object())) p->Reset();
    co_await eng::Wait(0.1f);
    RestartMissionPotions();
}

void MagicPotionManager::RestartMissionPotions() {
    StartSequence("RestartMissionCoroutine", RestartMissionCoroutine());
}

// Draws without putting back, so no kind appears twice in a recipe. The previous recipe's kinds
// return to the pool first and may come up again: from kinds 0 to 7 a recipe of 2, 5 and 7 leaves
// five in the pool, and the next draw starts from all eight.
void MagicPotionManager::DrawRecipe() {
    indices.insert(indices.end(), usedIndices.begin(), usedIndices.end());
    usedIndices.clear();
    for (auto& item : missionItems) {
        // A missing recipe item uses up no kind.
        if (!item || indices.empty()) continue;
        int r = world().random().Range(0, int(indices.size()));
        int k = indices[size_t(r)];
        if (auto* img = item->Get<eng::Image>(); img && size_t(k) < allPotions.size()) img->sprite = allPotions[size_t(k)];
        if (auto* p = item->Get<PotionScript>()) {
            p->potionIndex = k;
            p->potionUsed = false;
        }
        PlayFromStart(item.get(), "MissionPotionIdle");
        usedIndices.push_back(k);
        indices.erase(indices.begin() + r);
    }
}

eng::Sequence MagicPotionManager::RestartMissionCoroutine() {
    // A false flag means the opening draw, which happens at once; a true one means a swap after a
    // wrong potion, with its effects and waits.
    if (!firstTimeStarted) {
        firstTimeStarted = true;
        DrawRecipe();
        pouringSequenceStarted = false;
        co_return;
    }
    // The waits add up to 0.7 + 1.2 + 0.34 = 2.24 seconds, during which pouringSequenceStarted
    // stays true and no potion can be picked up. The pictures change 0.34 seconds into the swap
    // animation.
    co_await eng::Wait(0.7f);
    tools::PlayParticles(puffParticleHolder.get());
    Cue(world(), &SM::PlayWrongLiquidSound);
    co_await eng::Wait(1.2f);
    if (!missionItems.empty() && missionItems[0]) PlayFromStart(missionItems[0]->parent(), "SwapMissionPotions");
    co_await eng::Wait(0.34f);
    DrawRecipe();
    pouringSequenceStarted = false;
}

// A kind counts once per recipe. With 2, 5 and 7 wanted, the first 5 is marked used; a second 5
// finds no unused match and is treated as wrong, so the recipe is redrawn and the progress on it
// is lost.
void MagicPotionManager::CheckIfPotionIsMission(int index) {
    bool matched = false;
    for (auto& item : missionItems) {
        auto* p = item ? item->Get<PotionScript>() : nullptr;
        if (!p || p->potionIndex != index || p->potionUsed) continue;
        matched = true;
        p->potionUsed = true;
        PlayFromStart(item.get(), "MissionPotionUsed");
        Cue(world(), &SM::PlayBacteriaKillSound);
        // Must follow the marking above, or the last potion would still count as open and the game
        // would not end.
        CheckIfGameIsFinished();
    }
    // After a miss the lock stays on, and RestartMissionCoroutine lifts it once the new recipe is
    // drawn.
    if (!matched) RestartMissionPotions();
    else pouringSequenceStarted = false;
}

void MagicPotionManager::CheckIfGameIsFinished() {
    for (auto& item : missionItems) {
        auto* p = item ? item->Get<PotionScript>() : nullptr;
        // Items that are missing or lack a PotionScript do not hold up the end.
        if (p && !p->potionUsed) return;
    }
    GameCompleted();
}

void MagicPotionManager::ChangeLiquidColor(eng::Color c) {
    StartSequence("ChangeColorCoroutine", ChangeColorCoroutine(c));
}

eng::Sequence MagicPotionManager::ChangeColorCoroutine(eng::Color c) {
    co_await eng::Wait(0.2f);
    // Single precision on purpose: 0.02 added up does not quite reach 1.4 after 70 steps, so the
    // colour takes 71 steps.
    float t = 0;
    do {
        // Each step covers a share of the distance still left, so the colour closes in without
        // quite arriving. At 0.02 seconds per frame the share is 4%, and after 71 steps about 5.5%
        // of the difference remains.
        if (eng::Image* img = liquidImage.get()) img->color = eng::Lerp(img->color, c, 2 * world().deltaTime());
        co_await eng::Wait(0.02f);
        t += 0.02f;
    } while (t < 1.4f);
}

void MagicPotionManager::GameCompleted() {
    // One hand-back per game, however the last pours fall.
    if (IsSequenceRunning("GameCompletedCoroutine")) return;
    StartSequence("GameCompletedCoroutine", GameCompletedCoroutine());
}

eng::Sequence MagicPotionManager::GameCompletedCoroutine() {
    games::PlayGameSuccess(*this, celebrationParticle.get());
    co_await eng::Wait(1.5f);
    if (tools::WardLink* ward = tools::Ward(world())) ward->PlayTransition();
    co_await eng::Wait(0.45f);
    world().log().Debug("Game finished!");
    games::HandBackToWard(tools::Ward(world()));
}

std::vector<std::string> MagicPotionManager::Check() const {
    std::vector<std::string> out;
    if (missionItems.empty() || missionItems.size() > size_t(kKinds))
        out.push_back("field \"missionItems\": needs one to eight recipe potions");
    if (allPotions.size() != size_t(kKinds)) out.push_back("field \"allPotions\": needs a picture for each of the eight kinds");
    if (!liquidImage) out.push_back("field \"liquidImage\": not set");
    // Empty entries are passed over here just as they are when the recipe is drawn.
    for (auto& item : missionItems) {
        if (!item) continue;
        auto* p = item->Get<PotionScript>();
        if (!p || p->potion) out.push_back("recipe potion \"" + item->path() + "\" needs a PotionScript with potion false");
    }
    if (!missionItems.empty() && missionItems[0]) {
        eng::Object* panel = missionItems[0]->parent();
        auto* a = panel ? panel->Get<eng::Animator>() : nullptr;
        if (!a || !a->controller || !a->controller->Find("SwapMissionPotions"))
            out.push_back("the recipe panel needs an Animator with the state \"SwapMissionPotions\"");
    }
    return out;
}

// ---- a potion

void PotionScript::OnStart() {
    // Kept because a pour sets the drag speed to 0 and Release and Reset need the value to
    // restore.
    if (auto* d = DragOf(object())) startSpeed = d->draggingSpeed;
    pouring = false;
    // Recipe potions stop here, so restKnown_ stays false and the methods that move a potion to
    // its rest leave them alone.
    if (!potion) return;
    restLocal_ = object().localPosition();
    restKnown_ = true;
    KeepStartPosition();
}

// The rest place is stored relative to the parent and turned into world units again each frame, so
// the drag component's start position follows a shelf that moves.
void PotionScript::KeepStartPosition() {
    if (!restKnown_) return;
    eng::Object* parent = object().parent();
    startPosition = parent ? parent->localToWorld().apply(restLocal_) : restLocal_;
    if (auto* d = DragOf(object())) d->startPosition = startPosition;
}

void PotionScript::OnEnable() {
    MagicPotionManager* game = MagicPotionManager::Live(world());
    // Puts a potion back on the shelf when it is shown again. The first enabling may come before
    // OnStart has recorded the rest place, hence restKnown_.
    if (potion && restKnown_ && game && game->firstTimeStarted) object().SetLocalPosition(restLocal_);
}

void PotionScript::OnFrame() {
    if (potion) KeepStartPosition();
}

void PotionScript::SetDragSpeed(float s) {
    if (auto* d = DragOf(object())) d->draggingSpeed = s;
}

void PotionScript::OnPointerPress(const eng::PointerEvent&) {
    if (!potion) return;
    // Nothing is picked up while a potion is poured or the recipe is being swapped (the drag
    // component refuses the press too).
    MagicPotionManager* game = MagicPotionManager::Live(world());
    if (game && game->pouringSequenceStarted) return;
    SetDragSpeed(game ? game->potionsDraggingSpeed : startSpeed);
    holdingThisPotion = true;
    // The held potion is drawn over its neighbours on the shelf.
    if (eng::Object* spot = object().parent(); spot && spot->parent()) spot->SetSiblingIndex(spot->parent()->childCount() - 1);
    tools::EnableArea(&object(), true);
}

void PotionScript::Release() {
    // While pouring, letting go must not give the drag speed back; the pour sequence calls this
    // itself when it is done.
    if (!potion || pouring) return;
    holdingThisPotion = false;
    tools::EnableArea(&object(), false);
    if (auto* d = DragOf(object())) {
        d->isHoldingItem = false;
        d->draggingSpeed = startSpeed;
    }
}

void PotionScript::OnContactBegin(eng::Object& other) {
    MagicPotionManager* game = MagicPotionManager::Live(world());
    // The manager's lock also turns away a second potion that touches the cauldron during a pour.
    if (!potion || other.name() != "Cauldron" || !game || game->pouringSequenceStarted) return;
    pouring = true;
    SetDragSpeed(0);
    tools::EnableArea(&object(), false);
    GoToPouringPositionAndPour();
}

void PotionScript::GoToPouringPositionAndPour() {
    StartSequence("GoToPouringPositionAndPourCoroutine", GoToPouringPositionAndPourCoroutine());
}

eng::Sequence PotionScript::GoToPouringPositionAndPourCoroutine() {
    MagicPotionManager* game = MagicPotionManager::Live(world());
    // Set here as well as the speed below, because the registered operation can start a pour
    // without a contact.
    if (game) game->pouringSequenceStarted = true;
    SetDragSpeed(0);
    tools::WardLink* ward = tools::Ward(world());
    eng::Object* spot = ward ? ward->wardObject(tools::WardObject::PotionPouringPosition) : nullptr;
    if (spot) {
        const eng::Vec3 p = spot->position();
        auto far = [&] { return (object().position().xy() - p.xy()).length() >= 0.05f; };
        // Each step covers 7 times the frame time of the remaining gap: at 0.02 seconds that is
        // 14%, so a gap of 1 unit falls below 0.05 after 20 steps. Depth is left out of the
        // distance and kept until arrival.
        while (far()) {
            eng::Vec3 at = object().position();
            object().SetPosition(eng::Lerp(at, eng::Vec3{p.x, p.y, at.z}, world().deltaTime() * 7));
            co_await eng::Wait(0.01f);
            if (!far()) object().SetPosition({p.x, p.y, 10});
        }
    }
    PlayFromStart(&object(), "PotionPour");
    co_await eng::Wait(0.34f);
    eng::Object* stream = object().child(0);
    Cue(world(), &SM::PlayLiquidPourSound);
    tools::PlayParticles(stream);
    auto* emitter = stream ? stream->Get<eng::ParticleEmitter>() : nullptr;
    if (game && emitter) game->ChangeLiquidColor(emitter->startColor);
    co_await eng::Wait(0.52f);
    tools::StopParticles(stream);
    co_await eng::Wait(0.32f);
    game = MagicPotionManager::Live(world());
    // Judged 0.34 + 0.52 + 0.32 = 1.18 seconds after the tilt begins, once the stream has stopped.
    if (game) game->CheckIfPotionIsMission(potionIndex);
    PlayFromStart(&object(), "PotionIdle");
    SetDragSpeed(startSpeed);
    // Must come before Release, which returns early while this is true.
    pouring = false;
    Release();
}

void PotionScript::Reset() {
    if (!restKnown_) return;  // not shown yet: nothing to undo
    // Comes first, or a waiting pour would resume later, move the potion and have it judged in the
    // new game. The manager's lock is not touched here; the opening draw lifts it.
    StopAllSequences();
    tools::StopParticles(object().child(0));
    pouring = false;
    holdingThisPotion = false;
    tools::EnableArea(&object(), false);
    if (auto* d = DragOf(object())) {
        d->isHoldingItem = false;
        d->draggingSpeed = startSpeed;
    }
    object().SetLocalPosition(restLocal_);
    PlayFromStart(&object(), "PotionRest");
}

// ---- registration

void RegisterMagicPotionTypes() {
    auto& r = eng::Registry::Global();
    r.Add<MagicPotionManager>("MagicPotionManager")
        .Field("missionItems", &MagicPotionManager::missionItems)
        .Field("allPotions", &MagicPotionManager::allPotions)
        .Field("potionsDraggingSpeed", &MagicPotionManager::potionsDraggingSpeed)
        .Field("potionsReturningSpeed", &MagicPotionManager::potionsReturningSpeed)
        .Field("firstTimeStarted", &MagicPotionManager::firstTimeStarted)
        .Field("liquidImage", &MagicPotionManager::liquidImage)
        .Field("puffParticleHolder", &MagicPotionManager::puffParticleHolder)
        .Field("celebrationParticle", &MagicPotionManager::celebrationParticle)
        .Op("StartGameCoroutine", &MagicPotionManager::StartGameCoroutine)
        .Op("StartGame", &MagicPotionManager::StartGame)
        .Op("CheckIfPotionIsMission", &MagicPotionManager::CheckIfPotionIsMission)
        .Op("CheckIfGameIsFinished", &MagicPotionManager::CheckIfGameIsFinished)
        .Op("RestartMissionPotions", &MagicPotionManager::RestartMissionPotions)
        .Op("GameCompleted", &MagicPotionManager::GameCompleted)
        .Check(&MagicPotionManager::Check);
    r.Add<PotionScript>("PotionScript")
        .Field("potionIndex", &PotionScript::potionIndex)
        .Field("potion", &PotionScript::potion)
        .Op("GoToPouringPositionAndPour", &PotionScript::GoToPouringPositionAndPour);

    tools::ItemStarter row;
    row.screen = true;
    row.start = [](eng::Object& item, tools::WardLink&) {
        auto* game = item.Get<MagicPotionManager>();
        if (!game) return;
        game->StartGameCoroutine();
        // Makes the coming draw an opening one. It is still in time after the call above, because
        // the start sequence waits 0.1 seconds before the flag is read.
        game->firstTimeStarted = false;
    };
    row.check = [](const eng::Object& item) -> std::vector<std::string> {
        if (item.Get<MagicPotionManager>()) return {};
        return {"needs a MagicPotionManager"};
    };
    tools::RegisterItemStarter("MagicPotionGame", row);
}

}  // namespace games
