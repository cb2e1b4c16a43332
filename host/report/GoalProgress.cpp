/*
 * Decides whether and at which training a patient's goals were met, and words the outcome in
 * Polish. Trainings go oldest first through a GoalRun, which gets a verdict for each from its
 * single answers, or from the record's summary when there are none, and counts the meeting ones in
 * a row. EvaluateGoal does this for one goal; GoalStatuses and GoalStatusesOf do it for several in
 * a single pass. The statuses then feed the marks in the history and the goal lines on the plot,
 * while ReadTypedGoal checks a goal before it is taken over.
 */
#include "report/GoalProgress.h"

#include <algorithm>
#include <cmath>

#include "report/HistoryColumns.h"
#include "report/Period.h"
#include "report/PlotModel.h"
#include "report/Wording.h"
#include "store/AnswerRecord.h"
#include "store/Store.h"
#include "toolkit/SysUtils.h"

namespace {

// Comparisons of a measured value with a threshold typed by a person keep clear of rounding.
constexpr double kSlack = 1e-9;

// A record without level counts cannot tell which kind a running level is, so goals bound to one
// kind pass over such a training.
bool KindKnown(const TrainingRecord& r) {
    return r.pairLevels + r.collectionLevels > 0;
}

// Whether a running level number is of the goal's kind of material.
bool OfKind(int level, const Goal& g, const TrainingRecord& r) {
    // Running numbers go through the pairs levels first and the collections levels after them:
    // with 10 and 5 of them, 1-10 are pairs and 11-15 collections.
    switch (g.kind) {
        case LevelKind::Pairs:
            return level >= 1 && level <= r.pairLevels;
        case LevelKind::Collections:
            return level > r.pairLevels && level <= r.pairLevels + r.collectionLevels;
        case LevelKind::Any:
            break;
    }
    return true;
}

// Whether answers on a running level number count for the goal: of its kind and at its level or higher.
bool LevelCounts(int level, const Goal& g, const TrainingRecord& r) {
    if (!OfKind(level, g, r)) return false;
    // A collections goal counts its level within the collections, so with 10 pairs levels the
    // running level 12 is compared as 2.
    const int own = g.kind == LevelKind::Collections ? level - r.pairLevels : level;
    return own >= g.level;
}

// The list must not be empty, since the even branch would index before its start. It is taken by
// value because sorting reorders it; 1, 2, 3, 4 gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool Reaches(const Goal& g, int right, int total, double reaction) {
    // The share is compared multiplied out: 16 right of 20 against 80 % is 1600 against 1600,
    // which the slack keeps on the passing side. No answers never reach a share.
    if (g.measure == GoalMeasure::Share) return total > 0 && 100.0 * right >= g.threshold * total - kSlack;
    return std::isfinite(reaction) && reaction <= g.threshold + kSlack;
}

// `counts` tells whether the training takes part in the run at all, `meets` whether it lengthens
// or breaks it.
struct Verdict {
    bool counts = false;
    bool meets = false;
};

Verdict FromAnswers(const Goal& g, const TrainingRecord& r, const std::vector<GoalAnswer>& answers) {
    Verdict v;
    if (g.kind != LevelKind::Any && !KindKnown(r)) return v;
    int right = 0, total = 0;
    std::vector<double> reactions;
    for (const GoalAnswer& a : answers) {
        // The kind alone makes a training count; the level decides only which answers are
        // measured. A training of the right kind but wholly below the goal's level therefore
        // breaks a run, while one of another kind leaves it as it was.
        if (OfKind(a.level, g, r)) v.counts = true;
        if (!LevelCounts(a.level, g, r)) continue;
        ++total;
        if (a.right) ++right;
        // A timed-out answer has no place in the median, but it stays in the total for the share.
        if (!a.timedOut) reactions.push_back(a.reactionSeconds);
    }
    if (g.measure == GoalMeasure::Share) {
        v.meets = Reaches(g, right, total, 0);
    } else {
        // With every answer timed out the goal is not met, and Median is not called on an empty
        // list.
        v.meets = !reactions.empty() && Reaches(g, 0, 0, Median(reactions));
    }
    return v;
}

Verdict FromRecord(const Goal& g, const TrainingRecord& r) {
    Verdict v;
    if (g.kind != LevelKind::Any && !KindKnown(r)) return v;
    v.counts = OfKind(r.levelStart, g, r) || OfKind(r.levelStop, g, r);
    if (!v.counts) return v;
    // The record tells the lowest level that had answers and the last one; pairs levels come before
    // the collections levels, so both of one kind mean (nearly always) every answer was of it.
    const bool everyAnswerCounts = LevelCounts(r.levelStart, g, r) && OfKind(r.levelStop, g, r);
    // The record's totals cannot be split by level. If some answers may lie below the goal's level
    // or be of another kind, the training counts but does not meet: for a goal at level 3, one
    // with levelStart 2 breaks the run.
    if (!everyAnswerCounts) return v;
    if (g.measure == GoalMeasure::Share) {
        v.meets = Reaches(g, r.correct, r.total, 0);
    } else {
        // The record has no single reactions, so meanReaction stands in for the median used on the
        // answers path.
        v.meets = r.timeExp < r.total && Reaches(g, 0, 0, r.meanReaction);
    }
    return v;
}

std::string Decimal(double value) {
    return ScoreWords(value);
}

const char* CountWord(int n) {
    static const char* const words[] = {"zero",  "jeden",  "dwa",   "trzy",     "cztery",  "pięć",
                                        "sześć", "siedem", "osiem", "dziewięć", "dziesięć"};
    // Null above ten tells the caller to write digits instead.
    return n >= 0 && n <= 10 ? words[n] : nullptr;
}

}  // namespace

GoalFault ReadTypedGoal(const TypedGoal& typed, Goal& goal) {
    // All changes go into a copy, so `goal` stays untouched on any fault. Starting from `goal`
    // keeps the fields that the form does not carry.
    Goal g = goal;
    g.measure = typed.measure;
    try {
        g.threshold = StrToFloat(typed.threshold);
    } catch (const std::exception&) {
        return GoalFault::Threshold;
    }
    // A share is bounded by 100 percent, a reaction time by 600 seconds; zero is refused for both.
    const double most = typed.measure == GoalMeasure::Share ? 100 : 600;
    if (!std::isfinite(g.threshold) || g.threshold <= 0 || g.threshold > most) return GoalFault::Threshold;
    if (!TryStrToInt(Trim(typed.level), g.level) || g.level < 1 || g.level > 99) return GoalFault::Level;
    g.kind = typed.kind;
    g.inARow = 1;
    if (!Trim(typed.inARow).empty() && (!TryStrToInt(Trim(typed.inARow), g.inARow) || g.inARow < 1 || g.inARow > 99))
        return GoalFault::InARow;
    // Cleared first, so that a field left blank removes the day the goal had before.
    g.fromDay.clear();
    g.targetDay.clear();
    if (!Trim(typed.fromDay).empty()) {
        std::optional<std::string> day = ReadDay(typed.fromDay);
        if (!day) return GoalFault::FromDay;
        g.fromDay = *day;
    }
    if (!Trim(typed.targetDay).empty()) {
        std::optional<std::string> day = ReadDay(typed.targetDay);
        if (!day) return GoalFault::TargetDay;
        g.targetDay = *day;
    }
    // The days are compared as text, so ReadDay must answer a form that sorts by date. The same
    // day for both is accepted.
    if (!g.fromDay.empty() && !g.targetDay.empty() && g.targetDay < g.fromDay) return GoalFault::TargetBeforeFrom;
    goal = g;
    return GoalFault::None;
}

// The goal's own day wins, then the day it was stored, then the day it was made. An empty answer
// means no lower limit, and GoalRun::Add then skips its check of the day.
std::string GoalFromDay(const Goal& goal) {
    if (!goal.fromDay.empty()) return goal.fromDay;
    if (goal.storedUnixMs > 0) return DayText(LocalDayOfUnixMs(goal.storedUnixMs));
    if (goal.madeUnixMs > 0) return DayText(LocalDayOfUnixMs(goal.madeUnixMs));
    return "";
}

GoalRun::GoalRun(const Goal& goal) : goal_(goal), from_(GoalFromDay(goal)), needed_(std::max(1, goal.inARow)) {}

// Returns true once at most, for the training that completes the run; after that each call returns
// false. Trainings must come oldest first.
bool GoalRun::Add(const TrainingRecord& r, const std::vector<GoalAnswer>* answers) {
    // Skipped trainings take an index too, so metAt points into the whole history as it was handed
    // over.
    const int index = seen_++;
    if (progress_.Met() || r.total <= 0) return false;
    if (!from_.empty() && DayText(StartDate(r)) < from_) return false;
    const Verdict v = answers && !answers->empty() ? FromAnswers(goal_, r, *answers) : FromRecord(goal_, r);
    // The run is left as it is, so trainings of another kind may lie between those "in a row".
    if (!v.counts) return false;
    ++progress_.counted;
    // With 3 needed, the verdicts yes, yes, no, yes, yes, yes give runs of 1, 2, 0, 1, 2, 3, and
    // metAt is 5.
    progress_.run = v.meets ? progress_.run + 1 : 0;
    if (progress_.run < needed_) return false;
    progress_.metAt = index;
    progress_.run = 0;
    return true;
}

GoalProgress EvaluateGoal(const Goal& goal, const std::vector<TrainingRecord>& history, const AnswersOf& answers) {
    GoalRun run(goal);
    for (const TrainingRecord& r : history)
        if (run.Add(r, answers ? answers(r) : nullptr)) break;
    return run.Progress();
}

// Turns the goal's own level into a running one, or 0 if the material has no such level. With 10
// pairs and 5 collections levels, collections level 3 becomes 13 and level 6 becomes 0. A goal of
// any kind is not checked against the counts.
int GoalRunningLevel(const Goal& goal, int pairLevels, int collectionLevels) {
    switch (goal.kind) {
        case LevelKind::Pairs:
            return pairLevels > 0 && goal.level <= pairLevels ? goal.level : 0;
        case LevelKind::Collections:
            return collectionLevels > 0 && goal.level <= collectionLevels ? pairLevels + goal.level : 0;
        case LevelKind::Any:
            break;
    }
    return goal.level;
}

std::string GoalWords(const Goal& goal) {
    std::string text = goal.measure == GoalMeasure::Share
                           ? "co najmniej " + Decimal(goal.threshold) + " % dobrych odpowiedzi"
                           : "mediana czasu reakcji najwyżej " + ReactionSecondsWords(goal.threshold);
    text += " na poziomie " + std::to_string(goal.level) + " lub wyższym";
    if (goal.kind != LevelKind::Any) text += std::string(" (") + KindWord(goal.kind) + ")";
    const int n = std::max(1, goal.inARow);
    text += n == 1 ? ", w jednym treningu" : ", w " + std::to_string(n) + " treningach z rzędu";
    return text;
}

std::string GoalPlainWords(const Goal& goal) {
    std::string text;
    if (goal.measure == GoalMeasure::Share) {
        // Whole tens are told out of ten and the rest out of a hundred: 80 gives "8 na 10", while
        // 85 is 8.5 tenths and stays out of 100.
        const double tenths = goal.threshold / 10.0;
        const bool inTens = std::fabs(tenths - std::round(tenths)) < kSlack;
        text = "Wskazać dobrze co najmniej " +
               (inTens ? std::to_string(static_cast<int>(std::lround(tenths))) + " na 10"
                       : Decimal(goal.threshold) + " na 100") +
               " obrazków";
    } else {
        // Polish takes "sekundy" after 1 and after a fraction, "sekund" after the other whole
        // numbers.
        const bool whole = std::fabs(goal.threshold - std::round(goal.threshold)) < kSlack;
        const bool one = whole && std::lround(goal.threshold) == 1;
        text = "Wskazywać obrazek zwykle w ciągu " + Decimal(goal.threshold) + (one || !whole ? " sekundy" : " sekund");
    }
    text += " na poziomie " + std::to_string(goal.level) + " lub trudniejszym";
    if (goal.kind == LevelKind::Pairs) text += ", w ćwiczeniu z parami słów";
    if (goal.kind == LevelKind::Collections) text += ", w ćwiczeniu z grupami słów";
    const int n = std::max(1, goal.inARow);
    if (n > 1) {
        const char* word = CountWord(n);
        text += ", " + (word ? std::string(word) : std::to_string(n)) + " razy z rzędu";
    }
    return text + ".";
}

std::string GoalStateWords(const GoalProgress& progress, const std::vector<TrainingRecord>& history) {
    // metAt is an index, so `history` must be the same list, in the same order, that the goal was
    // evaluated on.
    if (!progress.Met() || progress.metAt >= static_cast<int>(history.size())) return "nie osiągnięty";
    return "osiągnięty " + DayWords(history[progress.metAt]);
}

namespace {

// The statuses of `goals` from the trainings `each` hands over one at a time, oldest first.
std::vector<GoalStatus> Statuses(const std::vector<Goal>& goals,
                                 const std::function<void(const std::function<void(const TrainingRecord&)>&)>& each,
                                 const AnswersOf& answers) {
    // `out` and `runs` grow together, so one index names a goal's status and its run.
    std::vector<GoalStatus> out;
    std::vector<GoalRun> runs;
    for (const Goal& g : goals) {
        GoalStatus s;
        s.goal = g;
        s.number = static_cast<int>(out.size()) + 1;
        out.push_back(std::move(s));
        runs.emplace_back(g);
    }
    each([&](const TrainingRecord& r) {
        // Looked up once for each training and shared by all the goals.
        const std::vector<GoalAnswer>* these = answers ? answers(r) : nullptr;
        for (size_t i = 0; i < runs.size(); ++i)
            if (runs[i].Add(r, these)) {
                // Key, date and wording are copied while the record is at hand, so the whole
                // history need not be kept in memory.
                out[i].metTrainingKey = r.idempotencyKey;
                out[i].metDate = StartDate(r);
                out[i].state = "osiągnięty " + DayWords(r);
            }
    });
    for (size_t i = 0; i < runs.size(); ++i) {
        out[i].progress = runs[i].Progress();
        if (!out[i].progress.Met()) out[i].state = "nie osiągnięty";
    }
    return out;
}

}  // namespace

std::vector<GoalStatus> GoalStatuses(const std::vector<Goal>& goals, const std::vector<TrainingRecord>& history,
                                     const AnswersOf& answers) {
    return Statuses(
        goals,
        [&](const std::function<void(const TrainingRecord&)>& take) {
            for (const TrainingRecord& r : history) take(r);
        },
        answers);
}

std::vector<GoalStatus> GoalStatusesOf(ResultsStore& store, int64_t patientId) {
    const std::vector<Goal> goals = store.Goals(patientId);
    // Returns before any answers are read, as a patient without goals needs none.
    if (goals.empty()) return {};
    // Must outlive the call below, because the function from Of() points back into this object.
    const GoalAnswers answers(store, patientId);
    return Statuses(
        goals,
        [&](const std::function<void(const TrainingRecord&)>& take) {
            store.EachTraining(patientId, {}, [&](TrainingRecord& r) { take(r); });
        },
        answers.Of());
}

GoalAnswers::GoalAnswers(ResultsStore& store, int64_t patientId) {
    store.EachAnswer(patientId, {}, [&](AnswerRecord& a) {
        GoalAnswer g;
        g.level = a.levelPosition;
        g.right = a.correct != 0;
        g.timedOut = a.timedOut != 0;
        // Thresholds are in seconds, so milliseconds are converted; a negative time becomes 0.
        g.reactionSeconds = std::max(0, a.reactionMs) / 1000.0;
        byTraining_[a.trainingKey].push_back(g);
    });
}

AnswersOf GoalAnswers::Of() const {
    // The function holds `this` and answers pointers into the map, so it must not be used after
    // the GoalAnswers is gone. Null for a training without answers sends GoalRun to the record's
    // summary.
    return [this](const TrainingRecord& r) -> const std::vector<GoalAnswer>* {
        auto it = byTraining_.find(r.idempotencyKey);
        return it == byTraining_.end() ? nullptr : &it->second;
    };
}

std::map<std::string, HistoryMarks> MarksByTraining(const std::vector<GoalStatus>& goals,
                                                    const std::vector<TrainingNote>& notes) {
    // Only trainings with a note or a met goal get an entry. Of several notes on one training the
    // last replaces the others.
    std::map<std::string, HistoryMarks> marks;
    for (const TrainingNote& n : notes)
        if (!n.text.empty()) marks[n.trainingKey].note = n.text;
    for (const GoalStatus& g : goals)
        if (!g.metTrainingKey.empty()) marks[g.metTrainingKey].goalsMet.push_back(g.number);
    return marks;
}

void AddGoalLines(PlotModel& model, const std::vector<GoalStatus>& goals, const std::vector<TrainingRecord>& history) {
    // The last record that tells its level counts decides. If none does, both stay 0 and only
    // goals of any kind get a line.
    int pairs = 0, collections = 0;
    for (const TrainingRecord& r : history)
        if (r.pairLevels + r.collectionLevels > 0) {
            pairs = r.pairLevels;
            collections = r.collectionLevels;
        }
    for (const GoalStatus& s : goals) {
        const int level = GoalRunningLevel(s.goal, pairs, collections);
        if (level <= 0) continue;
        PlotGoal line;
        line.label = "cel " + std::to_string(s.number);
        line.y = PlotLevelY(model, level);
        const std::string from = GoalFromDay(s.goal);
        line.fromX = std::max(0.0, from.empty() ? 0.0 : PlotX(model, DayNumber(from)));
        // The plot's width runs from 0 to 1. One day is added so that the line covers the whole
        // target day; without a target it runs to the right edge.
        line.toX = s.goal.targetDay.empty() ? 1.0 : std::min(1.0, PlotX(model, DayNumber(s.goal.targetDay) + 1));
        // Drops a line that lies wholly outside the plotted time or has no length left after
        // clamping.
        if (line.fromX >= 1.0 || line.toX <= 0.0 || line.toX <= line.fromX) continue;
        for (const TrainingRecord& r : history)
            if (!s.metTrainingKey.empty() && r.idempotencyKey == s.metTrainingKey && r.total > 0) {
                line.met = true;
                line.metX = PlotX(model, StartDate(r));
                // The mark sits at the level where the training stopped, which can differ from the
                // height of the goal's line.
                line.metY = PlotLevelY(model, r.levelStop);
            }
        model.goals.push_back(line);
    }
}
