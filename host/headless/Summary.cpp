/*
 * Turns the outcomes of many simulated trainings into a Polish text block and a PNG chart.
 * RunSummary walks the runs once per level for the table, then once more for the endings and
 * averages, and formats its numbers with the small helpers above it. PlotLevels first fixes the
 * time span and the two axis mappings, then paints grid, axes and one step line per run, so later
 * strokes lie over earlier ones. Both take the runs as finished data and change nothing in them.
 */
#include "headless/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/Wording.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Graphics.h"
#include "toolkit/Png.h"

namespace {

// Numbers as a Polish reader writes them: a decimal comma.
std::string Decimal(double v, int digits) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Rounds to the nearest whole percent, so 2 of 3 gives "67 %". Each share is rounded on its own,
// so shares of one whole need not add up to 100. A whole of 0 gives "-" instead of a division by
// zero.
std::string Percent(int part, int whole) {
    return whole > 0 ? std::to_string(static_cast<int>(std::lround(100.0 * part / whole))) + " %" : "-";
}

// Rounding comes before the split into minutes and seconds: 119.6 s becomes 120 and then "2 min 0
// s", where rounding the rest alone could show 60 seconds.
std::string Duration(double seconds) {
    const long s = std::lround(seconds);
    return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

std::string OfAll(int part, int whole) {
    return std::to_string(part) + " z " + std::to_string(whole);
}

}  // namespace

std::string RunSummary(const std::vector<RunOutcome>& runs, int levelCount, const std::string& patient) {
    const int n = static_cast<int>(runs.size());
    std::string out = "Symulacja: " + Plural(n, "trening", "treningi", "treningów") + ", pacjent: " + patient + "\n";
    out += "Poziom  dotarło            średnio zadań na poziomie\n";
    for (int level = 1; level <= levelCount; ++level) {
        int reached = 0, tasks = 0;
        for (const RunOutcome& r : runs) {
            // A run's table may be shorter than levelCount; a level beyond its end counts as no
            // tasks there. Levels start at 1, which matches the unused index 0.
            const int t =
                level < static_cast<int>(r.tasksPerLevel.size()) ? r.tasksPerLevel[static_cast<size_t>(level)] : 0;
            if (t > 0) {
                ++reached;
                tasks += t;
            }
        }
        char line[160];
        // The mean is taken over the runs that reached the level, not over all runs: with 10 runs,
        // 4 of them reaching it with 30 tasks together, the row shows "4 z 10 (40 %)" and 7,5.
        const std::string mean = reached ? Decimal(static_cast<double>(tasks) / reached, 1) : "-";
        // The width in %-17s counts bytes, not letters. The column stays aligned because this cell
        // holds only ASCII; a Polish letter in it would take two bytes and shift the row.
        std::snprintf(line, sizeof line, "%5d   %-17s  %s\n", level,
                      (OfAll(reached, n) + " (" + Percent(reached, n) + ")").c_str(), mean.c_str());
        out += line;
    }
    int finished = 0, lowest = 0, timeOver = 0, stopped = 0, total = 0, correct = 0;
    double seconds = 0;
    for (const RunOutcome& r : runs) {
        finished += r.end == "material";
        lowest += r.end == "lowest";
        timeOver += r.end == "time";
        // Whatever is not one of the three named endings lands here, "esc" and an empty text
        // included, so the four counts add up to n.
        stopped += r.end != "material" && r.end != "lowest" && r.end != "time";
        total += r.total;
        correct += r.correct;
        seconds += r.seconds;
    }
    out += "Cały materiał ukończyło: " + OfAll(finished, n) + " (" + Percent(finished, n) + ").\n";
    out += "Koniec na najniższym poziomie: " + OfAll(lowest, n) + "; minął czas treningu: " + OfAll(timeOver, n) +
           "; przerwane: " + OfAll(stopped, n) + ".\n";
    // The time is averaged per run, but the right answers are pooled over all runs, so a run with
    // more answers weighs more in the percentage.
    out += "Średnio trening trwał " + Duration(n ? seconds / n : 0) + ", dobrych odpowiedzi " +
           Percent(correct, total) + ".\n";
    return out;
}

void PlotLevels(const std::vector<RunOutcome>& runs, int levelCount, const std::string& title,
                const std::string& utf8Path) {
    const int W = 960, H = 540, left = 70, right = 24, top = 48, bottom = 56;
    Raster r(W, H, 0xFFFFFFFF);
    TCanvas c(r);
    c.Font.SetName("Arial");
    c.Font.SetSize(11);
    c.Font.SetColor(clBlack);
    c.Brush.Style = TBrushStyle::bsClear;

    // Starting at 60 keeps the axis at least one minute long, so span stays above zero even
    // without runs.
    double maxSeconds = 60;
    for (const RunOutcome& run : runs) maxSeconds = std::max(maxSeconds, run.seconds);
    const int levels = std::max(levelCount, 1);
    // Whole minutes on the time axis, a tick every 1, 2, 5, 10 ... minutes.
    const double minutes = std::ceil(maxSeconds / 60.0);
    double step = 1;
    // Takes the first step that cuts the time into at most 12 parts. For 13 minutes, 1 gives 13
    // parts and fails, 2 gives 6.5 and is taken; the span is then rounded up to 7 steps, 14
    // minutes or 840 s.
    for (double s : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0})
        if (minutes / s <= 12) {
            step = s;
            break;
        }
    const double span = std::max(step, std::ceil(minutes / step) * step) * 60.0;
    auto X = [&](double seconds) { return left + static_cast<int>((W - left - right) * seconds / span); };
    // Each level gets an equal band and its line runs through the middle, with level 1 lowest.
    // With 4 levels a band is 109 pixels high, so level 4 lies at y 102 and level 1 at y 429.
    auto Y = [&](double level) { return top + static_cast<int>((H - top - bottom) * (levels + 0.5 - level) / levels); };

    c.TextOut(left, 14, Utf8ToCp1250(title));
    c.Pen.Color = 0xDDDDDD;
    for (int level = 1; level <= levels; ++level) {
        c.MoveTo(left, Y(level));
        c.LineTo(W - right, Y(level));
        const std::string label = std::to_string(level);
        c.TextOut(left - 12 - c.TextWidth(label), Y(level) - c.TextHeight(label) / 2, label);
    }
    for (double m = 0; m * 60.0 <= span + 0.5; m += step) {
        const std::string label = std::to_string(static_cast<int>(m));
        c.MoveTo(X(m * 60.0), top);
        c.LineTo(X(m * 60.0), H - bottom);
        c.TextOut(X(m * 60.0) - c.TextWidth(label) / 2, H - bottom + 8, label);
    }
    c.TextOut(left + (W - left - right) / 2 - 30, H - 26, "minuty");
    c.TextOut(8, top - 26, "poziom");
    // Drawn after the grid so that the black axis covers the grey line of minute 0.
    c.Pen.Color = clBlack;
    c.MoveTo(left, top);
    c.LineTo(left, H - bottom);
    c.LineTo(W - right, H - bottom);

    // One step line per run; many runs share a colour cycle, drawn thin so overlaps show.
    const TColor colours[] = {0xB07020, 0x2080D0, 0x30A050, 0x4040C0, 0xA040A0, 0x208080, 0x606060, 0x0090E0};
    c.Pen.Width = runs.size() > 20 ? 1 : 2;
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto& points = runs[i].levels;
        // front() and back() below need at least one point. The colour goes by the run's index, so
        // a skipped run does not shift the colours of the others.
        if (points.empty()) continue;
        c.Pen.Color = colours[i % (sizeof colours / sizeof colours[0])];
        // Runs on the same level are spread a little so that each stays visible.
        const double offset = runs.size() > 1 ? (static_cast<double>(i) / (runs.size() - 1) - 0.5) * 0.3 : 0.0;
        c.MoveTo(X(points.front().seconds), Y(points.front().level + offset));
        for (size_t k = 1; k < points.size(); ++k) {
            // Across at the old level up to the moment of the new task, then straight up or down
            // to its level; a single slanted line would suggest levels in between.
            c.LineTo(X(points[k].seconds), Y(points[k - 1].level + offset));
            c.LineTo(X(points[k].seconds), Y(points[k].level + offset));
        }
        // The last point is only the start of the last task, so the line is carried on to the end
        // of the run.
        c.LineTo(X(runs[i].seconds), Y(points.back().level + offset));
    }
    SavePng(r, utf8Path);
}
