#pragma once
// The parts of the printable report, each beginning on a page of its own and turning pages as it
// needs. The report draws them in the order of ReportParts(); a new part is a drawing function
// (in a file of its own beside these) added to that list.
#include <vector>

#include "report/Report.h"
#include "report/ReportPages.h"

namespace report {

struct ReportPart {
    void (*draw)(ReportPages& pages, const ReportInput& input);
    // Whether the report has this part at all; null: always.
    bool (*wanted)(const ReportInput& input);
};

// The first page (the patient, the period in a few lines, the last training in words, the plot),
// then the table of every training, its heading repeated on every page.
void HistoryPart(ReportPages& pages, const ReportInput& input);
// The goals with the date each was met, the attendance per ISO week over the period (gaps of
// more than two weeks shown) and the notes of the trainings.
void PlanPart(ReportPages& pages, const ReportInput& input);
// One page for the patient and the family: what was practised, how often, what went better, the
// next goal and the right answers per training, in large type and short sentences.
void FamilyPart(ReportPages& pages, const ReportInput& input);
// "Trudne słowa": per target word of the period's answers (the hardest first: times heard, share
// right, median and spread of the reaction time, the word most often chosen instead), then the
// reaction time per level over the trainings.
void WordsPart(ReportPages& pages, const ReportInput& input);
// "Pomyłki": heard X, chose Y, how often, the most frequent first.
void ConfusionsPart(ReportPages& pages, const ReportInput& input);
// What the table's columns mean (the score, the levels as the bar showed them, the reaction time,
// how trainings end) and the settings the trainings used.
void NotesPart(ReportPages& pages, const ReportInput& input);

// Every part, in the report's order.
const std::vector<ReportPart>& ReportParts();

// Whether a training counts for the report's headline figures: it had at least as many answers as
// the panel's minimum number of tasks (the module marks such a training with percent 99).
bool CountsForHeadline(const TrainingRecord& r);

}  // namespace report
