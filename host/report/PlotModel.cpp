#include "report/PlotModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "report/Wording.h"
#include "toolkit/SysUtils.h"

namespace {

// Points keep clear of the frame by this share of the width at each end.
constexpr double kMargin = 0.04;

double DayOf(const TrainingRecord& r) {
    return StartDate(r);
}

std::string DateLabel(double day, bool withYear) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    char buf[32];
    if (withYear) {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", d, m, y % 100);
    } else {
        std::snprintf(buf, sizeof buf, "%02d.%02d", d, m);
    }
    return buf;
}

// Whole days from the first training's to the day after the last one's, ticks at midnights a day,
// two days, a week, ... apart. The ticks' `at` holds the date until the caller maps it.
void DayAxis(PlotModel& model, double first, double last, int maxTicks) {
    double from = std::floor(first), to = std::floor(last) + 1;
    if (to - from < 1) to = from + 1;
    model.firstDay = from;
    model.lastDay = to;
    const int steps[] = {1, 2, 7, 14, 28, 56, 91, 182, 364};
    int step = steps[0];
    for (int s : steps) {
        step = s;
        if ((to - from) / s + 1 <= maxTicks) break;
    }
    int y0, m0, d0, y1, m1, d1;
    DecodeDate(from, y0, m0, d0);
    DecodeDate(to, y1, m1, d1);
    for (double day = from; day <= to + 1e-9; day += step) model.dateTicks.push_back({day, DateLabel(day, y0 != y1)});
}

// Trainings within one day: the hours around them, ticks at whole minutes (5, 10, 15, 30 minutes,
// 1, 2, 3 or 6 hours apart) labelled "09:30", the first one with its day ("22.12 09:30").
void TimeAxis(PlotModel& model, double first, double last, int maxTicks) {
    const double minute = 1.0 / 1440;
    double pad = std::max((last - first) * 0.1, 15 * minute);
    double from = first - pad, to = last + pad;
    model.firstDay = from;
    model.lastDay = to;
    const int steps[] = {5, 10, 15, 30, 60, 120, 180, 360};
    int step = steps[0];
    for (int s : steps) {
        step = s;
        if ((to - from) / (s * minute) + 1 <= maxTicks) break;
    }
    const double stepDays = step * minute;
    for (double t = std::ceil(from / stepDays - 1e-9) * stepDays; t <= to + 1e-9; t += stepDays) {
        int h, mi, sec, ms;
        DecodeTime(t, h, mi, sec, ms);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d", h, mi);
        std::string label = buf;
        if (model.dateTicks.empty()) label = DateLabel(t, false) + " " + label;
        model.dateTicks.push_back({t, label});
    }
}

}  // namespace

namespace {

// A period that a point of a long history stands for: a week from Monday, or `months` months
// from a January, July, ... that the count divides.
struct Period {
    int months = 0;  // 0: a week

    // The period's number for a day (days since 30 December 1899).
    long long Of(double day) const {
        const long long d = static_cast<long long>(std::floor(day));
        if (months == 0) return (d + 5) / 7;  // day 0 was a Saturday: weeks start on Mondays
        int y, m, dd;
        DecodeDate(day, y, m, dd);
        return (static_cast<long long>(y) * 12 + (m - 1)) / months;
    }
    // The first day of period n, and of the one after it.
    double Begin(long long n) const {
        if (months == 0) return static_cast<double>(n * 7 - 5);
        const long long month = n * months;
        return EncodeDate(static_cast<int>(month / 12), static_cast<int>(month % 12) + 1, 1);
    }
    double End(long long n) const { return Begin(n + 1); }
    std::string Words() const {
        if (months == 0) return "tydzień";
        if (months == 1) return "miesiąc";
        if (months == 12) return "rok";
        return Plural(months, "miesiąc", "miesiące", "miesięcy");
    }
};

// How many periods the trainings with answers fall into.
size_t PeriodsOf(const std::vector<TrainingRecord>& history, const Period& p) {
    std::vector<long long> seen;
    for (const TrainingRecord& r : history)
        if (r.total > 0 && r.finished) {
            const long long n = p.Of(DayOf(r));
            if (seen.empty() || seen.back() != n) seen.push_back(n);
        }
    return seen.size();
}

}  // namespace

PlotModel MakePlotModel(const std::vector<TrainingRecord>& history, int maxDateTicks, int maxPoints) {
    PlotModel model;
    maxDateTicks = std::max(2, maxDateTicks);
    int levels = 1;
    int pairs = 0, collections = 0;
    double first = 0, last = 0;
    size_t answered = 0;
    for (const TrainingRecord& r : history) {
        if (r.pairLevels + r.collectionLevels > 0) {
            pairs = r.pairLevels;
            collections = r.collectionLevels;
        }
        if (r.total <= 0) {
            ++model.withoutAnswers;
            continue;
        }
        // Its answers were kept, but the module never gave it a score.
        if (!r.finished) {
            ++model.unfinished;
            continue;
        }
        double day = DayOf(r);
        first = answered ? std::min(first, day) : day;
        last = answered ? std::max(last, day) : day;
        ++answered;
        levels = std::max({levels, r.levelStart, r.levelStop, r.startLevel});
    }
    levels = std::max(levels, pairs + collections);
    model.levelMax = std::max(levels, 2);

    // A long history: the shortest period whose points fit.
    std::optional<Period> period;
    if (maxPoints > 0 && answered > static_cast<size_t>(maxPoints)) {
        for (int months : {0, 1, 2, 3, 6, 12, 24, 60, 120}) {
            period = Period{months};
            // Months differ in length: the shortest must still give a point its room.
            const double room = months == 0 ? 1.0 : 31.0 / 28.0;
            if (static_cast<double>(PeriodsOf(history, *period)) * room <= maxPoints) break;
        }
        model.period = period->Words();
        first = period->Begin(period->Of(first));
        last = period->End(period->Of(last)) - 1;
    }

    // Without a training to show the axis has no days to name: dates there would be the calendar's
    // origin in 1899.
    if (!answered) {
        model.firstDay = 0;
        model.lastDay = 1;
    } else if (last - first < 1.0) {
        TimeAxis(model, first, last, maxDateTicks);
    } else {
        DayAxis(model, first, last, maxDateTicks);
    }
    auto xOf = [&](double day) { return PlotX(model, day); };
    for (PlotTick& t : model.dateTicks) t.at = xOf(t.at);

    auto scoreY = [](double score) { return (std::clamp(score, -100.0, 100.0) + 100.0) / 200.0; };
    for (int s = -100; s <= 100; s += 50) model.scoreTicks.push_back({scoreY(s), std::to_string(s)});

    // Levels 1..levelMax over the height, each at the middle of its band.
    auto levelY = [&](int level) { return PlotLevelY(model, level); };
    int levelStep = 1;
    while (model.levelMax / levelStep > 10) ++levelStep;
    for (int l = 1; l <= model.levelMax; l += levelStep) model.levelTicks.push_back({levelY(l), std::to_string(l)});
    if (pairs > 0 && collections > 0) model.kindBoundary = static_cast<double>(pairs) / model.levelMax;

    // The trainings of one point: their scores and levels gathered, then placed.
    struct Gathered {
        double x = 0, sum = 0, low = 0, high = 0;
        int trainings = 0, end = 0, lowest = 0, highest = 0;
        bool broken = false;
    };
    auto place = [&](const Gathered& g) {
        PlotPoint p;
        p.x = xOf(g.x);
        p.score = scoreY(g.sum / g.trainings);
        p.scoreLow = scoreY(g.low);
        p.scoreHigh = scoreY(g.high);
        p.level = levelY(g.end);
        p.levelLow = levelY(g.lowest);
        p.levelHigh = levelY(g.highest);
        p.broken = g.broken;
        p.trainings = g.trainings;
        model.points.push_back(p);
    };
    Gathered g;
    long long current = 0;
    for (const TrainingRecord& r : history) {
        if (r.total <= 0 || !r.finished) continue;
        const double day = DayOf(r);
        const long long n = period ? period->Of(day) : 0;
        if (g.trainings > 0 && (!period || n != current)) {
            place(g);
            g = Gathered{};
        }
        current = n;
        const double score = r.score;
        const int highest = std::max({r.levelStop, r.startLevel, r.levelStart});
        g.x = period ? (period->Begin(n) + period->End(n)) / 2 : day;
        g.sum += score;
        g.low = g.trainings ? std::min(g.low, score) : score;
        g.high = g.trainings ? std::max(g.high, score) : score;
        g.lowest = g.trainings ? std::min(g.lowest, r.levelStart) : r.levelStart;
        g.highest = g.trainings ? std::max(g.highest, highest) : highest;
        g.end = r.levelStop;
        g.broken = !period && r.userBreak != 0;
        ++g.trainings;
    }
    if (g.trainings > 0) place(g);
    return model;
}

double PlotX(const PlotModel& model, double day) {
    const double from = model.firstDay, to = model.lastDay;
    return kMargin + (1 - 2 * kMargin) * (day - from) / (to - from);
}

double PlotLevelY(const PlotModel& model, int level) {
    return (std::clamp(level, 1, model.levelMax) - 0.5) / model.levelMax;
}
