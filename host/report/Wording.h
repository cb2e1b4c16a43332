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
// A training's levels as the exercise's bar showed them (global level numbers: the pairs levels,
// then the collections'): the level it started at (the host's startLevel, 0 when not known), the
// lowest level it had answers on (the record's levelStart: the module keeps the smallest segment
// start) and the level of its last answer (levelStop). The lowest is told only when it lies below
// both. Long, with the material's names: "od 3 (pary, poziom 3) do 5 (kolekcje, poziom 1),
// najniżej 2 (pary, poziom 2)", "cały czas 3 (pary, poziom 3)", "do 5 (kolekcje, poziom 1)" (start
// not known); for a table's cell: "od 3 do 5, min. 2", "3", "do 5". "brak odpowiedzi" for a
// training without answers.
std::string LevelsWords(const TrainingRecord& r);
std::string LevelsCellWords(const TrainingRecord& r);

// The training's start, local time: "24.12.2026 20:15" (from the record's date, else from its
// wall-clock start).
std::string StartWords(const TrainingRecord& r);
std::string DayWords(const TrainingRecord& r);  // "24.12.2026"
// The start as the module's date (days since 30 December 1899, local time), made from the
// wall-clock start when the record has no date.
double StartDate(const TrainingRecord& r);

struct TrainingWords {
    std::string start;       // "24.12.2026 20:15"
    std::string duration;    // "12 min 05 s", with ", przerwy 1 min 10 s" when there were pauses
    std::string kind;        // "pary", "kolekcje", "pary i kolekcje"; "" when unknown
    std::string material;    // the archive and the kind: "kasia.dat (pary)"; either alone when the other is unknown
    std::string levels;      // LevelsWords
    std::string levelsCell;  // LevelsCellWords
    std::string answers;     // "15 odpowiedzi: 11 dobrych, 4 złe, 1 po czasie", "brak odpowiedzi"
    std::string right, wrong, late;  // the three counts alone, "-" without answers
    std::string replays;             // "3 powtórzenia"
    std::string score;               // "40", "-" without answers
    // "średnio 3,2 s, od 1 do 9 s"; "bez średniej: brak dobrych odpowiedzi; od 4 do 12 s";
    // "wszystkie po czasie"; "brak odpowiedzi". The module's mean counts right answers only.
    std::string reaction;
    std::string meanReaction;  // "3,2 s", "-" when there is none (no right answer in time)
    std::string ended;         // EndWords: "minął czas treningu", "przerwany klawiszem Esc", ...
    std::string endedCell;     // EndCellWords: "czas minął", "Esc", ...
};

TrainingWords DescribeTraining(const TrainingRecord& r);

// One paragraph for the host window after a training: "Trening 24.12.2026 20:15, 12 min 05 s,
// kasia.dat (pary): 15 odpowiedzi: 11 dobrych, 4 złe, 1 po czasie; poziomy od ... ; wynik 40; czas
// reakcji średnio 3,2 s ...; 3 powtórzenia; przeszedł cały materiał." or "... brak odpowiedzi;
// przerwany klawiszem Esc."
std::string TrainingSummary(const TrainingRecord& r);
// The same without the leading "Trening ".
std::string TrainingStory(const TrainingRecord& r);
