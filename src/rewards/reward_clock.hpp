// Clock arithmetic shared by the bonus star countdown and the daily-visit panel. Both read the
// stored pause or quit instant ("VremeQuit", in either of the device-services text forms) against
// the device clock, and both write it; the countdown's stored counter ("VremeBrojaca") counts from
// that instant, so whoever moves the instant moves the counter with it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.hpp"

namespace plat {
class Store;
}

namespace rewards {

// Seconds of one countdown: a bonus star every two hours.
constexpr int kWaitTimeInSeconds = 7200;

// Whole seconds from a stored instant's text to now. A clock set back (now before the instant)
// counts as no time passed. Nullopt when the text is no date and time.
std::optional<int64_t> SecondsSince(const std::string& storedText, const plat::DateTime& now);

// A span as [-][d.]hh:mm:ss: days only when it reaches a day.
std::string SpanText(int64_t seconds);

// Calendar days from a to b in local time (1 from 23:59 to 00:01 of the next day; 0 on one day,
// whatever its length when the clocks change).
int64_t CalendarDaysBetween(const plat::DateTime& a, const plat::DateTime& b);

// The stored counter, clamped into 0..7200; nullopt when none is stored (or it is no number).
std::optional<float> StoredCounter(const plat::Store& store);

// Stores `text` (the instant now) as "VremeQuit". A counter stored beside the old instant is carried
// to the new one (less the seconds between them), so that the countdown loses no time to a write
// that did not store the counter. Does not save.
void StoreQuitInstant(plat::Store& store, const plat::DateTime& now, const std::string& text);

}  // namespace rewards
