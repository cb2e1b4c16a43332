// The period a therapist types: days in either way of writing them, both ends included, and the
// local midnights that bound it on the days the clocks change.
#include "report/Period.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

namespace {

int64_t Utc(int y, int mo, int d, int h, int mi) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    return static_cast<int64_t>(timegm(&t)) * 1000;
}

TEST(Period, DaysAreReadInEitherWay) {
    struct Case {
        const char* typed;
        const char* day;  // null: refused
    };
    const Case cases[] = {
        {"2027-01-03", "2027-01-03"},
        {"03.01.2027", "2027-01-03"},
        {" 29.02.2028 ", "2028-02-29"},
        {"29.02.2027", nullptr},
        {"2027-13-01", nullptr},
        {"3.1.2027", nullptr},
        {"2027-01-03x", nullptr},
        {"", nullptr},
        {"jutro", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> day = ReadDay(c.typed);
        if (c.day) {
            ASSERT_TRUE(day) << c.typed;
            EXPECT_EQ(*day, c.day);
        } else {
            EXPECT_FALSE(day) << c.typed;
        }
    }
    EXPECT_EQ(DayWordsOf("2027-01-03"), "03.01.2027");
}

TEST(Period, BothEndsAreWholeLocalDaysAlsoWhenTheClocksChange) {
    const char* tz = getenv("TZ");
    const std::string saved = tz ? tz : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    Period p;
    // 25 October 2026 is 25 hours long: from 00:00 CEST (22:00 UTC the day before) to the next
    // midnight, 00:00 CET (23:00 UTC).
    ASSERT_EQ(ReadPeriod("25.10.2026", "2026-10-25", p), PeriodProblem::None);
    EXPECT_EQ(p.from, "2026-10-25");
    EXPECT_EQ(p.to, "2026-10-25");
    EXPECT_EQ(p.filter.fromUnixMs, Utc(2026, 10, 24, 22, 0));
    EXPECT_EQ(p.filter.toUnixMs, Utc(2026, 10, 25, 23, 0));
    // 29 March 2026 is 23 hours long.
    ASSERT_EQ(ReadPeriod("2026-03-29", "29.03.2026", p), PeriodProblem::None);
    EXPECT_EQ(p.filter.fromUnixMs, Utc(2026, 3, 28, 23, 0));
    EXPECT_EQ(p.filter.toUnixMs, Utc(2026, 3, 29, 22, 0));
    // Open ends.
    ASSERT_EQ(ReadPeriod("", " ", p), PeriodProblem::None);
    EXPECT_EQ(p.filter.fromUnixMs, INT64_MIN);
    EXPECT_EQ(p.filter.toUnixMs, INT64_MAX);
    EXPECT_EQ(ReadPeriod("1.1.2027", "", p), PeriodProblem::BadFrom);
    EXPECT_EQ(ReadPeriod("", "2027-02-30", p), PeriodProblem::BadTo);
    EXPECT_EQ(ReadPeriod("2027-01-04", "2027-01-03", p), PeriodProblem::FromAfterTo);
    EXPECT_EQ(LocalDayOfUnixMs(Utc(2026, 10, 25, 23, 30)), DayNumber("2026-10-26"));
    EXPECT_EQ(LocalDayOfUnixMs(Utc(2026, 10, 25, 22, 30)), DayNumber("2026-10-25"));
    if (tz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
