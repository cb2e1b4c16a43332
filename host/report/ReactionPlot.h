#pragma once
// The reaction time per level over the trainings, as the "Słowa" page and the report's "Trudne
// słowa" page plot it: one line per level (the level as the exercise's bar numbers it), one point
// per training that had right answers on that level in time, at the median of their reaction
// times (milliseconds from the end of the word). The trainings stand side by side in the order of
// their numbers. Positions are fractions of the plot area (x from the left, y from the bottom), as
// in report/PlotModel.h, so the window and the report draw it each on its own.
#include <string>
#include <vector>

#include "report/PlotModel.h"
#include "report/WordStats.h"

struct ReactionSeries {
    int level = 0;
    struct Point {
        double x = 0, y = 0;
        int answers = 0;  // the right answers in time the median is of
    };
    std::vector<Point> points;  // by training
};

struct ReactionPlotModel {
    std::vector<ReactionSeries> series;   // by level
    std::vector<PlotTick> trainingTicks;  // "7": the training's number
    std::vector<PlotTick> msTicks;        // "0", "500", "1 000", ...
    double topMs = 0;                     // the top of the time axis
};

// At most `maxTrainingTicks` training labels (every n-th training when more).
ReactionPlotModel MakeReactionPlot(const WordStats& stats, int maxTrainingTicks);

// The colour of a level's line, the same in the window and the report: red, green and blue each
// 0..255.
struct LevelColour {
    int r, g, b;
};
LevelColour ColourOfLevel(int level);
