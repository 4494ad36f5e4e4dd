/*
 * Runs a pair-finding card game: it deals boards, judges every two turned cards, keeps score and
 * freezes play for pauses. Deal draws pictures, shuffles their indices and lays out the cards. A
 * press puts a card on the shared clickedCards list, and the second press starts CheckCards, which
 * waits briefly, then marks the pair done or turns both back. The last pair of a board starts Deal
 * again. Manager and cards meet in the Shared slot of the world, which OnCreate resets; Timer has
 * a pause flag of its own, which also blocks presses.
 */
#include "arcade/memory_game.hpp"

#include <algorithm>

#include "arcade/arcade_util.hpp"
#include "arcade/timer.hpp"
#include "core/menu.hpp"
#include "engine/animation.hpp"
#include "engine/sprite.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace arcade {

namespace {
// Both delays count from OnCreate: the first board is laid out after 0.3 s, well before presses
// are let through at 2 s.
constexpr float kStartDelay = 2.0f;
constexpr float kDealDelay = 0.3f;
constexpr float kJudgeDelay = 0.5f;
constexpr int kLastBoard = 10;
}  // namespace

MemoryGameManager::Shared& MemoryGameManager::shared(eng::World& world) { return world.Slot<Shared>(); }

// Gives null when the world has no Shared slot or the manager Ref in it is empty, so callers must
// test the result.
MemoryGameManager* MemoryGameManager::instance(eng::World& world) {
    auto* s = world.FindSlot<Shared>();
    return s ? s->memoryGameManager.get() : nullptr;
}

MemoryGameManager::Board MemoryGameManager::BoardFor(int k) {
    // Entries are pairs, columns, rows, and columns times rows must equal twice the pairs: {10, 4,
    // 5} is 20 cards. The grid layout relies on that.
    static const Board kBoards[kLastBoard] = {{3, 2, 3}, {3, 3, 2}, {6, 3, 4},  {6, 4, 3},  {8, 4, 4},
                                              {10, 4, 5}, {10, 5, 4}, {15, 5, 6}, {15, 6, 5}, {18, 6, 6}};
    return kBoards[std::clamp(k, 1, kLastBoard) - 1];
}

void MemoryGameManager::OnCreate() {
    Shared& s = shared(world());
    s.gamePaused = true;
    s.currentLevel = 1;
    s.pairs = 0;
    s.levelsPassed = 0;
    s.hits = 0;
    if (!cardBacks.empty()) backImage = cardBacks[size_t(world().random().Range(0, int(cardBacks.size())))];
    s.memoryGameManager = this;
    s.clickedCards.clear();
    CallLater("StartGame", kStartDelay);
    StartSequence("Deal", Deal());
}

void MemoryGameManager::StartGame() {
    shared(world()).gamePaused = false;
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
}

void MemoryGameManager::PauseGame() {
    Shared& s = shared(world());
    if (s.gamePaused) return;
    if (eng::Object* mmObj = menuManager.get())
        if (auto* mm = mmObj->Get<core::MenuManager>()) mm->ShowPopUpMenu(pausePopupPanel.get());
    s.gamePaused = true;
    if (Timer* t = Timer::instance(world())) t->gamePaused = true;
}

// The app going to the background pauses the game, also during the frozen start: the start is
// called off and the resume button starts the game instead.
void MemoryGameManager::OnPause() {
    if (IsCallPending("StartGame")) {
        CancelCall("StartGame");
        // PauseGame returns at once while gamePaused is set, so the flag is dropped first;
        // otherwise no pop-up would appear.
        shared(world()).gamePaused = false;
    }
    PauseGame();
}

void MemoryGameManager::UnpauseGame(float delay) { StartSequence("Unpause", Unpause(delay)); }

eng::Sequence MemoryGameManager::Unpause(float delay) {
    co_await eng::Wait(delay);
    shared(world()).gamePaused = false;
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
}

void MemoryGameManager::OnFrame() {
    // The back key closes the pause pop-up (the menu manager); the cards stay blocked while the
    // timer is still paused.
    if (world().input().backPressed()) shared(world()).gamePaused = false;
}

void MemoryGameManager::SetAppropriateLevel() { StartSequence("Deal", Deal()); }

void MemoryGameManager::FinishedGame() {
    if (!gameOverPopupPanel) return;
    if (eng::Object* mmObj = menuManager.get())
        if (auto* mm = mmObj->Get<core::MenuManager>()) mm->ShowPopUpMenu(gameOverPopupPanel.get());
}

// Builds the board for currentLevel and raises currentLevel last. The first deal sees 1, lays out
// 3 pairs, gives no bonus and leaves 2. The next sees 2, meaning a board was completed, so it adds
// time and brings levelsPassed to 1. The order matters: the shuffle counts selectedSprites, and
// the layout needs both the shuffle and the level not yet raised.
eng::Sequence MemoryGameManager::Deal() {
    Shared& s = shared(world());
    s.clickedCards.clear();
    co_await eng::Wait(kDealDelay);
    // The last board's pictures return to the pool before new ones are drawn. Otherwise the pool
    // would shrink with each deal, and SelectSpritesForGame, which only appends, would add to the
    // old selection.
    listOfAllSprites.insert(listOfAllSprites.end(), selectedSprites.begin(), selectedSprites.end());
    selectedSprites.clear();
    Board b = BoardFor(s.currentLevel);
    pairsOnTable_ = b.pairs;
    SelectSpritesForGame();
    RandomizeIndices();
    SetSpritesAndIndicesToCards();
    TurnAllCardsToBack();
    if (s.currentLevel > 1) {
        if (Timer* t = Timer::instance(world())) t->AddTime(timeForLevelCompleted);
        ++s.levelsPassed;
    }
    s.hits = 0;
    ShowScore();
    // Stops at 10, so the last board is dealt repeatedly, each time counting one more level
    // passed.
    if (s.currentLevel <= kLastBoard - 1) ++s.currentLevel;
}

void MemoryGameManager::SelectSpritesForGame() {
    int n = BoardFor(shared(world()).currentLevel).pairs;
    for (int k = 0; k < n && !listOfAllSprites.empty(); ++k) {
        size_t i = size_t(world().random().Range(0, int(listOfAllSprites.size())));
        selectedSprites.push_back(listOfAllSprites[i]);
        listOfAllSprites.erase(listOfAllSprites.begin() + std::ptrdiff_t(i));
    }
}

// Puts every picture index in a bag twice and draws until it is empty. Three pictures give the bag
// 0 0 1 1 2 2 and perhaps the result 1 0 2 2 0 1.
void MemoryGameManager::RandomizeIndices() {
    randomizedIndices.clear();
    std::vector<int> bag;
    for (int i = 0; i < int(selectedSprites.size()); ++i) bag.insert(bag.end(), {i, i});
    while (!bag.empty()) {
        size_t at = size_t(world().random().Range(0, int(bag.size())));
        int v = bag[at];
        randomizedIndices.push_back(v);
        // Removes the first copy of v, not necessarily the one drawn; the copies are equal, so the
        // odds stay the same.
        bag.erase(std::find(bag.begin(), bag.end(), v));
    }
}

void MemoryGameManager::SetSpritesAndIndicesToCards() {
    Board b = BoardFor(shared(world()).currentLevel);
    const float d = distanceBetweenCards;
    size_t n = std::min({randomizedIndices.size(), cards.size()});
    for (size_t i = 0; i < n; ++i) {
        CardScript* card = cards[i].get();
        if (!card) continue;
        card->index = randomizedIndices[i];
        card->image = selectedSprites[size_t(card->index)];
        card->ShowSprite(backImage);
        int column = int(i) % b.columns, row = int(i) / b.columns;
        // Centres the grid on the origin. With 2 columns, 3 rows and a spacing of 1.4, card 0
        // lands at (-0.7, 1.4) and card 5 at (0.7, -1.4). Converting to float before dividing
        // keeps the half steps of an even count.
        float x = (float(column) - float(b.columns - 1) / 2) * d;
        float y = (float(b.rows - 1) / 2 - float(row)) * d;
        card->object().SetPosition({x, y, 0});
    }
}

void MemoryGameManager::TurnAllCardsToBack() {
    for (auto& c : cards)
        if (CardScript* card = c.get()) {
            card->done = false;
            card->turned = false;
            card->ShowSprite(backImage);
        }
}

// Worked out from the counters on each call. At 10 points a pair and 50 a board, clearing the
// 3-pair board and finding two pairs on the next gives 10 * 5 + 50 * 1 = 100.
int MemoryGameManager::score() const {
    auto* s = object().world().FindSlot<Shared>();
    return s ? pointsForPair * s->pairs + pointsForCompletedLevel * s->levelsPassed : 0;
}

void MemoryGameManager::ShowScore() {
    if (pointsText) pointsText->SetText(std::to_string(score()));
}

void MemoryGameManager::StartCheck() {
    Shared& s = shared(world());
    if (s.clickedCards.size() != 2) return;
    // The sequence gets its own copies of the two Refs, so clearing clickedCards does not affect
    // it, and the counter gives each judgement a separate name.
    StartSequence("CheckCards" + std::to_string(++checks_), CheckCards(s.clickedCards[0], s.clickedCards[1]));
}

eng::Sequence MemoryGameManager::CheckCards(eng::Ref<CardScript> a, eng::Ref<CardScript> b) {
    co_await eng::Wait(kJudgeDelay);
    Shared& s = shared(world());
    CardScript* first = a.get();
    CardScript* second = b.get();
    // A card may have gone during the wait. The list is emptied even so, since two entries left in
    // it would block every further press.
    if (!first || !second) {
        s.clickedCards.clear();
        co_return;
    }
    if (first->index == second->index) {
        for (CardScript* c : {first, second}) {
            c->done = true;
            c->PlayState("DoneAnimation");
        }
        s.clickedCards.clear();
        ++s.hits;
        ++s.pairs;
        ShowScore();
        if (s.hits == pairsOnTable_) {
            Cue(world(), &SM::PlayBonusSound);
            SetAppropriateLevel();
        } else {
            Cue(world(), &SM::PlayMatchSound);
        }
    } else {
        for (CardScript* c : {first, second}) {
            c->PlayState("TurnBack");
            c->turned = false;
        }
        s.clickedCards.clear();
        Cue(world(), &SM::PlayMissSound);
    }
}

std::vector<std::string> MemoryGameManager::Check() const {
    std::vector<std::string> out;
    // The last board sets the demand: 18 pairs, so 36 cards and 18 different pictures.
    const Board last = BoardFor(kLastBoard);
    if (int(cards.size()) < 2 * last.pairs)
        out.push_back("field \"cards\": the largest board needs " + std::to_string(2 * last.pairs) + " cards");
    for (size_t i = 0; i < cards.size(); ++i)
        if (!cards[i]) out.push_back("field \"cards\": element " + std::to_string(i) + " is not set");
    std::vector<std::string> pool = listOfAllSprites;
    std::sort(pool.begin(), pool.end());
    if (std::unique(pool.begin(), pool.end()) - pool.begin() < last.pairs)
        out.push_back("field \"listOfAllSprites\": the largest board needs " + std::to_string(last.pairs) +
                      " different pictures");
    if (cardBacks.empty()) out.push_back("field \"cardBacks\": empty");
    if (!pointsText) out.push_back("field \"pointsText\": not set");
    if (!menuManager || !menuManager->Get<core::MenuManager>())
        out.push_back("field \"menuManager\": needs the object with the MenuManager");
    if (!pausePopupPanel) out.push_back("field \"pausePopupPanel\": not set");
    return out;
}

// ---- one card

void CardScript::OnStart() {
    if (auto* m = MemoryGameManager::instance(world())) ShowSprite(m->backImage);
    animator_ = object().Get<eng::Animator>();
    done = false;
    turned = false;
}

void CardScript::OnPointerPress(const eng::PointerEvent&) {
    auto& s = MemoryGameManager::shared(world());
    Timer* t = Timer::instance(world());
    // A third press is refused until CheckCards empties the list, and turned stops a card from
    // being paired with itself. The timer's flag is tested as well because the back key clears
    // only gamePaused.
    if (s.gamePaused || s.clickedCards.size() >= 2 || done || turned || (t && t->gamePaused)) return;
    s.clickedCards.push_back(this);
    PlayState("TurnFront");
    turned = true;
    Cue(world(), &SM::PlayCardTurnSound);
    if (s.clickedCards.size() == 2)
        if (auto* m = s.memoryGameManager.get()) m->StartCheck();
}

void CardScript::TurnToImage() { ShowSprite(image); }

void CardScript::TurnToBack() {
    if (auto* m = MemoryGameManager::instance(world())) ShowSprite(m->backImage);
}

void CardScript::Paired() {
    // A card dealt onto the next board before its vanishing ended keeps its new back.
    if (!done) return;
    ShowSprite("");
    PlayState("CardIdle");
}

void CardScript::ShowSprite(const std::string& sprite) {
    if (auto* r = object().Get<eng::SpriteRenderer>()) r->SetSprite(sprite);
}

std::string CardScript::shownSprite() const {
    auto* r = object().Get<eng::SpriteRenderer>();
    return r ? r->sprite : std::string();
}

void CardScript::PlayState(const std::string& state) {
    if (!animator_) animator_ = object().Get<eng::Animator>();
    if (eng::Animator* a = animator_.get()) a->Play(state, 0, 0);
}

std::vector<std::string> CardScript::Check() const {
    std::vector<std::string> out;
    if (!object().Get<eng::SpriteRenderer>()) out.push_back("needs a SpriteRenderer");
    if (!object().Get<eng::TriggerArea>()) out.push_back("needs a TriggerArea to be pressed");
    auto* a = object().Get<eng::Animator>();
    if (!a || !a->controller) {
        out.push_back("needs an Animator with the card's states");
    } else {
        // These are the names OnPointerPress, CheckCards and Paired hand to PlayState; a state
        // added there belongs in this list too.
        for (const char* st : {"TurnFront", "TurnBack", "DoneAnimation", "CardIdle"})
            if (!a->controller->Find(st)) out.push_back(std::string("animator: no state \"") + st + "\"");
    }
    return out;
}

}  // namespace arcade
