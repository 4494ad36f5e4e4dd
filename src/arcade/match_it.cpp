/*
 * Plays the conveyor game as a loop between one manager and its track pictures. The manager draws
 * targets and decoys from a pool and deals them over both tracks. The pictures move themselves
 * each frame, rejoin the tail of their track at its end trigger or when released, and note an
 * overlapped target that shows the same sprite. Releasing one there adds a point, and the sixth
 * point of a level calls SetLevel again. The counts and the reference by which pictures find the
 * manager live in a slot of the world.
 */
#include "arcade/match_it.hpp"

#include "arcade/arcade_util.hpp"
#include "arcade/timer.hpp"
#include "engine/sprite.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace arcade {

namespace {
constexpr float kStartDelay = 2.0f;

eng::SpriteRenderer* RendererOf(eng::Object* o) { return o ? o->Get<eng::SpriteRenderer>() : nullptr; }
}  // namespace

MatchItManager::Shared& MatchItManager::shared(eng::World& world) { return world.Slot<Shared>(); }

MatchItManager* MatchItManager::instance(eng::World& world) {
    auto* s = world.FindSlot<Shared>();
    return s ? s->matchItManager.get() : nullptr;
}

void MatchItManager::OnCreate() {
    firstTimeLevelCreation = true;
    offeredItems.assign(size_t(2 * offeredItemsListLength), nullptr);
    Shared& s = shared(world());
    // The counts must be zero before SetLevel runs, because it takes points above 0 as a finished
    // level and would add time, count a level and play the bonus sound.
    s.points = 0;
    s.levelsPassed = 0;
    SetLevel();
    gamePaused = true;
    CallLater("StartGame", kStartDelay);
    s.matchItManager = this;
}

void MatchItManager::StartGame() {
    gamePaused = false;
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
}

void MatchItManager::SetLevel() {
    Shared& s = shared(world());
    // The last level's targets go back into the pool before new ones are drawn, so the pool does
    // not shrink by six a level; the same picture may come up again.
    allItemSprites.insert(allItemSprites.end(), resultSprites.begin(), resultSprites.end());
    offeredSprites.clear();
    resultSprites.clear();
    for (int i = 0; i < kTargets && size_t(i) < missionObjects.size() && !allItemSprites.empty(); ++i) {
        size_t at = size_t(world().random().Range(0, int(allItemSprites.size())));
        const std::string pic = allItemSprites[at];
        if (auto* r = RendererOf(missionObjects[size_t(i)].get())) r->SetSprite(pic);
        resultSprites.push_back(pic);
        offeredSprites.push_back(pic);
        allItemSprites.erase(allItemSprites.begin() + std::ptrdiff_t(at));
    }
    // Decoys stay in the pool and may repeat, but the targets were taken out above. Six targets
    // and 14 decoys fill two tracks of 10, so exactly one track picture fits each target as long
    // as the pool's names are unique.
    for (int k = 0; k < kDecoys && !allItemSprites.empty(); ++k)
        offeredSprites.push_back(allItemSprites[size_t(world().random().Range(0, int(allItemSprites.size())))]);
    if (s.points > 0) {
        if (Timer* t = Timer::instance(world())) t->seconds += timeForLevelCompleted;
        ++s.levelsPassed;
        ShowScore();
        Cue(world(), &SM::PlayBonusSound);
    }
    for (auto& m : missionObjects) {
        eng::Object* o = m.get();
        if (auto* mi = o ? o->Get<MatchItMissionItem>() : nullptr) mi->SetMatched(false);
        if (s.points > 0)
            if (auto* r = RendererOf(o)) r->SetAlpha(0.5f);
    }
    RandomizeOfferedSpritesAndDivideToUpperAndLowerTracks();
}

// Deals by drawing numbers from a bag without putting them back, so no offered sprite is dealt
// twice. With a length of 10, slots 0 to 9 run leftwards from leftColliderUp and 10 to 19
// rightwards from rightColliderDown; at a gap of 2, upper slot 3 sits 6 units left of the start.
// The pictures travel the opposite way to the layout, so the last slot of each track is its tail.
void MatchItManager::RandomizeOfferedSpritesAndDivideToUpperAndLowerTracks() {
    const int L = offeredItemsListLength;
    std::vector<int> bag;
    for (int i = 0; i < 2 * L; ++i) bag.push_back(i);
    eng::Vec3 upper = leftColliderUp ? leftColliderUp->position() : eng::Vec3{};
    eng::Vec3 lower = rightColliderDown ? rightColliderDown->position() : eng::Vec3{};
    if (offeredItems.size() < size_t(2 * L)) offeredItems.resize(size_t(2 * L));
    for (int i = 0; i < 2 * L; ++i) {
        size_t at = size_t(world().random().Range(0, int(bag.size())));
        int number = bag[at];
        const std::string pic = size_t(number) < offeredSprites.size() ? offeredSprites[size_t(number)] : "";
        bool up = i < L;
        eng::Vec3 slot = up ? upper : lower;
        eng::Object* o = nullptr;
        if (firstTimeLevelCreation) {
            if (item) {
                o = &world().Instantiate(item, &object());
                o->SetName("OfferedItems" + std::to_string(i + 1));
                o->SetPosition(slot);
                if (auto* it = o->Get<MatchiItItem>()) it->goLeft = !up;
            }
        } else {
            // Later levels reuse the same objects, so picture i keeps its track for the whole
            // game.
            o = offeredItems[size_t(i)].get();
            if (o) o->SetPosition(slot);
        }
        if (o) {
            if (auto* it = o->Get<MatchiItItem>()) {
                it->ShowSprite(pic);
                // An overlap noted with the old sprite must not count for the new one.
                it->dragging = false;
                it->insideAppropriateMissionItem = false;
                it->missionItem = nullptr;
            }
        }
        offeredItems[size_t(i)] = o;
        if (i == L - 1) lastUpperElement = o;
        if (i == 2 * L - 1) lastLowerElement = o;
        if (up)
            upper.x -= distanceBetweenItemsInTracks;
        else
            lower.x += distanceBetweenItemsInTracks;
        bag.erase(bag.begin() + std::ptrdiff_t(at));
    }
    firstTimeLevelCreation = false;
}

// Copies the tail's whole position and shifts x by one gap, which also brings a dropped picture
// back to the track's height: a lower tail at x 18 with a gap of 2 gives 20. Measuring from the
// picture itself would leave it off the track, hence the search when it is the tail. With no other
// picture on the track it stays where it is.
void MatchItManager::SendToEndOfTrack(MatchiItItem& p) {
    const float gap = distanceBetweenItemsInTracks;
    eng::Ref<eng::Object>& last = p.goLeft ? lastLowerElement : lastUpperElement;
    eng::Object* l = last.get();
    if (!l || l == &p.object()) {
        // The picture was itself the last one: it goes behind the farthest of the others.
        l = nullptr;
        for (auto& ref : offeredItems) {
            eng::Object* o = ref.get();
            auto* it = o ? o->Get<MatchiItItem>() : nullptr;
            if (!it || it == &p || it->goLeft != p.goLeft) continue;
            if (!l || (p.goLeft ? o->position().x > l->position().x : o->position().x < l->position().x)) l = o;
        }
    }
    if (l) {
        eng::Vec3 at = l->position();
        at.x += p.goLeft ? gap : -gap;
        p.object().SetPosition(at);
    }
    last = &p.object();
}

// Computed from the shared counts, not stored: 7 matches with one level passed at 50 points give
// 57.
int MatchItManager::score() const {
    auto* s = object().world().FindSlot<Shared>();
    return s ? s->points + s->levelsPassed * pointsForLevelCompleted : 0;
}

void MatchItManager::ShowScore() {
    if (scoreText) scoreText->SetText(std::to_string(score()));
}

void MatchItManager::PauseGame() {
    if (gamePaused) return;
    gamePaused = true;
    if (Timer* t = Timer::instance(world())) t->gamePaused = true;
    ShowPopUp(world(), pausePopupPanel.get());
}

// While the start is pending gamePaused is already true, so PauseGame would return without a
// pop-up and StartGame would later set the pictures moving. Cancelling the call and clearing the
// flag lets the pause go through; play then resumes with UnpauseGame.
void MatchItManager::OnPause() {
    if (IsCallPending("StartGame")) {
        CancelCall("StartGame");
        gamePaused = false;
    }
    PauseGame();
}

void MatchItManager::UnpauseGame(float delay) { StartSequence("Unpause", Unpause(delay)); }

// Both flags stay set during the wait, since either one holds the pictures still.
eng::Sequence MatchItManager::Unpause(float delay) {
    co_await eng::Wait(delay);
    gamePaused = false;
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
}

std::vector<std::string> MatchItManager::Check() const {
    std::vector<std::string> out;
    if (!scoreText) out.push_back("field \"scoreText\": not set");
    if (!pausePopupPanel) out.push_back("field \"pausePopupPanel\": not set");
    if (!item) out.push_back("field \"item\": no template");
    // Ten per track matches the 6 targets and 14 decoys: a smaller value could leave a target's
    // picture undealt, a larger one would deal blank pictures.
    if (offeredItemsListLength != 10) out.push_back("field \"offeredItemsListLength\": must be 10");
    if (missionObjects.size() != size_t(kTargets)) out.push_back("field \"missionObjects\": needs six targets");
    for (auto& m : missionObjects)
        if (m && (!m->Get<MatchItMissionItem>() || !m->Get<eng::SpriteRenderer>() || !m->Get<eng::TriggerArea>()))
            out.push_back("target \"" + m->path() + "\": needs a SpriteRenderer, a TriggerArea and a MatchItMissionItem");
    if (!leftColliderUp || !rightColliderDown) out.push_back("the first slots of both tracks must be set");
    // The name is tested because OnContactBegin recognises the end triggers by name.
    if (!rightColliderUp || rightColliderUp->name() != "RightColliderUp")
        out.push_back("field \"rightColliderUp\": needs the trigger \"RightColliderUp\"");
    if (!leftColliderDown || leftColliderDown->name() != "LeftColliderDown")
        out.push_back("field \"leftColliderDown\": needs the trigger \"LeftColliderDown\"");
    std::vector<std::string> pool = allItemSprites;
    std::sort(pool.begin(), pool.end());
    if (std::unique(pool.begin(), pool.end()) != pool.end()) out.push_back("field \"allItemSprites\": names repeat");
    if (pool.size() < size_t(kTargets + 1)) out.push_back("field \"allItemSprites\": needs at least 7 pictures");
    return out;
}

void MatchItMissionItem::SetMatched(bool on) {
    matched = on;
    if (eng::Object* tick = object().Find("Tick")) tick->SetActive(on);
}

std::vector<std::string> MatchItMissionItem::Check() const { return {}; }

// ---- a track picture

std::string MatchiItItem::sprite() const {
    auto* r = object().Get<eng::SpriteRenderer>();
    return r ? r->sprite : std::string();
}

void MatchiItItem::ShowSprite(const std::string& s) {
    if (auto* r = object().Get<eng::SpriteRenderer>()) r->SetSprite(s);
}

void MatchiItItem::OnFrame() {
    auto* m = MatchItManager::instance(world());
    Timer* t = Timer::instance(world());
    if (!m || m->gamePaused || (t && t->gamePaused) || dragging) return;
    eng::Vec3 p = object().position();
    p.x += (goLeft ? -1 : 1) * m->itemsMovingSpeed * world().deltaTime();
    object().SetPosition(p);
}

void MatchiItItem::FollowPointer(eng::Vec2 screen) {
    eng::Vec3 p = world().ScreenToWorld(screen, 10);
    object().SetPosition({p.x, p.y, 0});
}

void MatchiItItem::OnPointerPress(const eng::PointerEvent& ev) {
    Timer* t = Timer::instance(world());
    if (t && t->gamePaused) return;
    FollowPointer(ev.position);
    dragging = true;
    Cue(world(), &SM::PlayCardTurnSound);
}

void MatchiItItem::OnPointerDrag(const eng::PointerEvent& ev) {
    if (dragging) FollowPointer(ev.position);
}

// The picture returns to its track whether or not it matched. That move comes before missionItem
// is read, so a match relies on SetPosition not reporting the end of contact at once.
void MatchiItItem::OnPointerRelease(const eng::PointerEvent&) {
    Timer* t = Timer::instance(world());
    if (!dragging || (t && t->gamePaused)) return;
    auto* m = MatchItManager::instance(world());
    if (m) m->SendToEndOfTrack(*this);
    MatchItMissionItem* target = missionItem.get();
    if (target && !target->matched && m) {
        auto& s = MatchItManager::shared(world());
        s.points += 1;
        m->ShowScore();
        if (auto* r = target->object().Get<eng::SpriteRenderer>()) r->SetAlpha(1);
        target->SetMatched(true);
        missionItem = nullptr;
        insideAppropriateMissionItem = false;
        Cue(world(), &SM::PlayMatchSound);
        // A matched target takes no second picture, so points reach a multiple of 6 when the
        // level's six targets are done: 6, 12, 18. SetLevel also gives this picture a new slot,
        // replacing the tail position it got above.
        if (s.points > 0 && s.points % MatchItManager::kTargets == 0) m->SetLevel();
    }
    dragging = false;
}

// A moving picture that meets the end trigger of its own track goes one gap behind the current
// tail and becomes the tail: an upper tail at x -9 with a gap of 2 gives -11. A held one skips
// this and stays under the pointer.
void MatchiItItem::OnContactBegin(eng::Object& other) {
    if (!dragging) {
        auto* m = MatchItManager::instance(world());
        if (m && !goLeft && other.name() == "RightColliderUp") {
            if (eng::Object* last = m->lastUpperElement.get()) {
                eng::Vec3 at = last->position();
                at.x -= m->distanceBetweenItemsInTracks;
                object().SetPosition(at);
            }
            m->lastUpperElement = &object();
        } else if (m && goLeft && other.name() == "LeftColliderDown") {
            if (eng::Object* last = m->lastLowerElement.get()) {
                eng::Vec3 at = last->position();
                at.x += m->distanceBetweenItemsInTracks;
                object().SetPosition(at);
            }
            m->lastLowerElement = &object();
        }
    }
    auto* target = other.Get<MatchItMissionItem>();
    auto* r = other.Get<eng::SpriteRenderer>();
    if (target && r && SamePicture(r->sprite, sprite())) {
        insideAppropriateMissionItem = true;
        missionItem = target;
    }
}

void MatchiItItem::OnContactEnd(eng::Object& other) {
    auto* target = other.Get<MatchItMissionItem>();
    auto* r = other.Get<eng::SpriteRenderer>();
    // Leaving a target that shows another picture must not clear the one noted.
    if (target && r && SamePicture(r->sprite, sprite())) {
        insideAppropriateMissionItem = false;
        missionItem = nullptr;
    }
}

}  // namespace arcade
