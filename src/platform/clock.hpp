// Device clock: local date and time. The system clock serves the real game; a manual clock, set
// from the command line or a script, makes runs repeatable.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

// Seconds since 1970-01-01T00:00:00 of a local date-time, with no time zone applied.
int64_t ToSeconds(const DateTime& t);
DateTime FromSeconds(int64_t s);
// "YYYY-MM-DDTHH:MM:SS"; nullopt for anything else or an impossible date.
std::optional<DateTime> ParseIso(const std::string& text);
std::string FormatIso(const DateTime& t);

// The two text forms the game stores a date-time in, with English names whatever the locale:
// "Tuesday, 22 December 2026 21:49:51" and "12/22/2026 21:49:51".
std::string FormatLongDateTime(const DateTime& t);
std::string FormatGeneralDateTime(const DateTime& t);
// Reads either form back, to the second. Nullopt for any other text or an impossible date. The
// weekday name must be an English one, but it need not match the date: the date fields decide.
std::optional<DateTime> ParseStoredDateTime(const std::string& text);

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
};

class SystemClock : public Clock {
public:
    DateTime Now() const override;
};

// The system clock moved to start at a chosen local time (--clock in a window): it runs on in real
// time from there.
class ShiftedClock : public Clock {
public:
    explicit ShiftedClock(DateTime start);
    DateTime Now() const override;

private:
    int64_t offset_;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(DateTime start = {2026, 1, 1, 12, 0, 0}) : now_(ToSeconds(start)) {}
    DateTime Now() const override { return FromSeconds(now_); }
    void Set(const DateTime& t) { now_ = ToSeconds(t); }
    void Advance(double seconds) { frac_ += seconds; auto whole = int64_t(frac_); now_ += whole; frac_ -= double(whole); }

private:
    int64_t now_;
    double frac_ = 0;
};

}  // namespace plat
