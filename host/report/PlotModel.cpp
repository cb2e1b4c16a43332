#include "report/PlotModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

PlotModel MakePlotModel(const std::vector<TrainingRecord>& history, int maxDateTicks) {
    PlotModel model;
    maxDateTicks = std::max(2, maxDateTicks);
    int levels = 1;
    int pairs = 0, collections = 0;
    double first = 0, last = 0;
    bool any = false;
    for (const TrainingRecord& r : history) {
        if (r.pairLevels + r.collectionLevels > 0) {
            pairs = r.pairLevels;
            collections = r.collectionLevels;
        }
        if (r.total <= 0) {
            ++model.withoutAnswers;
            continue;
        }
        double day = DayOf(r);
        first = any ? std::min(first, day) : day;
        last = any ? std::max(last, day) : day;
        any = true;
        levels = std::max({levels, r.levelStart, r.levelStop});
    }
    levels = std::max(levels, pairs + collections);
    model.levelMax = std::max(levels, 2);

    if (any && last - first < 1.0) {
        TimeAxis(model, first, last, maxDateTicks);
    } else {
        DayAxis(model, any ? first : 0, any ? last : 1, maxDateTicks);
    }
    const double from = model.firstDay, to = model.lastDay;
    auto xOf = [&](double day) { return kMargin + (1 - 2 * kMargin) * (day - from) / (to - from); };
    for (PlotTick& t : model.dateTicks) t.at = xOf(t.at);

    auto scoreY = [](double score) { return (std::clamp(score, -100.0, 100.0) + 100.0) / 200.0; };
    for (int s = -100; s <= 100; s += 50) model.scoreTicks.push_back({scoreY(s), std::to_string(s)});

    // Levels 1..levelMax over the height, each at the middle of its band.
    auto levelY = [&](int level) { return (std::clamp(level, 1, model.levelMax) - 0.5) / model.levelMax; };
    int levelStep = 1;
    while (model.levelMax / levelStep > 10) ++levelStep;
    for (int l = 1; l <= model.levelMax; l += levelStep) model.levelTicks.push_back({levelY(l), std::to_string(l)});
    if (pairs > 0 && collections > 0) model.kindBoundary = static_cast<double>(pairs) / model.levelMax;

    for (const TrainingRecord& r : history) {
        if (r.total <= 0) continue;
        PlotPoint p;
        p.x = xOf(DayOf(r));
        p.score = scoreY(r.score);
        p.level = levelY(r.levelStop);
        p.levelFrom = levelY(r.levelStart);
        p.broken = r.userBreak != 0;
        model.points.push_back(p);
    }
    return model;
}
