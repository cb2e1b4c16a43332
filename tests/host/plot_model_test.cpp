#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "report/PlotModel.h"
#include "toolkit/SysUtils.h"

namespace {

TrainingRecord On(int year, int month, int day, int hour, float score, int from, int to, int total = 10) {
    TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
    r.date = EncodeDate(year, month, day) + EncodeTime(hour, 0, 0, 0);
    r.score = score;
    r.startLevel = from;
    r.levelStart = from;
    r.levelStop = to;
    r.total = total;
    r.pairLevels = 4;
    r.collectionLevels = 3;
    r.userBreak = 0;
    return r;
}

std::vector<std::string> Labels(const std::vector<PlotTick>& ticks) {
    std::vector<std::string> out;
    for (const PlotTick& t : ticks) out.push_back(t.label);
    return out;
}

TEST(PlotModel, APointPerTrainingWithAnswersAtItsScoreAndLevel) {
    std::vector<TrainingRecord> h = {On(2026, 12, 1, 12, -100, 1, 2), On(2026, 12, 2, 12, 0, 2, 2, 0),
                                     On(2026, 12, 3, 12, 100, 2, 7)};
    h[2].userBreak = 1;
    PlotModel m = MakePlotModel(h);
    ASSERT_EQ(m.points.size(), 2u);
    EXPECT_EQ(m.withoutAnswers, 1);
    EXPECT_DOUBLE_EQ(m.points[0].score, 0.0);
    EXPECT_DOUBLE_EQ(m.points[1].score, 1.0);
    EXPECT_EQ(m.levelMax, 7);
    EXPECT_DOUBLE_EQ(m.points[0].levelLow, 0.5 / 7);
    EXPECT_DOUBLE_EQ(m.points[0].levelHigh, 1.5 / 7);
    EXPECT_DOUBLE_EQ(m.points[0].level, 1.5 / 7);
    EXPECT_DOUBLE_EQ(m.points[1].level, 6.5 / 7);
    EXPECT_FALSE(m.points[0].broken);
    EXPECT_TRUE(m.points[1].broken);
    // Between pairs level 4 and collections level 1.
    EXPECT_DOUBLE_EQ(m.kindBoundary, 4.0 / 7);
    EXPECT_EQ(Labels(m.scoreTicks), (std::vector<std::string>{"-100", "-50", "0", "50", "100"}));
    EXPECT_EQ(Labels(m.levelTicks), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
    // Noon of the first and of the third day, on an axis from the first midnight to the fourth.
    EXPECT_NEAR(m.points[0].x, 0.04 + 0.92 * 0.5 / 3, 1e-9);
    EXPECT_NEAR(m.points[1].x, 0.04 + 0.92 * 2.5 / 3, 1e-9);
    EXPECT_EQ(Labels(m.dateTicks), (std::vector<std::string>{"01.12", "02.12", "03.12", "04.12"}));
}

TEST(PlotModel, DateTicksSpreadToFitAndShowTheYearAcrossNewYear) {
    struct Case {
        int lastMonth, lastDay;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {12, 9, {"01.12", "03.12", "05.12", "07.12", "09.12"}},
        {12, 29, {"01.12", "08.12", "15.12", "22.12", "29.12"}},
    };
    for (const Case& c : cases) {
        std::vector<TrainingRecord> h = {On(2026, 12, 1, 9, 10, 1, 1), On(2026, c.lastMonth, c.lastDay, 9, 10, 1, 1)};
        EXPECT_EQ(Labels(MakePlotModel(h).dateTicks), c.labels) << c.lastDay;
    }
    std::vector<TrainingRecord> h = {On(2026, 12, 20, 9, 10, 1, 1), On(2027, 1, 3, 9, 10, 1, 1)};
    PlotModel m = MakePlotModel(h, 4);
    EXPECT_EQ(Labels(m.dateTicks), (std::vector<std::string>{"20.12.26", "27.12.26", "03.01.27"}));
    for (size_t i = 1; i < m.dateTicks.size(); ++i) EXPECT_GT(m.dateTicks[i].at, m.dateTicks[i - 1].at);
}

TEST(PlotModel, TrainingsWithinOneDayGetTheHoursAroundThem) {
    struct Case {
        std::vector<int> hours;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {{9}, {"01.12 08:45", "08:50", "08:55", "09:00", "09:05", "09:10", "09:15"}},
        {{9, 12}, {"01.12 09:00", "10:00", "11:00", "12:00"}},
        {{8, 20}, {"01.12 09:00", "12:00", "15:00", "18:00", "21:00"}},
    };
    for (const Case& c : cases) {
        std::vector<TrainingRecord> h;
        for (int hour : c.hours) h.push_back(On(2026, 12, 1, hour, 10, 1, 1));
        PlotModel m = MakePlotModel(h);
        EXPECT_EQ(Labels(m.dateTicks), c.labels) << c.hours.size();
        for (const PlotPoint& p : m.points) {
            EXPECT_GT(p.x, 0.03);
            EXPECT_LT(p.x, 0.97);
        }
    }
    // Three hours apart on an axis of 3.6 hours: far apart, not on one spot of a day-wide axis.
    PlotModel m = MakePlotModel({On(2026, 12, 1, 9, 10, 1, 1), On(2026, 12, 1, 12, 10, 1, 1)});
    EXPECT_NEAR(m.points[1].x - m.points[0].x, 0.92 * 3.0 / 3.6, 1e-9);
}

// A training that started at 5, fell to 2 and ended on 3 went through levels 2 to 5.
TEST(PlotModel, ATrainingsStrokeCoversTheLevelsItWentThrough) {
    TrainingRecord r = On(2026, 12, 1, 9, 10, 2, 3);
    r.startLevel = 5;
    PlotModel m = MakePlotModel({r});
    ASSERT_EQ(m.points.size(), 1u);
    EXPECT_DOUBLE_EQ(m.points[0].level, 2.5 / 7);
    EXPECT_DOUBLE_EQ(m.points[0].levelLow, 1.5 / 7);
    EXPECT_DOUBLE_EQ(m.points[0].levelHigh, 4.5 / 7);
    EXPECT_EQ(m.period, "");
}

// More trainings than points fit: a point per week, month or more, never closer than the space
// one point needs, each with its period's mean and spread.
TEST(PlotModel, AHistoryOfThousandsIsShownByWeeksOrMonthsWithTheirSpread) {
    struct Case {
        int days, maxPoints;
        const char* period;
    };
    const Case cases[] = {{60, 100, ""}, {400, 100, "tydzień"}, {3000, 120, "miesiąc"}, {3000, 30, "6 miesięcy"}};
    for (const Case& c : cases) {
        std::vector<TrainingRecord> h;
        for (int d = 0; d < c.days; ++d) {
            TrainingRecord r = On(2026, 1, 1, 10, static_cast<float>(d % 7 * 10 - 30), 1 + d % 3, 2 + d % 5);
            r.date += d;  // 1 January 2026 was a Thursday
            h.push_back(r);
        }
        PlotModel m = MakePlotModel(h, 7, c.maxPoints);
        EXPECT_EQ(m.period, c.period) << c.days;
        ASSERT_LE(m.points.size(), static_cast<size_t>(c.maxPoints)) << c.days;
        int trainings = 0;
        for (size_t i = 0; i < m.points.size(); ++i) {
            trainings += m.points[i].trainings;
            EXPECT_LE(m.points[i].scoreLow, m.points[i].score);
            EXPECT_GE(m.points[i].scoreHigh, m.points[i].score);
            if (i > 0) {
                EXPECT_GE(m.points[i].x - m.points[i - 1].x, 0.92 / c.maxPoints) << c.days << " " << i;
            }
        }
        EXPECT_EQ(trainings, c.days);
    }
    // The first week, Thursday 1 to Sunday 4 January: scores -30, -20, -10, 0; the lowest levels
    // 1, 2, 3, 1 and the last ones 2, 3, 4, 5; then Monday 5 January starts the next.
    std::vector<TrainingRecord> h;
    for (int d = 0; d < 400; ++d) {
        TrainingRecord r = On(2026, 1, 1, 10, static_cast<float>(d % 7 * 10 - 30), 1 + d % 3, 2 + d % 5);
        r.date += d;
        h.push_back(r);
    }
    PlotModel m = MakePlotModel(h, 7, 100);
    ASSERT_GE(m.points.size(), 2u);
    EXPECT_EQ(m.points[0].trainings, 4);
    EXPECT_EQ(m.points[1].trainings, 7);
    EXPECT_DOUBLE_EQ(m.points[0].score, (-15 + 100.0) / 200);
    EXPECT_DOUBLE_EQ(m.points[0].scoreLow, (-30 + 100.0) / 200);
    EXPECT_DOUBLE_EQ(m.points[0].scoreHigh, (0 + 100.0) / 200);
    EXPECT_DOUBLE_EQ(m.points[0].level, 4.5 / 7);
    EXPECT_DOUBLE_EQ(m.points[0].levelLow, 0.5 / 7);
    EXPECT_DOUBLE_EQ(m.points[0].levelHigh, 4.5 / 7);
    EXPECT_FALSE(m.points[0].broken);
}

TEST(PlotModel, AHistoryWithoutAnswersHasNoPoints) {
    PlotModel empty = MakePlotModel({});
    EXPECT_TRUE(empty.points.empty());
    EXPECT_EQ(empty.withoutAnswers, 0);
    PlotModel silent = MakePlotModel({On(2026, 12, 1, 9, 0, 100, 0, 0)});
    EXPECT_TRUE(silent.points.empty());
    EXPECT_EQ(silent.withoutAnswers, 1);
    EXPECT_EQ(silent.levelMax, 7);  // from the material's counts, not from the module's 100
    // No training to show names no day on the axis.
    EXPECT_TRUE(empty.dateTicks.empty());
    EXPECT_TRUE(silent.dateTicks.empty());
    // A training its host never finished has answers but no score: no point, counted apart.
    TrainingRecord broken = On(2026, 12, 2, 9, 0, 1, 3);
    broken.finished = 0;
    PlotModel some = MakePlotModel({On(2026, 12, 1, 9, 50, 1, 2), broken});
    EXPECT_EQ(some.points.size(), 1u);
    EXPECT_EQ(some.unfinished, 1);
    EXPECT_EQ(some.withoutAnswers, 0);
}

}  // namespace
