#include "report/Wording.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "StoreTestSupport.h"
#include "toolkit/SysUtils.h"

namespace {

TEST(Wording, NumbersAgreeWithTheirWords) {
    struct Case {
        long long n;
        const char* words;
    };
    const Case answers[] = {{0, "0 odpowiedzi"}, {1, "1 odpowiedź"}, {2, "2 odpowiedzi"}, {12, "12 odpowiedzi"}};
    for (const Case& c : answers) EXPECT_EQ(Plural(c.n, "odpowiedź", "odpowiedzi", "odpowiedzi"), c.words);
    const Case right[] = {{1, "1 dobra"},   {3, "3 dobre"},       {5, "5 dobrych"},   {13, "13 dobrych"},
                          {24, "24 dobre"}, {111, "111 dobrych"}, {102, "102 dobre"}, {0, "0 dobrych"}};
    for (const Case& c : right) EXPECT_EQ(Plural(c.n, "dobra", "dobre", "dobrych"), c.words);
    const Case replays[] = {{1, "1 powtórzenie"}, {2, "2 powtórzenia"}, {5, "5 powtórzeń"}, {14, "14 powtórzeń"}};
    for (const Case& c : replays) EXPECT_EQ(Plural(c.n, "powtórzenie", "powtórzenia", "powtórzeń"), c.words);
}

TEST(Wording, TimesAreMinutesAndSeconds) {
    struct Case {
        double days;
        const char* words;
    };
    const Case cases[] = {{0.0, "0 s"},
                          {45.4 / 86400, "45 s"},
                          {59.6 / 86400, "1 min 00 s"},
                          {725.0 / 86400, "12 min 05 s"},
                          {3725.0 / 86400, "1 h 02 min 05 s"},
                          {-3.0 / 86400, "0 s"}};
    for (const Case& c : cases) EXPECT_EQ(DurationWords(c.days), c.words) << c.days;
    EXPECT_EQ(ReactionSecondsWords(3.2f), "3,2 s");
    EXPECT_EQ(ReactionSecondsWords(3.0), "3 s");
    EXPECT_EQ(ScoreWords(-12.5), "-12,5");
    EXPECT_EQ(ScoreWords(39.96), "40");
    EXPECT_EQ(ScoreWords(-0.01), "0");
}

TEST(Wording, ALevelIsNamedAsTheMaterialCallsIt) {
    struct Case {
        int level, pairs, collections;
        const char* words;
    };
    const Case cases[] = {
        {2, 4, 3, "2 (pary, poziom 2)"},
        {4, 4, 3, "4 (pary, poziom 4)"},
        {5, 4, 3, "5 (kolekcje, poziom 1)"},
        {7, 4, 3, "7 (kolekcje, poziom 3)"},
        {8, 4, 3, "8"},
        {3, 0, 0, "3"},
        {1, 0, 2, "1 (kolekcje, poziom 1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelWords(c.level, c.pairs, c.collections), c.words) << c.level;
}

TEST(Wording, ALevelRangeIsNamedShortlyForATableCell) {
    struct Case {
        int from, to, pairs, collections;
        const char* words;
    };
    const Case cases[] = {
        {2, 2, 4, 3, "pary 2"},         {1, 3, 4, 3, "pary 1 - 3"}, {4, 5, 4, 3, "pary 4 - kolekcje 1"},
        {7, 5, 4, 3, "kolekcje 3 - 1"}, {3, 8, 4, 3, "3 - 8"},      {3, 3, 0, 0, "3"},
        {1, 2, 0, 2, "kolekcje 1 - 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelRangeWords(c.from, c.to, c.pairs, c.collections), c.words) << c.from << "-" << c.to;
}

TrainingRecord Training(int total, int correct, int timeExp) {
    TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
    r.date = EncodeDate(2026, 12, 24) + EncodeTime(9, 5, 59, 0);
    r.workTime = 725.0 / 86400;
    r.pauseTime = 0;
    r.total = total;
    r.correct = correct;
    r.incorrect = total - correct;
    r.timeExp = timeExp;
    r.repetUsed = 3;
    r.userBreak = 0;
    return r;
}

TEST(Wording, ATrainingWithoutAnswersSaysSoInsteadOfTheModulesFigures) {
    TrainingRecord r = Training(0, 0, 0);
    tvxtest::MakeUnanswered(r);
    r.userBreak = 1;
    TrainingWords w = DescribeTraining(r);
    EXPECT_EQ(w.levels, "brak odpowiedzi");
    EXPECT_EQ(w.answers, "brak odpowiedzi");
    EXPECT_EQ(w.reaction, "brak odpowiedzi");
    EXPECT_EQ(w.score, "-");
    EXPECT_EQ(w.meanReaction, "-");
    EXPECT_EQ(w.ended, "przerwany");
    EXPECT_EQ(TrainingSummary(r), "Trening 24.12.2026 09:05, 12 min 05 s: brak odpowiedzi; przerwany.");
}

TEST(Wording, ATrainingIsToldInPlainWords) {
    TrainingRecord r = Training(15, 11, 1);
    r.levelStart = 2;
    r.levelStop = 6;
    r.score = 40.0f;
    r.minReaction = 1;
    r.maxReaction = 9;
    r.meanReaction = 3.2f;
    r.pauseTime = 70.0 / 86400;
    TrainingWords w = DescribeTraining(r);
    EXPECT_EQ(w.start, "24.12.2026 09:05");
    EXPECT_EQ(w.duration, "12 min 05 s, przerwy 1 min 10 s");
    EXPECT_EQ(w.material, "pary i kolekcje");
    EXPECT_EQ(w.levels, "od 2 (pary, poziom 2) do 6 (kolekcje, poziom 2)");
    EXPECT_EQ(w.answers, "15 odpowiedzi: 11 dobrych, 4 złe, 1 po czasie");
    EXPECT_EQ(w.reaction, "średnio 3,2 s (od 1 do 9 s)");
    EXPECT_EQ(w.replays, "3 powtórzenia");
    EXPECT_EQ(w.ended, "ukończony");
    EXPECT_EQ(
        TrainingSummary(r),
        "Trening 24.12.2026 09:05, 12 min 05 s, przerwy 1 min 10 s, pary i kolekcje: 15 odpowiedzi: 11 dobrych, 4 "
        "złe, 1 po czasie; poziom od 2 (pary, poziom 2) do 6 (kolekcje, poziom 2); wynik 40; czas reakcji "
        "średnio 3,2 s (od 1 do 9 s); 3 powtórzenia; ukończony.");
}

TEST(Wording, TheMaterialComesFromTheLevelsElseFromTheSettings) {
    struct Case {
        int from, to, pairs;
        const char* props;
        const char* material;
    };
    const Case cases[] = {
        {1, 3, 4, "", "pary"},
        {5, 7, 4, "", "kolekcje"},
        {2, 2, 0, "TolvamirCkZestawy=1; TolvamirRBKolekcje=1; TolvamirRBPary=0; ", "kolekcje"},
        {2, 2, 0, "TolvamirCkZestawy=1; TolvamirRBKolekcje=0; TolvamirRBPary=1; ", "pary"},
        {2, 2, 0, "TolvamirCkZestawy=0; TolvamirRBPary=1; ", ""},
    };
    for (const Case& c : cases) {
        TrainingRecord r = Training(5, 5, 0);
        r.levelStart = c.from;
        r.levelStop = c.to;
        r.pairLevels = c.pairs;
        r.props = c.props;
        EXPECT_EQ(DescribeTraining(r).material, c.material) << c.props;
    }
}

TEST(Wording, EveryAnswerLateHasNoReactionTime) {
    TrainingRecord r = Training(4, 0, 4);
    r.minReaction = 1;
    r.maxReaction = 0;
    r.meanReaction = 0;
    EXPECT_EQ(DescribeTraining(r).reaction, "wszystkie po czasie");
    EXPECT_EQ(DescribeTraining(r).answers, "4 odpowiedzi: 0 dobrych, 4 złe, 4 po czasie");
}

TEST(Wording, ARecordWithoutTheModulesDateIsDatedByItsWallClockStart) {
    const char* old = getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    TrainingRecord r = Training(1, 1, 0);
    r.date = 0;
    r.startedUnixMs = 1798100700000;  // 24.12.2026 08:25 UTC
    EXPECT_EQ(StartWords(r), "24.12.2026 09:25");
    old ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
}

}  // namespace
