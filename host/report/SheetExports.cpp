// The exports for people: the history's column table as a workbook and as a CSV for a Polish
// spreadsheet, each row one training with the settings it used.
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "report/ExportOutput.h"
#include "report/HistoryColumns.h"
#include "report/HistoryExport.h"
#include "report/TrainingSettings.h"
#include "report/WaitingWords.h"
#include "report/Wording.h"
#include "toolkit/Translate.h"

namespace {

// One training as a row of a sheet: the cells of the sheet's columns, then the values of its
// settings in the order of SettingNames ("" where the record's settings do not say).
struct SheetRow {
    std::vector<HistoryCell> cells;
    std::vector<std::string> settings;
};

// `heading` may hold the notes and the goals met (ExportHeading::marks).
SheetRow MakeRow(const ExportHeading& heading, const TrainingRecord& r, int number) {
    SheetRow row;
    const TrainingWords words = DescribeTraining(r);
    const HistoryRow history{r, words, number, MarksOf(heading, r)};
    for (const HistoryColumn* c : HistoryColumnsFor(kHistorySheet)) row.cells.push_back(c->cell(history));
    std::map<std::string, std::string> values;
    for (SettingWords& s : DescribeSettings(r.props)) values[s.name] = std::move(s.value);
    for (const std::string& name : SettingNames()) row.settings.push_back(values[name]);
    return row;
}

// The value rounded to its decimals, as a sheet shows it.
double Rounded(const HistoryCell& c) {
    const double scale = std::pow(10.0, c.decimals);
    const double v = std::round(c.value * scale) / scale;
    return v == 0 ? 0.0 : v;  // no "-0"
}

// "12,5": a number with a decimal comma, as a spreadsheet in the Polish locale reads one.
std::string DecimalComma(const HistoryCell& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", c.decimals, Rounded(c));
    std::string text = buf;
    for (char& ch : text)
        if (ch == '.') ch = ',';
    return text;
}

std::string PolishCell(const HistoryCell& c) {
    switch (c.kind) {
        case HistoryCell::Kind::Empty:
            return "";
        case HistoryCell::Kind::Text:
            return CsvText(c.text);
        case HistoryCell::Kind::Number:
            return DecimalComma(c);
        case HistoryCell::Kind::DateTime:
            return c.text;  // "24.12.2026 20:15": a date and time in the Polish locale
    }
    return "";
}

class PolishCsv : public HistoryWriter {
public:
    PolishCsv(const ExportHeading& heading, std::FILE* out) : heading_(heading), out_(out) {
        std::string line = "\xEF\xBB\xBF";
        bool first = true;
        auto add = [&](const std::string& heading) {
            line += (first ? "" : ";") + CsvText(heading);
            first = false;
        };
        for (const HistoryColumn* c : HistoryColumnsFor(kHistorySheet)) add(SheetHeading(*c));
        for (const std::string& name : SettingNames()) add(name);
        out_.Put(line + "\r\n");
    }
    void Add(const TrainingRecord& r) override {
        const SheetRow row = MakeRow(heading_, r, ++number_);
        std::string line;
        for (size_t i = 0; i < row.cells.size(); ++i) line += (i ? ";" : "") + PolishCell(row.cells[i]);
        for (const std::string& value : row.settings) line += ";" + (value.empty() ? "" : CsvText(value));
        out_.Put(line + "\r\n");
    }
    void Finish() override { out_.Close(); }

private:
    const ExportHeading& heading_;
    report::ExportOutput out_;
    int number_ = 0;
};

// Code points, for a column's width in characters.
size_t Characters(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// A sheet and the widths its columns need so far.
struct Sheet {
    lxw_worksheet* sheet = nullptr;
    std::vector<size_t> widths;
    lxw_row_t rows = 0;

    void Note(lxw_col_t col, const std::string& text) {
        if (widths.size() <= col) widths.resize(col + 1, 6);
        widths[col] = std::max(widths[col], Characters(text) + 2);
    }
    void Widths(size_t widest) {
        for (size_t c = 0; c < widths.size(); ++c)
            worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 static_cast<double>(std::min(widths[c], widest)), nullptr);
    }
};

// The workbook is written to a file of its own (the library writes files only) and copied to the
// output when it is complete.
class Workbook : public HistoryWriter {
public:
    Workbook(const ExportHeading& heading, std::FILE* out) : out_(out), heading_(heading) {
        const char* tmp = getenv("TMPDIR");
        file_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tevuno-export-XXXXXX.xlsx";
        const int fd = mkstemps(file_.data(), 5);
        if (fd < 0) throw std::runtime_error(Fmt(Tr("cannot make a temporary file for the workbook in %s"), file_));
        ::close(fd);
        book_ = workbook_new(file_.c_str());
        if (!book_) {
            std::remove(file_.c_str());
            throw std::runtime_error(Tr("cannot start the workbook"));
        }
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
        format_set_text_wrap(bold_);
        format_set_align(bold_, LXW_ALIGN_VERTICAL_TOP);
        format_set_bottom(bold_, LXW_BORDER_THIN);
        date_ = workbook_add_format(book_);
        format_set_num_format(date_, "dd.mm.yyyy hh:mm");
        for (int d = 0; d < 3; ++d) {
            decimals_[d] = workbook_add_format(book_);
            format_set_num_format(decimals_[d], d == 0 ? "0" : d == 1 ? "0.0" : "0.00");
        }
        wrap_ = workbook_add_format(book_);
        format_set_text_wrap(wrap_);
        format_set_align(wrap_, LXW_ALIGN_VERTICAL_TOP);

        trainings_.sheet = workbook_add_worksheet(book_, "Treningi");
        settings_.sheet = workbook_add_worksheet(book_, "Ustawienia");
        notes_ = workbook_add_worksheet(book_, "Objaśnienia");
        lxw_col_t col = 0;
        for (const HistoryColumn* c : HistoryColumnsFor(kHistorySheet)) Heading(trainings_, col++, SheetHeading(*c));
        col = 0;
        Heading(settings_, col++, "Lp.");
        Heading(settings_, col++, "Data");
        for (const std::string& name : SettingNames()) Heading(settings_, col++, name);
        for (Sheet* s : {&trainings_, &settings_}) {
            // Printed across the page, the headings on every page.
            worksheet_set_landscape(s->sheet);
            worksheet_set_paper(s->sheet, 9);  // A4
            worksheet_fit_to_pages(s->sheet, 1, 0);
            worksheet_repeat_rows(s->sheet, 0, 0);
            worksheet_freeze_panes(s->sheet, 1, 0);
            worksheet_set_row(s->sheet, 0, 30, nullptr);
            s->rows = 1;
        }
    }
    ~Workbook() override {
        if (book_) workbook_close(book_);
        std::remove(file_.c_str());
    }

    void Add(const TrainingRecord& r) override {
        const SheetRow row = MakeRow(heading_, r, ++number_);
        lxw_col_t col = 0;
        for (const HistoryCell& c : row.cells) Cell(trainings_, col++, c);
        ++trainings_.rows;
        // The settings' rows begin with the training's number and date, to be read beside the trainings'.
        Cell(settings_, 0, row.cells[0]);
        Cell(settings_, 1, row.cells[1]);
        col = 2;
        for (const std::string& value : row.settings) Setting(settings_, col++, value);
        ++settings_.rows;
    }

    void Finish() override {
        if (trainings_.rows > 1)
            worksheet_autofilter(trainings_.sheet, 0, 0, trainings_.rows - 1,
                                 static_cast<lxw_col_t>(HistoryColumnsFor(kHistorySheet).size() - 1));
        trainings_.Widths(40);
        settings_.Widths(40);
        WriteNotes();
        const std::string title = "Historia treningów: " + heading_.patient.name;
        lxw_doc_properties properties{};
        properties.title = const_cast<char*>(title.c_str());
        properties.author = const_cast<char*>("Tevuno");
        workbook_set_properties(book_, &properties);
        const lxw_error error = workbook_close(book_);
        book_ = nullptr;
        if (error != LXW_NO_ERROR)
            throw std::runtime_error(
                Fmt(Tr("the workbook: %s"),
                    ForeignText(lxw_strerror(error), TrMark("the workbook library could not write it"))));
        std::ifstream in(file_, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) throw std::runtime_error(Fmt(Tr("cannot read back the workbook %s"), file_));
        out_.Put(bytes);
        out_.Close();
    }

private:
    void Heading(Sheet& s, lxw_col_t col, const std::string& text) {
        worksheet_write_string(s.sheet, 0, col, text.c_str(), bold_);
        // A heading wraps at its spaces: its longest word sets the least width.
        size_t from = 0;
        while (from <= text.size()) {
            size_t space = text.find(' ', from);
            if (space == std::string::npos) space = text.size();
            s.Note(col, text.substr(from, space - from));
            from = space + 1;
        }
    }
    // A text is always a text cell, never a formula, whatever it starts with.
    void Text(Sheet& s, lxw_col_t col, const std::string& text) {
        if (text.empty()) return;
        worksheet_write_string(s.sheet, s.rows, col, text.c_str(), nullptr);
        s.Note(col, text);
    }
    // A setting that is a plain number ("30") is a number cell.
    void Setting(Sheet& s, lxw_col_t col, const std::string& value) {
        const bool number = !value.empty() && value.size() < 10 &&
                            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!number) return Text(s, col, value);
        worksheet_write_number(s.sheet, s.rows, col, std::stod(value), decimals_[0]);
        s.Note(col, value);
    }
    void Cell(Sheet& s, lxw_col_t col, const HistoryCell& c) {
        switch (c.kind) {
            case HistoryCell::Kind::Empty:
                break;
            case HistoryCell::Kind::Text:
                Text(s, col, c.text);
                break;
            case HistoryCell::Kind::Number:
                worksheet_write_number(s.sheet, s.rows, col, Rounded(c), decimals_[std::clamp(c.decimals, 0, 2)]);
                s.Note(col, c.text);
                break;
            case HistoryCell::Kind::DateTime:
                worksheet_write_number(s.sheet, s.rows, col, c.value, date_);
                s.Note(col, "24.12.2026 20:15");
                break;
        }
    }
    // The patient and the period, then what the columns mean.
    // A spreadsheet keeps a row one line high unless told otherwise, so a wrapped meaning would run
    // over the rows below it: each row is as high as its text's lines at a modest number of
    // characters a line. Printed across the page, the meanings fit its width.
    void WriteNotes() {
        constexpr double kCharactersPerLine = 90;  // in a column 110 characters wide
        constexpr double kLineHeight = 15;         // points
        worksheet_set_landscape(notes_);
        worksheet_set_paper(notes_, 9);  // A4
        worksheet_fit_to_pages(notes_, 1, 0);
        lxw_row_t row = 0;
        auto pair = [&](const std::string& term, const std::string& meaning, lxw_format* termFormat) {
            worksheet_write_string(notes_, row, 0, term.c_str(), termFormat);
            worksheet_write_string(notes_, row, 1, meaning.c_str(), wrap_);
            // Characters, not bytes: continuation bytes of UTF-8 are not counted.
            const auto characters = std::count_if(
                meaning.begin(), meaning.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
            const double lines = std::max(1.0, std::ceil(static_cast<double>(characters) / kCharactersPerLine));
            if (lines > 1) worksheet_set_row(notes_, row, lines * kLineHeight, nullptr);
            ++row;
        };
        pair("Pacjent", heading_.patient.name, bold_);
        std::string period =
            heading_.from.empty() && heading_.to.empty()
                ? "cała historia"
                : (heading_.from.empty() ? "" : "od " + heading_.from) +
                      (heading_.to.empty() ? "" : std::string(heading_.from.empty() ? "" : " ") + "do " + heading_.to);
        pair("Okres", period, bold_);
        pair("Treningi", std::to_string(number_), bold_);
        if (heading_.waiting > 0) pair("Uwaga", WaitingOutside(heading_.waiting, "tym eksporcie") + ".", bold_);
        ++row;
        for (const HistoryNote& n : HistoryNotes())
            if (!n.reportOnly) pair(n.term, n.meaning, bold_);
        worksheet_set_column(notes_, 0, 0, 22, nullptr);
        worksheet_set_column(notes_, 1, 1, 110, nullptr);
    }

    report::ExportOutput out_;
    ExportHeading heading_;
    std::string file_;
    lxw_workbook* book_ = nullptr;
    lxw_format *bold_ = nullptr, *date_ = nullptr, *wrap_ = nullptr;
    lxw_format* decimals_[3] = {};
    Sheet trainings_, settings_;
    lxw_worksheet* notes_ = nullptr;
    int number_ = 0;
};

}  // namespace

std::unique_ptr<HistoryWriter> StartWorkbook(const ExportHeading& heading, std::FILE* out) {
    return std::make_unique<Workbook>(heading, out);
}

std::unique_ptr<HistoryWriter> StartPolishCsv(const ExportHeading& heading, std::FILE* out) {
    return std::make_unique<PolishCsv>(heading, out);
}
