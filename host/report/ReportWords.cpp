// The report's parts about the words: "Trudne słowa" (per target word, the hardest first, and the
// reaction time per level over the trainings) and "Pomyłki" (heard X, chose Y, how often).
#include <algorithm>
#include <cmath>

#include "report/ReactionPlot.h"
#include "report/ReportParts.h"
#include "report/WordStats.h"
#include "report/Wording.h"

namespace report {

namespace {

// The space between the two side margins. Each table gives its last column what the fixed ones
// leave of it, so a column's width can change without the table running past the right margin.
constexpr double kWidth = kPageWidth - 2 * kMargin;
constexpr double kRow = 15;

struct Column {
    const char* heading;
    double width;
    Align align;
};

// A table that turns pages as its rows need, its heading repeated on each.
class Table {
public:
    // The heading is drawn at once, at the y given. That y stays the caller's own variable: the
    // heading and each row move it down, so after the last row it is the first free position below
    // the table.
    Table(ReportPages& page, double& y, std::vector<Column> columns)
        : page_(page), y_(y), columns_(std::move(columns)) {
        Heading();
    }
    void Row(const std::vector<std::string>& cells, bool stripe) {
        // A row is tested by its bottom edge before anything of it is drawn, so it is never split
        // between pages. The repeated heading moves y_ on before the row takes its place.
        if (y_ + kRow > kBottom) {
            y_ = page_.NewPage();
            Heading();
        }
        // The stripe goes first, since the text has to lie over it, and the ink colour is set
        // again afterwards.
        if (stripe) {
            page_.SetColour(kStripe);
            page_.Fill(kMargin, y_, kWidth, kRow);
        }
        page_.SetColour(kInk);
        page_.Font(9);
        double x = kMargin;
        // The shorter of the two lists ends the loop: missing cells stay blank and surplus ones
        // are not drawn.
        for (size_t i = 0; i < columns_.size() && i < cells.size(); ++i) {
            const Column& c = columns_[i];
            // The 8 units kept free are the padding of both alignments: 4 on each side of a
            // left-aligned text, 2 and 6 for a right-aligned one. A column of 170 thus leaves 162
            // for its text.
            const std::string text = page_.Fit(cells[i], c.width - 8);
            if (c.align == Align::Right)
                page_.Text(x + c.width - 6, y_ + 11, text, Align::Right);
            else
                page_.Text(x + 4, y_ + 11, text);
            x += c.width;
        }
        y_ += kRow;
    }

private:
    void Heading() {
        page_.SetColour(kInk);
        page_.Font(8.5, true);
        double x = kMargin;
        for (const Column& c : columns_) {
            if (c.align == Align::Right)
                page_.Text(x + c.width - 6, y_ + 11, c.heading, Align::Right);
            else
                page_.Text(x + 4, y_ + 11, c.heading);
            x += c.width;
        }
        // The rows begin 2 units below this rule, so a striped row that comes first after a page
        // turn does not paint over it.
        page_.Line(kMargin, y_ + 15, kMargin + kWidth, y_ + 15, 0.8);
        y_ += 17;
    }

    ReportPages& page_;
    double& y_;
    std::vector<Column> columns_;
};

// Places the title from the top margin whatever was drawn before, so it belongs on a fresh page.
// Returns the y at which the part's content may start.
double Title(ReportPages& page, const std::string& title, const std::string& line) {
    page.SetColour(kInk);
    page.Font(15, true);
    page.Text(kMargin, kMargin + 14, title);
    page.Font(9);
    page.SetColour(kGrey);
    return page.Paragraph(kMargin, kMargin + 32, kWidth, 12, line) + 4;
}

std::string Period(const ReportInput& in, const WordStats& s) {
    std::string text = Plural(s.answers, "odpowiedź", "odpowiedzi", "odpowiedzi") + " w " +
                       Plural(s.trainings, "treningu", "treningach", "treningach");
    // With neither bound there is no bracket at all. With one bound the open side is put in words:
    // only an end date gives "od początku do ...".
    if (!in.from.empty() || !in.to.empty()) {
        text += " (okres: " + (in.from.empty() ? std::string("od początku") : "od " + in.from) + " " +
                (in.to.empty() ? std::string("do dziś") : "do " + in.to) + ")";
    }
    return text;
}

// The reaction per level over the trainings: a line per level, the trainings' numbers below.
void DrawReactionPlot(ReportPages& page, const ReactionPlotModel& m, double x, double y, double w, double h) {
    // Cairo is called directly below, so this has to stop when the page is not drawing. Leaving
    // early does not alter the paging, because nothing here turns a page or moves the caller's y.
    if (!page.Drawing()) return;
    cairo_t* cr = page.cr();
    auto X = [&](double fx) { return x + fx * w; };
    // The model's points are fractions of the plot with 0 at the bottom, while y grows down the
    // page, hence the flip: with y 100 and h 150, 0 lands at 250 and 1 at 100.
    auto Y = [&](double fy) { return y + h - fy * h; };
    page.Font(8);
    for (const PlotTick& t : m.msTicks) {
        page.SetColour(kRule);
        page.Line(x, Y(t.at), x + w, Y(t.at), 0.5);
        page.SetColour(kGrey);
        page.Text(x - 4, Y(t.at) + 3, t.label, Align::Right);
    }
    for (const PlotTick& t : m.trainingTicks) {
        page.SetColour(kGrey);
        page.Line(X(t.at), y + h, X(t.at), y + h + 3, 0.5);
        page.Text(X(t.at), y + h + 12, t.label, Align::Centre);
    }
    double legendX = x;
    for (const ReactionSeries& s : m.series) {
        const LevelColour c = ColourOfLevel(s.level);
        const Colour colour{c.r / 255.0, c.g / 255.0, c.b / 255.0};
        page.SetColour(colour);
        // Segments start from the second point, so a level with a single training shows as a dot
        // alone.
        for (size_t i = 1; i < s.points.size(); ++i)
            page.Line(X(s.points[i - 1].x), Y(s.points[i - 1].y), X(s.points[i].x), Y(s.points[i].y), 1.4);
        for (const ReactionSeries::Point& p : s.points) {
            // Without a new sub-path cairo would join the arc to the current point, if one is
            // left, with a stray line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, X(p.x), Y(p.y), 2.6, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        const std::string label = "poziom " + std::to_string(s.level);
        // The legend's mark is filled while the level's colour is still set; the label then
        // switches to ink.
        page.Fill(legendX, y + h + 20, 10, 3);
        page.SetColour(kInk);
        page.Font(8);
        page.Text(legendX + 14, y + h + 24, label);
        // The step is 14 for the mark and its gap, the label's width, and 10 before the next
        // entry: a label 36 wide moves the legend by 60. The width is measured in the font the
        // label was drawn with.
        legendX += 24 + page.Width(label);
    }
    page.SetColour(kGrey);
    page.Font(8);
    page.Text(x + w, y + h + 24, "oś pozioma: numer treningu; pionowa: mediana czasu reakcji w ms", Align::Right);
}

}  // namespace

void WordsPart(ReportPages& page, const ReportInput& in) {
    const WordStats s = MakeWordStats(in.answers);
    double y = Title(page, "Trudne słowa",
                     Period(in, s) +
                         ". Najpierw słowa z najmniejszym udziałem dobrych odpowiedzi. Czas reakcji: dobre odpowiedzi "
                         "udzielone w czasie, od końca słowa do kliknięcia; mediana, w nawiasie środkowa połowa czasów "
                         "(od pierwszego do trzeciego kwartyla).");
    {
        Table table(page, y,
                    {{"Słowo", 170, Align::Left},
                     {"Słyszane", 70, Align::Right},
                     {"Dobrze", 110, Align::Right},
                     {"Czas reakcji", 190, Align::Right},
                     {"Najczęściej wybierane zamiast", kWidth - 540, Align::Left}});
        // Counts over the whole table, so the stripes go on alternating across a page turn.
        int i = 0;
        for (const WordStat& w : s.words) {
            const std::string instead =
                w.chosenInsteadTimes == 0
                    ? std::string("-")
                    : w.chosenInstead + " (" + Plural(w.chosenInsteadTimes, "raz", "razy", "razy") + ")";
            table.Row({w.word, std::to_string(w.heard),
                       std::to_string(w.right) + " z " + std::to_string(w.heard) + ", " + ShareWords(w.ShareRight()),
                       SpreadWords(w.reaction), instead},
                      i++ % 2 == 1);
        }
    }
    if (s.perLevel.empty()) return;
    // The plot below the table, or on a page of its own when the table left too little room.
    constexpr double kPlotHeight = 150;
    // The sum is the room for the subtitle above the plot, the plot itself, and the tick labels
    // and legend below it: 40 + 150 + 30, so 220 units must be free.
    if (y + 40 + kPlotHeight + 30 > kBottom) y = page.NewPage();
    page.SetColour(kInk);
    page.Font(11, true);
    page.Text(kMargin, y + 24, "Czas reakcji na poziomach");
    // The plot starts 40 inside the margin because the millisecond labels are written to the left
    // of its edge.
    DrawReactionPlot(page, MakeReactionPlot(s, 24), kMargin + 40, y + 36, kWidth - 50, kPlotHeight);
}

void ConfusionsPart(ReportPages& page, const ReportInput& in) {
    const WordStats s = MakeWordStats(in.answers);
    double y = Title(page, "Pomyłki",
                     Period(in, s) +
                         ". Które słowo pacjent słyszał i który obrazek wybrał zamiast niego; najczęstsze pomyłki "
                         "najpierw.");
    // Returns before the table is made, as its constructor would already draw a heading with no
    // rows under it.
    if (s.confusions.empty()) {
        page.SetColour(kInk);
        page.Font(10);
        page.Text(kMargin, y + 16, "W tym okresie nie było pomyłek.");
        return;
    }
    Table table(page, y,
                {{"Usłyszane słowo", 220, Align::Left},
                 {"Wybrane zamiast niego", 220, Align::Left},
                 {"Ile razy", 80, Align::Right},
                 {"Udział w odpowiedziach na to słowo", kWidth - 520, Align::Right}});
    int i = 0;
    for (const Confusion& c : s.confusions) {
        // The share is of the times this word was heard, not of all answers: 3 confusions of a
        // word heard 12 times give 0.25. A word not found in the statistics keeps 0 here and gets
        // "-" instead of a division by zero.
        int heard = 0;
        for (const WordStat& w : s.words)
            if (w.word == c.heard) heard = w.heard;
        table.Row({c.heard, c.chosen, std::to_string(c.times),
                   heard > 0 ? ShareWords(static_cast<double>(c.times) / heard) : std::string("-")},
                  i++ % 2 == 1);
    }
}

}  // namespace report
