// Attendance per ISO week over a crafted history that crosses both daylight-saving changes of 2026
// and the turn of the year 2026/2027, against the weeks worked out by hand.
#include "report/Attendance.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "report/Period.h"
#include "toolkit/SysUtils.h"

namespace {

// Central European time with its daylight-saving rule, written out so that the test needs no time
// zone database: CET (UTC+1), CEST (UTC+2) from the last Sunday of March 02:00 to the last Sunday
// of October 03:00.
class CentralEuropeanTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        if (tz) saved_ = tz;
        had_ = tz != nullptr;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

// A training that started at the UTC time given and lasted `minutes`; no module date, so its day
// comes from the wall clock in the local time zone.
TrainingRecord At(int y, int mo, int d, int h, int mi, double minutes) {
    struct tm utc {};
    utc.tm_year = y - 1900;
    utc.tm_mon = mo - 1;
    utc.tm_mday = d;
    utc.tm_hour = h;
    utc.tm_min = mi;
    TrainingRecord r;
    r.startedUnixMs = static_cast<int64_t>(timegm(&utc)) * 1000;
    r.workTime = minutes / 1440.0;
    r.total = 10;
    return r;
}

TEST_F(CentralEuropeanTime, WeeksAndGapsAcrossClockChangesAndTheTurnOfTheYear) {
    const std::vector<TrainingRecord> history = {
        At(2026, 3, 29, 0, 30, 10),    // Sunday 29.03 01:30 CET, just before the clocks go forward: week 13
        At(2026, 3, 29, 22, 15, 20),   // Monday 30.03 00:15 CEST (still Sunday in UTC): week 14
        At(2026, 10, 18, 22, 30, 25),  // Monday 19.10 00:30 CEST (Sunday in UTC): week 43
        At(2026, 10, 25, 22, 30, 15),  // Sunday 25.10 23:30 CET, the day the clocks went back: week 43
        At(2026, 10, 25, 23, 30, 30),  // Monday 26.10 00:30 CET (Sunday in UTC): week 44
        At(2026, 12, 28, 8, 0, 12),    // Monday 28.12: week 53 of 2026
        At(2027, 1, 1, 9, 0, 40),      // Friday 01.01.2027: still week 53 of 2026
        At(2027, 1, 3, 17, 0, 18),     // Sunday 03.01.2027: week 53 of 2026
        At(2027, 1, 4, 7, 0, 22),      // Monday 04.01.2027: week 1 of 2027
    };
    const Attendance a = MakeAttendance(history);

    // By hand: from the week of 23.03.2026 to the week of 04.01.2027 are 42 weeks (23.03 + 41 x 7
    // days = 04.01); nine trainings of 192 minutes.
    ASSERT_EQ(a.weeks.size(), 42u);
    EXPECT_EQ(a.trainings, 9);
    EXPECT_NEAR(a.minutes, 192, 1e-6);
    struct Week {
        const char* iso;
        const char* days;
        int trainings;
        double minutes;
    };
    const Week busy[] = {
        {"2026-W13", "23.03-29.03", 1, 10}, {"2026-W14", "30.03-05.04", 1, 20}, {"2026-W43", "19.10-25.10", 2, 40},
        {"2026-W44", "26.10-01.11", 1, 30}, {"2026-W53", "28.12-03.01", 3, 70}, {"2027-W01", "04.01-10.01", 1, 22},
    };
    int seen = 0;
    for (const AttendanceWeek& w : a.weeks) {
        const Week* expected = nullptr;
        for (const Week& b : busy)
            if (IsoWeekWords(w) == b.iso) expected = &b;
        SCOPED_TRACE(IsoWeekWords(w));
        if (!expected) {
            EXPECT_EQ(w.trainings, 0);
            continue;
        }
        ++seen;
        EXPECT_EQ(WeekDaysWords(w), expected->days);
        EXPECT_EQ(w.trainings, expected->trainings);
        EXPECT_NEAR(w.minutes, expected->minutes, 1e-6);
        EXPECT_FALSE(w.inGap);
    }
    EXPECT_EQ(seen, 6);

    // Two gaps of more than two weeks: 30.03 to 19.10 (203 days) and 26.10 to 28.12 (63 days).
    // Wholly inside them lie the 28 weeks from 06.04 to 18.10 and the 8 from 02.11 to 27.12.
    ASSERT_EQ(a.gaps.size(), 2u);
    EXPECT_EQ(a.gaps[0].Days(), 203);
    EXPECT_EQ(a.gaps[1].Days(), 63);
    int inGap = 0;
    for (const AttendanceWeek& w : a.weeks) inGap += w.inGap;
    EXPECT_EQ(inGap, 36);
    EXPECT_EQ(AttendanceWords(a),
              "9 treningów, 3 h 12 min w 42 tygodniach (średnio 0,2 treningu i 5 min w tygodniu); przerwy ponad 2 "
              "tygodnie: 203 dni (30.03.2026 - 19.10.2026), 63 dni (26.10.2026 - 28.12.2026).");
}

TEST_F(CentralEuropeanTime, ThePeriodChosenGivesTheWeeksEvenWithoutTrainings) {
    const std::vector<TrainingRecord> history = {At(2026, 12, 30, 9, 0, 15), At(2027, 1, 6, 9, 0, 15)};
    const Attendance a = MakeAttendance(history, DayNumber("2026-12-14"), DayNumber("2027-01-17"));
    ASSERT_EQ(a.weeks.size(), 5u);
    EXPECT_EQ(IsoWeekWords(a.weeks.front()), "2026-W51");
    EXPECT_EQ(IsoWeekWords(a.weeks.back()), "2027-W02");
    EXPECT_EQ(a.weeks[2].trainings, 1);
    EXPECT_EQ(a.weeks[3].trainings, 1);
    EXPECT_TRUE(a.gaps.empty());
    EXPECT_EQ(AttendanceWords(a),
              "2 treningi, 30 min w 5 tygodniach (średnio 0,4 treningu i 6 min w tygodniu); bez przerw dłuższych niż 2 "
              "tygodnie.");
    EXPECT_TRUE(MakeAttendance({}).weeks.empty());
}

TEST(IsoWeeks, TheWeekBelongsToTheYearOfItsThursday) {
    struct Case {
        int y, m, d;
        int isoYear, week;
    };
    const Case cases[] = {{2026, 12, 28, 2026, 53}, {2027, 1, 3, 2026, 53},  {2027, 1, 4, 2027, 1},
                          {2021, 1, 3, 2020, 53},   {2024, 12, 30, 2025, 1}, {2025, 12, 29, 2026, 1},
                          {2026, 1, 1, 2026, 1},    {2027, 12, 31, 2027, 52}};
    for (const Case& c : cases) {
        const IsoWeek w = IsoWeekOf(EncodeDate(c.y, c.m, c.d));
        EXPECT_EQ(w.year, c.isoYear) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(w.week, c.week) << c.y << "-" << c.m << "-" << c.d;
    }
}

}  // namespace
