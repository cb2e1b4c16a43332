#include "report/Report.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "report/HistoryColumns.h"
#include "report/PlotModel.h"
#include "report/Wording.h"

namespace {

constexpr double kPageWidth = 841.89, kPageHeight = 595.28;  // A4 landscape, points
constexpr double kMargin = 36;
constexpr double kRowHeight = 15;
constexpr double kFooterY = kPageHeight - 20;
constexpr const char* kFont = "Liberation Sans";

struct Colour {
    double r, g, b;
};
constexpr Colour kInk{0.1, 0.1, 0.1}, kGrey{0.45, 0.45, 0.45}, kRule{0.8, 0.8, 0.8}, kStripe{0.95, 0.96, 0.97},
    kScore{0.08, 0.40, 0.75}, kLevel{0.18, 0.49, 0.20};

enum class Align { Left, Right, Centre };

class Page {
public:
    explicit Page(cairo_t* cr) : cr_(cr) {}

    void SetColour(Colour c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
    void Font(double size, bool bold = false) {
        cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
    }
    double Width(const std::string& text) {
        cairo_text_extents_t e;
        cairo_text_extents(cr_, text.c_str(), &e);
        return e.x_advance;
    }
    // The text cut at a character boundary and ended with "…" when it is wider than `width`.
    std::string Fit(const std::string& text, double width) {
        if (Width(text) <= width) return text;
        std::string cut = text;
        while (!cut.empty()) {
            do {
                cut.pop_back();
            } while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
            if (!cut.empty()) cut.pop_back();  // the lead byte of the character whose tail went
            if (Width(cut + "…") <= width) break;
        }
        return cut + "…";
    }
    void Text(double x, double baseline, const std::string& text, Align align = Align::Left) {
        double w = Width(text);
        double left = align == Align::Left ? x : align == Align::Right ? x - w : x - w / 2;
        cairo_move_to(cr_, left, baseline);
        cairo_show_text(cr_, text.c_str());
    }
    // Breaks the text at spaces into lines of at most `width`; answers the baseline after them.
    double Paragraph(double x, double baseline, double width, double leading, const std::string& text) {
        std::string line;
        size_t at = 0;
        while (at <= text.size()) {
            size_t space = text.find(' ', at);
            if (space == std::string::npos) space = text.size();
            std::string word = text.substr(at, space - at);
            std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && Width(longer) > width) {
                Text(x, baseline, line);
                baseline += leading;
                line = word;
            } else {
                line = longer;
            }
            at = space + 1;
        }
        if (!line.empty()) {
            Text(x, baseline, line);
            baseline += leading;
        }
        return baseline;
    }
    void Line(double x0, double y0, double x1, double y1, double width) {
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }
    void Fill(double x, double y, double w, double h) {
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }
    cairo_t* cr() { return cr_; }

private:
    cairo_t* cr_;
};

void DrawPlot(Page& page, const PlotModel& model, double x, double y, double w, double h) {
    cairo_t* cr = page.cr();
    auto X = [&](double fx) { return x + fx * w; };
    auto Y = [&](double fy) { return y + h - fy * h; };

    page.Font(8);
    for (const PlotTick& t : model.scoreTicks) {
        page.SetColour(t.label == "0" ? kGrey : kRule);
        page.Line(x, Y(t.at), x + w, Y(t.at), t.label == "0" ? 0.8 : 0.5);
        page.SetColour(kScore);
        page.Text(x - 4, Y(t.at) + 3, t.label, Align::Right);
    }
    page.SetColour(kLevel);
    for (const PlotTick& t : model.levelTicks) page.Text(x + w + 4, Y(t.at) + 3, t.label);
    page.SetColour(kGrey);
    for (const PlotTick& t : model.dateTicks) {
        page.Line(X(t.at), y + h, X(t.at), y + h + 3, 0.5);
        page.Text(X(t.at), y + h + 12, t.label, Align::Centre);
    }
    if (model.kindBoundary >= 0) {
        double dash[] = {3, 2};
        cairo_set_dash(cr, dash, 2, 0);
        page.SetColour(kLevel);
        page.Line(x, Y(model.kindBoundary), x + w, Y(model.kindBoundary), 0.6);
        cairo_set_dash(cr, nullptr, 0, 0);
        page.Font(7);
        page.Text(x + w - 4, Y(model.kindBoundary) - 3, "kolekcje", Align::Right);
        page.Text(x + w - 4, Y(model.kindBoundary) + 9, "pary", Align::Right);
    }
    page.SetColour(kInk);
    cairo_set_line_width(cr, 0.8);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);

    // The level reached, each training's range from its starting level, then the score on top.
    page.SetColour(kLevel);
    for (const PlotPoint& p : model.points) page.Line(X(p.x), Y(p.levelFrom), X(p.x), Y(p.level), 0.6);
    cairo_set_line_width(cr, 1.2);
    for (size_t i = 0; i < model.points.size(); ++i) {
        const PlotPoint& p = model.points[i];
        i == 0 ? cairo_move_to(cr, X(p.x), Y(p.level)) : cairo_line_to(cr, X(p.x), Y(p.level));
    }
    cairo_stroke(cr);
    for (const PlotPoint& p : model.points) page.Fill(X(p.x) - 2.5, Y(p.level) - 2.5, 5, 5);

    page.SetColour(kScore);
    cairo_set_line_width(cr, 1.2);
    for (size_t i = 0; i < model.points.size(); ++i) {
        const PlotPoint& p = model.points[i];
        i == 0 ? cairo_move_to(cr, X(p.x), Y(p.score)) : cairo_line_to(cr, X(p.x), Y(p.score));
    }
    cairo_stroke(cr);
    for (const PlotPoint& p : model.points) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, X(p.x), Y(p.score), 3, 0, 2 * M_PI);
        if (p.broken) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            page.SetColour(kScore);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }

    // Legend and axis titles above the frame.
    page.Font(8);
    double lx = x;
    page.SetColour(kScore);
    cairo_arc(cr, lx + 3, y - 9, 3, 0, 2 * M_PI);
    cairo_fill(cr);
    page.Text(lx + 10, y - 6, "wynik (oś lewa, od -100 do 100)");
    lx += 10 + page.Width("wynik (oś lewa, od -100 do 100)") + 16;
    page.SetColour(kLevel);
    page.Fill(lx, y - 11.5, 5, 5);
    page.Text(lx + 10, y - 6, "poziom osiągnięty, kreska od poziomu początkowego (oś prawa)");
    lx += 10 + page.Width("poziom osiągnięty, kreska od poziomu początkowego (oś prawa)") + 16;
    page.SetColour(kScore);
    cairo_new_sub_path(cr);
    cairo_arc(cr, lx + 3, y - 9, 3, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    page.Text(lx + 10, y - 6, "trening przerwany");
}

double TableHeading(Page& page, double top) {
    page.Font(8, true);
    page.SetColour(kInk);
    double x = kMargin;
    for (const HistoryColumn* c : HistoryColumnsFor(kHistoryReport)) {
        const Align align = c->alignRight ? Align::Right : Align::Left;
        double at = c->alignRight ? x + c->reportWidth - 4 : x + 2;
        page.Text(at, top + 10, c->heading, align);
        x += c->reportWidth;
    }
    page.Line(kMargin, top + kRowHeight - 1, kPageWidth - kMargin, top + kRowHeight - 1, 0.8);
    return top + kRowHeight;
}

void TableRow(Page& page, double top, int number, const TrainingRecord& r) {
    TrainingWords w = DescribeTraining(r);
    if (number % 2 == 0) {
        page.SetColour(kStripe);
        page.Fill(kMargin, top, kPageWidth - 2 * kMargin, kRowHeight);
    }
    page.Font(8);
    page.SetColour(kInk);
    double x = kMargin;
    const HistoryRow row{r, w, number};
    for (const HistoryColumn* c : HistoryColumnsFor(kHistoryReport)) {
        const std::string text = page.Fit(c->cell(row).text, c->reportWidth - 6);
        double at = c->alignRight ? x + c->reportWidth - 4 : x + 2;
        page.Text(at, top + 10.5, text, c->alignRight ? Align::Right : Align::Left);
        x += c->reportWidth;
    }
}

void Footer(Page& page, const std::string& patient, int number, int pages) {
    page.Font(7.5);
    page.SetColour(kGrey);
    page.Line(kMargin, kFooterY - 10, kPageWidth - kMargin, kFooterY - 10, 0.4);
    page.Text(kMargin, kFooterY, "Tevuno - raport z treningów");
    page.Text(kPageWidth / 2, kFooterY, patient, Align::Centre);
    page.Text(kPageWidth - kMargin, kFooterY, "strona " + std::to_string(number) + " z " + std::to_string(pages),
              Align::Right);
}

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

int WriteReportPdf(const std::string& file, const ReportInput& in) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteToFile, out, kPageWidth, kPageHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                   ("Raport z treningów: " + in.patient.name).c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Tevuno");
    cairo_t* cr = cairo_create(surface);
    Page page(cr);

    const std::vector<TrainingRecord>& h = in.history;
    // First page: heading, summary and plot, then rows below; other pages only rows.
    const double firstTableTop = 392, tableBottom = kFooterY - 18;
    const int firstRows = std::max(0, static_cast<int>((tableBottom - firstTableTop - kRowHeight) / kRowHeight));
    const int otherRows = static_cast<int>((tableBottom - kMargin - kRowHeight) / kRowHeight);
    int rest = std::max(0, static_cast<int>(h.size()) - firstRows);
    int pages = 1 + (rest + otherRows - 1) / otherRows;

    page.SetColour(kInk);
    page.Font(18, true);
    page.Text(kMargin, kMargin + 14, "Raport z treningów");
    std::string exercise = h.empty() ? "" : h.back().moduleDescription;
    page.Font(11);
    page.SetColour(kGrey);
    if (!exercise.empty()) page.Text(kPageWidth - kMargin, kMargin + 14, "Ćwiczenie: " + exercise, Align::Right);
    page.SetColour(kInk);
    page.Font(13, true);
    page.Text(kMargin, kMargin + 38, "Pacjent: " + in.patient.name);

    double line = kMargin + 58;
    page.Font(9.5);
    if (h.empty()) {
        page.Text(kMargin, line, "Brak treningów w wybranym okresie.");
        line += 14;
    } else {
        int broken = 0, silent = 0, scored = 0;
        double sum = 0, best = -1000;
        for (const TrainingRecord& r : h) {
            broken += r.userBreak != 0;
            if (r.total <= 0) {
                ++silent;
                continue;
            }
            ++scored;
            sum += r.score;
            best = std::max(best, static_cast<double>(r.score));
        }
        std::string period = DayWords(h.front()) + " - " + DayWords(h.back());
        std::string counts =
            "Okres: " + period + ";  " + Plural(static_cast<long long>(h.size()), "trening", "treningi", "treningów");
        if (silent) counts += ", w tym bez odpowiedzi: " + std::to_string(silent);
        if (broken) counts += ", przerwane: " + std::to_string(broken);
        page.Text(kMargin, line, counts + ".");
        line += 14;
        if (scored) {
            const TrainingRecord* firstScored = nullptr;
            const TrainingRecord* lastScored = nullptr;
            for (const TrainingRecord& r : h)
                if (r.total > 0) {
                    if (!firstScored) firstScored = &r;
                    lastScored = &r;
                }
            page.Text(kMargin, line,
                      "Średni wynik: " + ScoreWords(sum / scored) + ";  najlepszy: " + ScoreWords(best) +
                          ";  poziom na początku okresu: " +
                          LevelWords(firstScored->levelStart, firstScored->pairLevels, firstScored->collectionLevels) +
                          ", na końcu: " +
                          LevelWords(lastScored->levelStop, lastScored->pairLevels, lastScored->collectionLevels) +
                          ".");
            line += 14;
        }
        line = page.Paragraph(kMargin, line, kPageWidth - 2 * kMargin, 12.5,
                              "Ostatni trening: " + TrainingStory(h.back()));
    }
    if (in.waiting > 0) {
        page.SetColour(Colour{0.7, 0.1, 0.1});
        page.Text(kMargin, line,
                  "Uwaga: " + Plural(in.waiting, "trening czeka", "treningi czekają", "treningów czeka") +
                      " w pliku zapasowym i nie ma " + (in.waiting == 1 ? "go" : "ich") +
                      " jeszcze w raporcie (zostanie wczytany przy następnym uruchomieniu programu).");
        page.SetColour(kInk);
        line += 14;
    }

    if (!h.empty()) {
        DrawPlot(page, MakePlotModel(h), kMargin + 28, std::max(line + 22, 150.0), kPageWidth - 2 * kMargin - 56,
                 firstTableTop - 34 - std::max(line + 22, 150.0));
    }

    int number = 0;
    double top = TableHeading(page, firstTableTop);
    for (int p = 1; p <= pages; ++p) {
        if (p > 1) {
            cairo_show_page(cr);
            top = TableHeading(page, kMargin);
        }
        int rows = p == 1 ? firstRows : otherRows;
        for (int i = 0; i < rows && number < static_cast<int>(h.size()); ++i) {
            TableRow(page, top, number + 1, h[number]);
            top += kRowHeight;
            ++number;
        }
        Footer(page, in.patient.name, p, pages);
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    bool closed = std::fclose(out) == 0;
    if (status != CAIRO_STATUS_SUCCESS || !closed) {
        std::remove(file.c_str());
        throw std::runtime_error(
            "cannot write " + file + ": " +
            (status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : "the disk refused it"));
    }
    return pages;
}
