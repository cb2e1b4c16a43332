/*
 * Writes a patient's history as CSV or JSON for programs, and keeps the table from which a caller
 * picks these or the two formats for people. A caller finds a format by name, starts it with a
 * heading and an open file, adds the trainings oldest first and finishes once. Starting already
 * writes the CSV's heading row or the JSON's opening part. Both writers keep only a reference to
 * the heading, which must therefore outlive them, and look up each training's note and goals
 * through it as the training comes.
 */
#include "report/HistoryExport.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>

#include "report/ExportOutput.h"
#include "report/GoalProgress.h"
#include "report/HistoryColumns.h"
#include "report/Period.h"
#include "report/Wording.h"
#include "store/Schema.h"
#include "toolkit/SysUtils.h"

namespace {

using nlohmann::json;

// The shortest text that reads back as the same value.
template <class Number>
std::string NumberText(Number value) {
    // std::to_chars does not look at the locale, so the decimal sign is a point on every machine,
    // which a comma-separated file needs.
    if constexpr (std::is_floating_point_v<Number>) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
        // The buffer is not closed with a null character, so the text is built from its two ends.
        // The shortest form of a double takes at most 24 characters, well within the 64.
        return ec == std::errc() ? std::string(buf, end) : std::string("0");
    } else {
        return std::to_string(value);
    }
}

template <class Field>
std::string MachineCell(const Field& field) {
    // Chosen at compile time by the field's type: texts are quoted, and everything else goes out
    // bare. A negative number therefore never meets the apostrophe rule of CsvText.
    if constexpr (std::is_same_v<Field, std::string>) {
        return CsvText(field);
    } else {
        return NumberText(field);
    }
}

// For programs: "start" (local time), then every field of the record under its JSON name (the
// patient's name, which the store keeps with the patient, after the id), then the training's note
// and the goals it met.
class MachineCsv : public HistoryWriter {
public:
    MachineCsv(const ExportHeading& h, std::FILE* out) : heading_(h), out_(out) {
        std::string line =
            CsvText("start") + "," + CsvText("id") + "," + CsvText("trainingNumber") + "," + CsvText("patientName");
        // An empty record serves only to walk the field names. The same visitor walks the real
        // records in Add, so headings and cells keep one order, and a field added to the visitor
        // appears in both.
        TrainingRecord none;
        VisitTrainingColumns(none, [&](const char*, const char* key, auto&) { line += "," + CsvText(key); });
        // These last four headings are written by hand and must stay in step with the end of the
        // row in Add.
        line += "," + CsvText("scriptRaw") + "," + CsvText("propsRaw") + "," + CsvText("note") + "," +
                CsvText("goalsMet") + "\r\n";
        out_.Put(line);
    }
    void Add(const TrainingRecord& r) override {
        std::string line = CsvText(DateTimeToStr(StartDate(r))) + "," + NumberText(r.id) + "," +
                           NumberText(r.trainingNumber) + "," + CsvText(r.patientName);
        VisitTrainingColumns(r, [&](const char*, const char*, const auto& field) { line += "," + MachineCell(field); });
        const HistoryMarks* marks = MarksOf(heading_, r);
        // The goals are parted by spaces, as in "1 3", so the list does not look like two cells of
        // a comma-separated row.
        std::string goals;
        if (marks)
            for (int n : marks->goalsMet) goals += (goals.empty() ? "" : " ") + std::to_string(n);
        // The raw fields are bytes and not text, so they go out as hex digits.
        line += "," + CsvText(HexOfBytes(r.scriptRaw)) + "," + CsvText(HexOfBytes(r.propsRaw)) + "," +
                CsvText(marks ? marks->note : std::string()) + "," + CsvText(goals) + "\r\n";
        out_.Put(line);
    }
    void Finish() override { out_.Close(); }

private:
    const ExportHeading& heading_;
    report::ExportOutput out_;
};

// For programs: {"patient": {...}, "from": DATE|null, "to": DATE|null, "waiting": N,
// "trainings": [record, ...]}, one training a line, each the record's JSON line with its
// "summary" in words.
class MachineJson : public HistoryWriter {
public:
    // The constructor leaves the object and its "trainings" array open. Add fills the array and
    // Finish closes both, so the output is not valid JSON until Finish has run.
    MachineJson(const ExportHeading& h, std::FILE* out) : heading_(h), out_(out) {
        json patient = {
            {"id", h.patient.id}, {"code", h.patient.code}, {"name", h.patient.name}, {"archived", h.patient.archived}};
        // A period without a bound is given as null and not as an empty text.
        auto day = [](const std::string& d) { return d.empty() ? json(nullptr) : json(d); };
        json goals = json::array();
        if (h.goals)
            for (const GoalStatus& g : *h.goals) goals.push_back(GoalJson(g));
        out_.Put("{\n  \"patient\": " + Dump(patient) + ",\n  \"from\": " + Dump(day(h.from)) +
                 ",\n  \"to\": " + Dump(day(h.to)) + ",\n  \"waiting\": " + std::to_string(h.waiting) +
                 ",\n  \"goals\": " + Dump(goals) + ",\n  \"trainings\": [");
    }
    void Add(const TrainingRecord& r) override {
        std::string line = ToJsonLine(r);
        // This relies on the line ending exactly in "}", with no line break after it, and on at
        // least one field before it, since the next piece starts with a comma.
        line.pop_back();  // the closing brace: the summary, the note and the goals met join the record's fields
        const HistoryMarks* marks = MarksOf(heading_, r);
        line += ",\"summary\":" + Dump(json(TrainingSummary(r)));
        // No marks and an empty note both give null, while the goals met are always an array,
        // empty if need be.
        line += ",\"note\":" + Dump(marks && !marks->note.empty() ? json(marks->note) : json(nullptr));
        line += ",\"goalsMet\":" + Dump(marks ? json(marks->goalsMet) : json::array()) + "}";
        // The comma goes before each training but the first, because the writer cannot know which
        // one will be the last.
        out_.Put((first_ ? "\n    " : ",\n    ") + line);
        first_ = false;
    }
    void Finish() override {
        // Without trainings the array closes right behind its bracket, as "[]".
        out_.Put(first_ ? "]\n}\n" : "\n  ]\n}\n");
        out_.Close();
    }

private:
    // One line, with UTF-8 left as it is. Bytes that are not valid UTF-8 become the replacement
    // character; the library's default would throw and break off the export halfway.
    static std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
    // A goal as it stands: what it asks, in words and field by field, and where it was met.
    static json GoalJson(const GoalStatus& g) {
        // The day and key of the meeting training are read only when the goal is met, since the
        // date is otherwise 0 and would come out as a day in 1899.
        const Goal& goal = g.goal;
        return {{"number", g.number},
                {"key", goal.key},
                {"words", GoalWords(goal)},
                {"measure", MeasureWord(goal.measure)},
                {"threshold", goal.threshold},
                {"level", goal.level},
                {"levelKind", KindWord(goal.kind)},
                {"inARow", goal.inARow},
                {"fromDay", GoalFromDay(goal)},
                {"targetDay", goal.targetDay.empty() ? json(nullptr) : json(goal.targetDay)},
                {"met", g.progress.Met()},
                {"metDay", g.progress.Met() ? json(DayText(g.metDate)) : json(nullptr)},
                {"metTrainingKey", g.progress.Met() ? json(g.metTrainingKey) : json(nullptr)},
                {"state", g.state}};
    }
    const ExportHeading& heading_;
    report::ExportOutput out_;
    bool first_ = true;
};

// A constructor has no address to put in the format table, so each writer gets a plain function of
// the type the table asks for.
template <class Writer>
std::unique_ptr<HistoryWriter> Start(const ExportHeading& heading, std::FILE* out) {
    return std::make_unique<Writer>(heading, out);
}

}  // namespace

const HistoryMarks* MarksOf(const ExportHeading& h, const TrainingRecord& r) {
    // The pointer returned leads into the heading's map and is good only as long as that map lives
    // unchanged.
    if (!h.marks) return nullptr;
    auto it = h.marks->find(r.idempotencyKey);
    return it == h.marks->end() ? nullptr : &it->second;
}

bool LooksLikeFormula(const std::string& text) {
    // The test for an empty text is needed: its first character reads as the null character, which
    // strchr finds at the end of the list, so an empty text would count as a formula.
    return !text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr;
}

// Commas and line breaks need no change inside the quotes. The text =a"b comes out as "'=a""b",
// and a note of "-5" gets the apostrophe too, because only its first character is looked at.
std::string CsvText(const std::string& utf8) {
    std::string out = "\"";
    if (LooksLikeFormula(utf8)) out += '\'';
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

const std::vector<ExportFormat>& ExportFormats() {
    // The lookup by name and the usage line both read this table, so a new format needs only an
    // entry here. The first entry is the default, so the order matters.
    static const std::vector<ExportFormat> formats = {
        {"csv", "for programs: every field of every training, RFC 4180", Start<MachineCsv>},
        {"json", "for programs: every field of every training and its summary", Start<MachineJson>},
        {"xlsx", "for people: a workbook with Polish headings, real dates, a sheet of settings", StartWorkbook},
        {"csv-pl", "for people: the workbook's columns as CSV for a Polish spreadsheet (;, decimal comma, BOM)",
         StartPolishCsv},
    };
    return formats;
}

const ExportFormat* FindExportFormat(const std::string& name) {
    // The comparison is of the characters and is exact: "CSV" finds nothing and gives null, which
    // the caller has to check.
    for (const ExportFormat& f : ExportFormats())
        if (name == f.name) return &f;
    return nullptr;
}

std::string ExportFormatNames() {
    std::string names;
    for (const ExportFormat& f : ExportFormats()) names += (names.empty() ? "" : "|") + std::string(f.name);
    return names;
}
