// A goal's rule over crafted histories: which training is marked as the one that met it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report/GoalProgress.h"
#include "report/Period.h"
#include "toolkit/SysUtils.h"

namespace {

// The material of every crafted training: pairs levels 1..4 (running 1..4), collections levels
// 1..3 (running 5..7).
constexpr int kPairs = 4, kCollections = 3;

// One crafted training: its day (from 1 December 2026), the running levels it went from and to, the
// right answers among all, and its mean reaction.
struct T {
    int day;
    int from, to;
    int right, total;
    double reaction = 2.0;
    int timedOut = 0;
};

const double kFirstDay = EncodeDate(2026, 12, 1);

std::vector<TrainingRecord> History(const std::vector<T>& trainings) {
    std::vector<TrainingRecord> out;
    for (const T& t : trainings) {
        TrainingRecord r;
        r.idempotencyKey = "t" + std::to_string(out.size());
        r.date = kFirstDay + t.day + 10.0 / 24;  // ten in the morning
        r.pairLevels = kPairs;
        r.collectionLevels = kCollections;
        r.total = t.total;
        r.correct = t.right;
        r.incorrect = t.total - t.right;
        r.timeExp = t.timedOut;
        r.levelStart = t.total > 0 ? t.from : 100;
        r.levelStop = t.total > 0 ? t.to : 0;
        r.meanReaction = static_cast<float>(t.reaction);
        out.push_back(r);
    }
    return out;
}

Goal Share(double percent, int level, int inARow, LevelKind kind = LevelKind::Any) {
    Goal g;
    g.measure = GoalMeasure::Share;
    g.threshold = percent;
    g.level = level;
    g.kind = kind;
    g.inARow = inARow;
    g.fromDay = "2026-11-01";
    return g;
}

Goal Reaction(double seconds, int level, int inARow) {
    Goal g = Share(0, level, inARow);
    g.measure = GoalMeasure::Reaction;
    g.threshold = seconds;
    return g;
}

TEST(GoalProgress, TheMarkedTrainingIsTheOneThatCompletesTheRun) {
    const T none{0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        Goal goal;
        std::vector<T> history;
        int metAt;  // index of the marked training, -1 for none
    };
    Goal setLate = Share(80, 2, 3);
    setLate.fromDay = "";  // counts from the day the store took it: 11 December 2026
    setLate.storedUnixMs = LocalMidnightUnixMs("2026-12-11") + 15 * 3600 * 1000;
    Goal setLateFromEarlier = setLate;
    setLateFromEarlier.fromDay = "2026-12-01";
    const std::vector<T> metBeforeAndAfter = {{1, 2, 2, 9, 10},  {2, 2, 3, 9, 10},  {3, 3, 3, 9, 10},
                                              {11, 2, 2, 9, 10}, {12, 2, 2, 8, 10}, {13, 3, 3, 10, 10}};
    const Case cases[] = {
        {"met at exactly K in a row, 80 % being enough",
         Share(80, 2, 3),
         {{1, 2, 2, 17, 20}, {2, 3, 3, 9, 10}, {3, 2, 2, 8, 10}, {4, 2, 2, 10, 10}},
         2},
        {"one short of K is not met", Share(80, 2, 3), {{1, 2, 2, 17, 20}, {2, 3, 3, 9, 10}, {3, 2, 2, 7, 10}}, -1},
        {"a weaker training breaks the run",
         Share(80, 2, 3),
         {{1, 3, 3, 9, 10}, {2, 3, 3, 9, 10}, {3, 3, 3, 7, 10}, {4, 3, 3, 9, 10}, {5, 3, 3, 9, 10}, {6, 3, 3, 9, 10}},
         5},
        {"a training below the level breaks the run",
         Share(80, 3, 2),
         {{1, 3, 3, 9, 10}, {2, 2, 2, 10, 10}, {3, 3, 4, 9, 10}, {4, 4, 4, 9, 10}},
         3},
        {"a training that started below the level does not meet it",
         Share(80, 3, 1),
         {{1, 2, 4, 10, 10}, {2, 3, 4, 9, 10}},
         1},
        {"a training on the other kind of material is passed over",
         Share(80, 3, 2, LevelKind::Pairs),
         {{1, 3, 3, 9, 10}, {2, 5, 6, 10, 10}, {3, 4, 4, 9, 10}},
         2},
        {"without a kind, the same collections training counts and meets it",
         Share(80, 3, 2),
         {{1, 3, 3, 9, 10}, {2, 5, 6, 10, 10}, {3, 4, 4, 9, 10}},
         1},
        {"collections levels are counted as the material numbers them",
         Share(80, 2, 1, LevelKind::Collections),
         {{1, 4, 4, 10, 10}, {2, 5, 5, 10, 10}, {3, 6, 6, 9, 10}},
         2},
        {"a pairs goal is not met by a training that went on to collections",
         Share(80, 3, 1, LevelKind::Pairs),
         {{1, 3, 5, 10, 10}, {2, 3, 4, 9, 10}},
         1},
        {"trainings without answers neither count nor break the run",
         Share(80, 2, 3),
         {{1, 2, 2, 9, 10}, none, {3, 2, 2, 9, 10}, {4, 0, 0, 0, 0}, {5, 2, 2, 9, 10}},
         4},
        {"a goal set after trainings that met it counts from its day", setLate, metBeforeAndAfter, 5},
        {"the same goal set with an earlier first day marks the earlier training", setLateFromEarlier,
         metBeforeAndAfter, 2},
        {"reaction: the mean stands in for the median without the answers, the threshold included",
         Reaction(3.0, 2, 2),
         {{1, 2, 2, 5, 10, 3.5}, {2, 2, 2, 5, 10, 2.5}, {3, 3, 3, 5, 10, 3.0}},
         2},
        {"reaction: a training whose answers all timed out does not meet it",
         Reaction(3.0, 2, 2),
         {{1, 2, 2, 0, 10, 0.0, 10}, {2, 2, 2, 5, 10, 2.0}, {3, 2, 2, 5, 10, 2.0}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TrainingRecord> history = History(c.history);
        const GoalProgress p = EvaluateGoal(c.goal, history);
        EXPECT_EQ(p.metAt, c.metAt);
        EXPECT_EQ(p.Met(), c.metAt >= 0);
    }
}

TEST(GoalProgress, WithEachAnswerOnlyTheAnswersOnTheLevelsThatCountAreTaken) {
    // One training from level 1 to 3: wrong on levels 1 and 2, then nine of ten right on level 3,
    // slow on average but mostly quick.
    std::vector<GoalAnswer> answers;
    for (int i = 0; i < 6; ++i) answers.push_back({1 + i / 3, false, false, 9.0});
    for (int i = 0; i < 10; ++i) answers.push_back({3, i != 0, false, i < 6 ? 1.5 : 8.0});
    const std::vector<TrainingRecord> history = History({{1, 1, 3, 9, 16, 6.0}});
    std::map<std::string, std::vector<GoalAnswer>> byKey = {{history[0].idempotencyKey, answers}};
    const AnswersOf of = [&](const TrainingRecord& r) -> const std::vector<GoalAnswer>* {
        auto it = byKey.find(r.idempotencyKey);
        return it == byKey.end() ? nullptr : &it->second;
    };
    struct Case {
        const char* what;
        Goal goal;
        bool withAnswers, met;
    };
    const Case cases[] = {
        {"share on level 3 from its answers", Share(90, 3, 1), true, true},
        {"share on level 3 from the record: it started on level 1", Share(90, 3, 1), false, false},
        {"share above what level 3 reached", Share(95, 3, 1), true, false},
        {"median reaction on level 3 (1.5 s; the mean is 6 s)", Reaction(2.0, 3, 1), true, true},
        {"the record's mean reaction", Reaction(2.0, 1, 1), false, false},
        {"no answer on a level that counts", Share(50, 4, 1), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EvaluateGoal(c.goal, history, c.withAnswers ? of : AnswersOf{}).Met(), c.met);
    }
}

TEST(GoalProgress, AGoalOfOneKindPassesOverMaterialOfUnknownLevels) {
    std::vector<TrainingRecord> history = History({{1, 3, 3, 10, 10}});
    history[0].pairLevels = history[0].collectionLevels = 0;
    EXPECT_FALSE(EvaluateGoal(Share(80, 3, 1, LevelKind::Pairs), history).Met());
    EXPECT_EQ(EvaluateGoal(Share(80, 3, 1, LevelKind::Pairs), history).counted, 0);
    EXPECT_TRUE(EvaluateGoal(Share(80, 3, 1), history).Met());
}

TEST(GoalProgress, GoalsInWords) {
    Goal share = Share(80, 4, 3, LevelKind::Pairs);
    EXPECT_EQ(GoalWords(share),
              "co najmniej 80 % dobrych odpowiedzi na poziomie 4 lub wyższym (pary), w 3 treningach z rzędu");
    EXPECT_EQ(GoalPlainWords(share),
              "Wskazać dobrze co najmniej 8 na 10 obrazków na poziomie 4 lub trudniejszym, w ćwiczeniu z parami "
              "słów, trzy razy z rzędu.");
    Goal odd = Share(75, 2, 1);
    EXPECT_EQ(GoalPlainWords(odd), "Wskazać dobrze co najmniej 75 na 100 obrazków na poziomie 2 lub trudniejszym.");
    Goal quick = Reaction(3, 5, 2);
    quick.kind = LevelKind::Collections;
    EXPECT_EQ(GoalWords(quick),
              "mediana czasu reakcji najwyżej 3 s na poziomie 5 lub wyższym (kolekcje), w 2 treningach z rzędu");
    EXPECT_EQ(GoalPlainWords(quick),
              "Wskazywać obrazek zwykle w ciągu 3 sekund na poziomie 5 lub trudniejszym, w ćwiczeniu z grupami słów, "
              "dwa razy z rzędu.");
    EXPECT_EQ(GoalPlainWords(Reaction(1, 1, 1)),
              "Wskazywać obrazek zwykle w ciągu 1 sekundy na poziomie 1 lub trudniejszym.");
    EXPECT_EQ(GoalPlainWords(Reaction(2.5, 1, 1)),
              "Wskazywać obrazek zwykle w ciągu 2,5 sekundy na poziomie 1 lub trudniejszym.");

    const std::vector<TrainingRecord> history = History({{1, 4, 4, 9, 10}, {11, 4, 4, 9, 10}});
    GoalProgress p;
    EXPECT_EQ(GoalStateWords(p, history), "nie osiągnięty");
    p.metAt = 1;
    EXPECT_EQ(GoalStateWords(p, history), "osiągnięty 12.12.2026");
}

TEST(GoalProgress, TheGoalLineStandsAtTheRunningLevelOfItsKind) {
    EXPECT_EQ(GoalRunningLevel(Share(80, 3, 1), 4, 3), 3);
    EXPECT_EQ(GoalRunningLevel(Share(80, 3, 1, LevelKind::Pairs), 4, 3), 3);
    EXPECT_EQ(GoalRunningLevel(Share(80, 2, 1, LevelKind::Collections), 4, 3), 6);
    EXPECT_EQ(GoalRunningLevel(Share(80, 4, 1, LevelKind::Collections), 4, 3), 0);
    EXPECT_EQ(GoalRunningLevel(Share(80, 2, 1, LevelKind::Pairs), 0, 0), 0);
}

}  // namespace
