// The report's first part: the patient and the period summed up, the plot, the table of trainings.
#include <algorithm>
#include <cmath>
#include <map>

#include "report/GoalProgress.h"
#include "report/HistoryColumns.h"
#include "report/PlotModel.h"
#include "report/ReportParts.h"
#include "report/TrainingEnd.h"
#include "report/WaitingWords.h"
#include "report/Wording.h"

namespace report {

namespace {

constexpr double kRowHeight = 15;
// The table on the first page starts at this fixed height, and HistoryPart fits the plot into the
// space left above it.
constexpr double kFirstTableTop = 392;

void Dot(cairo_t* cr, double x, double y, double radius, bool hollow, Colour c) {
    // Starts a fresh path, as cairo_arc would otherwise join the circle to the current point with
    // a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    if (hollow) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The white filling hides the lines beneath the mark, and the path is preserved for the
        // outline that follows.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else {
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_fill(cr);
    }
}

// Each goal's line at its level, its label at the line's right end, and a ring around the level
// mark of the training that met it.
void DrawGoalLines(ReportPages& page, const PlotModel& model, double x, double y, double w, double h) {
    cairo_t* cr = page.cr();
    auto X = [&](double fx) { return x + fx * w; };
    // Model heights run from the bottom and page heights from the top, so y is turned over: 0
    // lands on `y + h` and 1 on `y`.
    auto Y = [&](double fy) { return y + h - fy * h; };
    for (const PlotGoal& g : model.goals) {
        page.SetColour(kGoal);
        const double dash[] = {6, 3};
        cairo_set_dash(cr, dash, 2, 0);
        page.Line(X(g.fromX), Y(g.y), X(g.toX), Y(g.y), 1.2);
        cairo_set_dash(cr, nullptr, 0, 0);
        page.Font(7.5, true);
        page.Text(X(g.toX) - 3, Y(g.y) - 3, g.label, Align::Right);
        if (g.met) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, X(g.metX), Y(g.metY), 6, 0, 2 * M_PI);
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
        }
    }
}

void DrawPlot(ReportPages& page, const PlotModel& model, double x, double y, double w, double h) {
    // The plot never turns a page, so the counting pass can skip it without changing the total.
    if (!page.Drawing()) return;
    cairo_t* cr = page.cr();
    auto X = [&](double fx) { return x + fx * w; };
    auto Y = [&](double fy) { return y + h - fy * h; };

    page.Font(8);
    for (const PlotTick& t : model.scoreTicks) {
        // The zero line is told by its label and drawn darker and thicker than the rest of the
        // grid.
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
    // A negative boundary means that there is none to draw. Otherwise the collections lie above
    // the line and the pairs below it.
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
    // Drawn before the points, so that the marks and curves of the trainings lie on top of the
    // goal lines.
    DrawGoalLines(page, model, x, y, w, h);

    // The levels each point went through, the level it ended on, then the score on top.
    const bool grouped = !model.period.empty();
    page.SetColour(kLevel);
    for (const PlotPoint& p : model.points) page.Line(X(p.x), Y(p.levelLow), X(p.x), Y(p.levelHigh), 0.6);
    cairo_set_line_width(cr, grouped ? 0.8 : 1.2);
    for (size_t i = 0; i < model.points.size(); ++i) {
        const PlotPoint& p = model.points[i];
        // The first point only sets the start of the curve; each later one adds a segment, and one
        // stroke draws them all.
        i == 0 ? cairo_move_to(cr, X(p.x), Y(p.level)) : cairo_line_to(cr, X(p.x), Y(p.level));
    }
    cairo_stroke(cr);
    // Marks shrink from 5 to 3 points when there are more than 60 grouped points, so that
    // neighbours stay apart.
    const double mark = grouped && model.points.size() > 60 ? 3 : 5;
    for (const PlotPoint& p : model.points) page.Fill(X(p.x) - mark / 2, Y(p.level) - mark / 2, mark, mark);

    page.SetColour(kScore);
    if (grouped)
        for (const PlotPoint& p : model.points) page.Line(X(p.x), Y(p.scoreLow), X(p.x), Y(p.scoreHigh), 1.4);
    page.SetColour(kScore);
    cairo_set_line_width(cr, grouped ? 0.8 : 1.2);
    for (size_t i = 0; i < model.points.size(); ++i) {
        const PlotPoint& p = model.points[i];
        i == 0 ? cairo_move_to(cr, X(p.x), Y(p.score)) : cairo_line_to(cr, X(p.x), Y(p.score));
    }
    cairo_stroke(cr);
    for (const PlotPoint& p : model.points) Dot(cr, X(p.x), Y(p.score), mark / 2 + 0.5, p.broken, kScore);

    // Legend above the frame: each sample, then its words.
    page.Font(8);
    double lx = x;
    // Each sample is drawn at `lx` before the call; the call writes the words 10 points to its
    // right and moves `lx` past them for the next sample. The width is measured in the font set
    // above, so the font must not change between entries.
    auto legend = [&](const std::string& words) {
        page.Text(lx + 10, y - 6, words);
        lx += 10 + page.Width(words) + 16;
    };
    Dot(cr, lx + 3, y - 9, 3, false, kScore);
    legend(grouped ? "wynik: średnia (" + model.period + "), kreska od najniższego do najwyższego (oś lewa)"
                   : std::string("wynik (oś lewa, od -100 do 100)"));
    page.SetColour(kLevel);
    page.Fill(lx, y - 11.5, 5, 5);
    legend(grouped ? "poziom na koniec okresu, kreska: poziomy w okresie (oś prawa)"
                   : std::string("poziom na końcu, kreska: poziomy, przez które przeszedł (oś prawa)"));
    // A grouped point stands for a period, so the entry for a single broken training is given only
    // when the points are not grouped.
    if (!grouped) {
        Dot(cr, lx + 3, y - 9, 3, true, kScore);
        page.SetColour(kScore);
        legend("przerwany klawiszem Esc");
    }
    if (!model.goals.empty()) {
        page.SetColour(kGoal);
        const double dash[] = {6, 3};
        cairo_set_dash(cr, dash, 2, 0);
        page.Line(lx - 4, y - 9, lx + 8, y - 9, 1.2);
        cairo_set_dash(cr, nullptr, 0, 0);
        legend("poziom celu, kółko: osiągnięty");
    }
}

// Answers the top of the first row below the heading. It walks the same columns and widths as
// TableRow, which keeps the headings above their cells.
double TableHeading(ReportPages& page, double top) {
    page.Font(8, true);
    page.SetColour(kInk);
    double x = kMargin;
    for (const HistoryColumn* c : HistoryColumnsFor(kHistoryReport)) {
        // Text aligned right ends 4 points before the column's edge, text aligned left starts 2
        // points in.
        const double at = c->alignRight ? x + c->reportWidth - 4 : x + 2;
        page.Text(at, top + 10, c->heading, c->alignRight ? Align::Right : Align::Left);
        x += c->reportWidth;
    }
    page.Line(kMargin, top + kRowHeight - 1, kPageWidth - kMargin, top + kRowHeight - 1, 0.8);
    return top + kRowHeight;
}

// Skipping the counting pass is possible because HistoryPart moves down by a fixed kRowHeight and
// needs no height from here.
void TableRow(ReportPages& page, double top, int number, const TrainingRecord& r, const HistoryMarks* marks) {
    if (!page.Drawing()) return;
    const TrainingWords w = DescribeTraining(r);
    // The stripe follows the training's number, so it goes on evenly over a page break. It is
    // painted before the text, which it would cover otherwise.
    if (number % 2 == 0) {
        page.SetColour(kStripe);
        page.Fill(kMargin, top, kPageWidth - 2 * kMargin, kRowHeight);
    }
    page.Font(8);
    page.SetColour(kInk);
    double x = kMargin;
    const HistoryRow row{r, w, number, marks};
    for (const HistoryColumn* c : HistoryColumnsFor(kHistoryReport)) {
        // The 6 points taken off are the 2 on the left and 4 on the right that the cell keeps
        // free.
        const std::string text = page.Fit(c->cell(row).text, c->reportWidth - 6);
        const double at = c->alignRight ? x + c->reportWidth - 4 : x + 2;
        page.Text(at, top + 10.5, text, c->alignRight ? Align::Right : Align::Left);
        x += c->reportWidth;
    }
}

// "cały materiał 3, czas minął 20, Esc 5": how the trainings ended, the most frequent first.
std::string Endings(const std::vector<TrainingRecord>& h) {
    std::map<std::string, int> counts;
    for (const TrainingRecord& r : h) ++counts[EndCellWords(r)];
    std::vector<std::pair<std::string, int>> sorted(counts.begin(), counts.end());
    // The map hands the endings over in order of their text, and the stable sort keeps that order
    // among equal counts, so the same history gives the same line: counts of 2, 5 and 2 for a, b
    // and c become b, a, c.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string words;
    for (const auto& [name, n] : sorted) words += (words.empty() ? "" : ", ") + name + " " + std::to_string(n);
    return words;
}

// The lines under the patient's name; answers the baseline after them.
double Summary(ReportPages& page, const ReportInput& in, double line) {
    const std::vector<TrainingRecord>& h = in.history;
    page.Font(9.5);
    page.SetColour(kInk);
    // Returns before the first and last trainings are read below, which an empty history does not
    // have.
    if (h.empty()) {
        page.Text(kMargin, line, "Brak treningów w wybranym okresie.");
        return line + 14;
    }
    int silent = 0;
    std::vector<const TrainingRecord*> counted;
    for (const TrainingRecord& r : h) {
        silent += r.total <= 0;
        if (CountsForHeadline(r)) counted.push_back(&r);
    }
    std::string counts = "Okres: " + DayWords(h.front()) + " - " + DayWords(h.back()) + ";  " +
                         Plural(static_cast<long long>(h.size()), "trening", "treningi", "treningów");
    if (silent) counts += ", w tym bez odpowiedzi: " + std::to_string(silent);
    page.Text(kMargin, line, counts + ".  Zakończenie: " + Endings(h) + ".");
    line += 14;
    // Trainings with answers that still do not count: of ten, with seven counted and one silent,
    // two are left. A silent one is never in `counted`, so nothing is taken off twice.
    const int shorter = static_cast<int>(h.size() - counted.size()) - silent;
    if (!counted.empty()) {
        // The start value lies below the score's range of -100 to 100, so the first counted
        // training replaces it.
        double sum = 0, best = -1000;
        for (const TrainingRecord* r : counted) {
            sum += r->score;
            best = std::max(best, static_cast<double>(r->score));
        }
        // The levels come from the first and last counted trainings, which need not be the first
        // and last of the period named in the line above.
        const TrainingRecord& firstOne = *counted.front();
        const TrainingRecord& lastOne = *counted.back();
        std::string figures = "Średni wynik: " + ScoreWords(sum / static_cast<double>(counted.size())) +
                              ";  najlepszy: " + ScoreWords(best);
        // A first training without a positive `startLevel` leaves the starting level out instead
        // of naming a level 0.
        if (firstOne.startLevel > 0)
            figures += ";  poziom na początku okresu: " +
                       LevelWords(firstOne.startLevel, firstOne.pairLevels, firstOne.collectionLevels);
        figures += ";  na końcu: " + LevelWords(lastOne.levelStop, lastOne.pairLevels, lastOne.collectionLevels);
        if (shorter > 0)
            figures += "  (bez " + Plural(shorter, "treningu", "treningów", "treningów") +
                       " z mniejszą liczbą odpowiedzi niż minimum panelu)";
        page.Text(kMargin, line, figures + ".");
        line += 14;
    } else if (shorter > 0) {
        page.Text(kMargin, line, "Żaden trening nie miał tylu odpowiedzi, ile wymaga minimum panelu.");
        line += 14;
    }
    return page.Paragraph(kMargin, line, kPageWidth - 2 * kMargin, 12.5, "Ostatni trening: " + TrainingStory(h.back()));
}

}  // namespace

bool CountsForHeadline(const TrainingRecord& r) {
    // Needs answers as well as a positive percent. Summary reports a training with answers but no
    // positive percent as one below the panel's minimum.
    return r.total > 0 && r.percent > 0;
}

// Works down the first page: heading, summary, a warning about waiting trainings, then the plot if
// there are trainings. The table starts at its fixed height, with its heading even when there are
// no rows.
void HistoryPart(ReportPages& page, const ReportInput& in) {
    const std::vector<TrainingRecord>& h = in.history;
    page.SetColour(kInk);
    page.Font(18, true);
    page.Text(kMargin, kMargin + 14, "Raport z treningów");
    // The exercise is named after the latest training, as the history runs from the oldest.
    const std::string exercise = h.empty() ? "" : h.back().moduleDescription;
    page.Font(11);
    page.SetColour(kGrey);
    if (!exercise.empty()) page.Text(kPageWidth - kMargin, kMargin + 14, "Ćwiczenie: " + exercise, Align::Right);
    page.SetColour(kInk);
    page.Font(13, true);
    page.Text(kMargin, kMargin + 38, "Pacjent: " + in.patient.name);

    double line = Summary(page, in, kMargin + 58);
    if (in.waiting > 0) {
        page.Font(9.5);
        page.SetColour(kWarning);
        page.Text(kMargin, line,
                  "Uwaga: " + WaitingOutside(in.waiting, "raporcie") + " (" +
                      PluralForm(in.waiting, "zostanie wczytany", "zostaną wczytane", "zostanie wczytanych") +
                      " przy następnym uruchomieniu programu).");
        page.SetColour(kInk);
        line += 14;
    }
    if (!h.empty()) {
        // The 22 points hold the legend above the frame, and the 56 taken off the width hold the
        // axis labels, 28 on each side. With the top at 150 the plot is 392 - 34 - 150 = 208 high,
        // and the 34 hold the dates below it.
        const double top = std::max(line + 22, 150.0), width = kPageWidth - 2 * kMargin - 56;
        // A point every 6 points of width at most: closer ones would cover each other.
        PlotModel model = MakePlotModel(h, 9, static_cast<int>(width / 6));
        AddGoalLines(model, in.goals, h);
        DrawPlot(page, model, kMargin + 28, top, width, kFirstTableTop - 34 - top);
    }

    const std::map<std::string, HistoryMarks> marks = MarksByTraining(in.goals, in.notes);
    double top = TableHeading(page, kFirstTableTop);
    for (size_t i = 0; i < h.size(); ++i) {
        // Checked before the row is drawn and in both passes, so the counted pages match the drawn
        // ones. A new page gets the heading again and rows start below it.
        if (top + kRowHeight > kBottom) top = TableHeading(page, page.NewPage());
        // Marks are found by the training's key. One without goals or notes is not in the map and
        // is passed on as null.
        auto m = marks.find(h[i].idempotencyKey);
        TableRow(page, top, static_cast<int>(i) + 1, h[i], m == marks.end() ? nullptr : &m->second);
        top += kRowHeight;
    }
}

}  // namespace report
