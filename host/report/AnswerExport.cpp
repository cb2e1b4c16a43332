/*
 * Turns a patient's stored answers into rows of a TSV, CSV or JSON export. One table of columns
 * drives everything: each entry holds a name, a description and a function that computes its cell
 * from the answer, its training and the patient, so headers, rows and the description stay in
 * step. A cell is computed without regard to the format, and the writer then decides how a number,
 * a text or a missing value looks. A writer puts out its opening on construction, one row per Add,
 * and its ending in Finish, which has to come last.
 */
#include "report/AnswerExport.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "report/ExportOutput.h"
#include "report/HistoryExport.h"
#include "report/Wording.h"
#include "toolkit/SysUtils.h"

namespace {

using nlohmann::ordered_json;
using Cell = AnswerColumn::Cell;

// Marks the cell as a number, so the writers put it out bare, without quoting or a formula check.
Cell Number(long long n) {
    return {std::to_string(n), true};
}
// An empty string gives the same cell as None(), so an empty text is exported as a missing value.
Cell Text(const std::string& s) {
    return {s, false};
}
// The empty text is the mark of a missing value: "n/a" in TSV, an empty field in CSV, null in
// JSON.
Cell None() {
    return {};
}

// A local date and time of the module's clock (days since 30 December 1899) in ISO 8601 with
// milliseconds: "2027-01-03T10:15:02.345".
Cell Moment(double dateTime) {
    // Zero or a negative date counts as not recorded and becomes a missing value.
    if (dateTime <= 0) return None();
    // Rounded to the millisecond first, so 59.9996 s does not read as 59.999 s of the minute before.
    const double ms = std::round(dateTime * 86400000.0) / 86400000.0;
    int y, mo, d, h, mi, s, milli;
    // Date and time are both taken from the same rounded value, so 23:59:59.9996 becomes
    // 00:00:00.000 of the next day rather than midnight of the old one.
    DecodeDate(ms, y, mo, d);
    DecodeTime(ms, h, mi, s, milli);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s, milli);
    return Text(buf);
}

// The word on a tile numbered from 0, or none outside the task's tiles. With a tileCount of 2,
// tile 1 gives a word and tile 2 gives none. The test for a negative tile has to come before the
// cast to size_t, which would turn -1 into a huge index; the test against kAnswerTiles keeps a
// tileCount that is too large from reading past the array.
Cell Word(const AnswerRecord& a, int tile) {
    if (tile < 0 || tile >= a.tileCount || tile >= kAnswerTiles) return None();
    return Text(a.tileWords[static_cast<size_t>(tile)]);
}

// The order matters: the input code of an answer, less one, is the index here. The list also
// supplies the levels of the "input" column, so it must stand before kColumns, which copies it
// during static initialisation.
const std::vector<std::pair<const char*, const char*>> kInputs = {
    {"mouse", "a click on a picture or its caption"},
    {"touch", "a touch on a picture or its caption"},
    {"keyboard", "Enter or G on the picture under the keyboard's cursor"},
};

// The order here is the order of the columns in all the formats and in the description. Where a
// column lists levels, the texts its function returns must match those keys. The functions capture
// nothing, because AnswerColumn::cell is a plain function pointer.
const std::vector<AnswerColumn> kColumns = {
    {"participant_id",
     "The patient's code in the results store (the name is never exported here).",
     "",
     {},
     [](const AnswerRecord&, const TrainingRecord&, const Patient& p) { return Text(p.code); }},
    {"training",
     "The training's number among the patient's trainings (1 for the first).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord& t, const Patient&) {
         // The answer's own number wins; 0 there means it has none, and the training's record is
         // used instead.
         return Number(a.trainingNumber ? a.trainingNumber : t.trainingNumber);
     }},
    {"training_started",
     "When the training started, local time (ISO 8601).",
     "",
     {},
     [](const AnswerRecord&, const TrainingRecord& t, const Patient&) { return Moment(StartDate(t)); }},
    {"training_finished",
     "1 when the module delivered the training's results; 0 when the host ended during the training (its answers "
     "up to then are kept).",
     "",
     {{"1", "finished"}, {"0", "not finished"}},
     [](const AnswerRecord&, const TrainingRecord& t, const Patient&) { return Number(t.finished ? 1 : 0); }},
    {"answer",
     "The answer's number within the training (1 for the first).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.answerNumber); }},
    {"segment",
     "The level pass the answer belongs to (1 for the first); a level is judged after each pass.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.segment); }},
    {"level",
     "The level as the exercise's bar numbered it: the position in the training's level progression, from 1.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.levelPosition); }},
    {"level_kind",
     "The material of the level.",
     "",
     {{"pairs", "pairs of similar words, two pictures"}, {"collections", "collections of up to six words"}},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) {
         // A kind other than 0 or 1 is written as missing rather than guessed.
         return a.levelKind == 0 ? Text("pairs") : a.levelKind == 1 ? Text("collections") : None();
     }},
    {"material_level",
     "The level's number within its kind of material, as the material numbers it (from 1).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord& t, const Patient&) {
         // levelIndex counts from 0 over both kinds of material, the pairs first.
         if (a.levelKind == 0) return Number(a.levelIndex + 1);
         // Collections follow the pair levels, so their count is taken off: with 5 pair levels,
         // index 5 is collection level 1 and index 7 is level 3. Without a positive pairLevels the
         // offset is not known and the cell stays empty.
         if (a.levelKind == 1 && t.pairLevels > 0) return Number(a.levelIndex - t.pairLevels + 1);
         return None();
     }},
    {"set",
     "The task set's number in the material; n/a once a picture of the task was replaced.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) {
         // 0 is a valid set number; a negative one means there is no set.
         return a.setId >= 0 ? Number(a.setId) : None();
     }},
    {"tiles",
     "How many pictures the task showed.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.tileCount); }},
    {"target_tile",
     "The picture whose word was played, numbered from 1 left to right, then the second row.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.targetTile + 1); }},
    {"target_word",
     "The word the patient heard, as the material spells it.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, a.targetTile); }},
    {"chosen_tile",
     "The picture the patient chose, numbered as target_tile; n/a when none was.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) {
         // Tiles are stored from 0 and exported from 1. Without the test, a stored -1 would come
         // out as picture 0.
         return a.chosenTile >= 0 ? Number(a.chosenTile + 1) : None();
     }},
    {"chosen_word",
     "The word of the picture chosen.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, a.chosenTile); }},
    {"correct",
     "Whether the chosen picture was the target.",
     "",
     {{"1", "right"}, {"0", "wrong"}},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.correct ? 1 : 0); }},
    {"timed_out",
     "1 when the reaction time limit ran out in this task since its previous answer (the window then showed the "
     "right picture and played a new target); the answer itself came after that.",
     "",
     {{"1", "the limit ran out before this answer"}, {"0", "in time"}},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.timedOut ? 1 : 0); }},
    {"reaction_ms",
     "The reaction time: from the end of the last presentation of the word before the answer (a replay starts it "
     "anew) to the patient's click, touch or key press itself (the input event's own time), less the time spent in "
     "a pause meanwhile. Negative when the patient answered before the word had ended.",
     "ms",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.reactionMs); }},
    {"reaction_module_s",
     "The exercise's own reaction time in whole seconds: from the showing of the task to the evaluation of the "
     "answer, less the time outside the waiting state, fractions dropped (the figure of the training's minimum, "
     "mean and maximum reaction).",
     "s",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.reactionSeconds); }},
    {"replays",
     "Replays of the word for this target counted so far (asked for with Space, or automatic).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.replays); }},
    {"attempt",
     "1 for the first answer given in the task, then 2, 3, ...",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.attempt); }},
    {"pauses",
     "Pauses taken in this task so far.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.pauses); }},
    {"corrections",
     "Corrections counted for this answer (0 while the settings count none).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.corrections); }},
    {"input", "How the answer was given.", "", kInputs,
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) {
         // Codes run from 1 to 3, so 2 reads the second entry, "touch". A further kind of input
         // needs this upper bound raised as well as a new entry in kInputs.
         return a.input >= 1 && a.input <= 3 ? Text(kInputs[static_cast<size_t>(a.input - 1)].first) : None();
     }},
    {"mode",
     "What the exercise did after a wrong answer.",
     "",
     {{"detection", "it said the answer was wrong"}, {"analysis", "it also showed the right picture"}},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) {
         // Every mode other than 1 is written as "detection"; unlike the tempo, this column has no
         // missing value.
         return Text(a.mode == 1 ? "analysis" : "detection");
     }},
    {"tempo",
     "The exercise's tempo.",
     "",
     {{"slow", "slow"}, {"normal", "normal"}, {"fast", "fast"}},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) {
         // Codes outside 1 to 3 give a missing value.
         return a.tempo == 1 ? Text("slow") : a.tempo == 2 ? Text("normal") : a.tempo == 3 ? Text("fast") : None();
     }},
    {"captions",
     "Whether the words were shown under the pictures.",
     "",
     {{"1", "shown"}, {"0", "not shown"}},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Number(a.captionsShown ? 1 : 0); }},
    {"task_shown_at",
     "When the task's pictures were shown, local time (ISO 8601, milliseconds).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Moment(a.taskShownTime); }},
    {"word_ended_at",
     "When the last presentation of the word before the answer ended (ISO 8601).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Moment(a.wordEndTime); }},
    {"answered_at",
     "When the patient answered: the input event's own time (ISO 8601).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Moment(a.inputTime); }},
    {"tile_1",
     "The word of picture 1 (n/a past the task's pictures).",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, 0); }},
    {"tile_2",
     "The word of picture 2.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, 1); }},
    {"tile_3",
     "The word of picture 3.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, 2); }},
    {"tile_4",
     "The word of picture 4.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, 3); }},
    {"tile_5",
     "The word of picture 5.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, 4); }},
    {"tile_6",
     "The word of picture 6.",
     "",
     {},
     [](const AnswerRecord& a, const TrainingRecord&, const Patient&) { return Word(a, 5); }},
};

// Builds the description from kColumns, keyed by column name. ordered_json keeps the order of
// insertion, so the members follow the table's columns. The same object serves the separate
// description file and the head of the JSON export.
ordered_json Description() {
    ordered_json d = ordered_json::object();
    for (const AnswerColumn& c : kColumns) {
        ordered_json column = {{"Description", c.description}};
        // Tests the first character, so the units "" leave the member out altogether.
        if (*c.units) column["Units"] = c.units;
        if (!c.levels.empty()) {
            ordered_json levels = ordered_json::object();
            for (const auto& [value, meaning] : c.levels) levels[value] = meaning;
            column["Levels"] = levels;
        }
        d[c.name] = column;
    }
    return d;
}

// A TSV cell: no tab or line break inside (they would start a cell or a row), "n/a" for none, a
// text a spreadsheet would take for a formula behind an apostrophe.
std::string TsvCell(const Cell& cell) {
    // This test comes first because a missing value has an empty text whatever its number flag
    // says.
    if (cell.text.empty()) return "n/a";
    // Numbers skip the formula check, so a negative reaction time such as -120 stays a bare number
    // and gets no apostrophe.
    if (cell.number) return cell.text;
    std::string out = LooksLikeFormula(cell.text) ? "'" : "";
    // Each such character becomes one space, so a CR LF pair leaves two.
    for (char c : cell.text) out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    return out;
}

// Writes both the TSV and the CSV; csv_ selects the separator, the line end and the way a cell is
// written.
class Table : public AnswerWriter {
public:
    // The header row goes out at once, so a patient without answers still gets a table with its
    // column names.
    Table(const Patient& patient, std::FILE* out, bool csv) : patient_(patient), out_(out), csv_(csv) {
        std::string line;
        for (const AnswerColumn& c : kColumns) line += (line.empty() ? "" : Separator()) + std::string(c.name);
        out_.Put(line + End());
    }
    void Add(const AnswerRecord& a, const TrainingRecord& t) override {
        std::string line;
        // A flag rather than line.empty(): in CSV a missing first cell leaves the line empty, and
        // its separator would be lost, shifting the row by one column.
        bool first = true;
        for (const AnswerColumn& c : kColumns) {
            const Cell cell = c.cell(a, t, patient_);
            if (!first) line += Separator();
            first = false;
            if (csv_) {
                // A missing value is an empty field here, where the TSV writes "n/a"; texts get
                // their quoting from CsvText.
                line += cell.number ? cell.text : cell.text.empty() ? std::string() : CsvText(cell.text);
            } else {
                line += TsvCell(cell);
            }
        }
        out_.Put(line + End());
    }
    void Finish() override { out_.Close(); }

private:
    const char* Separator() const { return csv_ ? "," : "\t"; }
    const char* End() const { return csv_ ? "\r\n" : "\n"; }
    // A copy, so the writer does not depend on how long the caller's record lives.
    Patient patient_;
    report::ExportOutput out_;
    bool csv_;
};

// Writes one JSON object piece by piece, so the rows need not be held in memory together. The
// constructor leaves the object and its "answers" array open; the output is valid JSON only after
// Finish has closed both.
class Json : public AnswerWriter {
public:
    Json(const Patient& patient, std::FILE* out) : patient_(patient), out_(out) {
        ordered_json head = {{"participant_id", patient.code}, {"columns", Description()}};
        // The indent of -1 gives compact text on one line, and non-ASCII letters stay as UTF-8.
        // The replace handler puts U+FFFD for invalid UTF-8, where the default handler would
        // throw.
        std::string text = head.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        text.pop_back();  // the rows follow inside the object
        // The text now reads {"participant_id":"...","columns":{...} without its last brace, so
        // the next member can be appended with a comma.
        out_.Put(text + ",\"answers\":[");
    }
    void Add(const AnswerRecord& a, const TrainingRecord& t) override {
        ordered_json row = ordered_json::object();
        for (const AnswerColumn& c : kColumns) {
            const Cell cell = c.cell(a, t, patient_);
            // A missing value is written as null instead of being left out, so all rows have the
            // same members. For number cells, stoll reads back the digits that Number() wrote,
            // giving a JSON number rather than a string.
            if (cell.text.empty())
                row[c.name] = nullptr;
            else if (cell.number)
                row[c.name] = std::stoll(cell.text);
            else
                row[c.name] = cell.text;
        }
        // The comma goes before each row but the first, so none is left hanging after the last
        // one. The old value of rows_ decides: 0 for the first row gives just a line break.
        out_.Put(std::string(rows_++ ? ",\n" : "\n") +
                 row.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    }
    void Finish() override {
        // Closes the array and then the object. With no rows the array is simply empty.
        out_.Put("\n]}\n");
        out_.Close();
    }

private:
    Patient patient_;
    report::ExportOutput out_;
    size_t rows_ = 0;
};

}  // namespace

const std::vector<AnswerColumn>& AnswerColumns() {
    return kColumns;
}

// The same content as "columns" in the JSON export, but indented by two spaces, as this text makes
// a file of its own.
std::string AnswerDescriptionJson() {
    return Description().dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

const std::vector<AnswerFormat>& AnswerFormats() {
    // Built on the first call and kept until the program ends, so references and pointers into the
    // list stay valid. The last field is true for TSV alone: JSON carries the description inside,
    // and CSV goes without a file beside it.
    static const std::vector<AnswerFormat> formats = {
        {"tsv", "one row per answer, tab-separated, with a JSON description of every column beside it",
         [](const Patient& p, std::FILE* out) -> std::unique_ptr<AnswerWriter> {
             return std::make_unique<Table>(p, out, false);
         },
         true},
        {"csv", "the same rows as RFC 4180 CSV",
         [](const Patient& p, std::FILE* out) -> std::unique_ptr<AnswerWriter> {
             return std::make_unique<Table>(p, out, true);
         },
         false},
        {"json", "the description of the columns and the rows in one JSON object",
         [](const Patient& p, std::FILE* out) -> std::unique_ptr<AnswerWriter> {
             return std::make_unique<Json>(p, out);
         },
         false},
    };
    return formats;
}

// Compares the whole name, case included. Returns null for an unknown name, which the caller has
// to check; the pointer leads into the static list and must not be deleted.
const AnswerFormat* FindAnswerFormat(const std::string& name) {
    for (const AnswerFormat& f : AnswerFormats())
        if (name == f.name) return &f;
    return nullptr;
}

// Joins the names in list order: "tsv|csv|json".
std::string AnswerFormatNames() {
    std::string names;
    for (const AnswerFormat& f : AnswerFormats()) names += (names.empty() ? "" : "|") + std::string(f.name);
    return names;
}

// Works in two passes under the same filter: the trainings are collected by id first, then each
// answer looks up its own.
void WriteAnswerRows(ResultsStore& store, const Patient& patient, const HistoryFilter& filter, AnswerWriter& writer) {
    std::map<int64_t, TrainingRecord> trainings;
    store.EachTraining(patient.id, filter, [&](TrainingRecord& r) { trainings.emplace(r.id, std::move(r)); });
    // Stands in when an answer's training was not collected: the answer still gets its row, with
    // the training's columns computed from a default record.
    const TrainingRecord none;
    store.EachAnswer(patient.id, filter, [&](AnswerRecord& answer) {
        auto t = trainings.find(answer.trainingId);
        writer.Add(answer, t == trainings.end() ? none : t->second);
    });
    // Runs even when there were no answers, so the output still gets its proper ending.
    writer.Finish();
}

std::string DescriptionFileFor(const std::string& table) {
    const size_t slash = table.find_last_of('/');
    const size_t dot = table.find_last_of('.');
    // A dot before the last slash belongs to a folder, not to an extension: "run.1/answers"
    // becomes "run.1/answers.json", while "run.1/answers.csv" has its ending replaced and gives
    // the same name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return table + ".json";
    return table.substr(0, dot) + ".json";
}
