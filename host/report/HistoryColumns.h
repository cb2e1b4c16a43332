#pragma once
// The columns of a patient's history as a person reads them: one table for the window's history
// page, the printed report and the spreadsheet exports, so that a column has one heading and one
// way of being worked out wherever it appears. Each output takes the columns marked for it, in the
// table's order.
//
// A cell carries the text a person reads (UTF-8, in the history's wording) and, for a
// spreadsheet, its value: a number (with the decimals to show) or a date and time (days since
// 30 December 1899, local time, as the module counts them). An empty cell leaves a sheet's cell
// empty; its text may still be "-" for a figure the training does not have.
#include <string>
#include <vector>

#include "report/Wording.h"
#include "store/TrainingRecord.h"

enum HistoryOutput : unsigned {
    kHistoryWindow = 1,  // the window's history table (narrow: about 770 pixels for all columns)
    kHistoryReport = 2,  // the report's table (A4 landscape)
    kHistorySheet = 4,   // the spreadsheet exports: one row per training
};

struct HistoryCell {
    enum class Kind { Empty, Text, Number, DateTime };
    Kind kind = Kind::Empty;
    std::string text;  // what a person reads
    double value = 0;  // Number: the value; DateTime: days since 30 December 1899
    int decimals = 0;  // Number: decimals a sheet shows (0 for a count)
};

// What the history shows beside a training's record (report/GoalProgress.h, MarksByTraining).
struct HistoryMarks {
    std::string note;           // the note that stands for it (UTF-8); "" for none
    std::vector<int> goalsMet;  // the numbers of the goals it met
};

// One training as the columns see it.
struct HistoryRow {
    const TrainingRecord& record;
    const TrainingWords& words;           // DescribeTraining(record)
    int number;                           // its place in the listing, from 1
    const HistoryMarks* marks = nullptr;  // null: no note, no goal met
};

struct HistoryColumn {
    const char* heading;  // UTF-8: the same in the window, the report and the sheets
    // A sheet's number in this unit gets it after the heading ("Czas [min]"); null for none.
    const char* unit;
    unsigned outputs;    // HistoryOutput bits
    int windowWidth;     // pixels in the window's table
    double reportWidth;  // points in the report's table
    bool alignRight;     // numbers stand right-aligned in the report
    HistoryCell (*cell)(const HistoryRow& row);
};

// Every column, in the order the outputs show them.
const std::vector<HistoryColumn>& HistoryColumns();
// The columns one output shows.
std::vector<const HistoryColumn*> HistoryColumnsFor(HistoryOutput output);
// The heading a sheet gives the column: the heading and its unit ("Czas [min]").
std::string SheetHeading(const HistoryColumn& column);

// What a column means, for the columns whose meaning is not plain, and what the report's headline
// figures count: the report's notes and a workbook's sheet of notes.
struct HistoryNote {
    const char* term;         // a heading, or what the note is about
    const char* meaning;      // a sentence or a few, UTF-8
    bool reportOnly = false;  // about the report's pages, not about a column
};
const std::vector<HistoryNote>& HistoryNotes();
