#pragma once
// A patient's history written for other programs and for people, one format per entry of a small
// table. A format takes the trainings one at a time, oldest first, so a history is never held
// whole to be written.
//
// For programs: "json", every field of every record under its name (the record's JSON line) with
// its summary in words, its note and the goals it met, and the patient's goals; "csv", the same
// fields as RFC 4180 rows (comma, CRLF, every text quoted, numbers as they are stored), the note
// and the goals met last.
//
// For people, the history's column table with Polish headings, one row per training and the
// settings it used: "xlsx", a workbook (sheets "Treningi", "Ustawienia", "Objaśnienia") with real
// dates and times, durations in minutes and rounded figures in number cells; "csv-pl", the same
// rows as CSV for a spreadsheet in the Polish locale (UTF-8 with a byte order mark, ";" between
// cells, a decimal comma, dates as "24.12.2026 20:15", texts quoted).
//
// Every spreadsheet output (each CSV, each workbook) keeps a text that a spreadsheet would take
// for a formula from being one: a text starting with "=", "+", "-", "@", a tab or a carriage
// return gets a leading apostrophe in a CSV and is a text cell in a workbook. JSON keeps every
// text exactly.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/Store.h"

struct GoalStatus;
struct HistoryMarks;

// What an export says about itself, before its trainings.
struct ExportHeading {
    Patient patient;
    std::string from, to;  // the period asked for, as given; empty for none
    int waiting = 0;       // the patient's trainings that wait in the fallback file
    // Beside the records (may be null): the notes and the goals met, by the trainings'
    // idempotency keys, and the patient's goals as they stand.
    const std::map<std::string, HistoryMarks>* marks = nullptr;
    const std::vector<GoalStatus>* goals = nullptr;
};

// The marks of a training, when the heading has any; null otherwise.
const HistoryMarks* MarksOf(const ExportHeading& heading, const TrainingRecord& record);

class HistoryWriter {
public:
    virtual ~HistoryWriter() = default;
    // The next training, oldest first.
    virtual void Add(const TrainingRecord& record) = 0;
    // After the last training: completes the output. Throws std::runtime_error when it cannot be
    // written.
    virtual void Finish() = 0;
};

struct ExportFormat {
    const char* name;  // the value of --format
    const char* what;  // one line for the usage text
    // Starts the output on `out` (a file opened for writing in binary, or standard output).
    std::unique_ptr<HistoryWriter> (*start)(const ExportHeading& heading, std::FILE* out);
};

// Every format, the default first.
const std::vector<ExportFormat>& ExportFormats();
// The format of that name, or null.
const ExportFormat* FindExportFormat(const std::string& name);
// "csv|json|..." for a usage line.
std::string ExportFormatNames();

// The formats for people (SheetExports.cpp).
std::unique_ptr<HistoryWriter> StartWorkbook(const ExportHeading& heading, std::FILE* out);
std::unique_ptr<HistoryWriter> StartPolishCsv(const ExportHeading& heading, std::FILE* out);

// A CSV cell of text: quoted, quotes doubled, and with a leading apostrophe when a spreadsheet
// would otherwise read the text as a formula.
std::string CsvText(const std::string& utf8);
// Whether a spreadsheet would read the text as a formula (it starts with "=", "+", "-", "@", a
// tab or a carriage return).
bool LooksLikeFormula(const std::string& text);
