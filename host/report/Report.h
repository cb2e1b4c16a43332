#pragma once
// The printable one-patient report: a PDF (A4 landscape) through cairo, made of parts that each
// begin on a new page (report/ReportParts.h). The first page names the patient and the period, sums
// the trainings up in a few lines, tells the last training in plain words and shows the plot of
// score and level; the table of every training (one row each, in the history's wording) starts
// below it and goes on over as many pages as it needs, its heading repeated. The notes explain the
// columns and list the settings used. The goals with the dates they were met, the attendance per
// week and the notes of the trainings follow the table, then the words of the answers ("Trudne
// słowa", "Pomyłki"); the last page is for the patient and the family, in large type and plain
// words. Every page is numbered "strona N z M".
#include <string>
#include <vector>

#include "report/GoalProgress.h"
#include "store/Store.h"

struct ReportInput {
    Patient patient;
    std::vector<TrainingRecord> history;  // oldest first
    // Trainings of this patient that wait in the fallback file and are not in `history`.
    int waiting = 0;
    // The period asked for ("YYYY-MM-DD", "" for an open end): the attendance runs over its weeks.
    std::string from, to;
    // The patient's goals as they stand over the whole history (GoalStatuses), and the notes of the
    // trainings that stand.
    std::vector<GoalStatus> goals;
    std::vector<TrainingNote> notes;
    // The answers of the period's trainings (the pages "Trudne słowa" and "Pomyłki"); read only
    // when asked for.
    std::vector<AnswerRecord> answers;
};

struct Period;

// What the report (and the window's history page) shows of a patient over a period: the trainings
// of the period, the goals as they stand over the whole history, the notes, the period's days, and
// with `withAnswers` the answers of the period's trainings. The one reading of a period for both
// (`waiting` is left 0). Throws StoreError.
ReportInput LoadReportInput(ResultsStore& store, const Patient& patient, const Period& period,
                            bool withAnswers = false);

// Answers the number of pages. Throws std::runtime_error naming the file when it cannot be written.
int WriteReportPdf(const std::string& file, const ReportInput& input);
