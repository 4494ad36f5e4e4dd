/*
 * Runs the mouth game from start to hand-back: StartGame resets the shared score and bar,
 * CreateOneBacteria then keeps calling itself back to add copies of random templates, and tapped
 * copies raise the score through Bacteria. The score lives in a per-world slot that the manager
 * joins on creation, so a tapped part finds both without a reference of its own. Each squash
 * restarts the glide of the bar, and the one that reaches the target leads to GameCompleted, which
 * stops the creation, cheers and returns to the ward. The code relies on a fixed template shape of
 * root, body and tappable part, which Check tests.
 */
#include "treatment_games/mouth_bacteria_game.hpp"

#include <cmath>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/scene_data.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/ward_link.hpp"
#include "treatment_games/mouth_bacteria.hpp"
#include "treatment_games/tap_game_end.hpp"

namespace games {

namespace {
constexpr float kStep = 0.02f;
constexpr const char* kJump = "MouthBacteriaJump";
constexpr const char* kSquashed = "MouthBacteriaSquashed";
// The name under which the next creation is scheduled and cancelled. It is the same text as the op
// registered at the end, and the two have to stay equal.
constexpr const char* kCreate = "CreateOneBacteria";
}  // namespace

MouthGameState& MouthGame(eng::World& world) { return world.Slot<MouthGameState>(); }

void MouthBacteriaItemGameManager::OnCreate() { MouthGame(world()).gameManager = this; }

// The slot is cleared only while it still points here, so a manager created later and already
// registered keeps its place.
void MouthBacteriaItemGameManager::OnDestroy() {
    auto& s = MouthGame(world());
    if (s.gameManager.get() == this) s.gameManager = nullptr;
}

// The completion flag is cleared at once, but the points keep their old value until the first wait
// of the coroutine is over.
void MouthBacteriaItemGameManager::StartGame() {
    completionStarted_ = false;
    StartSequence("StartGameCoroutine", StartGameCoroutine());
}

eng::Sequence MouthBacteriaItemGameManager::StartGameCoroutine() {
    co_await eng::Wait(0.1f);
    MouthGame(world()).points = 0;
    if (progressBar) progressBar->fillAmount = 0;
    // The share of the bar one squash earns: a target of 10 gives 0.1. A target of zero or less
    // falls back to 1 instead of dividing by it.
    onePointFillAmount = pointsForLevelComplete > 0 ? 1.0f / pointsForLevelComplete : 1.0f;
    // Bacteria left from an earlier game go.
    if (rootObjectsForBacterias)
        for (eng::Object* c : rootObjectsForBacterias->children()) world().Destroy(*c);
    // A creation still pending from an earlier game is dropped here. Otherwise its chain would go
    // on beside the one started below, and bacteria would come twice as often.
    CancelCall(kCreate);
    co_await eng::Wait(1.0f);
    CallLater(kCreate, 0);
}

// One link of the creation chain: it places a copy and schedules itself again after a random
// pause. Without a parent or templates it returns before the rescheduling, which ends the chain; a
// null template only skips this turn.
void MouthBacteriaItemGameManager::CreateOneBacteria() {
    if (!rootObjectsForBacterias || bacterias.empty()) return;
    // A corner that is not set counts as (0, 0). The drawn point is used as an anchored position
    // under the root object, so the corners' own anchored positions must be measured in a matching
    // space.
    eng::Vec2 a = topLeftBorderForBacteriaCreation ? topLeftBorderForBacteriaCreation->anchoredPosition() : eng::Vec2{};
    eng::Vec2 b = bottomRightBorderForBacteriaCreation ? bottomRightBorderForBacteriaCreation->anchoredPosition()
                                                       : eng::Vec2{};
    auto& rnd = world().random();
    // Either corner may come first: each coordinate is drawn between the two values.
    const float x = rnd.Range(a.x, b.x);
    const float y = rnd.Range(a.y, b.y);
    const auto& tmpl = bacterias[size_t(rnd.Range(0, int(bacterias.size())))];
    if (tmpl) {
        eng::Object& copy = world().Instantiate(tmpl, rootObjectsForBacterias.get());
        copy.SetLocalScale({1, 1, 1});
        copy.SetAnchoredPosition({x, y});
        if (eng::Object* body = copy.child(0))
            if (auto* anim = body->Get<eng::Animator>()) {
                // The random speed is meant for the jump alone; Squash sets it back to 1 before
                // the other clip plays.
                anim->speed = rnd.Range(minBacteriaAnimationSpeed, maxBacteriaAnimationSpeed);
                anim->Play(kJump, 0, 0);
            }
    }
    CallLater(kCreate, rnd.Range(minBacteriaCreationTime, maxBacteriaCreationTime));
}

// Works on the body, the parent of the part that was hit, because the Animator sits there. The win
// uses it too, so it changes neither the points nor the alreadySquashed flag.
void MouthBacteriaItemGameManager::Squash(eng::Object& tappablePart) {
    eng::Object* body = tappablePart.parent();
    if (!body) return;
    auto* anim = body->Get<eng::Animator>();
    if (anim) anim->speed = 1;
    // The part's offset inside the body becomes the body's offset inside its root: a part at (0,
    // 40) puts the body at (0, 40). The offset is read before the squash clip starts, while it
    // still shows where the jump had got to.
    body->SetLocalPosition(tappablePart.localPosition());
    if (anim) anim->Play(kSquashed, 0, 0);
}

// Moves the bar one step right away and leaves the rest to the glide. BacteriaClicked raises the
// points first, since the glide takes its target from them.
void MouthBacteriaItemGameManager::UpdateProgressBar() {
    if (progressBar) progressBar->fillAmount += progressBarFillSpeed;
    StartSequence("FillProgressBar", FillProgressBar());
}

// Glides the bar to the share earned so far. With 10 points to win and a step of 0.02, the first
// squash has already set the bar to 0.02; four more steps bring it to 0.10, and the next test
// against 0.1 - 0.01 ends the loop.
eng::Sequence MouthBacteriaItemGameManager::FillProgressBar() {
    for (bool first = true; progressBar; first = false) {
        if (!first && progressBar->fillAmount >= 1) break;
        // The target is worked out anew at every step, so a squash made during the glide simply
        // moves it further.
        const float target = MouthGame(world()).points * onePointFillAmount;
        if (!StepTowards(*progressBar, target, progressBarFillSpeed)) break;
        co_await eng::Wait(kStep);
    }
}

// The op can be called from outside as well as by the last squash, so the flag lets one completion
// through per game. StartGame opens it again.
void MouthBacteriaItemGameManager::GameCompleted() {
    if (completionStarted_) return;
    completionStarted_ = true;
    StartSequence("GameCompletedCoroutine", GameCompletedCoroutine());
}

// The squashing, the end of the creation and the cheer all happen before the first wait, so no new
// bacterium appears during the 1.95 s until the hand-back.
eng::Sequence MouthBacteriaItemGameManager::GameCompletedCoroutine() {
    // Every bacterium still up is squashed where it is, jumping or not.
    if (rootObjectsForBacterias)
        for (eng::Object* c : rootObjectsForBacterias->children())
            if (c->tag() == "Bacteria")
                if (eng::Object* body = c->child(0))
                    if (eng::Object* tap = body->child(0)) Squash(*tap);
    world().log().Debug("Game finished!");
    CancelCall(kCreate);
    PlayGameSuccess(*this, celebrationParticle.get());
    co_await eng::Wait(1.5f);
    // The transition gets 0.45 s before the screens change behind it. The ward is looked up again
    // after each wait rather than kept in a pointer across it.
    if (tools::WardLink* ward = tools::Ward(world())) ward->PlayTransition();
    co_await eng::Wait(0.45f);
    HandBackToWard(tools::Ward(world()));
}

std::vector<std::string> MouthBacteriaItemGameManager::Check() const {
    std::vector<std::string> out;
    CheckBar(progressBar, progressBarFillSpeed, out);
    // The win is the squash that makes the count equal the target, one squash at a time.
    if (!(pointsForLevelComplete >= 1) || std::floor(pointsForLevelComplete) != pointsForLevelComplete)
        out.push_back("field \"pointsForLevelComplete\": must be a whole number of at least 1, or it cannot be reached");
    // These bound the pause between two creations. At 0 CreateOneBacteria would schedule itself
    // with no pause at all.
    if (!(minBacteriaCreationTime > 0) || !(maxBacteriaCreationTime > 0))
        out.push_back("fields \"minBacteriaCreationTime\" and \"maxBacteriaCreationTime\": must be above 0");
    if (!(minBacteriaAnimationSpeed > 0) || !(maxBacteriaAnimationSpeed > 0))
        out.push_back("fields \"minBacteriaAnimationSpeed\" and \"maxBacteriaAnimationSpeed\": must be above 0");
    if (!rootObjectsForBacterias) out.push_back("field \"rootObjectsForBacterias\": not set");
    if (!topLeftBorderForBacteriaCreation) out.push_back("field \"topLeftBorderForBacteriaCreation\": not set");
    if (!bottomRightBorderForBacteriaCreation) out.push_back("field \"bottomRightBorderForBacteriaCreation\": not set");
    for (auto* corner : {topLeftBorderForBacteriaCreation.get(), bottomRightBorderForBacteriaCreation.get()})
        if (corner && rootObjectsForBacterias && corner->IsChildOf(*rootObjectsForBacterias))
            out.push_back("the creation corners must not lie under \"rootObjectsForBacterias\": a new game clears it");
    if (bacterias.empty()) out.push_back("field \"bacterias\": no templates");
    for (size_t i = 0; i < bacterias.size(); ++i) {
        const std::string at = "field \"bacterias\" element " + std::to_string(i) + ": ";
        if (!bacterias[i]) {
            out.push_back(at + "not set");
            continue;
        }
        // Templates are examined as scene data, without making a copy. The path followed, first
        // child and then its first child, is the one that creation, squash and completion take on
        // live objects.
        const eng::Json& root = *bacterias[i]->object;
        auto hasType = [](const eng::Json& o, const char* type) {
            if (o.contains("components"))
                for (auto& c : o["components"])
                    if (c.value("type", "") == type) return true;
            return false;
        };
        auto firstChild = [](const eng::Json& o) -> const eng::Json* {
            return o.contains("children") && !o["children"].empty() ? &o["children"][0] : nullptr;
        };
        const eng::Json* body = firstChild(root);
        const eng::Json* tap = body ? firstChild(*body) : nullptr;
        if (root.value("tag", "") != "Bacteria") out.push_back(at + "its root needs the tag \"Bacteria\"");
        // A template with no body at all gets this message and the next one, as the tappable part
        // is then missing too.
        if (!body || !hasType(*body, "Animator")) out.push_back(at + "its first child (the body) needs an Animator");
        if (!tap || !hasType(*tap, "Bacteria"))
            out.push_back(at + "the body's first child (the tappable part) needs a Bacteria");
    }
    return out;
}

void RegisterMouthBacteriaTypes() {
    auto& r = eng::Registry::Global();
    using M = MouthBacteriaItemGameManager;
    r.Add<M>("MouthBacteriaItemGameManager")
        .Field("bacterias", &M::bacterias)
        .Field("rootObjectsForBacterias", &M::rootObjectsForBacterias)
        .Field("maxBacteriaCreationTime", &M::maxBacteriaCreationTime)
        .Field("minBacteriaCreationTime", &M::minBacteriaCreationTime)
        .Field("maxBacteriaAnimationSpeed", &M::maxBacteriaAnimationSpeed)
        .Field("minBacteriaAnimationSpeed", &M::minBacteriaAnimationSpeed)
        .Field("topLeftBorderForBacteriaCreation", &M::topLeftBorderForBacteriaCreation)
        .Field("bottomRightBorderForBacteriaCreation", &M::bottomRightBorderForBacteriaCreation)
        .Field("pointsForLevelComplete", &M::pointsForLevelComplete)
        .Field("progressBar", &M::progressBar)
        .Field("progressBarFillSpeed", &M::progressBarFillSpeed)
        .Field("celebrationParticle", &M::celebrationParticle)
        .Op("StartGame", &M::StartGame)
        .Op("CreateOneBacteria", &M::CreateOneBacteria)
        .Op("UpdateProgressBar", &M::UpdateProgressBar)
        .Op("GameCompleted", &M::GameCompleted)
        .Check(&M::Check);
    // The tappable part is registered along with its manager, so this one call makes both types of
    // the game known.
    r.Add<Bacteria>("Bacteria").Op("BacteriaClicked", &Bacteria::BacteriaClicked);
    RegisterTapGameRow<M>("MouthMiniGame", "MouthBacteriaItemGameManager");
}

}  // namespace games
