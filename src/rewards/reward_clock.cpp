/*
 * Turns stored times into elapsed seconds, calendar days and span text, and keeps a saved
 * countdown running across pauses. StoreQuitInstant depends on the order of its steps: it measures
 * from the old instant before writing the new one.
 */
#include "rewards/reward_clock.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "core/keys.hpp"
#include "platform/store.hpp"

namespace rewards {

std::optional<int64_t> SecondsSince(const std::string& storedText, const plat::DateTime& now) {
    auto then = plat::ParseStoredDateTime(storedText);
    if (!then) return std::nullopt;
    // A clock set back gives 0, so a countdown never grows.
    return std::max<int64_t>(0, plat::ToSeconds(now) - plat::ToSeconds(*then));
}

std::string SpanText(int64_t seconds) {
    std::string sign = seconds < 0 ? "-" : "";
    // Adding 1 before negating keeps the lowest int64_t from overflowing. 93784 s gives
    // "1.02:03:04" and -5 gives "-00:00:05".
    uint64_t s = seconds < 0 ? uint64_t(-(seconds + 1)) + 1 : uint64_t(seconds);
    uint64_t days = s / 86400, h = s / 3600 % 24, m = s / 60 % 60, sec = s % 60;
    char buf[64];
    if (days)
        std::snprintf(buf, sizeof buf, "%llu.%02llu:%02llu:%02llu", (unsigned long long)days, (unsigned long long)h,
                      (unsigned long long)m, (unsigned long long)sec);
    else
        std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu", (unsigned long long)h, (unsigned long long)m,
                      (unsigned long long)sec);
    return sign + buf;
}

int64_t CalendarDaysBetween(const plat::DateTime& a, const plat::DateTime& b) {
    auto day = [](const plat::DateTime& t) {
        // The time of day is dropped, so 23:59 to 00:01 is one day. Negative seconds round down,
        // where plain division would round towards zero.
        int64_t s = plat::ToSeconds({t.year, t.month, t.day, 0, 0, 0});
        return s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    };
    return day(b) - day(a);
}

std::optional<float> StoredCounter(const plat::Store& store) {
    auto v = store.Read(core::keys::VremeBrojaca);
    // NaN has to be refused here, since clamp would let it through.
    if (!v || !std::holds_alternative<float>(*v) || !std::isfinite(std::get<float>(*v))) return std::nullopt;
    return std::clamp(std::get<float>(*v), 0.0f, float(kWaitTimeInSeconds));
}

void StoreQuitInstant(plat::Store& store, const plat::DateTime& now, const std::string& text) {
    if (auto counter = StoredCounter(store)) {
        // An unreadable instant counts as no time passed and leaves the counter as it was. With
        // 500 s left and 120 s passed, 380 is stored.
        int64_t passed = SecondsSince(store.GetString(core::keys::VremeQuit), now).value_or(0);
        float left = passed >= kWaitTimeInSeconds ? 0.0f : std::max(0.0f, *counter - float(passed));
        store.SetFloat(core::keys::VremeBrojaca, left);
    }
    store.SetString(core::keys::VremeQuit, text);
}

}  // namespace rewards
