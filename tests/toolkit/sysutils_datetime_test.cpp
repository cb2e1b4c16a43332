/*
 * Checks conversions between calendar dates, clock times, text, Unix seconds and the day count in
 * a double, whose whole part counts days from 30 December 1899 and whose fraction is the time of
 * day. Below zero the fraction is still read by its absolute value, so -1.25 means six in the
 * morning of day -1. Several tests sit at the edges of this scheme: rounding at midnight, negative
 * values, and numbers outside the years 1 to 9999. The last test replaces the system clock with a
 * FakeClock backend.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/common/FakeClock.h"
#include "toolkit/Backend.h"
#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

namespace {

struct DateCase {
    int year, month, day;
    double value;
};
// The value 61 for 1 March 1900 holds only if 1900 is no leap year: 1 January is 2, plus 31 and 28
// days. The last two rows are the first and last dates that can be encoded.
constexpr DateCase kDates[] = {
    {1899, 12, 30, 0},   {1899, 12, 31, 1},     {1900, 1, 1, 2},    {1900, 3, 1, 61},        {2000, 2, 29, 36585},
    {2011, 3, 7, 40609}, {2026, 12, 22, 46378}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
};

TEST(DateTime, EncodeDateCountsDaysFrom30December1899AndDecodesBack) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
        // Starting from -1, which no valid date contains, shows an output that DecodeDate failed
        // to set.
        int y = -1, m = -1, d = -1;
        // A time of day does not change the date; before 1899 it is counted away from zero.
        DecodeDate(c.value < 0 ? c.value - 0.75 : c.value + 0.75, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(DateTime, EncodeRefusesDatesAndTimesThatDoNotExist) {
    struct Bad {
        int y, m, d;
    };
    // 1900 is divisible by 4 but not by 400, so it has no 29 February. Years 0 and 10000 lie just
    // outside the accepted range.
    for (const Bad& b : {Bad{2011, 2, 29}, Bad{1900, 2, 29}, Bad{2011, 4, 31}, Bad{2011, 13, 1}, Bad{2011, 0, 1},
                         Bad{2011, 1, 0}, Bad{0, 1, 1}, Bad{10000, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << b.y << "-" << b.m << "-" << b.d);
        EXPECT_THROW(EncodeDate(b.y, b.m, b.d), EConvertError);
    }
    struct BadTime {
        int h, m, s, ms;
    };
    for (const BadTime& b : {BadTime{24, 0, 0, 0}, BadTime{-1, 0, 0, 0}, BadTime{0, 60, 0, 0}, BadTime{0, 0, 60, 0},
                             BadTime{0, 0, 0, 1000}, BadTime{0, 0, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << b.h << ":" << b.m << ":" << b.s << "." << b.ms);
        EXPECT_THROW(EncodeTime(b.h, b.m, b.s, b.ms), EConvertError);
    }
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
}

TEST(DateTime, EveryHalfSecondOfADayDecodesExactly) {
    // On a day far from zero, where the fraction has fewer bits left.
    const double day = EncodeDate(2026, 12, 22);
    // Walks all 172800 half seconds. Step 3 is 1.5 s, so it must decode to second 1 and 500 ms;
    // truncating an inexact fraction instead of rounding it could give 499.
    for (int k = 0; k < 2 * 86400; ++k) {
        const double t = day + k * 0.5 / 86400.0;
        int h, m, s, ms;
        DecodeTime(t, h, m, s, ms);
        const int expected = k / 2;
        ASSERT_EQ(h * 3600 + m * 60 + s, expected) << "step " << k;
        ASSERT_EQ(ms, k % 2 ? 500 : 0) << "step " << k;
        int y, mo, d;
        DecodeDate(t, y, mo, d);
        ASSERT_EQ(d, 22) << "step " << k;
    }
}

TEST(DateTime, DecodeReadsNegativeValuesByTheirAbsoluteFraction) {
    int h, m, s, ms;
    DecodeTime(-0.25, h, m, s, ms);
    EXPECT_EQ(h, 6);
    // The fraction 0.75 is 18 hours whatever the sign. Below, -1.25 loses its fraction towards
    // zero and is day -1, 29 December 1899.
    DecodeTime(-(40609 + 0.75), h, m, s, ms);
    EXPECT_EQ(h, 18);
    int y, mo, d;
    DecodeDate(-1.25, y, mo, d);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 18991229);
    EXPECT_EQ(TimeToStr(-(1.0 / 86400 * 75)), "00:01:15");  // a negative duration of 75 seconds
}

TEST(DateTime, AMillisecondBeforeMidnightRoundsIntoTheNextDayInDateAndTime) {
    // The time is 0.4 ms short of midnight and rounds up to a full day. Date and time have to
    // carry together, or the text would show 7 March with 00:00:00, a whole day too early.
    const double t = 40609 + (86400000 - 0.4) / 86400000.0;
    EXPECT_EQ(DateTimeToStr(t), "2011-03-08 00:00:00");
}

TEST(DateTime, ValuesOutsideTheCalendarDecodeAsZeros) {
    int y = 1, m = 1, d = 1;
    // The smallest valid day is -693593, so -700000 falls before year 1. The variables start at 1
    // to show that zeros are really written.
    DecodeDate(-700000, y, m, d);
    EXPECT_EQ(y + m + d, 0);
    DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d);
    EXPECT_EQ(y + m + d, 0);
    EXPECT_EQ(TimeToStr(std::numeric_limits<double>::infinity()), "00:00:00");
}

TEST(DateTime, TextsUseFixedFormats) {
    const double t = EncodeDate(2026, 12, 22) + EncodeTime(9, 41, 7, 999);
    EXPECT_EQ(DateToStr(t), "2026-12-22");
    EXPECT_EQ(TimeToStr(t), "09:41:07");  // milliseconds are dropped, not rounded
    EXPECT_EQ(DateTimeToStr(t), "2026-12-22 09:41:07");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2011, 3, 7)), "2011-03-07 00:00:00");
    EXPECT_EQ(DateToStr(EncodeDate(5, 1, 2)), "0005-01-02");
    EXPECT_EQ(TimeToStr(1.5), "12:00:00");  // only the fraction counts
}

TEST(DateTime, StrToTimeReadsHoursMinutesSeconds) {
    struct Good {
        const char* text;
        int h, m, s;
    };
    for (const Good& g : {Good{"9:41:07", 9, 41, 7}, Good{"09:41:07", 9, 41, 7}, Good{"0:00:00", 0, 0, 0},
                          Good{"23:59:59", 23, 59, 59}}) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(StrToTime(g.text), EncodeTime(g.h, g.m, g.s, 0));
    }
    // The hour may have one or two digits, but minutes and seconds need exactly two, and signs,
    // spaces or other separators are refused.
    for (const char* bad : {"24:00:00", "ab", "", "12:60:00", "12:00:60", "100:00:00", "9:5:07", " 9:41:07",
                            "09:41:07 ", "09:41", "09-41-07", "-1:00:00", "+9:41:07"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToTime(bad), EConvertError);
    }
    try {
        StrToTime("24:00:00");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // The message must quote the refused text, so that a reader can see which input failed.
        EXPECT_NE(e.Message().find("'24:00:00'"), std::string::npos) << e.Message();
    }
}

TEST(DateTime, UnixSecondsBecomeDayCounts) {
    // 25569 is the day count of 1 January 1970, where Unix time begins.
    EXPECT_EQ(DateTimeFromUnix(0), 25569);
    EXPECT_EQ(DateTimeFromUnix(86400 * 1.5), 25570.5);
    EXPECT_EQ(DateTimeToStr(DateTimeFromUnix(1299490867)), "2011-03-07 09:41:07");
    // Before 30 December 1899 the day count goes negative and the fraction still runs forward.
    const double before = DateTimeFromUnix(-86400.0 * 25569 - 6 * 3600);
    // The moment is 6 hours before day 0, so 18:00 on day -1. Stored as day -1 with the fraction
    // 0.75 counted away from zero, that is -1.75, not -0.25.
    EXPECT_EQ(before, -1.75);
    EXPECT_EQ(DateTimeToStr(before), "1899-12-29 18:00:00");
}

TEST(DateTime, NowDateAndTimeComeFromTheBackendClock) {
    tvxtest::FakeClock clock;
    clock.now = 40609.75;
    SetCurrentBackend(&clock);
    EXPECT_EQ(Now(), 40609.75);
    // Date gives the whole part of the backend's value and Time the fraction, so together they
    // make up Now.
    EXPECT_EQ(Date(), 40609);
    EXPECT_EQ(Time(), 0.75);
    clock.now = 40610.5;
    EXPECT_EQ(DateTimeToStr(Now()), "2011-03-08 12:00:00");
    // Clears the pointer before clock goes out of scope, and lets the next line show that Now
    // throws when no backend is set.
    SetCurrentBackend(nullptr);
    EXPECT_THROW(Now(), Exception);
}

}  // namespace
