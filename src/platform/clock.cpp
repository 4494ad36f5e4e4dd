/*
 * Converts between calendar fields and a plain count of seconds, and reads and writes the text
 * forms of a date-time. Both directions count years from March in eras of 400 years, so the leap
 * day is the last day of a counted year and needs no special case. The parsers pass their result
 * through Valid before returning it; the formatters and ToSeconds take the fields as given.
 * ShiftedClock does its arithmetic in seconds and turns back to fields at the end.
 */
#include "platform/clock.hpp"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace plat {

namespace {
// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the year before: 1970-01-01 is worked out in year
    // 1969.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first to get the floor:
    // year -1 falls in era -1 as year 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March is month 0 here. Five months from March hold 153 days, which gives the days before
    // each month without a table: January is month 10, (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
    // 1970-01-01, era 4 and day 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12; Valid tests it before calling.
    return m == 2 && IsLeap(y) ? 29 : k[m - 1];
}

bool Valid(const DateTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// A cursor over stored text; every read checks its bounds, so no text can make it fail other
// than by returning false.
struct Reader {
    const std::string& s;
    size_t at = 0;
    bool Digits(size_t n, int& out) {
        // The cursor never passes the end, so this subtraction cannot wrap. On failure the cursor
        // stays put, though out may have changed.
        if (s.size() - at < n) return false;
        out = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = s[at + i];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        at += n;
        return true;
    }
    bool Lit(const char* lit) {
        size_t n = std::strlen(lit);
        // compare cuts the range at the end of the text, so a text that is too short simply
        // differs.
        if (s.compare(at, n, lit) != 0) return false;
        at += n;
        return true;
    }
    // The index of the name in the list that the text continues with, or -1.
    int Name(const char* const* names, int count) {
        for (int i = 0; i < count; ++i)
            if (Lit(names[i])) return i;
        return -1;
    }
    bool Time(DateTime& t) {
        // A failure midway leaves the cursor and the earlier fields moved on, so the caller has to
        // give up or start a new Reader.
        return Digits(2, t.hour) && Lit(":") && Digits(2, t.minute) && Lit(":") && Digits(2, t.second);
    }
    bool End() const { return at == s.size(); }
};
}  // namespace

int64_t ToSeconds(const DateTime& t) {
    return DaysFromCivil(t.year, unsigned(t.month), unsigned(t.day)) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second;
}

DateTime FromSeconds(int64_t s) {
    int64_t days = s / 86400, rem = s % 86400;
    // Moves times before 1970 to a non-negative time of day: -1 becomes day -1 with 86399 seconds
    // left, 1969-12-31T23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399; undivided by this correction it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of DaysFromCivil: day 306 gives month 10, which the lines below
    // turn into 1 January.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    DateTime t;
    // January and February go back to the calendar year they were taken from.
    t.year = int(y + (m <= 2));
    t.month = int(m);
    t.day = int(d);
    t.hour = int(rem / 3600);
    t.minute = int(rem % 3600 / 60);
    t.second = int(rem % 60);
    return t;
}

std::optional<DateTime> ParseIso(const std::string& text) {
    DateTime t;
    char tail = 0;
    // The length is tested first, which keeps the fixed indexes in range.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    // sscanf would also take signs and leading spaces as part of a number, so each digit position
    // is checked beforehand.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second, &tail) != 6)
        return std::nullopt;
    return Valid(t) ? std::optional(t) : std::nullopt;
}

std::string FormatIso(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

std::string FormatLongDateTime(const DateTime& t) {
    // 1970-01-01 was a Thursday.
    int64_t days = DaysFromCivil(t.year, unsigned(t.month), unsigned(t.day));
    // Adding 7 keeps the remainder non-negative, and 4 is Thursday's index. Day -1 gives (-1 + 7 +
    // 4) % 7 = 3, Wednesday.
    int weekday = int(((days % 7) + 7 + 4) % 7);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d", kWeekdays[weekday], t.day,
                  kMonths[unsigned(t.month - 1) % 12], t.year, t.hour, t.minute, t.second);
    return buf;
}

std::string FormatGeneralDateTime(const DateTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

std::optional<DateTime> ParseStoredDateTime(const std::string& text) {
    DateTime t;
    Reader general{text};
    if (general.Digits(2, t.month) && general.Lit("/") && general.Digits(2, t.day) && general.Lit("/") &&
        general.Digits(4, t.year) && general.Lit(" ") && general.Time(t) && general.End())
        return Valid(t) ? std::optional(t) : std::nullopt;
    // Starts over from the beginning, since the first cursor may have moved. Fields the first
    // attempt filled do no harm: this form sets all six before it can succeed.
    Reader r{text};
    if (r.Name(kWeekdays, 7) < 0 || !r.Lit(", ") || !r.Digits(2, t.day) || !r.Lit(" ")) return std::nullopt;
    int month = r.Name(kMonths, 12);
    if (month < 0 || !r.Lit(" ") || !r.Digits(4, t.year) || !r.Lit(" ") || !r.Time(t) || !r.End())
        return std::nullopt;
    t.month = month + 1;
    return Valid(t) ? std::optional(t) : std::nullopt;
}

// Both times are local ones, so the difference is a plain number of seconds. Any later jump of the
// local clock, such as daylight saving, shows in Now too.
ShiftedClock::ShiftedClock(DateTime start) : offset_(ToSeconds(start) - ToSeconds(SystemClock().Now())) {}

DateTime ShiftedClock::Now() const { return FromSeconds(ToSeconds(SystemClock().Now()) + offset_); }

DateTime SystemClock::Now() const {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace plat
