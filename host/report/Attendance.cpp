/*
 * Sorts a patient's trainings into ISO weeks and puts the result into one Polish sentence.
 * MakeAttendance passes once over the history for totals, gaps and a map of weeks keyed by Monday,
 * then steps from Monday to Monday over the period so that empty weeks are listed too. The period
 * chooses only which weeks are listed; totals and gaps cover every record passed in.
 * AttendanceWords then works from the finished Attendance alone.
 */
#include "report/Attendance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "report/Wording.h"
#include "toolkit/SysUtils.h"

namespace {

// 30 December 1899 was a Saturday: day d is ISO weekday (d + 5) mod 7 + 1 (Monday 1 .. Sunday 7).
int IsoWeekday(double day) {
    const long long d = static_cast<long long>(std::floor(day));
    // In C++ the remainder of a negative number is negative, so 7 is added and the remainder taken
    // again: day -6 gives -1, then 6, and so Sunday 7.
    return static_cast<int>(((d + 5) % 7 + 7) % 7) + 1;
}

double MondayOf(double day) {
    return std::floor(day) - (IsoWeekday(day) - 1);
}

std::string DayMonth(double day) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d", d, m);
    return buf;
}

std::string FullDay(double day) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

std::string MinutesWords(double minutes) {
    // Rounding comes before the split into hours, so 59.6 minutes reads "1 h 00 min" and not "60
    // min".
    const long long total = std::llround(std::max(0.0, minutes));
    char buf[48];
    if (total >= 60) {
        std::snprintf(buf, sizeof buf, "%lld h %02lld min", total / 60, total % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%lld min", total);
    }
    return buf;
}

}  // namespace

IsoWeek IsoWeekOf(double day) {
    // The week belongs to the year of its Thursday.
    const double thursday = MondayOf(day) + 3;
    int y, m, d;
    DecodeDate(thursday, y, m, d);
    const double firstOfYear = EncodeDate(y, 1, 1);
    // For 3 January 2027 the Thursday is 31 December 2026, 364 days after 1 January: 364 / 7 + 1 =
    // 53.
    return {y, static_cast<int>((thursday - firstOfYear) / 7) + 1};
}

Attendance MakeAttendance(const std::vector<TrainingRecord>& history, std::optional<double> fromDay,
                          std::optional<double> toDay) {
    Attendance a;
    std::map<double, AttendanceWeek> weeks;  // by Monday
    std::optional<double> first, last, previous;
    for (const TrainingRecord& r : history) {
        const double day = std::floor(StartDate(r));
        // workTime is a fraction of a day, hence 1440. A negative or non-finite one adds no
        // minutes, but the training still counts.
        const double minutes = std::isfinite(r.workTime) && r.workTime > 0 ? r.workTime * 1440.0 : 0.0;
        AttendanceWeek& w = weeks[MondayOf(day)];
        ++w.trainings;
        w.minutes += minutes;
        ++a.trainings;
        a.minutes += minutes;
        first = first ? std::min(*first, day) : day;
        last = last ? std::max(*last, day) : day;
        // Days exactly 14 apart make no gap, 15 apart do. `previous` is the latest day so far, so
        // a record out of order cannot open a gap backwards.
        if (previous && day - *previous > kAttendanceGapDays) a.gaps.push_back({*previous, day});
        previous = previous ? std::max(*previous, day) : day;
    }
    const std::optional<double> from = fromDay ? std::optional<double>(std::floor(*fromDay)) : first;
    const std::optional<double> to = toDay ? std::optional<double>(std::floor(*toDay)) : last;
    // With no trainings and a bound left out there is no period, and the week list stays empty.
    if (!from || !to || *to < *from) return a;
    for (double monday = MondayOf(*from); monday <= MondayOf(*to); monday += 7) {
        AttendanceWeek w = weeks.count(monday) ? weeks[monday] : AttendanceWeek{};
        const IsoWeek iso = IsoWeekOf(monday);
        w.isoYear = iso.year;
        w.isoWeek = iso.week;
        w.monday = monday;
        // Both ends of the week must lie strictly inside the gap. For a gap from day 100 to 115,
        // the week 107-113 is marked and the week 114-120 is not.
        for (const AttendanceGap& g : a.gaps)
            if (monday > g.lastDay && monday + 6 < g.nextDay) w.inGap = true;
        a.weeks.push_back(w);
    }
    return a;
}

std::string IsoWeekWords(const AttendanceWeek& week) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-W%02d", week.isoYear, week.isoWeek);
    return buf;
}

std::string WeekDaysWords(const AttendanceWeek& week) {
    return DayMonth(week.monday) + "-" + DayMonth(week.monday + 6);
}

std::string AttendanceWords(const Attendance& a) {
    const int weeks = static_cast<int>(a.weeks.size());
    if (a.trainings == 0) return "Brak treningów w wybranym okresie.";
    std::string text = Plural(a.trainings, "trening", "treningi", "treningów") + ", " + MinutesWords(a.minutes);
    if (weeks == 1) text += " w 1 tygodniu";
    // An empty week list gets neither branch, so the average below never divides by zero.
    if (weeks > 1) {
        text += " w " + std::to_string(weeks) + " tygodniach";
        const double perWeek = static_cast<double>(a.trainings) / weeks;
        // An average within 0.05 of a whole number is worded as a count with its plural form;
        // others, such as 7 trainings in 3 weeks, take the fixed form "treningu".
        const std::string count = std::fabs(perWeek - std::round(perWeek)) < 0.05
                                      ? Plural(std::lround(perWeek), "trening", "treningi", "treningów")
                                      : ScoreWords(perWeek) + " treningu";
        text += " (średnio " + count + " i " + MinutesWords(a.minutes / weeks) + " w tygodniu)";
    }
    if (a.gaps.empty()) return text + "; bez przerw dłuższych niż 2 tygodnie.";
    text += a.gaps.size() == 1 ? "; przerwa ponad 2 tygodnie: " : "; przerwy ponad 2 tygodnie: ";
    for (size_t i = 0; i < a.gaps.size(); ++i) {
        const AttendanceGap& g = a.gaps[i];
        text += (i ? ", " : "") + Plural(g.Days(), "dzień", "dni", "dni") + " (" + FullDay(g.lastDay) + " - " +
                FullDay(g.nextDay) + ")";
    }
    return text + ".";
}
