#pragma once
// Whether and where a patient's stored trainings met a goal, and the goal in a therapist's and in
// a family's words.
//
// The rule, in the order of the trainings' starts:
// - A training counts for a goal when it started on the goal's first day or later, had answers,
//   and - for a goal of one kind of material - had answers on that kind's levels. Every other
//   training is passed over: it neither meets the goal nor breaks a run.
// - A training that counts meets the goal when its answers on the levels that count (level >=
//   the goal's, of its kind) reach the threshold: a share of right answers of at least P %, or a
//   median reaction time (from the end of the word to the click or key) of at most T seconds over
//   the answers that did not time out.
//   With the training's answers one by one (GoalAnswer), exactly those answers are taken. With
//   the training's record alone, it meets the goal only when every answer was on a level that
//   counts (its lowest level reached the goal's level, and for a kind its last one is of the
//   kind), and then the record's share of right answers, or its mean reaction time in place of
//   the median, is compared.
// - The goal is met at the training that completes the first run of `inARow` trainings in a row
//   that meet it; a counting training that does not meet it ends the run. Once met, a goal stays
//   met at that training.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "store/Goal.h"
#include "store/TrainingRecord.h"

class ResultsStore;
struct AnswerRecord;
struct HistoryMarks;
struct PlotModel;

// One answer of a training, as the goal's rule reads it.
struct GoalAnswer {
    int level = 0;  // the running level number, as the record's levelStart counts levels
    bool right = false;
    bool timedOut = false;
    double reactionSeconds = 0;
};

// The answers of a training one by one, when the store has them; null when it has not.
using AnswersOf = std::function<const std::vector<GoalAnswer>*(const TrainingRecord&)>;

// The answers of a patient's trainings as the rule reads them, read once from a store: the level
// as the bar showed it, right or not, timed out or not, and the reaction in seconds from the end
// of the word to the click or key (0 when it came before the word had ended).
class GoalAnswers {
public:
    GoalAnswers(ResultsStore& store, int64_t patientId);
    // Valid while this object lives.
    AnswersOf Of() const;

private:
    std::map<std::string, std::vector<GoalAnswer>> byTraining_;
};

struct GoalProgress {
    int metAt = -1;   // the index into the history of the training that met the goal; -1: not met
    int run = 0;      // while not met: how many trainings of the present run meet it
    int counted = 0;  // trainings that counted for the goal
    bool Met() const { return metAt >= 0; }
};

// The rule worked out one training at a time, oldest first, so a long history need not be held.
class GoalRun {
public:
    explicit GoalRun(const Goal& goal);
    // The next training (with its answers, or null); true when it is the one that met the goal.
    bool Add(const TrainingRecord& training, const std::vector<GoalAnswer>* answers = nullptr);
    const GoalProgress& Progress() const { return progress_; }

private:
    Goal goal_;
    std::string from_;
    int needed_;
    int seen_ = 0;
    GoalProgress progress_;
};

// `history` oldest first, as the store gives it.
GoalProgress EvaluateGoal(const Goal& goal, const std::vector<TrainingRecord>& history, const AnswersOf& answers = {});

// A goal as a person types it, in the window's form or on the command line.
struct TypedGoal {
    GoalMeasure measure = GoalMeasure::Share;
    std::string threshold;  // percent above 0 and at most 100, or seconds above 0 and at most 600 ("87,5", "2.5")
    std::string level;      // 1 to 99
    LevelKind kind = LevelKind::Any;
    std::string inARow;              // 1 to 99; "" for 1
    std::string fromDay, targetDay;  // as ReadDay takes them; "" for none
};
enum class GoalFault { None, Threshold, Level, InARow, FromDay, TargetDay, TargetBeforeFrom };
// Sets the measure, threshold, level, kind, run and days of `goal` when the typed values make a
// goal; otherwise says which value is wrong (the caller words it) and leaves `goal` as it was.
GoalFault ReadTypedGoal(const TypedGoal& typed, Goal& goal);

// The day the goal's trainings count from, "YYYY-MM-DD": its own first day, else the day the store
// took it (local time).
std::string GoalFromDay(const Goal& goal);

// The running level number at which the goal's levels begin for a material with these counts
// (for the plot's goal line); 0 when the material's counts do not tell.
int GoalRunningLevel(const Goal& goal, int pairLevels, int collectionLevels);

// "co najmniej 80 % dobrych odpowiedzi na poziomie 4 lub wyższym (pary), 3 treningi z rzędu"
// (a therapist's words, without the dates).
std::string GoalWords(const Goal& goal);
// The same for the patient and the family: whole sentences, no signs or shortened words.
// "Wskazać dobrze co najmniej 8 na 10 obrazków na poziomie 4 lub trudniejszym, trzy razy z rzędu."
std::string GoalPlainWords(const Goal& goal);
// "osiągnięty 12.12.2026" or "nie osiągnięty".
std::string GoalStateWords(const GoalProgress& progress, const std::vector<TrainingRecord>& history);

// A patient's goal as every page shows it: its number in the list, whether and where it was met
// over the patient's whole history.
struct GoalStatus {
    Goal goal;
    int number = 0;  // from 1, in the order the goals were set
    GoalProgress progress;
    std::string metTrainingKey;  // the idempotency key of the training that met it; "" when not met
    double metDate = 0;          // that training's start (days since 1899-12-30)
    std::string state;           // GoalStateWords
};

// `goals` in the order they were set, `history` the patient's whole history, oldest first.
std::vector<GoalStatus> GoalStatuses(const std::vector<Goal>& goals, const std::vector<TrainingRecord>& history,
                                     const AnswersOf& answers = {});
// The same for the patient's standing goals in `store`, its trainings read one at a time, with
// the answers the store keeps.
std::vector<GoalStatus> GoalStatusesOf(ResultsStore& store, int64_t patientId);

// What the history's rows show beside the records (report/HistoryColumns.h), by the trainings'
// idempotency keys: the notes that stand and the goals each training met.
std::map<std::string, HistoryMarks> MarksByTraining(const std::vector<GoalStatus>& goals,
                                                    const std::vector<TrainingNote>& notes);

// The goals' lines on a plot made of `history` (the trainings it shows): each standing goal at its
// level from its first day (or the left end) to its target day (or the right end), marked where it
// was met when that training is in the plot.
void AddGoalLines(PlotModel& model, const std::vector<GoalStatus>& goals, const std::vector<TrainingRecord>& history);
