#include "report/Period.h"
#include "report/Report.h"

ReportInput LoadReportInput(ResultsStore& store, const Patient& patient, const Period& period, bool withAnswers) {
    ReportInput in;
    in.patient = patient;
    in.history = store.History(patient.id, period.filter);
    in.from = period.from;
    in.to = period.to;
    // A goal is met (or not) over the whole history, whatever the period shows of it.
    const bool whole = period.from.empty() && period.to.empty();
    if (whole) {
        const GoalAnswers answers(store, patient.id);
        in.goals = GoalStatuses(store.Goals(patient.id), in.history, answers.Of());
    } else {
        in.goals = GoalStatusesOf(store, patient.id);
    }
    in.notes = store.Notes(patient.id);
    if (withAnswers) in.answers = store.Answers(patient.id, period.filter);
    return in;
}
