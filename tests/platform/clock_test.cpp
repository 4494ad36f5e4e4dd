// The device clock's date-time text and its seconds count.
#include <gtest/gtest.h>

#include "platform/clock.hpp"

namespace {

using plat::DateTime;

// Each rejected row stays close to a readable date, so a failing row points at the check that let
// it through. The rows with a sign have the full 19 characters: a number parser that takes "+026"
// as 26 or "-1" as a value would accept them or misjudge them, so every digit position has to hold
// a digit.
TEST(PlatformClock, ParseIsoAcceptsRealDatesOnly) {
    struct Row {
        const char* text;
        bool valid;
    } rows[] = {
        {"2026-01-01T12:00:00", true},
        {"2024-02-29T23:59:59", true},   // leap year
        {"2000-02-29T00:00:00", true},   // divisible by 400
        {"2026-02-29T00:00:00", false},  // not a leap year
        {"1900-02-29T00:00:00", false},  // divisible by 100 only
        {"2026-04-31T00:00:00", false},
        {"2026-12-31T23:59:59", true},
        {"2026-13-01T00:00:00", false},
        {"2026-00-10T00:00:00", false},
        {"2026-01-00T00:00:00", false},
        {"2026-01-01T24:00:00", false},
        {"2026-01-01T23:60:00", false},
        {"2026-01-01T23:00:60", false},
        {"2026-1-01T12:00:00", false},    // too short
        {"2026-01-01T12:00", false},
        {"2026-01-01T12:00:00Z", false},  // too long
        {"2026-01-01 12:00:00", false},   // wrong separator
        {"2026/01/01T12:00:00", false},
        {"20a6-01-01T12:00:00", false},   // letters
        {"2026-01-01T1x:00:00", false},
        {"+026-01-01T12:00:00", false},
        {"2026-01-01T-1:00:00", false},
        {"", false},
    };
    // Bad text comes back as an empty optional. EXPECT, not ASSERT, lets the later rows run after
    // one fails.
    for (auto& r : rows) EXPECT_EQ(plat::ParseIso(r.text).has_value(), r.valid) << r.text;

    // The rows above check acceptance only; this reads the fields back. They all differ, so two
    // swapped fields would show.
    auto t = plat::ParseIso("2024-02-29T12:34:56");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (DateTime{2024, 2, 29, 12, 34, 56}));
    EXPECT_EQ(plat::FormatIso(*t), "2024-02-29T12:34:56");
}

// Seconds count from 1970-01-01T00:00:00 and are negative before it. The -1 row needs division
// that rounds down: day -1 with 86399 seconds left, not day 0. 1900-03-01 lies 25508 days before
// the epoch, and 25508 * 86400 = 2203891200, which comes out only if 1900 has no 29 February.
TEST(PlatformClock, SecondsAndDatesConvertBothWays) {
    struct Row {
        const char* text;
        int64_t seconds;
    } rows[] = {
        {"1970-01-01T00:00:00", 0},
        {"1969-12-31T23:59:59", -1},
        {"2000-02-29T23:59:59", 951868799},
        {"2000-03-01T00:00:00", 951868800},
        {"2024-02-29T12:34:56", 1709210096},
        {"1900-03-01T00:00:00", -2203891200},
        {"2100-02-28T00:00:00", 4107456000},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Text in this table must be valid, because the optional is dereferenced without a test.
        DateTime t = *plat::ParseIso(r.text);
        EXPECT_EQ(plat::ToSeconds(t), r.seconds);
        EXPECT_EQ(plat::FromSeconds(r.seconds), t);
    }
    // Every 27 h 0 min 13 s across three centuries: every hour of the day and every month end.
    for (int64_t s = -2208988800; s < 7258118400; s += 97213) {
        // The range runs from 1900-01-01 up to 2200-01-01, so it crosses 1900 and 2100, which are
        // not leap years, and 2000, which is.
        DateTime t = plat::FromSeconds(s);
        // ASSERT ends the test at the first mismatch; with some 97,000 steps, one mistake could
        // otherwise print thousands of lines.
        ASSERT_EQ(plat::ToSeconds(t), s) << plat::FormatIso(t);
        ASSERT_EQ(plat::ParseIso(plat::FormatIso(t)), t) << plat::FormatIso(t);
    }
}

TEST(PlatformClock, StoredTextFormsReadBackToTheSecond) {
    DateTime t{2026, 12, 22, 21, 49, 51};
    // DateTime has no weekday field, so the name has to be worked out from the date.
    EXPECT_EQ(plat::FormatLongDateTime(t), "Tuesday, 22 December 2026 21:49:51");
    EXPECT_EQ(plat::FormatGeneralDateTime(t), "12/22/2026 21:49:51");
    EXPECT_EQ(plat::FormatLongDateTime(DateTime{1970, 1, 1, 0, 0, 0}), "Thursday, 01 January 1970 00:00:00");
    // One second before the epoch falls on day -1, so the weekday must step back from Thursday to
    // Wednesday despite the negative day number.
    EXPECT_EQ(plat::FormatLongDateTime(DateTime{1969, 12, 31, 23, 59, 59}), "Wednesday, 31 December 1969 23:59:59");
    // Every 1 d 3 h 1 min 7 s over a century and more: every weekday, month and hour.
    for (int64_t s = -86400 * 365; s < int64_t(86400) * 365 * 110; s += 97267) {
        // The loop's end, 86400 * 365 * 110 = 3468960000, does not fit in 32 bits, hence the
        // int64_t in its bound.
        DateTime d = plat::FromSeconds(s);
        // One parser reads both forms, so it has to tell them apart from the text alone.
        ASSERT_EQ(plat::ParseStoredDateTime(plat::FormatLongDateTime(d)), d) << plat::FormatLongDateTime(d);
        ASSERT_EQ(plat::ParseStoredDateTime(plat::FormatGeneralDateTime(d)), d) << plat::FormatGeneralDateTime(d);
    }
}

TEST(PlatformClock, StoredTextThatCannotBeReadIsReportedSo) {
    struct Row {
        // A std::string, not a char pointer, so that the row with a zero byte keeps all 20
        // characters; cut at that byte it would be a valid date.
        std::string text;
        bool valid;
    } rows[] = {
        {"Tuesday, 22 December 2026 21:49:51", true},
        {"Monday, 22 December 2026 21:49:51", true},  // any weekday name: the date fields decide
        {"Someday, 22 December 2026 21:49:51", false},
        {"tuesday, 22 December 2026 21:49:51", false},
        {"Tuesday 22 December 2026 21:49:51", false},
        {"Tuesday, 22 Decembre 2026 21:49:51", false},
        {"Tuesday, 22 Dec 2026 21:49:51", false},
        {"Tuesday, 2 December 2026 21:49:51", false},
        {"Tuesday, 22 December 26 21:49:51", false},
        {"Tuesday, 22 December 2026 21:49", false},
        {"Tuesday, 22 December 2026 21:49:51 ", false},
        {"Tuesday, 22 December 2026 21:49:51.5", false},
        {"Tuesday, 22 December 2026", false},
        {"Tuesday,", false},
        {"Thursday, 31 April 2026 10:00:00", false},
        {"Sunday, 29 February 2026 10:00:00", false},
        {"Thursday, 29 February 2024 10:00:00", true},
        {"Friday, 00 May 2026 10:00:00", false},
        {"Friday, 01 May 0000 10:00:00", false},
        {"12/22/2026 21:49:51", true},
        {"02/29/2024 00:00:00", true},
        {"02/29/2023 00:00:00", false},
        {"04/31/2026 00:00:00", false},
        {"13/01/2026 00:00:00", false},
        {"00/10/2026 00:00:00", false},
        {"12/32/2026 00:00:00", false},
        {"12/22/2026 24:00:00", false},
        {"12/22/2026 23:60:00", false},
        {"12/22/2026 23:59:60", false},
        {"12/22/2026 -1:59:59", false},
        {"12/22/2026 21:49:51x", false},
        {"x12/22/2026 21:49:51", false},
        {"12/22/2026T21:49:51", false},
        {"12-22-2026 21:49:51", false},
        {"1/2/2026 21:49:51", false},
        {"12/22/2026", false},
        {"2026-12-22T21:49:51", false},
        {std::string("12/22/2026 21:49:51\0", 20), false},
        {"", false},
    };
    // The quotes in the message make a trailing space or an empty text visible.
    for (auto& r : rows) EXPECT_EQ(plat::ParseStoredDateTime(r.text).has_value(), r.valid) << '"' << r.text << '"';
    // The wrong weekday is ignored, not used to move the date to a nearby Monday.
    EXPECT_EQ(plat::ParseStoredDateTime("Monday, 22 December 2026 21:49:51"), (DateTime{2026, 12, 22, 21, 49, 51}));
}

TEST(PlatformClock, ManualClockAdvancesByWholeAndPartSeconds) {
    plat::ManualClock c(DateTime{2026, 2, 28, 23, 59, 59});
    // 59.6 seconds still reads as 59: Now gives whole seconds and the clock keeps the part.
    c.Advance(0.6);
    EXPECT_EQ(c.Now(), (DateTime{2026, 2, 28, 23, 59, 59}));
    c.Advance(0.6);  // the parts add up
    EXPECT_EQ(c.Now(), (DateTime{2026, 3, 1, 0, 0, 0}));
    // No 29 February lies between these two dates, so 365 days make exactly one year.
    c.Advance(86400 * 365);
    EXPECT_EQ(c.Now(), (DateTime{2027, 3, 1, 0, 0, 0}));
    c.Set(DateTime{2024, 2, 29, 8, 0, 0});
    EXPECT_EQ(plat::FormatIso(c.Now()), "2024-02-29T08:00:00");
}

}  // namespace
