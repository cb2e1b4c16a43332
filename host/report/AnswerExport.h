#pragma once
// A patient's answers as a tidy data set: one row per answer, one column per variable, in the way
// behavioural data sets are shared: a tab-separated table ("tsv", values "n/a" where there is
// none) beside a JSON file that describes every column under its name (what it means, its unit,
// its levels, what the reaction time is measured from). The same rows as RFC 4180 CSV ("csv"),
// or as one JSON object with the description and the rows ("json").
//
// Patients are named by their code (participant_id), never by their name. A text cell that a
// spreadsheet would read as a formula gets a leading apostrophe in the TSV and the CSV, as the
// history's exports do; JSON keeps every text exactly.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/Store.h"

// One column of the table: its name, what the description file says of it, and its cell.
struct AnswerColumn {
    const char* name;
    const char* description;
    const char* units;  // "" for none
    // The values a column of codes takes, each with its meaning; empty for others.
    std::vector<std::pair<const char*, const char*>> levels;
    // The cell of an answer: its text and whether it is a number (written bare); empty text: none.
    struct Cell {
        std::string text;
        bool number = false;
    };
    Cell (*cell)(const AnswerRecord& answer, const TrainingRecord& training, const Patient& patient);
};

// Every column, in the table's order.
const std::vector<AnswerColumn>& AnswerColumns();

// The description file's text: a JSON object with one member per column.
std::string AnswerDescriptionJson();

class AnswerWriter {
public:
    virtual ~AnswerWriter() = default;
    // The next answer, in the order of its training and its number; `training` is the one it belongs to.
    virtual void Add(const AnswerRecord& answer, const TrainingRecord& training) = 0;
    // Completes the output. Throws std::runtime_error when it cannot be written.
    virtual void Finish() = 0;
};

struct AnswerFormat {
    const char* name;  // the value of --format with --answers
    const char* what;
    std::unique_ptr<AnswerWriter> (*start)(const Patient& patient, std::FILE* out);
    bool described;  // the description goes into a file of its own beside the table
};
// Every format, the default first.
const std::vector<AnswerFormat>& AnswerFormats();
const AnswerFormat* FindAnswerFormat(const std::string& name);
std::string AnswerFormatNames();

// Hands `writer` every answer of the patient's trainings within the filter, each with its training
// (read first, so that no call of the store runs while answers are read), and finishes it.
void WriteAnswerRows(ResultsStore& store, const Patient& patient, const HistoryFilter& filter, AnswerWriter& writer);

// Where the description of the table `table` goes: beside it, ".tsv" (or whatever the name ends
// with) replaced by ".json": "sub-P0007_beh.tsv" -> "sub-P0007_beh.json".
std::string DescriptionFileFor(const std::string& table);
