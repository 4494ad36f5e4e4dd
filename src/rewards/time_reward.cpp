/*
 * Runs a two-hour countdown by keeping the seconds left: frames take their time off while the game
 * runs, and after an absence the gap between the stored instant and the clock is taken off
 * instead. One component owns the running counter in CountdownState; the other copies it on each
 * frame to draw the label and dial, until the ready flag freezes the display. Collecting the star
 * clears that flag and starts a full countdown. The stored counter has a meaning only beside the
 * instant stored with it, and a resume must measure the absence before the display subtracts it.
 */
#include "rewards/time_reward.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/global_variables.hpp"
#include "core/keys.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "rewards/reward_clock.hpp"
#include "sound/sound_manager.hpp"

namespace rewards {

namespace keys = core::keys;

namespace {

// Relative to the button. OnStart and Check share it, so the check looks exactly where the label
// is later taken from.
constexpr const char* kLabelPath = "AnimationHolder/TextHolderImage/TimeLeftText";
constexpr float kCountFontSize = 22, kCollectFontSize = 28;

// Null in a world without a sound player, so callers test it before playing a cue.
sound::SoundManager* Sound(eng::World& w) { return sound::SoundManager::Instance(w); }

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

CountdownState& Countdown(eng::World& world) { return world.Slot<CountdownState>(); }

// ---- RacunanjeVremena

int RacunanjeVremena::Elapsed(const std::string& quitText) {
    // One clock reading serves both the resume text and the span, so the two cannot disagree.
    auto& log = world().log();
    plat::DateTime now = world().clock().Now();
    VremeResumeString = plat::FormatLongDateTime(now);
    auto passed = SecondsSince(quitText, now);
    CountdownState& s = Countdown(world());
    if (!passed) {
        // Damage or another locale's text: no time is known to have passed. The next pause writes
        // a readable instant in its place.
        log.Warn("countdown: the stored pause time \"" + quitText + "\" cannot be read; counting no time away");
        s.Vreme = SpanText(0);
        return 0;
    }
    s.Vreme = SpanText(*passed);
    // 86400 seconds is one day, the point from which the span text gains its day part.
    const bool days = *passed >= 86400;
    log.Debug("Duration: " + s.Vreme);
    log.Debug(std::string("duzina:") + (days ? "2" : "1"));
    if (days) log.Debug("UkupnoSek sati posle konverzije iz dana:" + std::to_string(*passed / 3600));
    // The span is 64-bit and is capped before it is narrowed, so a very old instant gives a huge
    // absence and not a negative one.
    return int(std::min<int64_t>(*passed, INT_MAX));
}

void RacunanjeVremena::OnCreate() {
    CountdownState& s = Countdown(world());
    plat::Store& store = world().store();
    s.waitTimeInSeconds = kWaitTimeInSeconds;
    auto counter = StoredCounter(store);
    // The counter is only known together with the instant it was stored at.
    if (store.Has(keys::VremeQuit) && counter) {
        // For example, a counter of 5000 stored 3000 seconds ago becomes 2000. One of 1000 becomes
        // -2000, which TimeReward treats as ready because it is below 1.
        s.VremeBrojaca = *counter;
        s.UkupnoSekundi = Elapsed(store.GetString(keys::VremeQuit));
        // An absence longer than 7198 seconds uses up a countdown whatever the counter was, so it
        // goes straight to zero.
        if (s.UkupnoSekundi > s.waitTimeInSeconds - 2)
            s.VremeBrojaca = 0;
        else
            s.VremeBrojaca -= float(s.UkupnoSekundi);
    } else {
        // A first launch, or a counter without its instant, starts a full countdown.
        s.VremeBrojaca = float(s.waitTimeInSeconds);
    }
}

// After the frame's work, so that the first frame shows the whole two hours.
void RacunanjeVremena::OnAfterFrame() {
    // Time in the background is counted by the clock on resume, not by frames.
    if (world().paused()) return;
    Countdown(world()).VremeBrojaca -= world().deltaTime();
}

// The world saves the store once every pause and quit hook has written, in one transaction.
void RacunanjeVremena::StoreInstant() {
    // The flag set to 1 tells the next resume that there is an absence to measure. The instant's
    // text is also kept in the member, because OnResume measures from that and not from the store.
    plat::Store& store = world().store();
    VremeQuitString = plat::FormatLongDateTime(world().clock().Now());
    store.SetString(keys::VremeQuit, VremeQuitString);
    store.SetFloat(keys::VremeBrojaca, Countdown(world()).VremeBrojaca);
    store.SetInt(keys::ProveriVreme, 1);
}

void RacunanjeVremena::OnPause() { StoreInstant(); }
void RacunanjeVremena::OnQuit() { StoreInstant(); }

void RacunanjeVremena::OnResume() {
    ProveriVreme = world().store().GetInt(keys::ProveriVreme);
    // The flag is 0 after a star was collected with no pause since. The elapsed seconds then stay
    // as PokupiNagradu left them, at 0, and the resume takes nothing off the new countdown.
    if (ProveriVreme == 1)
        Countdown(world()).UkupnoSekundi = Elapsed(VremeQuitString);
    else
        world().log().Debug("Proveri vreme je 0");
}

// ---- TimeReward

void TimeReward::SetClickable(bool on) {
    if (auto* b = Kovceg ? Kovceg->Get<eng::Button>() : nullptr) b->SetInteractable(on);
}

void TimeReward::OnStart() {
    Kovceg = world().Find("BonusStarButton");
    if (!Kovceg) {
        world().log().Error("TimeReward: no object \"BonusStarButton\"");
        return;
    }
    eng::Object* label = Kovceg->Find(kLabelPath);
    rewardTextHolder = label ? label->Get<eng::Text>() : nullptr;
    rewardObjectAnim = Kovceg->child(0) ? Kovceg->child(0)->Get<eng::Animator>() : nullptr;
    CountdownState& s = Countdown(world());
    s.PokupiTimeNagradu = false;
    // The counter is already corrected for the time away, since RacunanjeVremena does that in
    // OnCreate, before any OnStart runs.
    s.rewardVremeBrojaca = s.VremeBrojaca;
    if (s.rewardVremeBrojaca < 1) {
        EnterReady(true);
    } else {
        // Below 1 the label would read all zeros, so that already counts as ready; from 1 upwards
        // the button stays locked.
        SetClickable(false);
        ShowTimeLeft(s.rewardVremeBrojaca);
    }
}

// Reached from OnStart, OnFrame and OnResume, possibly while the star is already waiting. Repeated
// entry is harmless: the animation is left alone if it is in its state, and belled_ holds the bell
// back until a star has been collected.
void TimeReward::EnterReady(bool announce) {
    CountdownState& s = Countdown(world());
    s.PokupiTimeNagradu = true;
    if (rewardTextHolder) {
        rewardTextHolder->SetFontSize(kCollectFontSize);
        rewardTextHolder->SetText("Collect");
    }
    if (clockFill) clockFill->SetFill(0);
    SetClickable(true);
    if (rewardObjectAnim && rewardObjectAnim->CurrentState() != "TimeRewardCollect") rewardObjectAnim->Play("TimeRewardCollect");
    // One bell when the star becomes ready, not one a frame.
    if (announce && !belled_) {
        belled_ = true;
        if (auto* sm = Sound(world())) sm->PlayBellSound();
    }
}

// Splits the counter into hours, minutes and seconds: 3725.8 truncates to 3725, giving 1, 62 - 60
// = 2 and 5, shown as 01:02:05. The hour's leading zero is fixed text, which fits because a
// countdown starts at no more than two hours. The dial uses the untruncated counter, so 3600 fills
// half of it.
void TimeReward::ShowTimeLeft(float counter) {
    // Truncated to whole seconds; the clamp keeps the conversion defined for any counter.
    int t = int(std::clamp(counter, -1.0f, float(INT_MAX / 2)));
    Sati = t / 3600;
    Minuti = t / 60 - Sati * 60;
    Sekunde = t % 60;
    if (rewardTextHolder)
        rewardTextHolder->SetText("Time left \n0" + std::to_string(Sati) + ":" + Two(Minuti) + ":" + Two(Sekunde));
    if (clockFill) clockFill->SetFill(counter / float(kWaitTimeInSeconds));
}

void TimeReward::OnFrame() {
    CountdownState& s = Countdown(world());
    // Once ready, the copy and the label stay as they are, although the shared counter goes on
    // falling.
    if (s.PokupiTimeNagradu) return;
    s.rewardVremeBrojaca = s.VremeBrojaca;
    int t = int(std::clamp(s.rewardVremeBrojaca, -1.0f, float(INT_MAX / 2)));
    // True when the hours, minutes and seconds are all zero or the counter is negative. A value of
    // 0.9 truncates to 0 and passes; 60 fails on its minute, and 3600 and 7200 fail on the last
    // test.
    if (t % 60 < 1 && t / 60 - (t / 3600) * 60 < 1 && t < 3600) {
        EnterReady(true);
        return;
    }
    ShowTimeLeft(s.rewardVremeBrojaca);
}

// Writes the same key as RacunanjeVremena's pause hook. With that component first on the button,
// the display's copy is the value that remains.
void TimeReward::OnPause() { world().store().SetFloat(keys::VremeBrojaca, Countdown(world()).rewardVremeBrojaca); }

void TimeReward::OnQuit() { OnPause(); }

// Takes the absence off both counters. Paused at 4000 and away for 1500 seconds, both go to 2500;
// away for 4500, they go to -500 and the next OnFrame makes the star ready.
void TimeReward::OnResume() {
    CountdownState& s = Countdown(world());
    s.rewardVremeBrojaca = StoredCounter(world().store()).value_or(s.VremeBrojaca);
    VremeZaOduzimanje = float(s.UkupnoSekundi);
    if (VremeZaOduzimanje > float(s.waitTimeInSeconds - 2)) {
        s.VremeBrojaca = 0;
        EnterReady(true);
    } else {
        s.rewardVremeBrojaca -= VremeZaOduzimanje;
        s.VremeBrojaca -= VremeZaOduzimanje;
    }
}

void TimeReward::OnPointerPress(const eng::PointerEvent&) {
    // The star is not ready: the clock gives a little shake, so the press is seen, and nothing else.
    if (Countdown(world()).PokupiTimeNagradu || !rewardObjectAnim) return;
    // Another press during the shake does not ask for it again.
    if (rewardObjectAnim->CurrentState() != "TimeRewardNudge") rewardObjectAnim->Play("TimeRewardNudge");
}

void TimeReward::PokupiNagradu() {
    CountdownState& s = Countdown(world());
    // The flag is cleared below, so a second tap before the next countdown ends gives no second
    // star.
    if (!s.PokupiTimeNagradu) return;
    // Both counters restart together, because the copy is what a pause stores.
    s.VremeBrojaca = float(s.waitTimeInSeconds);
    s.rewardVremeBrojaca = s.VremeBrojaca;
    s.PokupiTimeNagradu = false;
    // Lets the bell ring again at the end of the new countdown.
    belled_ = false;
    if (rewardObjectAnim) rewardObjectAnim->Play("TimeRewardIdle");
    SetClickable(false);
    if (rewardTextHolder) rewardTextHolder->SetFontSize(kCountFontSize);

    core::GameState& game = core::Game(world());
    plat::Store& store = world().store();
    game.numberOfStars = core::PlusOne(game.numberOfStars);
    store.SetInt(keys::StarsNumber, game.numberOfStars);
    store.SetFloat(keys::VremeBrojaca, s.VremeBrojaca);
    core::StoreUnlocksFor(store, game.numberOfStars);
    store.SetString(keys::VremeQuit, plat::FormatLongDateTime(world().clock().Now()));
    store.SetInt(keys::ProveriVreme, 0);
    // A resume that comes without a new pause must find no old absence to subtract.
    s.UkupnoSekundi = 0;
    // Saved at once, like the high five: the star survives the app being killed right after the tap.
    store.Save();

    if (starsText) starsText->SetText(std::to_string(game.numberOfStars));
    if (collectEffect)
        for (auto* e : collectEffect->GetAll<eng::ParticleEmitter>()) e->Play();
    if (auto* sm = Sound(world())) sm->PlaySuccessParticleSound();
}

// Writes the displayed counter without changing the running one, and saves at once because no
// pause hook follows it.
void TimeReward::RefreshVremeBrojaca() {
    // The counter is stored with the instant it holds at, as every other write of it is.
    plat::Store& store = world().store();
    plat::DateTime now = world().clock().Now();
    store.SetString(keys::VremeQuit, plat::FormatLongDateTime(now));
    store.SetFloat(keys::VremeBrojaca, Countdown(world()).rewardVremeBrojaca);
    store.Save();
}

// Without the button nothing else can be looked up, so that problem is returned alone; the others
// are collected and reported together.
std::vector<std::string> TimeReward::Check() const {
    std::vector<std::string> out;
    eng::Object* button = world().Find("BonusStarButton");
    if (!button) return {"needs an object \"BonusStarButton\""};
    if (!button->Get<eng::Button>()) out.push_back("\"BonusStarButton\" needs a Button");
    eng::Object* label = button->Find(kLabelPath);
    if (!label || !label->Get<eng::Text>())
        out.push_back(std::string("\"BonusStarButton\" needs a text label at \"") + kLabelPath + "\"");
    eng::Animator* a = button->child(0) ? button->child(0)->Get<eng::Animator>() : nullptr;
    // These are the states played by the code above. A missing animator or controller is reported
    // once for each of them.
    for (const char* state : {"TimeRewardCollect", "TimeRewardIdle", "TimeRewardNudge"})
        if (!a || !a->controller || !a->controller->Find(state))
            out.push_back(std::string("\"BonusStarButton\": child 0 needs an animator with the state \"") + state + "\"");
    return out;
}

// The clock dial, star counter and burst are optional: each is tested before use, and Check does
// not ask for them.
void RegisterTimeRewardTypes() {
    eng::Registry::Global()
        .Add<RacunanjeVremena>("RacunanjeVremena");
    eng::Registry::Global()
        .Add<TimeReward>("TimeReward")
        .Field("clockFill", &TimeReward::clockFill)
        .Field("starsText", &TimeReward::starsText)
        .Field("collectEffect", &TimeReward::collectEffect)
        .Op("PokupiNagradu", &TimeReward::PokupiNagradu)
        .Op("RefreshVremeBrojaca", &TimeReward::RefreshVremeBrojaca)
        .Check(&TimeReward::Check);
}

}  // namespace rewards
