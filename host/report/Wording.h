#pragma once
// A training in a therapist's words (Polish, UTF-8): what the history table, the last training's
// line, the exports' readable columns and the report show. "brak odpowiedzi" stands where the
// module's figures of a training without answers (levels 100..0, reactions 60/0/0 s) mean
// nothing; a level is named as the material calls it ("kolekcje, poziom 2") beside the module's
// running level number; times are minutes and seconds.
#include <string>

#include "store/TrainingRecord.h"

// Polish number agreement: `one` for 1, `few` for 2-4, 22-24, ... (not 12-14), `many` otherwise.
// Plural(5, "odpowiedź", "odpowiedzi", "odpowiedzi") == "5 odpowiedzi".
std::string Plural(long long n, const char* one, const char* few, const char* many);
// The form alone: PluralForm(3, "czeka", "czekają", "czeka") == "czekają".
const char* PluralForm(long long n, const char* one, const char* few, const char* many);

// Whole seconds as "45 s", "2 min 05 s", "1 h 02 min 05 s".
std::string SecondsWords(long long seconds);
// A duration in days (the module's unit) in the same words, rounded to the second.
std::string DurationWords(double days);
// "3 s", "3,5 s": a reaction time in seconds with at most one decimal, a decimal comma.
std::string ReactionSecondsWords(double seconds);
// A score with at most one decimal and a decimal comma: "40", "-12,5".
std::string ScoreWords(double score);

// The module's running level number n named as the material calls it: "pary, poziom 2" when
// n <= pairLevels, else "kolekcje, poziom n - pairLevels". Empty when the counts are unknown
// (0) or n lies outside them.
std::string MaterialLevelWords(int level, int pairLevels, int collectionLevels);
// "6 (kolekcje, poziom 2)", or "6" when the material's name for it is unknown.
std::string LevelWords(int level, int pairLevels, int collectionLevels);
// The levels from one to another in few words, for a table's narrow cell: "pary 2",
// "pary 1 - 3", "pary 2 - kolekcje 1"; the running numbers ("2 - 6") when the material's names
// for them are unknown.
std::string LevelRangeWords(int from, int to, int pairLevels, int collectionLevels);

// The training's start, local time: "24.12.2026 20:15" (from the record's date, else from its
// wall-clock start).
std::string StartWords(const TrainingRecord& r);
std::string DayWords(const TrainingRecord& r);  // "24.12.2026"
// The start as the module's date (days since 30 December 1899, local time), made from the
// wall-clock start when the record has no date.
double StartDate(const TrainingRecord& r);

struct TrainingWords {
    std::string start;               // "24.12.2026 20:15"
    std::string duration;            // "12 min 05 s", with ", przerwy 1 min 10 s" when there were pauses
    std::string material;            // "pary", "kolekcje", "pary i kolekcje"; "" when unknown
    std::string levels;              // "od 2 (pary, poziom 2) do 6 (kolekcje, poziom 2)", "2", "brak odpowiedzi"
    std::string answers;             // "15 odpowiedzi: 11 dobrych, 4 złe, 1 po czasie", "brak odpowiedzi"
    std::string right, wrong, late;  // the three counts alone, "-" without answers
    std::string replays;             // "3 powtórzenia"
    std::string score;               // "40", "-" without answers
    std::string reaction;            // "średnio 3,2 s (od 1 do 9 s)", "brak odpowiedzi", "wszystkie po czasie"
    std::string meanReaction;        // "3,2 s", "-" when there is none
    std::string ended;               // "ukończony" or "przerwany"
};

TrainingWords DescribeTraining(const TrainingRecord& r);

// One paragraph for the host window after a training: "Trening 24.12.2026 20:15, 12 min 05 s:
// 15 odpowiedzi: 11 dobrych, 4 złe, 1 po czasie; poziomy od ... ; wynik 40; średnio 3,2 s ...;
// ukończony." or "... brak odpowiedzi; przerwany."
std::string TrainingSummary(const TrainingRecord& r);
// The same without the leading "Trening ".
std::string TrainingStory(const TrainingRecord& r);
