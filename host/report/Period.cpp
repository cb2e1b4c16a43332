/*
 * Turns typed days into canonical "YYYY-MM-DD" text and converts between that text, the toolkit's
 * day numbers and Unix milliseconds in local time. ReadPeriod ties these together: it reads both
 * ends and makes a half-open range of milliseconds for the store's filter.
 */
#include "report/Period.h"

#include <time.h>

#include <cmath>
#include <cstdio>

#include "store/Goal.h"
#include "toolkit/SysUtils.h"

namespace {

// When IsDayText refuses the day, y, m and d stay untouched, so callers get the defaults they set
// beforehand.
bool Fields(const std::string& day, int& y, int& m, int& d) {
    return IsDayText(day) && std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3;
}

std::string Canonical(int y, int m, int d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

}  // namespace

std::optional<std::string> ReadDay(const std::string& typed) {
    const std::string text = Trim(typed);
    int y = 0, m = 0, d = 0;
    char end = 0;
    std::string day;
    // The trailing %c must find nothing: "2027-1-123" has ten characters but yields a fourth field
    // and is refused.
    if (text.size() == 10 && text[4] == '-' && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &end) == 3) {
        day = Canonical(y, m, d);
    } else if (text.size() == 10 && text[2] == '.' && text[5] == '.' &&
               std::sscanf(text.c_str(), "%2d.%2d.%4d%c", &d, &m, &y, &end) == 3) {
        day = Canonical(y, m, d);
    }
    // The patterns check only the shape; 31.02.2027 arrives here as "2027-02-31" and is turned
    // down as a day.
    if (!IsDayText(day)) return std::nullopt;
    return day;
}

double DayNumber(const std::string& day) {
    int y = 1900, m = 1, d = 1;
    Fields(day, y, m, d);
    return EncodeDate(y, m, d);
}

std::string DayText(double dateTime) {
    int y, m, d;
    DecodeDate(dateTime, y, m, d);
    return Canonical(y, m, d);
}

std::string DayWordsOf(const std::string& day) {
    int y = 0, m = 0, d = 0;
    if (!Fields(day, y, m, d)) return day;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

double LocalDayOfUnixMs(int64_t unixMs) {
    // floor keeps times before 1970 in the right second: -1 ms becomes -1, where a plain cast
    // would give 0.
    const auto seconds = static_cast<time_t>(std::floor(static_cast<double>(unixMs) / 1000.0));
    struct tm local {};
    localtime_r(&seconds, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int64_t LocalMidnightUnixMs(const std::string& day) {
    int y = 1970, m = 1, d = 1;
    Fields(day, y, m, d);
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    // Lets mktime work out whether summer time applies on that day.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t)) * 1000;
}

PeriodProblem ReadPeriod(const std::string& fromTyped, const std::string& toTyped, Period& period) {
    Period p;
    if (!Trim(fromTyped).empty()) {
        std::optional<std::string> day = ReadDay(fromTyped);
        if (!day) return PeriodProblem::BadFrom;
        p.from = *day;
        p.filter.fromUnixMs = LocalMidnightUnixMs(p.from);
    }
    if (!Trim(toTyped).empty()) {
        std::optional<std::string> day = ReadDay(toTyped);
        if (!day) return PeriodProblem::BadTo;
        p.to = *day;
        // The midnight that ends the day: that of the next day.
        p.filter.toUnixMs = LocalMidnightUnixMs(DayText(DayNumber(p.to) + 1));
    }
    // Equal days pass, because the end is already the next midnight.
    if (p.filter.fromUnixMs >= p.filter.toUnixMs) return PeriodProblem::FromAfterTo;
    // Assigned only on success, so a refused input leaves the caller's period as it was.
    period = p;
    return PeriodProblem::None;
}
