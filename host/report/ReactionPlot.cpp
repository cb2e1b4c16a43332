/*
 * Turns per-level reaction medians into lines and ticks placed as fractions of the plot area. The
 * time axis is fixed first, then each training's x by its rank, and the points use both.
 */
#include "report/ReactionPlot.h"

#include <algorithm>
#include <cmath>
#include <map>

ReactionPlotModel MakeReactionPlot(const WordStats& stats, int maxTrainingTicks) {
    ReactionPlotModel m;
    std::vector<int32_t> trainings;
    double highest = 0;
    for (const LevelReaction& r : stats.perLevel) {
        trainings.push_back(r.trainingNumber);
        highest = std::max(highest, r.reaction.median);
    }
    // A training gives one entry per level, so duplicates go; `xOf` needs the list sorted for its
    // binary search.
    std::sort(trainings.begin(), trainings.end());
    trainings.erase(std::unique(trainings.begin(), trainings.end()), trainings.end());
    // A step of 250, 500, 1000, 2000 ... ms that gives at most six lines over the highest median.
    double step = 250;
    while (highest / step > 6) step *= 2;
    // For a highest median of 1700, 250 gives 6.8 steps, so the step becomes 500 and the top 2000.
    // Without data the top stays 250, which keeps the divisions by it valid.
    m.topMs = std::max(step, std::ceil(highest / step) * step);
    for (double ms = 0; ms <= m.topMs + 0.5; ms += step)
        m.msTicks.push_back({ms / m.topMs, GroupedNumber(std::llround(ms))});

    const size_t n = trainings.size();
    // Three trainings stand at 0.04, 0.5 and 0.96, whatever their numbers; a single one stands in
    // the middle.
    auto xOf = [&](int32_t number) {
        const size_t i =
            static_cast<size_t>(std::lower_bound(trainings.begin(), trainings.end(), number) - trainings.begin());
        return n <= 1 ? 0.5 : 0.04 + 0.92 * static_cast<double>(i) / static_cast<double>(n - 1);
    };
    // Division rounded up: 25 trainings with 10 labels allowed give every third, so 9 labels.
    const size_t every = std::max<size_t>(1, (n + static_cast<size_t>(std::max(1, maxTrainingTicks)) - 1) /
                                                 static_cast<size_t>(std::max(1, maxTrainingTicks)));
    for (size_t i = 0; i < n; i += every) m.trainingTicks.push_back({xOf(trainings[i]), std::to_string(trainings[i])});

    std::map<int, ReactionSeries> byLevel;
    for (const LevelReaction& r : stats.perLevel) {
        ReactionSeries& s = byLevel[r.level];
        s.level = r.level;
        s.points.push_back(
            {xOf(r.trainingNumber), std::clamp(r.reaction.median / m.topMs, 0.0, 1.0), r.reaction.count});
    }
    for (auto& [level, s] : byLevel) m.series.push_back(std::move(s));
    return m;
}

LevelColour ColourOfLevel(int level) {
    static const LevelColour kColours[] = {{31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
                                           {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {127, 127, 127},
                                           {188, 189, 34},  {23, 190, 207}};
    const int n = static_cast<int>(std::size(kColours));
    // The second modulo keeps the index in range below level 1: level 0 takes the last colour,
    // level 11 the first again.
    return kColours[((level - 1) % n + n) % n];
}
