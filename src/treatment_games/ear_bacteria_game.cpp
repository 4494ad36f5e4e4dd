/*
 * Runs one round of the hunt, from start to hand-back, as named sequences on the manager.
 * StartGame resets the score, the bar and the bacteria and hands out the drawn places; a kill in
 * EarBacteria then calls BacteriaDestroyedSignal and UpdateProgressBar. The point counts at once
 * while the bar glides after it, and a glide that ends tests for the win. The score and the link
 * to the manager sit in the world's EarGameState, where the bacteria and the hole look them up.
 */
#include "treatment_games/ear_bacteria_game.hpp"

#include <algorithm>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/tool_util.hpp"
#include "tools/ward_link.hpp"
#include "treatment_games/ear_bacteria.hpp"
#include "treatment_games/hole_controls.hpp"
#include "treatment_games/tap_game_end.hpp"

namespace games {

namespace {
constexpr float kStep = 0.02f;
// StartGameCoroutine plays the idle state and Check requires both; kKilled must stay equal to the
// name EarBacteria plays on a kill.
constexpr const char* kIdle = "EarBacteriaGameIdle";
constexpr const char* kKilled = "EarbacteriaGameKilled";
}  // namespace

EarGameState& EarGame(eng::World& world) { return world.Slot<EarGameState>(); }

const std::vector<eng::Vec2>& SeekAndDestroyBacteriaGameManager::StartingPlaces() {
    static const std::vector<eng::Vec2> p = {
        {-214, 177}, {-80, 257},   {100, 180}, {277, 189},  {188, 75},  {28, 120},   {-295, 38},
        {-204, -122}, {27, -148},  {241, -217}, {172, -391}, {-214, 177}, {-25, -454}, {-265, -470}};
    return p;
}

void SeekAndDestroyBacteriaGameManager::OnCreate() {
    positions = StartingPlaces();
    EarGame(world()).seekManager = this;
}

void SeekAndDestroyBacteriaGameManager::OnDestroy() {
    auto& s = EarGame(world());
    // Another manager may have taken the slot meanwhile, and its link must survive the end of this
    // one.
    if (s.seekManager.get() == this) s.seekManager = nullptr;
}

void SeekAndDestroyBacteriaGameManager::StartGame() {
    completionStarted_ = false;
    StartSequence("StartGameCoroutine", StartGameCoroutine());
}

// Fills currentPositions with different places by drawing again whenever a place is already taken.
// It relies on StartGameCoroutine having emptied the list. After a place is added r is unchanged,
// so the next pass finds it taken and draws anew.
void SeekAndDestroyBacteriaGameManager::DrawPlaces() {
    if (positions.empty()) return;
    // The loop below can end only if enough different places exist, so the goal is capped by the
    // distinct count: the 14 entries hold 13 places, and min(5, 13) gives 5.
    const size_t distinct = [&] {
        std::vector<eng::Vec2> seen;
        for (auto p : positions)
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        return seen.size();
    }();
    const size_t want = std::min<size_t>(kPlacesPerGame, distinct);
    int r = world().random().Range(0, int(positions.size()));
    while (currentPositions.size() < want) {
        const eng::Vec2 p = positions[size_t(r)];
        if (std::find(currentPositions.begin(), currentPositions.end(), p) != currentPositions.end())
            r = world().random().Range(0, int(positions.size()));
        else
            currentPositions.push_back(p);
    }
}

eng::Sequence SeekAndDestroyBacteriaGameManager::StartGameCoroutine() {
    currentPositions.clear();
    co_await eng::Wait(0.2f);
    EarGame(world()).points = 0;
    if (progressBar) progressBar->fillAmount = 0;
    // With five points to win, each kill is worth 0.2 of the bar. The other branch avoids dividing
    // by zero.
    onePointFillAmount = maxPoints > 0 ? 1.0f / float(maxPoints) : 1.0f;
    DrawPlaces();
    bacteriaDestroyedRecently = false;
    if (holeGameobject) holeGameobject->SetLocalPosition({0, 0, 0});
    for (size_t i = 0; i < earBacterias.size(); ++i) {
        eng::Object* b = earBacterias[i].get();
        if (!b) continue;
        if (auto* eb = b->Get<EarBacteria>()) {
            eb->alreadyDestroyed = false;
            // A kill zeroed the direction, so without a new one the revived bacterium would stand
            // still.
            eb->NewDirection();
        }
        if (auto* a = b->Get<eng::Animator>()) a->Play(kIdle, 0, 0);
        // A bacterium beyond the drawn places stays where it is; Check reports a list that long.
        if (i < currentPositions.size()) b->SetAnchoredPosition(currentPositions[i]);
    }
}

void SeekAndDestroyBacteriaGameManager::BacteriaDestroyedSignal() {
    StartSequence("BacteriaDestroyedCoroutine", BacteriaDestroyedCoroutine());
}

// Overlapping freezes share the flag: the first to end clears it.
eng::Sequence SeekAndDestroyBacteriaGameManager::BacteriaDestroyedCoroutine() {
    bacteriaDestroyedRecently = true;
    co_await eng::Wait(0.2f);
    bacteriaDestroyedRecently = false;
}

// The point is counted before the glide starts, because the glide takes its target from the
// points. The bar also jumps one step at once: with the default values a first kill sets it to
// 0.02, and the glide heads for 0.2.
void SeekAndDestroyBacteriaGameManager::UpdateProgressBar() {
    ++EarGame(world()).points;
    if (progressBar) progressBar->fillAmount += progressBarFillSpeed;
    StartSequence("FillProgressBar", FillProgressBar());
}

eng::Sequence SeekAndDestroyBacteriaGameManager::FillProgressBar() {
    for (bool first = true; progressBar; first = false) {
        // The first pass steps towards the target even on a full bar; from the second pass on a
        // full bar ends the glide.
        if (!first && progressBar->fillAmount >= 1) break;
        // The target follows the points, so a glide started by one kill carries on for the next.
        const float target = onePointFillAmount * float(EarGame(world()).points);
        if (!StepTowards(*progressBar, target, progressBarFillSpeed)) break;
        co_await eng::Wait(kStep);
    }
    // Two kills close together leave two glides that both see the win; the end runs once.
    if (CheckForLevelFinished() && !completionStarted_) GameCompleted();
}

bool SeekAndDestroyBacteriaGameManager::CheckForLevelFinished() {
    // Only an exact match wins, so a score past maxPoints does not count.
    if (EarGame(world()).points != maxPoints) return false;
    world().log().Debug("Game finished!");
    return true;
}

void SeekAndDestroyBacteriaGameManager::GameCompleted() {
    // Set before the end sequence starts, so a second glide that finishes later does not start it
    // again.
    completionStarted_ = true;
    StartSequence("GameCompletedCoroutine", GameCompletedCoroutine());
}

eng::Sequence SeekAndDestroyBacteriaGameManager::GameCompletedCoroutine() {
    PlayGameSuccess(*this, celebrationParticle.get());
    co_await eng::Wait(1.5f);
    if (tools::WardLink* ward = tools::Ward(world())) ward->PlayTransition();
    co_await eng::Wait(0.45f);
    // Looked up again after the wait rather than kept across it. Without a ward the dirt and the
    // item bar are left alone.
    tools::WardLink* ward = tools::Ward(world());
    // The ear is clean: the dirt drawn in the patient's ear goes.
    if (eng::Object* p = ward ? ward->patient() : nullptr)
        if (eng::Object* holder = p->FindDescendant("EarLampHolder"))
            if (eng::Object* dirt = holder->child(0)) world().Destroy(*dirt);
    world().log().Debug("Game finished!");
    HandBackToWard(ward);
    if (eng::Object* bar = ward ? ward->itemsProgressbar() : nullptr) bar->SetActive(false);
}

// An unset boundary puts no limit on its side. The comparison is in anchored units, so it holds
// only while bacteria and boundaries share a parent, which Check tests.
bool SeekAndDestroyBacteriaGameManager::OutsideField(eng::Vec2 a) const {
    return (rightBoundary && a.x >= rightBoundary->anchoredPosition().x) ||
           (leftBoundary && a.x <= leftBoundary->anchoredPosition().x) ||
           (topBoundary && a.y >= topBoundary->anchoredPosition().y) ||
           (bottomBoundary && a.y <= bottomBoundary->anchoredPosition().y);
}

std::vector<std::string> SeekAndDestroyBacteriaGameManager::Check() const {
    std::vector<std::string> out;
    CheckBar(progressBar, progressBarFillSpeed, out);
    if (earBacterias.empty()) out.push_back("field \"earBacterias\": no bacteria");
    if (earBacterias.size() > size_t(kPlacesPerGame))
        out.push_back("field \"earBacterias\": at most " + std::to_string(kPlacesPerGame) +
                      " (five starting places are drawn per game)");
    // Both the bacteria and the places limit the score: three bacteria with maxPoints 5 are
    // reported, since the points would stop at 3 and never equal 5.
    if (maxPoints < 1 || size_t(maxPoints) > std::min<size_t>(earBacterias.size(), kPlacesPerGame))
        out.push_back("field \"maxPoints\": " + std::to_string(maxPoints) +
                      " cannot be reached: each bacterium can be killed once per game (" +
                      std::to_string(earBacterias.size()) + " in the scene)");
    // Each bacterium is compared with the last one set before it; the parent left at the end then
    // serves for the boundaries.
    const eng::Object* parent = nullptr;
    for (size_t i = 0; i < earBacterias.size(); ++i) {
        const eng::Object* b = earBacterias[i].get();
        const std::string at = "field \"earBacterias\" element " + std::to_string(i) + ": ";
        if (!b) {
            out.push_back(at + "not set");
            continue;
        }
        if (!b->Get<EarBacteria>()) out.push_back(at + "needs an EarBacteria");
        auto* a = b->Get<eng::Animator>();
        if (!a || !a->controller || !a->controller->Find(kIdle) || !a->controller->Find(kKilled))
            out.push_back(at + "needs an Animator with the states \"" + kIdle + "\" and \"" + kKilled + "\"");
        if (parent && b->parent() != parent) out.push_back(at + "must share the other bacteria's parent");
        parent = b->parent();
    }
    const eng::Ref<eng::Object>* bounds[] = {&topBoundary, &bottomBoundary, &leftBoundary, &rightBoundary};
    const char* names[] = {"topBoundary", "bottomBoundary", "leftBoundary", "rightBoundary"};
    for (int i = 0; i < 4; ++i) {
        const eng::Object* o = bounds[i]->get();
        if (!o) out.push_back(std::string("field \"") + names[i] + "\": not set");
        else if (parent && o->parent() != parent)
            out.push_back(std::string("field \"") + names[i] + "\": must share the bacteria's parent, whose units it bounds");
    }
    // OutsideField ignores unset edges, so the places are tested only once all four are there. The
    // first place outside is reported and ends the loop.
    if (topBoundary && bottomBoundary && leftBoundary && rightBoundary)
        for (auto p : StartingPlaces())
            if (OutsideField(p)) {
                out.push_back("the boundaries leave the starting place (" + std::to_string(int(p.x)) + ", " +
                              std::to_string(int(p.y)) + ") outside the field");
                break;
            }
    if (!holeGameobject || !holeGameobject->Get<HoleControls>())
        out.push_back("field \"holeGameobject\": needs an object with HoleControls");
    return out;
}

void RegisterEarBacteriaTypes() {
    auto& r = eng::Registry::Global();
    using M = SeekAndDestroyBacteriaGameManager;
    r.Add<M>("SeekAndDestroyBacteriaGameManager")
        .Field("progressBar", &M::progressBar)
        .Field("progressBarFillSpeed", &M::progressBarFillSpeed)
        .Field("maxPoints", &M::maxPoints)
        .Field("holeGameobject", &M::holeGameobject)
        .Field("earBacterias", &M::earBacterias)
        .Field("topBoundary", &M::topBoundary)
        .Field("bottomBoundary", &M::bottomBoundary)
        .Field("leftBoundary", &M::leftBoundary)
        .Field("rightBoundary", &M::rightBoundary)
        .Field("celebrationParticle", &M::celebrationParticle)
        .Op("StartGame", &M::StartGame)
        .Op("BacteriaDestroyedSignal", &M::BacteriaDestroyedSignal)
        .Op("UpdateProgressBar", &M::UpdateProgressBar)
        .Op("GameCompleted", &M::GameCompleted)
        .Check(&M::Check);
    // No fields are exposed here: OnStart gives the bacterium its starting values in code.
    r.Add<EarBacteria>("EarBacteria").Op("EarBacteriaClicked", &EarBacteria::EarBacteriaClicked);
    r.Add<HoleControls>("HoleControls")
        .Field("holeMovingSpeed", &HoleControls::holeMovingSpeed)
        .Op("MouseDown", &HoleControls::MouseDown)
        .Op("MouseUp", &HoleControls::MouseUp);
    RegisterTapGameRow<M>("SeekAndDestroyBacterias", "SeekAndDestroyBacteriaGameManager");
}

}  // namespace games
