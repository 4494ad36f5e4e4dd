/*
 * Decides at creation whether a new streak day has come, by comparing the stored pause time with
 * the clock, and shows the panel only then. Collect sends the days below the last to TakeReward,
 * whose coin count ends by storing the instant and sliding the panel out; the last day goes to
 * TakeSixthReward, which does so without a count. Both check rewardCompleted, so a reward is taken
 * once per panel. Instants are written through StoreInstant, which also brings the saved countdown
 * up to date.
 */
#include "rewards/daily_rewards.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/keys.hpp"
#include "engine/animation.hpp"
#include "engine/object.hpp"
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

constexpr const char* kMoneyPath = "AnimationHolder/Body/CoinsHolder/AnimationHolder/Text";
constexpr int kLastDay = 6;

sound::SoundManager* Sound(eng::World& w) { return sound::SoundManager::Instance(w); }

}  // namespace

DailyState& Daily(eng::World& world) { return world.Slot<DailyState>(); }

Streak StreakFor(int64_t calendarDays) {
    // A clock set back, or a second start on one day, changes nothing.
    if (calendarDays < 1) return Streak::Nothing;
    // One day on is the next visit of the streak; two or more means a day was missed.
    return calendarDays == 1 ? Streak::Continue : Streak::Restart;
}

eng::Object* DailyRewards::DayObject(int dayNumber) const {
    return object().FindDescendant("Day" + std::to_string(dayNumber));
}

void DailyRewards::PlayPanel(const char* state) {
    if (auto* a = object().Get<eng::Animator>()) a->Play(state);
}

void DailyRewards::OnCreate() {
    plat::Store& store = world().store();
    DailyState& d = Daily(world());
    int six = store.GetInt(keys::SixDayCount, 1);
    // With a stored count below 4 the field is one more, so 3 gives 4; from 4 up it is taken as
    // stored, and without one it is 1.
    sixDayCount = store.Has(keys::SixDayCount) && six < 4 ? six + 1 : (store.Has(keys::SixDayCount) ? six : 1);
    eng::Object* money = object().Find(kMoneyPath);
    moneyText = money ? money->Get<eng::Text>() : nullptr;
    if (moneyText) moneyText->SetText("0");
    const plat::DateTime today = world().clock().Now();

    d.LevelReward = store.GetInt(keys::LevelReward, 0);
    // A day outside the streak (damage) starts it again rather than reading past the amounts.
    if (d.LevelReward < 0 || d.LevelReward > kLastDay) d.LevelReward = 0;
    // With no pause time stored there is nothing to count days from, so the streak is set to 0 and
    // no panel shows. The next pause or quit writes the first instant.
    if (!store.Has(keys::VremeQuit)) {
        d.LevelReward = 0;
        store.SetInt(keys::LevelReward, 0);
        store.Save();
        return;
    }
    lastPlayDate = store.GetString(keys::VremeQuit);
    auto quit = plat::ParseStoredDateTime(lastPlayDate);
    if (!quit) {
        // Unreadable: no day is known to have passed. The next pause writes a readable instant.
        world().log().Warn("daily reward: the stored pause time \"" + lastPlayDate + "\" cannot be read; no new day");
        return;
    }
    switch (StreakFor(CalendarDaysBetween(*quit, today))) {
        case Streak::Nothing: return;
        // Day 5 goes on to 6, and 6 wraps to 1, not 0: day 0 stands for no reward and has no "Day"
        // object to mark.
        case Streak::Continue: d.LevelReward = d.LevelReward <= kLastDay - 1 ? d.LevelReward + 1 : 1; break;
        case Streak::Restart: d.LevelReward = 1; break;
    }
    PlayPanel("DailyRewardArrival");
    SetActiveDay(d.LevelReward);
    if (eng::Object* day = DayObject(d.LevelReward))
        if (auto* a = day->Get<eng::Animator>()) a->Play("DailyRewardDay");
    // Set before StoreInstant, whose save then writes the day and the instant together. An instant
    // saved without its day would lose a step of the streak.
    store.SetInt(keys::LevelReward, d.LevelReward);
    // Today is counted as soon as it is shown, so that a start after a crash on the same day does not
    // count it again.
    StoreInstant();
    if (auto* sm = Sound(world())) sm->PlayPopupArriveSound();
}

void DailyRewards::SetActiveDay(int dayNumber) {
    eng::Object* day = DayObject(dayNumber);
    eng::Object* image = day ? day->Find("Image") : nullptr;
    if (auto* img = image ? image->Get<eng::Image>() : nullptr) img->color = eng::Color{1, 1, 1, 1};
}

void DailyRewards::TakeReward() {
    if (rewardCompleted) return;
    const DailyState& d = Daily(world());
    // The amount is read by streak day, which OnCreate has kept within 0 to 6. The count runs on
    // as a sequence, so Taken disables the button while the coins are still rising.
    if (d.LevelReward != kLastDay) StartSequence("moneyCounter", moneyCounter(d.DailyRewardAmount[size_t(d.LevelReward)]));
    Taken();
}

void DailyRewards::Taken() {
    rewardCompleted = true;
    if (takeButton) takeButton->SetInteractable(false);
}

void DailyRewards::TakeSixthReward() {
    if (rewardCompleted) return;
    Taken();
    // Day 6 has no coins to count, so it stores the day's instant here, as the count does.
    StoreInstant();
    // The panel stays for a second before it departs, as there is no count to hold it open.
    CallLater("HideAfterSixtDay", 1.0f);
    if (auto* sm = Sound(world())) sm->PlaySuccessParticleSound();
}

void DailyRewards::Collect() {
    if (Daily(world()).LevelReward < kLastDay)
        TakeReward();
    else
        TakeSixthReward();
}

void DailyRewards::HideAfterSixtDay() {
    PlayPanel("DailyRewardDeparting");
    if (auto* sm = Sound(world())) sm->PlayPopupDepartSound();
}

eng::Sequence DailyRewards::moneyCounter(int kolicina) {
    // Counting starts from what the label shows, "0" after OnCreate; text that is not a number
    // counts as 0. A negative amount adds nothing, so the label never goes down.
    int current = moneyText ? std::atoi(moneyText->text.c_str()) : 0;
    const int target = current + std::max(0, kolicina);
    // Ten steps for the amounts of the table; any other amount still ends on its target.
    const int step = std::max(1, kolicina / 10);
    if (current < target)
        if (auto* sm = Sound(world())) sm->PlaySuccessParticleSound();
    while (current < target) {
        current = std::min(target, current + step);
        if (moneyText) moneyText->SetText(std::to_string(current));
        co_await eng::Wait(0.07f);
    }
    // Reached with a zero amount too, so the instant is stored and the panel leaves even when
    // nothing was counted.
    StoreInstant();
    co_await eng::Wait(0.2f);
    PlayPanel("DailyRewardDeparting");
    if (auto* sm = Sound(world())) sm->PlayPopupDepartSound();
}

// The pause and quit hooks pass false and leave the saving to the world; other callers save at
// once.
void DailyRewards::StoreInstant(bool save) {
    plat::Store& store = world().store();
    const plat::DateTime now = world().clock().Now();
    timeQuitString = plat::FormatGeneralDateTime(now);
    // The earlier instant must still be in the store at this call, because the countdown is
    // reduced by the time since then.
    StoreQuitInstant(store, now, timeQuitString);
    if (save) store.Save();
}

// The world saves the store once every pause and quit hook has written, in one transaction.
void DailyRewards::OnPause() { StoreInstant(false); }
void DailyRewards::OnQuit() { StoreInstant(false); }

// Gathers every problem instead of stopping at the first. The running code skips a missing object
// or label silently, so a broken scene would otherwise show only as a panel that does not move or
// count.
std::vector<std::string> DailyRewards::Check() const {
    std::vector<std::string> out;
    if (object().name() != "DailyReward") out.push_back("belongs on the object \"DailyReward\"");
    auto* a = object().Get<eng::Animator>();
    for (const char* state : {"DailyRewardArrival", "DailyRewardDeparting"})
        if (!a || !a->controller || !a->controller->Find(state))
            out.push_back(std::string("needs an animator with the state \"") + state + "\"");
    eng::Object* money = object().Find(kMoneyPath);
    if (!money || !money->Get<eng::Text>()) out.push_back(std::string("needs a coin label at \"") + kMoneyPath + "\"");
    for (int n = 1; n <= kLastDay; ++n) {
        eng::Object* day = DayObject(n);
        auto* da = day ? day->Get<eng::Animator>() : nullptr;
        eng::Object* image = day ? day->Find("Image") : nullptr;
        if (!da || !da->controller || !da->controller->Find("DailyRewardDay") || !image || !image->Get<eng::Image>())
            out.push_back("needs \"Day" + std::to_string(n) +
                          "\" with an animator holding \"DailyRewardDay\" and a child \"Image\" with an image");
    }
    return out;
}

void RegisterDailyRewardTypes() {
    eng::Registry::Global()
        .Add<DailyRewards>("DailyRewards")
        .Field("takeButton", &DailyRewards::takeButton)
        .Op("TakeReward", &DailyRewards::TakeReward)
        .Op("TakeSixthReward", &DailyRewards::TakeSixthReward)
        .Op("Collect", &DailyRewards::Collect)
        .Op("HideAfterSixtDay", &DailyRewards::HideAfterSixtDay)
        .Op("SetActiveDay", &DailyRewards::SetActiveDay)
        .Check(&DailyRewards::Check);
}

}  // namespace rewards
