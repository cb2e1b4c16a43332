#pragma once
// What a plot of a patient's trainings shows, apart from how it is drawn: the host window draws it
// on the toolkit's canvas, the report with cairo, from the same model. Every position is a
// fraction of the plot area (x from the left, y from the bottom, 0..1), so each drawing maps it to
// its own rectangle.
//
// One point per training that had answers: its score (left axis, -100..100) and the level it
// ended on (right axis, the level numbers the exercise's bar shows), at the training's start, with
// a stroke over the levels it went through (from the lowest it had answers on to the higher of
// the level it started at and the one it ended on). Trainings without answers have neither and
// are counted instead. When more trainings have answers than `maxPoints` points fit side by side,
// a point stands for a week of trainings (or a month, or several months, whichever is the first
// to fit): at the middle of the period, its score the mean of the period's scores with a stroke
// from the lowest to the highest, its level the one the period's last training ended on with a
// stroke over every level of the period.
//
// The dates run from the first training's day to the last one's, with ticks at midnights, a day,
// two days, a week, two weeks, four weeks or more apart so that the labels fit; trainings that all
// lie within one day get the hours around them instead, with ticks at whole minutes ("22.12
// 09:00", "09:15", ...).
#include <string>
#include <vector>

#include "store/TrainingRecord.h"

struct PlotTick {
    double at = 0;  // 0..1 along the axis
    std::string label;
};

struct PlotPoint {
    double x = 0;
    double score = 0;                    // y of the score (a period's mean)
    double scoreLow = 0, scoreHigh = 0;  // y of a period's lowest and highest score; both `score` for one training
    double level = 0;                    // y of the level it ended on
    double levelLow = 0, levelHigh = 0;  // y of the lowest and highest level it went through
    bool broken = false;                 // one training, stopped with Esc
    int trainings = 1;                   // how many trainings the point stands for
};

// A goal's line across the plot at the goal's level (report/GoalProgress.h, AddGoalLines).
struct PlotGoal {
    double fromX = 0, toX = 1;  // from the goal's first day (or the left end) to its target day (or the right end)
    double y = 0;               // the goal's level on the level axis
    std::string label;          // "cel 1"
    bool met = false;           // met by a training the plot shows: its mark is at metX, metY
    double metX = 0, metY = 0;
};

struct PlotModel {
    std::vector<PlotPoint> points;  // oldest first
    std::vector<PlotTick> dateTicks;
    std::vector<PlotTick> scoreTicks;
    std::vector<PlotTick> levelTicks;
    // Where the collections levels begin on the level axis (between the last pairs level and the
    // first collections level); negative when the material's level counts are unknown.
    double kindBoundary = -1;
    int levelMax = 1;                  // the top of the level axis
    int withoutAnswers = 0;            // trainings without a point
    int unfinished = 0;                // trainings with answers but no score (not finished): no point either
    double firstDay = 0, lastDay = 0;  // the date-times at the ends of the date axis (days since 1899-12-30)
    std::string scoreTitle = "wynik";
    std::string levelTitle = "poziom";
    // What one point stands for: "" (a training), "tydzień", "miesiąc", "2 miesiące", ...
    std::string period;
    std::vector<PlotGoal> goals;
};

// `history` oldest first, as the store gives it. `maxDateTicks` at least 2; `maxPoints` 0 for no
// limit.
PlotModel MakePlotModel(const std::vector<TrainingRecord>& history, int maxDateTicks = 7, int maxPoints = 0);

// Where a date-time (days since 1899-12-30) stands on the date axis, and a level on the level axis
// (clamped to 1..levelMax), as fractions of the plot area.
double PlotX(const PlotModel& model, double day);
double PlotLevelY(const PlotModel& model, int level);
