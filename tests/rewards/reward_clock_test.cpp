// The clock arithmetic of the rewards: stored pause times in either text form against the device
// clock, and a write of the pause time that must not cost the countdown its time.
#include <gtest/gtest.h>

#include "core/keys.hpp"
#include "platform/store.hpp"
#include "rewards/reward_clock.hpp"

namespace {

using plat::DateTime;
namespace keys = core::keys;

TEST(RewardClock, SecondsSinceAStoredTimeInEitherFormAndNoneForAClockSetBack) {
    const DateTime now{2026, 12, 22, 12, 30, 0};
    struct Row {
        const char* stored;
        std::optional<int64_t> seconds;
    } rows[] = {
        {"Tuesday, 22 December 2026 12:00:00", 1800},
        {"12/22/2026 12:00:00", 1800},
        {"Monday, 22 December 2026 12:00:00", 1800},  // the weekday does not decide
        {"12/21/2026 09:29:59", 97201},
        {"Tuesday, 22 December 2026 12:30:00", 0},
        // The device clock set back: no time has passed, however far back.
        {"12/22/2026 14:00:00", 0},
        {"12/23/2026 12:30:00", 0},
        {"12/29/2026 12:30:00", 0},
        // Nothing the game writes: another locale's form, damage, an impossible date.
        {"22.12.2026 12:00:00", std::nullopt},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"02/30/2026 12:00:00", std::nullopt},
    };
    for (auto& r : rows) EXPECT_EQ(rewards::SecondsSince(r.stored, now), r.seconds) << r.stored;
    EXPECT_EQ(rewards::SpanText(97201), "1.03:00:01");
    EXPECT_EQ(rewards::SpanText(1800), "00:30:00");
}

TEST(RewardClock, AWriteOfThePauseTimeCarriesTheStoredCounterToIt) {
    const DateTime now{2026, 1, 1, 12, 30, 0};
    struct Row {
        const char* what;
        std::optional<float> counter;  // stored before the write
        const char* quit;
        std::optional<float> after;
    } rows[] = {
        {"30 minutes on", 3000, "01/01/2026 12:00:00", 1200},
        {"past the two hours", 3000, "01/01/2026 09:00:00", 0},
        {"an unreadable time counts no time", 3000, "garbage", 3000},
        {"a clock set back counts no time", 3000, "01/02/2026 12:00:00", 3000},
        {"a counter out of range is clamped first", 99999, "01/01/2026 12:20:00", 6600},
        {"no counter, none written", std::nullopt, "01/01/2026 12:00:00", std::nullopt},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        plat::MemoryStore s;
        if (r.counter) s.SetFloat(keys::VremeBrojaca, *r.counter);
        s.SetString(keys::VremeQuit, r.quit);
        rewards::StoreQuitInstant(s, now, "01/01/2026 12:30:00");
        EXPECT_EQ(s.GetString(keys::VremeQuit), "01/01/2026 12:30:00");
        EXPECT_EQ(rewards::StoredCounter(s), r.after);
    }
}

}  // namespace
