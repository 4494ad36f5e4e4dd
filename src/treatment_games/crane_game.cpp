/*
 * Sets up and ends the crane game. StartGame places the bacteria, waits, clears the score and only
 * then starts the crane; from there the grab's animation events raise the points, ask for the bar
 * to fill and call GameCompleted at the target. The manager and the points are reached through one
 * CraneGameState kept in the world. Check reports wiring mistakes in the scene, since many missing
 * parts are skipped without a word during play.
 */
#include "treatment_games/crane_game.hpp"

#include <cmath>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/scene_data.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/ward_link.hpp"
#include "treatment_games/crane_animation_events.hpp"
#include "treatment_games/crane_candy_detection.hpp"
#include "treatment_games/crane_controls.hpp"
#include "treatment_games/tap_game_end.hpp"

namespace games {

namespace {
constexpr float kStep = 0.02f;
constexpr float kIdleOffset = 0.22f;  // so that the five bacteria do not bob in step
// CraneControlls::OnFrame plays the state of this same name, so the two strings must stay equal.
constexpr const char* kGrab = "CraneGrabCandy";
}  // namespace

CraneGameState& CraneGame(eng::World& world) { return world.Slot<CraneGameState>(); }

const std::vector<eng::Vec3>& CraneGameManager::BacteriaPlaces() {
    // OnCreate copies this table for play and Check takes its size as the highest allowed
    // maxPoints, so adding a place raises that limit too.
    static const std::vector<eng::Vec3> p = {{-258, -219, 0}, {85, -203, 0}, {304, -314, 0}, {121, -474, 0}, {-134, -448, 0}};
    return p;
}

void CraneGameManager::OnCreate() {
    candyPositions = BacteriaPlaces();
    CraneGame(world()).gameManager = this;
}

void CraneGameManager::OnDestroy() {
    auto& s = CraneGame(world());
    // Only the registered manager clears the entry, so a newer one stays in place.
    if (s.gameManager.get() == this) s.gameManager = nullptr;
}

void CraneGameManager::StartGame() {
    // Opens the win again for a new round; GameCompleted sets the flag and the ending does not
    // clear it.
    completionStarted_ = false;
    StartSequence("StartGameCoroutine", StartGameCoroutine());
}

eng::Sequence CraneGameManager::StartGameCoroutine() {
    co_await eng::Wait(0.1f);
    if (progressBar) progressBar->fillAmount = 0;
    if (craneObject) craneObject->SetLocalRotation(0);
    float t = 0;
    for (const eng::Vec3& at : candyPositions) {
        if (candys.empty()) break;
        const auto& tmpl = candys[size_t(world().random().Range(0, int(candys.size())))];
        // An unset template leaves this place empty, and the idle offset does not advance.
        if (!tmpl) continue;
        eng::Object& copy = world().Instantiate(tmpl, &object());
        // Under the crane, so the claw and what it carries pass in front of the others.
        if (craneObject && craneObject->parent() == &object()) copy.SetSiblingIndex(craneObject->siblingIndex());
        copy.SetLocalScale({1, 1, 1});
        copy.SetLocalPosition(at);
        if (auto* a = copy.Get<eng::Animator>()) a->Play("EarBacteriaGameIdle", 0, t);
        // Five filled places get the offsets 0, 0.22, 0.44, 0.66 and 0.88.
        t += kIdleOffset;
    }
    co_await eng::Wait(1.0f);
    CraneGame(world()).points = 0;
    // CraneControlls ignores taps while gameFinished is set, so after a win the crane does not
    // react during the set-up above until this line.
    gameFinished = false;
    onePointFillAmount = maxPoints > 0 ? 1.0f / float(maxPoints) : 1.0f;
    if (auto* c = craneObject ? craneObject->Get<CraneControlls>() : nullptr) c->StartCraneRotation();
}

// The caller must have raised the points already; unlike the fill, they are not touched here. The
// step added now comes on top of those of the sequence.
void CraneGameManager::UpdateProgressBar() {
    if (progressBar) progressBar->fillAmount += progressBarFillSpeed;
    StartSequence("FillProgressBar", FillProgressBar());
}

eng::Sequence CraneGameManager::FillProgressBar() {
    for (bool first = true; progressBar; first = false) {
        if (!first && progressBar->fillAmount >= 1) break;
        // Reread on each pass, so a catch during the fill moves the target on: with 5 points, from
        // 0.2 to 0.4.
        const float target = onePointFillAmount * float(CraneGame(world()).points);
        if (!StepTowards(*progressBar, target, progressBarFillSpeed)) break;
        co_await eng::Wait(kStep);
    }
}

void CraneGameManager::GameCompleted() {
    if (completionStarted_) return;
    completionStarted_ = true;
    StartSequence("GameCompletedCoroutine", GameCompletedCoroutine());
}

eng::Sequence CraneGameManager::GameCompletedCoroutine() {
    // Set before the first wait, so no tap starts a grab during the celebration.
    gameFinished = true;
    PlayGameSuccess(*this, celebrationParticle.get());
    co_await eng::Wait(1.5f);
    if (tools::WardLink* ward = tools::Ward(world())) ward->PlayTransition();
    co_await eng::Wait(0.45f);
    world().log().Debug("Game finished!");
    HandBackToWard(tools::Ward(world()));
}

std::vector<std::string> CraneGameManager::Check() const {
    std::vector<std::string> out;
    CheckBar(progressBar, progressBarFillSpeed, out);
    const int places = int(BacteriaPlaces().size());
    // Each catch counts once and the win is the catch that makes the count equal the target.
    if (maxPoints < 1 || maxPoints > places)
        out.push_back("field \"maxPoints\": " + std::to_string(maxPoints) + " cannot be reached: there are " +
                      std::to_string(places) + " bacteria to catch");
    // Written as negated tests so that NaN fails too; the loop below needs a step above 0 to move.
    if (!(craneRotationSpeed > 0) || !(maxCraneAngle > 0)) {
        out.push_back("fields \"craneRotationSpeed\" and \"maxCraneAngle\": must be above 0");
    } else {
        // The swing turns only where its steps land on the ends exactly.
        float z = 0;
        // Adds in floats as the swing does: a step of 2 reaches 30 exactly, but with a limit of 45
        // it lands on 46 and fails. The count ends the loop when a step is too small to change z.
        int steps = 0;
        while (z < maxCraneAngle && steps < 100000) {
            z += craneRotationSpeed;
            ++steps;
        }
        if (z != maxCraneAngle)
            out.push_back("field \"maxCraneAngle\": must be reached exactly by steps of \"craneRotationSpeed\" "
                          "(a whole multiple), or the crane swings off and never turns");
    }
    const eng::Object* crane = craneObject.get();
    if (!crane || !crane->Get<CraneControlls>()) out.push_back("field \"craneObject\": needs an object with CraneControlls");
    if (crane) {
        // StartCraneRotation takes its animator from this same first child.
        const eng::Object* arm = crane->child(0);
        const auto* a = arm ? arm->Get<eng::Animator>() : nullptr;
        const eng::AnimClip* grab = a && a->controller ? a->controller->Find(kGrab) : nullptr;
        if (!grab) out.push_back(std::string("the crane's first child needs an Animator with the state \"") + kGrab + "\"");
        if (arm && !arm->Get<CraneGameAnimationEvents>())
            out.push_back("the crane's first child needs CraneGameAnimationEvents for the grab's events");
        if (grab) {
            // The other resume event, IfNotCachedThanContinue, acts only on an empty claw, so
            // after a catch the swing depends on this one.
            bool resumes = false;
            for (auto& ev : grab->events) resumes = resumes || ev.op == "AlowCraneToGrabAndContinueMoving";
            if (!resumes)
                out.push_back(std::string("state \"") + kGrab +
                              "\": needs the event \"AlowCraneToGrabAndContinueMoving\", or the crane never swings again");
        }
        if (auto* c = crane->Get<CraneControlls>(); c && !c->craneColliderHolder)
            out.push_back("CraneControlls field \"craneColliderHolder\": not set");
    }
    if (!craneCollider) {
        out.push_back("field \"craneCollider\": not set");
    } else {
        if (!craneCollider->Get<eng::TriggerArea>() || !craneCollider->Get<CraneCandyDetection>())
            out.push_back("field \"craneCollider\": needs a TriggerArea and CraneCandyDetection");
        // What it holds is told by its children, so it has none of its own.
        if (craneCollider->childCount() > 0) out.push_back("field \"craneCollider\": must have no children of its own");
    }
    if (candys.empty()) out.push_back("field \"candys\": no templates");
    for (size_t i = 0; i < candys.size(); ++i) {
        const std::string at = "field \"candys\" element " + std::to_string(i) + ": ";
        if (!candys[i]) {
            out.push_back(at + "not set");
            continue;
        }
        // Templates are checked as scene data, because their objects exist only once StartGame
        // copies them. Only the root's own components are looked at; one on a child does not
        // count.
        const eng::Json& root = *candys[i]->object;
        auto hasType = [&](const char* type) {
            if (root.contains("components"))
                for (auto& c : root["components"])
                    if (c.value("type", "") == type) return true;
            return false;
        };
        // The catch goes by this tag and by contact, freezes the animator and centres the first
        // child, so a template lacking one of these would fail in play without a message.
        if (root.value("tag", "") != "Candy") out.push_back(at + "its root needs the tag \"Candy\"");
        if (!hasType("TriggerArea") || !hasType("Animator")) out.push_back(at + "its root needs a TriggerArea and an Animator");
        if (!root.contains("children") || root["children"].empty()) out.push_back(at + "needs a child (its body)");
    }
    return out;
}

void RegisterCraneGameTypes() {
    auto& r = eng::Registry::Global();
    using M = CraneGameManager;
    r.Add<M>("CraneGameManager")
        .Field("craneRotationSpeed", &M::craneRotationSpeed)
        .Field("maxCraneAngle", &M::maxCraneAngle)
        .Field("craneObject", &M::craneObject)
        .Field("craneCollider", &M::craneCollider)
        .Field("maxPoints", &M::maxPoints)
        .Field("candys", &M::candys)
        .Field("progressBar", &M::progressBar)
        .Field("progressBarFillSpeed", &M::progressBarFillSpeed)
        .Field("celebrationParticle", &M::celebrationParticle)
        .Op("StartGame", &M::StartGame)
        .Op("UpdateProgressBar", &M::UpdateProgressBar)
        .Op("GameCompleted", &M::GameCompleted)
        .Check(&M::Check);
    using C = CraneControlls;
    // Only the holder is offered as a field; the angle, animator and rest position are taken in
    // StartCraneRotation.
    r.Add<C>("CraneControlls")
        .Field("craneColliderHolder", &C::craneColliderHolder)
        .Op("StartCraneRotation", &C::StartCraneRotation)
        .Op("ContinueMoving", &C::ContinueMoving)
        .Op("MoveCraneQ1", &C::MoveCraneQ1)
        .Op("MoveCraneQ2", &C::MoveCraneQ2)
        .Op("MoveCraneQ3", &C::MoveCraneQ3)
        .Op("MoveCraneQ4", &C::MoveCraneQ4)
        .Op("StopAllMovementCoroutines", &C::StopAllMovementCoroutines);
    r.Add<CraneCandyDetection>("CraneCandyDetection");
    using E = CraneGameAnimationEvents;
    // The grab clip's events name their handlers by these strings, as the search in Check shows,
    // so a renamed one must be changed in the clip too.
    r.Add<E>("CraneGameAnimationEvents")
        .Op("IfNotCachedThanContinue", &E::IfNotCachedThanContinue)
        .Op("PlayKilledAnimation", &E::PlayKilledAnimation)
        .Op("AlowCraneToGrabAndContinueMoving", &E::AlowCraneToGrabAndContinueMoving);
    RegisterTapGameRow<M>("CraneGame", "CraneGameManager");
}

}  // namespace games
