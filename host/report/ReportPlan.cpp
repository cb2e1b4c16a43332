// The report's part for planning: the goals with the date each was met, the attendance per ISO
// week, and the notes of the trainings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "report/Attendance.h"
#include "report/GoalProgress.h"
#include "report/Period.h"
#include "report/ReportParts.h"
#include "report/Wording.h"

namespace report {

namespace {

constexpr double kLeading = 12;
constexpr double kWidth = kPageWidth - 2 * kMargin;
constexpr Colour kGapTint{0.98, 0.86, 0.84};

// Writes downwards from the top of a page and turns the page when what comes does not fit.
class Flow {
public:
    explicit Flow(ReportPages& page) : page_(page) {}
    // A reference, so that Goals, Strip and Notes can move the position themselves. Whoever calls
    // NewPage directly has to store its answer here, as Goals does.
    double& Y() { return y_; }
    void Room(double height) {
        if (y_ + height > kBottom) y_ = page_.NewPage();
    }
    void Heading(const std::string& text, double size) {
        // Asks for 20 points more than the heading uses, so at least one line of text fits under
        // it on the same page.
        Room(size + 30);
        page_.SetColour(kInk);
        page_.Font(size, true);
        page_.Text(kMargin, y_ + size, text);
        y_ += size + 10;
    }
    void Plain(const std::string& text, double x = kMargin, double width = kWidth) {
        page_.Font(9);
        Room(page_.ParagraphLines(width, text) * kLeading);
        page_.SetColour(kInk);
        // Back from the next baseline to the top of its line, plus a gap of 3: one line moves `y_`
        // by 12 + 3 = 15.
        y_ = page_.Paragraph(x, y_ + 9, width, kLeading, text) - 9 + 3;
    }

private:
    ReportPages& page_;
    double y_ = kMargin;
};

struct Column {
    const char* heading;
    double width;
};
// The last column's 0 is not its real width: it takes what the others leave, which Goals works out
// as `stateWidth`. The columns start at 36, 60, 460, 530 and 600, so 205.89 points remain for
// "Stan".
constexpr Column kGoalColumns[] = {{"Nr", 24}, {"Cel", 400}, {"Od", 70}, {"Termin", 70}, {"Stan", 0}};

// "osiągnięty 12.12.2026 (Lp. 7)", "osiągnięty 12.02.2027, po terminie", "nie osiągnięty (2 z 3 z rzędu)".
std::string StateCell(const GoalStatus& g, const std::map<std::string, int>& numbers) {
    std::string state = g.state;
    if (g.progress.Met()) {
        // `numbers` holds just the trainings in this report's table, while goals are judged over
        // the whole history. A goal met outside the period therefore gets no "Lp.".
        auto it = numbers.find(g.metTrainingKey);
        if (it != numbers.end()) state += " (Lp. " + std::to_string(it->second) + ")";
        // The floor drops the time of day, so a goal met on its target day is not late: for target
        // day 100, 100.8 becomes 100 and passes, while 101.2 becomes 101 and is marked "po
        // terminie".
        if (!g.goal.targetDay.empty() && std::floor(g.metDate) > DayNumber(g.goal.targetDay)) state += ", po terminie";
    } else if (g.progress.run > 0) {
        // A required run below 1 is shown as 1. With no run under way the state stands without
        // brackets.
        state +=
            " (" + std::to_string(g.progress.run) + " z " + std::to_string(std::max(1, g.goal.inARow)) + " z rzędu)";
    }
    return state;
}

void Goals(ReportPages& page, Flow& flow, const ReportInput& in, const std::map<std::string, int>& numbers) {
    flow.Heading("Cele", 11);
    if (in.goals.empty()) {
        flow.Plain(
            "Pacjent nie ma jeszcze celów. Cel ustawia się na stronie „Cele” w oknie programu albo poleceniem "
            "tevuno-host goal add.");
        return;
    }
    auto columnX = [](int i) {
        double x = kMargin;
        for (int k = 0; k < i; ++k) x += kGoalColumns[k].width;
        return x;
    };
    const double stateWidth = kPageWidth - kMargin - columnX(4);
    // Draws the column headings at the current position and moves 16 points down. It is used again
    // after each page turn inside the table.
    auto heading = [&]() {
        page.Font(8.5, true);
        page.SetColour(kInk);
        for (int i = 0; i < 5; ++i) page.Text(columnX(i) + 2, flow.Y() + 10, kGoalColumns[i].heading);
        page.Line(kMargin, flow.Y() + 14, kPageWidth - kMargin, flow.Y() + 14, 0.8);
        flow.Y() += 16;
    };
    // Room for the headings (16) and one row of a single line (12 + 4), so the headings do not end
    // a page alone.
    flow.Room(32);
    heading();
    for (const GoalStatus& g : in.goals) {
        const std::string words = GoalWords(g.goal);
        const std::string state = StateCell(g, numbers);
        // Set before measuring, because the row's height depends on the font. The widths measured
        // below have to stay the same as those given to Paragraph further down, or a row could
        // need more lines than it reserved.
        page.Font(9);
        const int lines = std::max(
            {1, page.ParagraphLines(kGoalColumns[1].width - 8, words), page.ParagraphLines(stateWidth - 4, state)});
        // The tallest cell decides: a goal of three lines beside a state of one gives 3 * 12 + 4 =
        // 40.
        const double height = lines * kLeading + 4;
        // Checked here and not through Room, since a turned page needs the column headings before
        // the row. `base` is taken afterwards, so it follows the new position.
        if (flow.Y() + height > kBottom) {
            flow.Y() = page.NewPage();
            heading();
        }
        const double base = flow.Y() + 10;
        page.SetColour(kInk);
        page.Font(9, true);
        page.Text(columnX(0) + 2, base, std::to_string(g.number));
        page.Font(9);
        page.Paragraph(columnX(1) + 2, base, kGoalColumns[1].width - 8, kLeading, words);
        const std::string from = GoalFromDay(g.goal);
        page.Text(columnX(2) + 2, base, from.empty() ? "-" : DayWordsOf(from));
        page.Text(columnX(3) + 2, base, g.goal.targetDay.empty() ? "-" : DayWordsOf(g.goal.targetDay));
        // A goal that is met has its state in green; the other cells keep the ink colour.
        page.SetColour(g.progress.Met() ? kLevel : kInk);
        page.Paragraph(columnX(4) + 2, base, stateWidth - 4, kLeading, state);
        flow.Y() += height;
        // The rule's colour stays set after the row, which is why each row begins by choosing its
        // ink again.
        page.SetColour(kRule);
        page.Line(kMargin, flow.Y() - 1, kPageWidth - kMargin, flow.Y() - 1, 0.4);
    }
    flow.Y() += 4;
    flow.Plain(
        "Cel jest osiągnięty na treningu, który kończy pierwszą serię wymaganych treningów z rzędu od dnia „Od”. "
        "Liczą się treningi z odpowiedziami na poziomach celu (jego rodzaju materiału); trening z samymi niższymi "
        "poziomami albo ze słabszym wynikiem przerywa serię, trening na innym rodzaju materiału albo bez odpowiedzi "
        "jej nie przerywa. Z zapisanych pojedynczych odpowiedzi liczą się tylko te na poziomach celu, a czas reakcji "
        "to mediana czasów od końca słowa do wskazania (bez odpowiedzi po czasie). Trening zapisany bez nich spełnia "
        "cel tylko wtedy, gdy wszystkie jego odpowiedzi padły na poziomach celu; czas reakcji jest wtedy średnią "
        "modułu.");
}

// One column per week: a bar as high as its trainings, the count and the minutes below when they
// fit, a tint over the weeks of a gap; week numbers below.
void Strip(ReportPages& page, Flow& flow, const Attendance& a) {
    const size_t n = a.weeks.size();
    // Nothing is drawn without weeks, and the division by `n` below depends on this return.
    if (n == 0) return;
    // Weeks share the width but are at most 40 points wide: 10 weeks get 40 each, 52 get about
    // 14.8 and 104 about 7.4.
    const double cell = std::min(40.0, kWidth / static_cast<double>(n));
    const double barArea = 46, top = flow.Y() + 4;
    flow.Room(barArea + 44);
    // Starts at 1 so that the bar heights never divide by zero when no week has a training.
    int most = 1;
    for (const AttendanceWeek& w : a.weeks) most = std::max(most, w.trainings);
    // The figures are dropped as the cells narrow: at 14.8 points the counts stay and the minutes
    // go, at 7.4 both go.
    const bool counts = cell >= 12, minutes = cell >= 26;
    // Labels are spaced at least 26 points apart: cells of 14.8 get one every 2 weeks, cells of
    // 7.4 one every 4.
    size_t labelEvery = 1;
    while (cell * static_cast<double>(labelEvery) < 26) ++labelEvery;
    for (size_t i = 0; i < n; ++i) {
        const AttendanceWeek& w = a.weeks[i];
        const double x = kMargin + cell * static_cast<double>(i);
        // The tint goes first, so that a bar or figure in the same week lies over it.
        if (w.inGap) {
            page.SetColour(kGapTint);
            page.Fill(x, top, cell, barArea);
        }
        if (w.trainings > 0) {
            // In proportion to the busiest week, which fills the whole 46 points: 5 trainings
            // against a most of 10 give 23. The product is a double from the left, so nothing is
            // lost to integer division.
            const double h = barArea * w.trainings / most;
            page.SetColour(kBar);
            // The bar takes the middle 70% of its cell and is at least 1 point wide, so it still
            // shows with very many weeks.
            page.Fill(x + cell * 0.15, top + barArea - h, std::max(1.0, cell * 0.7), h);
        }
        page.SetColour(kInk);
        if (counts) {
            page.Font(7.5, true);
            page.Text(x + cell / 2, top + barArea + 9, std::to_string(w.trainings), Align::Centre);
        }
        // A week without trainings shows its count of 0 but no minutes.
        if (minutes && w.trainings > 0) {
            page.Font(6.5);
            page.Text(x + cell / 2, top + barArea + 17, std::to_string(std::lround(w.minutes)) + " min", Align::Centre);
        }
        if (i % labelEvery == 0) {
            page.SetColour(kGrey);
            page.Font(6.5);
            // The year with the first week shown and with every first week of a year.
            char label[16];
            if (w.isoWeek == 1 || i == 0) {
                std::snprintf(label, sizeof label, "%d-W%02d", w.isoYear, w.isoWeek);
            } else {
                std::snprintf(label, sizeof label, "W%02d", w.isoWeek);
            }
            page.Text(x + 1, top + barArea + 27, label);
        }
    }
    page.SetColour(kRule);
    page.Line(kMargin, top + barArea, kMargin + cell * static_cast<double>(n), top + barArea, 0.6);
    flow.Y() = top + barArea + 32;
    page.Font(7.5);
    page.SetColour(kGrey);
    std::string legend = "Słupek: treningi w tygodniu (najwięcej " + std::to_string(most) + ")";
    // The legend names only the figures that were printed, by the same two flags.
    if (counts) legend += "; pod nim ich liczba" + std::string(minutes ? " i minuty" : "");
    legend += "; W: tydzień roku według ISO 8601 (od poniedziałku)";
    page.Text(kMargin, flow.Y() + 6, legend);
    if (!a.gaps.empty()) {
        // The swatch is placed after the legend by its measured width, so the font set for the
        // legend must still be in force here.
        const double at = kMargin + page.Width(legend) + 14;
        page.SetColour(kGapTint);
        page.Fill(at, flow.Y() - 1, 10, 8);
        page.SetColour(kGrey);
        page.Text(at + 14, flow.Y() + 6, "przerwa dłuższa niż 2 tygodnie");
    }
    flow.Y() += 14;
}

void Notes(ReportPages& page, Flow& flow, const ReportInput& in) {
    flow.Heading("Notatki do treningów", 11);
    // Points into `in.notes`, which outlives the map. If two notes have the same training key, the
    // later one wins.
    std::map<std::string, const TrainingNote*> byTraining;
    for (const TrainingNote& n : in.notes) byTraining[n.trainingKey] = &n;
    int written = 0;
    for (size_t i = 0; i < in.history.size(); ++i) {
        // Goes by the history and not by the notes, so they come in the table's order and `i + 1`
        // is the same "Lp." that the goals refer to. Notes of trainings outside the period find no
        // match and are left out.
        auto it = byTraining.find(in.history[i].idempotencyKey);
        if (it == byTraining.end()) continue;
        const std::string head = "Lp. " + std::to_string(i + 1) + ", " + StartWords(in.history[i]) + ":";
        page.Font(9);
        const double width = kWidth - 120;
        flow.Room(std::max(1, page.ParagraphLines(width, it->second->text)) * kLeading + 2);
        page.SetColour(kInk);
        page.Font(9, true);
        page.Text(kMargin, flow.Y() + 9, head);
        page.Font(9);
        flow.Y() = page.Paragraph(kMargin + 120, flow.Y() + 9, width, kLeading, it->second->text) - 9 + 3;
        ++written;
    }
    // Counts what was printed, not `in.notes`, which is loaded for the patient without the
    // period's filter and may hold only notes of other trainings.
    if (written == 0) flow.Plain("Do treningów z tego okresu nie ma notatek.");
}

}  // namespace

void PlanPart(ReportPages& page, const ReportInput& in) {
    // One Flow is shared by the goals, the strip and the notes, so each begins where the one
    // before it ended. It starts at the top margin and so expects a fresh page.
    Flow flow(page);
    flow.Heading("Cele, obecność i notatki", 13);
    std::map<std::string, int> numbers;  // the trainings' places in the report's table
    // Numbered from 1. The "Lp." in a goal's state is looked up here by the key of the training
    // that met it.
    for (size_t i = 0; i < in.history.size(); ++i) numbers[in.history[i].idempotencyKey] = static_cast<int>(i) + 1;
    Goals(page, flow, in, numbers);

    flow.Y() += 8;
    flow.Heading("Obecność", 11);
    // An open end of the period is passed as nullopt, so DayNumber is not called on an empty day.
    const Attendance a =
        MakeAttendance(in.history, in.from.empty() ? std::nullopt : std::optional<double>(DayNumber(in.from)),
                       in.to.empty() ? std::nullopt : std::optional<double>(DayNumber(in.to)));
    flow.Plain(AttendanceWords(a));
    Strip(page, flow, a);

    flow.Y() += 8;
    Notes(page, flow, in);
}

}  // namespace report
