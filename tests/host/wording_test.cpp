/*
 * Checks the Polish phrases made from a training's figures, from single numbers up to the whole
 * summary sentence. The first tests hand plain values to the small helpers for plurals, times and
 * levels; the later ones fill a TrainingRecord and compare what DescribeTraining and
 * TrainingSummary make of it. Training() supplies a common record, and a test then overwrites the
 * fields it is about, so other values come from there or from MakeTraining. Durations are
 * fractions of a day, hence the divisions by 86400. The last test changes the time zone of the
 * whole process and has to put it back.
 */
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
    // Three different forms tell the Polish rule apart: 1 alone takes the first, numbers ending in
    // 2 to 4 the second, the rest the third. The numbers 12 to 14 are the exception to the second,
    // so 13 gives "dobrych" but 24 gives "dobre"; 111 ends in 1 and still takes the third form.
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
    // Rounding to whole seconds comes before the split into minutes: 59.6 s becomes 60 and reads
    // "1 min 00 s", not "60 s". 3725 s is 3600 + 2 * 60 + 5. A negative time is told as zero.
    const Case cases[] = {{0.0, "0 s"},
                          {45.4 / 86400, "45 s"},
                          {59.6 / 86400, "1 min 00 s"},
                          {725.0 / 86400, "12 min 05 s"},
                          {3725.0 / 86400, "1 h 02 min 05 s"},
                          {-3.0 / 86400, "0 s"}};
    for (const Case& c : cases) EXPECT_EQ(DurationWords(c.days), c.words) << c.days;
    // One decimal with a comma, dropped when it is zero. The score 39.96 rounds to 40,0 and so
    // reads "40"; -0.01 rounds to zero and loses its minus sign too.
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
    // Levels are numbered through the pairs and on into the collections: with four pair levels, 5
    // is collections level 5 - 4 = 1. A number past both kinds (8 > 4 + 3), or a record with no
    // level counts, is told bare.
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

// The bar shows the level a training is on; the record keeps the lowest level that had answers
// and the last one. A training started at 3 that fell to 2 is told "od 3 do 2", never "2".
TEST(Wording, TheLevelsAreToldAsTheBarShowedThem) {
    struct Case {
        int start, lowest, end, pairs, collections;
        const char* words;
        const char* cell;
    };
    // The lowest level is added only when it lies below the end and below a known start: 3, 1, 4
    // gets "najniżej 1", while 3, 2, 2 does not, as its end already says 2. Equal start and end do
    // not mean "cały czas" if the training dipped in between (3, 2, 3). A start of 0 stands for an
    // unknown one and is left out.
    const Case cases[] = {
        {3, 2, 2, 4, 3, "od 3 (pary, poziom 3) do 2 (pary, poziom 2)", "od 3 do 2"},
        {6, 5, 5, 4, 3, "od 6 (kolekcje, poziom 2) do 5 (kolekcje, poziom 1)", "od 6 do 5"},
        {3, 3, 3, 4, 3, "cały czas 3 (pary, poziom 3)", "3"},
        {1, 1, 7, 4, 3, "od 1 (pary, poziom 1) do 7 (kolekcje, poziom 3)", "od 1 do 7"},
        {3, 1, 4, 4, 3, "od 3 (pary, poziom 3) do 4 (pary, poziom 4), najniżej 1 (pary, poziom 1)",
         "od 3 do 4, min. 1"},
        {3, 2, 3, 4, 3, "od 3 (pary, poziom 3) do 3 (pary, poziom 3), najniżej 2 (pary, poziom 2)",
         "od 3 do 3, min. 2"},
        {0, 2, 5, 4, 3, "do 5 (kolekcje, poziom 1), najniżej 2 (pary, poziom 2)", "do 5, min. 2"},
        {0, 5, 5, 0, 0, "do 5", "do 5"},
    };
    for (const Case& c : cases) {
        TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
        r.startLevel = c.start;
        // levelStart takes the lowest level with answers, not the first one; the level the
        // training began at is in startLevel.
        r.levelStart = c.lowest;
        r.levelStop = c.end;
        r.pairLevels = c.pairs;
        r.collectionLevels = c.collections;
        EXPECT_EQ(LevelsWords(r), c.words) << c.start << " " << c.lowest << " " << c.end;
        EXPECT_EQ(LevelsCellWords(r), c.cell) << c.start << " " << c.lowest << " " << c.end;
    }
}

TrainingRecord Training(int total, int correct, int timeExp) {
    TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
    // With 59 seconds in the time, the expected "09:05" holds only if the seconds are cut off, not
    // rounded.
    r.date = EncodeDate(2026, 12, 24) + EncodeTime(9, 5, 59, 0);
    r.workTime = 725.0 / 86400;
    r.pauseTime = 0;
    r.total = total;
    r.correct = correct;
    // Late answers are part of the wrong ones: timeExp is not added to the total.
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
    r.endReason = "esc";
    TrainingWords w = DescribeTraining(r);
    EXPECT_EQ(w.levels, "brak odpowiedzi");
    EXPECT_EQ(w.answers, "brak odpowiedzi");
    EXPECT_EQ(w.reaction, "brak odpowiedzi");
    EXPECT_EQ(w.score, "-");
    EXPECT_EQ(w.meanReaction, "-");
    EXPECT_EQ(w.ended, "przerwany klawiszem Esc");
    // The summary says "brak odpowiedzi" once and leaves out the level, score, reaction and replay
    // parts.
    EXPECT_EQ(TrainingSummary(r),
              "Trening 24.12.2026 09:05, 12 min 05 s, tvx_Tolvamir.dat: brak odpowiedzi; przerwany klawiszem Esc.");
}

TEST(Wording, ATrainingIsToldInPlainWords) {
    TrainingRecord r = Training(15, 11, 1);
    r.startLevel = 2;
    r.levelStart = 2;
    // Levels 2 to 6 cross from the pairs into the collections, so the material is told as both
    // kinds.
    r.levelStop = 6;
    r.endReason = "time";
    r.score = 40.0f;
    r.minReaction = 1;
    r.maxReaction = 9;
    r.meanReaction = 3.2f;
    r.pauseTime = 70.0 / 86400;
    TrainingWords w = DescribeTraining(r);
    EXPECT_EQ(w.start, "24.12.2026 09:05");
    EXPECT_EQ(w.duration, "12 min 05 s, przerwy 1 min 10 s");
    EXPECT_EQ(w.material, "tvx_Tolvamir.dat (pary i kolekcje)");
    EXPECT_EQ(w.levels, "od 2 (pary, poziom 2) do 6 (kolekcje, poziom 2)");
    EXPECT_EQ(w.answers, "15 odpowiedzi: 11 dobrych, 4 złe, 1 po czasie");
    EXPECT_EQ(w.reaction, "średnio 3,2 s, od 1 do 9 s");
    EXPECT_EQ(w.replays, "3 powtórzenia");
    EXPECT_EQ(w.ended, "minął czas treningu");
    EXPECT_EQ(
        TrainingSummary(r),
        "Trening 24.12.2026 09:05, 12 min 05 s, przerwy 1 min 10 s, tvx_Tolvamir.dat (pary i kolekcje): 15 "
        "odpowiedzi: 11 dobrych, 4 złe, 1 po czasie; poziom: od 2 (pary, poziom 2) do 6 (kolekcje, poziom 2); wynik "
        "40; czas reakcji średnio 3,2 s, od 1 do 9 s; 3 powtórzenia; minął czas treningu.");
}

TEST(Wording, TheMaterialComesFromTheLevelsElseFromTheSettings) {
    struct Case {
        int from, to, pairs;
        const char* props;
        const char* material;
    };
    // A record with a pair level count is judged by its levels. Without one (0) the settings
    // decide, and RBPary or RBKolekcje counts only while CkZestawy is 1; otherwise the kind stays
    // empty.
    const Case cases[] = {
        {1, 3, 4, "", "pary"},
        {5, 7, 4, "", "kolekcje"},
        {2, 2, 0, "TolvamirCkZestawy=1; TolvamirRBKolekcje=1; TolvamirRBPary=0; ", "kolekcje"},
        {2, 2, 0, "TolvamirCkZestawy=1; TolvamirRBKolekcje=0; TolvamirRBPary=1; ", "pary"},
        {2, 2, 0, "TolvamirCkZestawy=0; TolvamirRBPary=1; ", ""},
    };
    for (const Case& c : cases) {
        TrainingRecord r = Training(5, 5, 0);
        r.startLevel = c.from;
        r.levelStart = c.from;
        r.levelStop = c.to;
        r.pairLevels = c.pairs;
        r.props = c.props;
        EXPECT_EQ(DescribeTraining(r).kind, c.material) << c.props;
    }
}

TEST(Wording, EveryAnswerLateHasNoReactionTime) {
    TrainingRecord r = Training(4, 0, 4);
    // A minimum above the maximum is an empty range: no answer gave a time.
    r.minReaction = 1;
    r.maxReaction = 0;
    r.meanReaction = 0;
    EXPECT_EQ(DescribeTraining(r).reaction, "wszystkie po czasie");
    EXPECT_EQ(DescribeTraining(r).answers, "4 odpowiedzi: 0 dobrych, 4 złe, 4 po czasie");
}

// The module's mean sums the reaction times of right answers only: without one there is no mean,
// and the words say why instead of "0 s".
TEST(Wording, AMeanReactionIsShownOnlyWhenThereWasARightAnswer) {
    TrainingRecord r = Training(5, 0, 1);
    r.minReaction = 4;
    r.maxReaction = 12;
    r.meanReaction = 0;
    TrainingWords w = DescribeTraining(r);
    EXPECT_EQ(w.meanReaction, "-");
    EXPECT_EQ(w.reaction, "bez średniej: brak dobrych odpowiedzi; od 4 do 12 s");
    // One right answer is enough for the mean to be told; the range from 4 to 12 s stays as it
    // was.
    r.correct = 1;
    r.meanReaction = 1.2f;
    w = DescribeTraining(r);
    EXPECT_EQ(w.meanReaction, "1,2 s");
    EXPECT_EQ(w.reaction, "średnio 1,2 s, od 4 do 12 s");
}

TEST(Wording, ARecordWithoutTheModulesDateIsDatedByItsWallClockStart) {
    const char* old = getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    setenv("TZ", "Europe/Warsaw", 1);
    // Makes the C library take up the new TZ before the local time is worked out.
    tzset();
    TrainingRecord r = Training(1, 1, 0);
    r.date = 0;
    r.startedUnixMs = 1798100700000;  // 24.12.2026 08:25 UTC
    // Warsaw is one hour ahead of UTC in December, so 08:25 becomes 09:25. EXPECT, unlike ASSERT,
    // goes on after a failure, so the zone is restored in either case.
    EXPECT_EQ(StartWords(r), "24.12.2026 09:25");
    // A TZ that was not set is removed again, since an empty value would not be the same as none.
    old ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
}

}  // namespace
