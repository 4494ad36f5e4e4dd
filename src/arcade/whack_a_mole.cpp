/*
 * Runs a round as independent holes under one manager. Each MoleScript schedules its own next
 * ActivateMole, while the manager freezes or resumes the holes together with the Timer. A tap goes
 * straight to the hole, which takes its amounts from the manager, changes the points in the world
 * slot and passes seconds to Timer::AddTime. The holes start counting at creation, without waiting
 * for StartGame, and a set gamePaused flag on either the manager or the timer makes them refuse
 * taps.
 */
#include "arcade/whack_a_mole.hpp"

#include "arcade/arcade_util.hpp"
#include "arcade/timer.hpp"
#include "engine/animation.hpp"
#include "engine/sprite.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace arcade {

namespace {
// Seconds from creation to StartGame. A hole's first pop-up is drawn from 2 to 4 seconds, so none
// falls due before this delay has passed.
constexpr float kStartDelay = 2.0f;
}

WhackAMoleManager::Shared& WhackAMoleManager::shared(eng::World& world) { return world.Slot<Shared>(); }

// Null when the slot was never made or its manager is gone, so callers test the result.
WhackAMoleManager* WhackAMoleManager::instance(eng::World& world) {
    auto* s = world.FindSlot<Shared>();
    return s ? s->whackAMoleManager.get() : nullptr;
}

void WhackAMoleManager::OnCreate() {
    Shared& s = shared(world());
    // The slot belongs to the world rather than to this component, so the points of an earlier
    // round would carry over without this reset.
    s.points = 0;
    gamePaused = true;
    CallLater("StartGame", kStartDelay);
    s.whackAMoleManager = this;
}

void WhackAMoleManager::StartGame() {
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
    gamePaused = false;
}

// Holes without a first child, or whose first child has no MoleScript, are skipped; an unset
// allMoles gives an empty list.
std::vector<MoleScript*> WhackAMoleManager::Moles() const {
    std::vector<MoleScript*> out;
    if (eng::Object* all = allMoles.get())
        for (eng::Object* hole : all->children())
            if (eng::Object* ch = hole->child(0))
                if (auto* m = ch->Get<MoleScript>()) out.push_back(m);
    return out;
}

void WhackAMoleManager::PauseGame() {
    // Keeps a second pause from showing the pop-up again. The flag is also set until StartGame has
    // run, so a pause during the start delay ends here.
    if (gamePaused) return;
    gamePaused = true;
    if (Timer* t = Timer::instance(world())) t->gamePaused = true;
    for (MoleScript* m : Moles()) m->PauseMole();
    ShowPopUp(world(), pausePopupPanel.get());
}

// The app going to the background pauses the game, also during the start (see the memory game).
void WhackAMoleManager::OnPause() {
    // With the start still pending, gamePaused is set and PauseGame would return at once. Clearing
    // it lets the pause through, and cancelling the call keeps StartGame from setting the clock
    // going behind the pop-up. Unpause later clears the same two flags that StartGame would have.
    if (IsCallPending("StartGame")) {
        CancelCall("StartGame");
        gamePaused = false;
    }
    PauseGame();
}

void WhackAMoleManager::UnpauseGame(float delay) { StartSequence("Unpause", Unpause(delay)); }

// Both gamePaused flags stay set during the wait, so the clock stands and taps are refused until
// the holes have been resumed.
eng::Sequence WhackAMoleManager::Unpause(float delay) {
    co_await eng::Wait(delay);
    for (MoleScript* m : Moles()) m->UnpauseMole();
    if (Timer* t = Timer::instance(world())) t->gamePaused = false;
    gamePaused = false;
}

void WhackAMoleManager::ShowScore() {
    if (scoreText) scoreText->SetText(std::to_string(shared(world()).points));
}

std::vector<std::string> WhackAMoleManager::Check() const {
    std::vector<std::string> out;
    if (!scoreText) out.push_back("field \"scoreText\": not set");
    if (!pausePopupPanel) out.push_back("field \"pausePopupPanel\": not set");
    if (!allMoles) {
        out.push_back("field \"allMoles\": not set");
    } else {
        for (eng::Object* hole : allMoles->children()) {
            eng::Object* ch = hole->child(0);
            if (!ch || !ch->Get<MoleScript>())
                out.push_back("hole \"" + hole->name() + "\": child 0 needs a MoleScript");
        }
    }
    return out;
}

// ---- one hole

MoleScript::Face MoleScript::FaceOf(int type) {
    // The clock is tested first because 8 is even and would otherwise count as a Target. Of the
    // values 0 to 39, the 20 odd ones give Spare, 8 gives Clock and the other 19 give Target.
    if (type == 8) return Clock;
    return type % 2 != 0 ? Spare : Target;
}

eng::Animator* MoleScript::Hole() const { return hole_.get(); }

void MoleScript::OnCreate() {
    // The Animator sits on the parent, the hole; this component sits on the character inside it.
    if (eng::Object* p = object().parent()) hole_ = p->Get<eng::Animator>();
    animationSpeed = 0;
    invokeTime = world().random().Range(2.0f, 4.0f);
    CallLater("ActivateMole", invokeTime);
}

// Shows a new character and books the next one, so the chain keeps itself going until PauseMole
// cancels the pending call.
void MoleScript::ActivateMole() {
    invokeTime = world().random().Range(1.0f, 3.0f);
    animationSpeed = world().random().Range(0.5f, 1.0f);
    moleType = world().random().Range(0, 40);
    const std::string& sprite = face() == Clock ? timeSprite : face() == Spare ? goodSprite : badSprite;
    if (auto* r = object().Get<eng::SpriteRenderer>()) r->SetSprite(sprite);
    // Makes the new character tappable; each pop-up can be whacked once.
    moleWhacked = false;
    if (eng::Animator* a = Hole()) {
        a->speed = animationSpeed;
        a->Play("MoleActive", 0, 0);
    }
    // The pop-up is counted as 1 / speed seconds, followed by the drawn gap. Speed 0.5 with a gap
    // of 2 gives 1 / 0.5 + 2 = 4 seconds.
    CallLater("ActivateMole", 1 / animationSpeed + invokeTime);
}

void MoleScript::OnPointerPress(const eng::PointerEvent&) {
    WhackAMoleManager* m = WhackAMoleManager::instance(world());
    Timer* t = Timer::instance(world());
    if ((m && m->gamePaused) || (t && t->gamePaused) || moleWhacked) return;
    moleWhacked = true;
    eng::Animator* a = Hole();
    // The whacked animation plays at normal speed, whatever speed the pop-up had. The pending
    // ActivateMole is untouched, so a tap does not bring the next character sooner.
    if (a) a->speed = 1;
    auto& points = WhackAMoleManager::shared(world()).points;
    switch (face()) {
    case Clock:
        if (t && m) t->AddTime(m->timeForClockSmashed);
        if (a) a->Play("TimeWhacked", 0, 0);
        Cue(world(), &SM::PlayBonusSound);
        break;
    case Spare:
        if (m) {
            // With no points left nothing is deducted and the label stays as it is, but the
            // seconds are taken all the same.
            if (points > 0) {
                points -= m->pointsDecreasedForWrongMoleWhacked;
                m->ShowScore();
            }
            if (t) t->AddTime(-m->wrongMoleWhackedDecreaseTime);
        }
        if (a) a->Play("BadMoleWhacked", 0, 0);
        Cue(world(), &SM::PlayMissSound);
        break;
    case Target:
        if (m) {
            points += m->pointsForGoodMoleWhacked;
            if (t) t->AddTime(m->moleWhackedTimeAdd);
            m->ShowScore();
        }
        if (a) a->Play("MoleWhacked", 0, 0);
        Cue(world(), &SM::PlayHitSound);
        break;
    }
}

// The time left until the next pop-up is not kept: UnpauseMole draws a new gap.
void MoleScript::PauseMole() {
    if (eng::Animator* a = Hole()) a->speed = 0;
    CancelCall("ActivateMole");
}

void MoleScript::UnpauseMole() {
    eng::Animator* a = Hole();
    invokeTime = world().random().Range(1.0f, 3.0f);
    // A speed above 0 means the hole has popped up before and gets its old speed back. Otherwise
    // the pause came before the first pop-up, and a speed must be drawn first, since dividing by 0
    // would give no usable delay.
    if (animationSpeed > 0) {
        float t = a ? a->NormalizedTime(0) : 0;
        if (a) a->speed = animationSpeed;
        CallLater("ActivateMole", 1 / animationSpeed - t + invokeTime);
    } else {
        animationSpeed = world().random().Range(0.5f, 1.0f);
        if (a) a->speed = animationSpeed;
        CallLater("ActivateMole", 1 / animationSpeed + invokeTime);
    }
}

std::vector<std::string> MoleScript::Check() const {
    std::vector<std::string> out;
    if (!object().Get<eng::SpriteRenderer>()) out.push_back("needs a SpriteRenderer");
    if (!object().Get<eng::TriggerArea>()) out.push_back("needs a TriggerArea to be tapped");
    eng::Object* p = object().parent();
    auto* a = p ? p->Get<eng::Animator>() : nullptr;
    if (!a || !a->controller) {
        out.push_back("the hole (parent) needs an Animator");
    } else {
        // These are the states that ActivateMole and OnPointerPress play by name on the hole's
        // Animator.
        for (const char* st : {"MoleActive", "MoleWhacked", "BadMoleWhacked", "TimeWhacked"})
            if (!a->controller->Find(st)) out.push_back(std::string("hole animator: no state \"") + st + "\"");
    }
    if (goodSprite.empty() || badSprite.empty() || timeSprite.empty()) out.push_back("needs all three faces");
    return out;
}

}  // namespace arcade
