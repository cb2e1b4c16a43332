/*
 * Checks the conversions between whole seconds, times held as fractions of a day, and "hh:mm:ss"
 * text. The tests feed tables of values to each function, then send every second of a day through
 * TimeOfSeconds and back through SecondsOfTime.
 */
#include "support/Mytime.h"

#include <gtest/gtest.h>

#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

namespace {

constexpr double kSecond = 1.0 / 86400;

TEST(SecondsOfTime, DropsFractionsOfASecondAndTheDayCount) {
    const TDateTime t0 = EncodeTime(10, 0, 0, 0);
    struct Case {
        const char* what;
        double value;
        int32_t seconds;
    };
    // Subtracting two times may land a hair below a whole second, and 2 s must still give 2, while
    // 59.999 s must stay 59. In 25.0 / 24 the whole day is dropped, leaving one hour, 3600.
    const Case cases[] = {
        {"1.5 s between two times of day", (t0 + 1.5 * kSecond) - t0, 1},
        {"2 s between two times of day", EncodeTime(10, 0, 2, 0) - t0, 2},
        {"59.999 s", EncodeTime(0, 0, 59, 999), 59},
        {"01:02:05", EncodeTime(1, 2, 5, 0), 3725},
        {"25 hours", 25.0 / 24, 3600},
        {"a date and a time", EncodeDate(2026, 12, 22) + EncodeTime(9, 41, 7, 0), 9 * 3600 + 41 * 60 + 7},
        {"zero", 0.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SecondsOfTime(c.value), c.seconds) << c.what;
}

TEST(FormatSeconds, WritesTwoDigitFieldsAndLongerHours) {
    // Hours do not wrap at a day: 86400 gives "24:00:00", and 360000 needs three digits.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "00:00:00"},     {9, "00:00:09"},     {59, "00:00:59"},      {60, "00:01:00"},
        {75, "00:01:15"},    {3600, "01:00:00"},  {3725, "01:02:05"},    {36000, "10:00:00"},
        {86399, "23:59:59"}, {86400, "24:00:00"}, {360000, "100:00:00"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

TEST(TimeOfSeconds, IsAFractionOfADayBelowTwentyFourHours) {
    EXPECT_DOUBLE_EQ(TimeOfSeconds(0), 0.0);
    EXPECT_DOUBLE_EQ(TimeOfSeconds(1), kSecond);
    EXPECT_DOUBLE_EQ(TimeOfSeconds(86399), EncodeTime(23, 59, 59, 0));
    EXPECT_DOUBLE_EQ(TimeOfSeconds(1380), EncodeTime(0, 23, 0, 0));
    // The accepted range is 0 to 86399; a full day or a negative count throws.
    for (int32_t bad : {86400, 86401, 360000, -1}) EXPECT_THROW(TimeOfSeconds(bad), EConvertError) << bad;
}

TEST(TimeOfSeconds, EverySecondOfTheDayReadsBackAsItself) {
    // ASSERT stops at the first mismatch instead of reporting thousands.
    for (int32_t s = 0; s < 86400; ++s) ASSERT_EQ(SecondsOfTime(TimeOfSeconds(s)), s);
}

}  // namespace
