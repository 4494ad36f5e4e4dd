/*
 * Runs a drag-and-match game: SetLevel draws pictures from a pool, shows some on targets and
 * offers them together with decoys. While a picture is dragged, contacts set flags on it that say
 * whether it touches a matching or a wrong target, and OnPointerRelease turns those flags into
 * points. A right drop then asks the manager whether the level is finished, which leads back to
 * SetLevel. Points and levels passed live in the Shared slot of the world, while the manager and
 * Timer each hold a pause flag.
 */
#include "arcade/split_it.hpp"

#include <algorithm>

#include "arcade/arcade_util.hpp"
#include "arcade/timer.hpp"
#include "engine/sprite.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace arcade {

namespace {
constexpr float kStartDelay = 2.0f;
// Target x positions (local) by the number of targets in use.
const std::vector<float>& RowFor(int targets) {
    static const std::vector<float> two{-0.7f, 0.7f}, three{-1.4f, 0, 1.4f}, four{-2.1f, -0.7f, 0.7f, 2.1f};
    return targets <= 2 ? two : targets == 3 ? three : four;
}
}  // namespace

SplitItGameManager::Shared& SplitItGameManager::shared(eng::World& world) { return world.Slot<Shared>(); }

SplitItGameManager* SplitItGameManager::instance(eng::World& world) {
    auto* s = world.FindSlot<Shared>();
    return s ? s->splitItGameManager.get() : nullptr;
}

// Targets and decoys add up to four in every case, one picture for each of four offered objects.
SplitItGameManager::Shape SplitItGameManager::ShapeFor(int l) {
    if (l <= 2) return {2, 2};
    if (l <= 5) return {3, 1};
    return {4, 0};
}

// The limits lie one higher than in ShapeFor because SetLevel picks the shape first and raises
// levelsPassed afterwards. The first level with three targets is set up at 3 passed, the count
// then becomes 4, and DropsNeeded(4) is 3. Change both tables together.
int SplitItGameManager::DropsNeeded(int l) {
    if (l <= 3) return 2;
    if (l <= 6) return 3;
    return 4;
}

void SplitItGameManager::OnCreate() {
    Shared& s = shared(world());
    s.points = 0;
    s.levelsPassed = 0;
    objectsMatched = 0;
    SetLevel();
    gamePaused = true;
    CallLater("StartGame", kStartDelay);
    s.splitItGameManager = this;
}

void SplitItGameManager::StartGame() {
    gamePaused = false;
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
}

void SplitItGameManager::SetLevel() {
    Shared& s = shared(world());
    for (auto& o : offeredObjects)
        if (auto* it = o ? o->Get<SplitItGameItem>() : nullptr) {
            it->objectMatched = false;
            it->insideAppropriateObject = false;
            it->insideUnappropriateObject = false;
        }
    objectsMatched = 0;
    Shape shape = ShapeFor(s.levelsPassed);
    const auto& row = RowFor(shape.targets);
    auto draw = [&]() {
        // Needs a pool that is not empty, which both calling loops test first. Taking the picture
        // out keeps it from being drawn twice for one level.
        size_t i = size_t(world().random().Range(0, int(allItemSprites.size())));
        std::string pic = allItemSprites[i];
        allItemSprites.erase(allItemSprites.begin() + std::ptrdiff_t(i));
        offeredSprites.push_back(pic);
        return pic;
    };
    for (int k = 0; k < shape.targets && size_t(k) < missionObjects.size() && !allItemSprites.empty(); ++k) {
        eng::Object* target = missionObjects[size_t(k)].get();
        std::string pic = draw();
        if (!target) continue;
        if (auto* it = target->Get<SplitItGameItem>()) it->ShowSprite(pic);
        target->SetLocalPosition({row[size_t(k)], 0, 0});
    }
    for (int k = 0; k < shape.decoys && !allItemSprites.empty(); ++k) draw();
    for (size_t k = 0; k < offeredObjects.size() && !offeredSprites.empty(); ++k) {
        // Pictures are handed out in random order, so a place does not give away its target. Each
        // one also returns to the pool here, ready for later levels.
        size_t i = size_t(world().random().Range(0, int(offeredSprites.size())));
        if (auto* it = offeredObjects[k] ? offeredObjects[k]->Get<SplitItGameItem>() : nullptr)
            it->ShowSprite(offeredSprites[i]);
        allItemSprites.push_back(offeredSprites[i]);
        offeredSprites.erase(offeredSprites.begin() + std::ptrdiff_t(i));
    }
    // More pictures than places: they go back so the pool never shrinks.
    allItemSprites.insert(allItemSprites.end(), offeredSprites.begin(), offeredSprites.end());
    offeredSprites.clear();
    // Points are 0 when OnCreate sets up the first level, so no time or level is credited then.
    // Later calls follow a right drop whose points have already been added.
    if (s.points > 0) {
        if (Timer* t = Timer::instance(world())) t->seconds += timeForLevelCompleted;
        ++s.levelsPassed;
        ShowScore();
        Cue(world(), &SM::PlayBonusSound);
    }
}

void SplitItGameManager::CheckIfLevelIsFinished() {
    // The count rises by one and is checked after each right drop, so the equality cannot be
    // stepped over.
    if (objectsMatched == DropsNeeded(shared(world()).levelsPassed)) SetLevel();
}

void SplitItGameManager::AddPointsForMatchedPair(int pts) {
    Shared& s = shared(world());
    // With 5 points, a penalty of 10 leaves 0, not -5. The bonus for completed levels is added
    // only in score(), so wrong drops never eat into it.
    s.points = std::max(0, s.points + pts);
    ShowScore();
}

int SplitItGameManager::score() const {
    auto* s = object().world().FindSlot<Shared>();
    return s ? s->points + pointsForLevelCompleted * s->levelsPassed : 0;
}

void SplitItGameManager::ShowScore() {
    if (scoreText) scoreText->SetText(std::to_string(score()));
}

void SplitItGameManager::PauseGame() {
    if (gamePaused) return;
    gamePaused = true;
    if (Timer* t = Timer::instance(world())) t->gamePaused = true;
    ShowPopUp(world(), pausePopupPanel.get());
}

void SplitItGameManager::OnPause() {
    if (IsCallPending("StartGame")) {
        CancelCall("StartGame");
        // With the flag still set PauseGame would return early and show no pop-up.
        gamePaused = false;
    }
    // The release may not arrive once the app is in the background, and a picture left dragging
    // would not glide home in OnFrame.
    for (auto& o : offeredObjects)
        if (auto* it = o ? o->Get<SplitItGameItem>() : nullptr) it->dragging = false;
    PauseGame();
}

void SplitItGameManager::UnpauseGame(float delay) { StartSequence("Unpause", Unpause(delay)); }

eng::Sequence SplitItGameManager::Unpause(float delay) {
    co_await eng::Wait(delay);
    gamePaused = false;
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
}

std::vector<std::string> SplitItGameManager::Check() const {
    std::vector<std::string> out;
    if (!scoreText) out.push_back("field \"scoreText\": not set");
    if (!pausePopupPanel) out.push_back("field \"pausePopupPanel\": not set");
    if (missionObjects.size() < 4) out.push_back("field \"missionObjects\": needs four targets");
    if (offeredObjects.size() < 4) out.push_back("field \"offeredObjects\": needs four pictures");
    // OnContactBegin recognises a picture by this object name, so one named differently would
    // never get its flags set.
    for (auto& o : offeredObjects)
        if (o && o->name() != "Item") out.push_back("offered picture \"" + o->path() + "\" must be named \"Item\"");
    for (auto& o : missionObjects)
        if (o && o->name() == "Item") out.push_back("target \"" + o->path() + "\" must not be named \"Item\"");
    std::vector<std::string> pool = allItemSprites;
    std::sort(pool.begin(), pool.end());
    // Matching compares sprite names, so with a repeated name a decoy could fit a target.
    if (std::unique(pool.begin(), pool.end()) != pool.end()) out.push_back("field \"allItemSprites\": names repeat");
    if (pool.size() < 4) out.push_back("field \"allItemSprites\": needs at least 4 pictures");
    return out;
}

// ---- targets and pictures

void SplitItGameItem::OnCreate() {
    dragging = false;
    objectMatched = false;
    returningPoint = object().localPosition();
}

std::string SplitItGameItem::sprite() const {
    auto* r = object().Get<eng::SpriteRenderer>();
    return r ? r->sprite : std::string();
}

void SplitItGameItem::ShowSprite(const std::string& s) {
    if (auto* r = object().Get<eng::SpriteRenderer>()) r->SetSprite(s);
}

void SplitItGameItem::FollowPointer(eng::Vec2 screen) {
    eng::Vec3 p = world().ScreenToWorld(screen, 10);
    object().SetPosition({p.x, p.y, 0});
}

void SplitItGameItem::OnPointerPress(const eng::PointerEvent& ev) {
    Timer* t = Timer::instance(world());
    if (missionItem || (t && t->gamePaused)) return;
    FollowPointer(ev.position);
    dragging = true;
    Cue(world(), &SM::PlayCardTurnSound);
}

void SplitItGameItem::OnPointerDrag(const eng::PointerEvent& ev) {
    if (dragging && !missionItem) FollowPointer(ev.position);
}

void SplitItGameItem::OnFrame() {
    if (dragging || missionItem) return;
    auto* m = SplitItGameManager::instance(world());
    // Each frame covers a share of the distance left, so the picture slows as it nears home. At
    // speed 5 and 60 frames a second the share is about 0.083. A frame of 0.2 s or longer is
    // clamped to 1 and lands exactly, without overshooting.
    float k = eng::Clamp01((m ? m->offeredObjectsReturningSpeed : 5) * world().deltaTime());
    object().SetLocalPosition(eng::Lerp(object().localPosition(), returningPoint, k));
}

void SplitItGameItem::OnPointerRelease(const eng::PointerEvent&) {
    if (missionItem) return;
    bool wasDragging = dragging;
    dragging = false;
    auto* m = SplitItGameManager::instance(world());
    if (!m || !wasDragging) return;
    // A picture touching both a right and a wrong target counts as right, because this case is
    // tested first. The objectMatched test keeps a picture from scoring twice.
    if (insideAppropriateObject && !objectMatched) {
        objectMatched = true;
        ++m->objectsMatched;
        m->AddPointsForMatchedPair(m->pointsForMatchedObjects);
        ShowSprite("");
        Cue(world(), &SM::PlayMatchSound);
        // Has to come last: it may run SetLevel, which gives this picture a new sprite and clears
        // objectMatched. Blanking the sprite after that would wipe out the new picture.
        m->CheckIfLevelIsFinished();
    } else if (insideUnappropriateObject && !objectMatched) {
        m->AddPointsForMatchedPair(-m->pointsLostForBadMatchedObjects);
        Cue(world(), &SM::PlayMissSound);
    }
}

// The flags are written on the other item, not on this one, because the dragged picture reads its
// own flags on release.
void SplitItGameItem::OnContactBegin(eng::Object& other) {
    if (other.name() != "Item" || objectMatched) return;
    auto* it = other.Get<SplitItGameItem>();
    if (!it) return;
    std::string mine = sprite(), theirs = it->sprite();
    // An item without a SpriteRenderer reports an empty name, and two such items would otherwise
    // compare equal and pass for a match.
    if (mine.empty() || theirs.empty()) return;
    if (mine == theirs)
        it->insideAppropriateObject = true;
    else
        it->insideUnappropriateObject = true;
}

void SplitItGameItem::OnContactEnd(eng::Object& other) {
    auto* it = other.Get<SplitItGameItem>();
    if (!it) return;
    std::string mine = sprite(), theirs = it->sprite();
    if (mine.empty() || theirs.empty()) return;
    if (mine == theirs)
        it->insideAppropriateObject = false;
    else
        it->insideUnappropriateObject = false;
}

std::vector<std::string> SplitItGameItem::Check() const {
    std::vector<std::string> out;
    if (!object().Get<eng::SpriteRenderer>()) out.push_back("needs a SpriteRenderer");
    if (!object().Get<eng::TriggerArea>()) out.push_back("needs a TriggerArea");
    return out;
}

}  // namespace arcade
