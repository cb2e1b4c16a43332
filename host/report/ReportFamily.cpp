// The report's page for the patient and the family: large type, short sentences, no signs or
// shortened words, every figure in words a layperson reads. Nothing here names the module's own
// measures (the score, the running level's kind); only what a family can see: how often, how
// many right answers of every ten, whether the exercises got harder, the next goal.
#include <algorithm>
#include <cmath>

#include "report/Attendance.h"
#include "report/GoalProgress.h"
#include "report/Period.h"
#include "report/ReportParts.h"
#include "report/Wording.h"
#include "toolkit/SysUtils.h"

namespace report {

namespace {

// Writer wraps its paragraphs at kTextWidth, and Chart starts at kChartLeft, so both can share the
// first page side by side.
constexpr double kTextWidth = 460;
constexpr double kBody = 15, kLeading = 20, kSection = 17;
constexpr double kChartLeft = 520, kChartRight = kPageWidth - kMargin;
// Bars side by side at most; more trainings are shown a bar per week.
constexpr size_t kMostBars = 30;

// The months are in the genitive, as they follow a day's number; the index is the month less one.
const char* const kMonths[] = {"stycznia", "lutego",   "marca",    "kwietnia",     "maja",      "czerwca",
                               "lipca",    "sierpnia", "września", "października", "listopada", "grudnia"};

// "30 listopada 2026", or "30 listopada" without the year.
std::string DayInWords(double day, bool withYear = true) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    // A month outside 1..12 gives an empty word instead of a read past the table.
    std::string words = std::to_string(d) + " " + (m >= 1 && m <= 12 ? kMonths[m - 1] : "");
    return withYear ? words + " " + std::to_string(y) : words;
}

// "Od 30 listopada do 24 grudnia 2026 roku."
std::string PeriodInWords(double first, double last) {
    int y0, m0, d0, y1, m1, d1;
    DecodeDate(first, y0, m0, d0);
    DecodeDate(last, y1, m1, d1);
    // Whole days are compared, so two times on one day give the single-day sentence.
    if (std::floor(first) == std::floor(last)) return "Dnia " + DayInWords(first) + " roku.";
    // The first day carries its year only when the years differ: "Od 30 listopada 2026 do 10
    // stycznia 2027 roku."
    return "Od " + DayInWords(first, y0 != y1) + " do " + DayInWords(last) + " roku.";
}

// "2 godziny i 10 minut", "45 minut", "1 godzina".
std::string TimeInWords(double minutes) {
    // Rounding to whole minutes comes before the split, so 59.6 minutes become one hour and not 60
    // minutes. A negative time counts as zero.
    const long long total = std::llround(std::max(0.0, minutes));
    const long long h = total / 60, m = total % 60;
    std::string words;
    if (h > 0) words = Plural(h, "godzina", "godziny", "godzin");
    // Zero minutes are dropped after an hour but kept when there is no hour, so a total of zero
    // still gets words.
    if (m > 0 || h == 0) words += (words.empty() ? "" : " i ") + Plural(m, "minuta", "minuty", "minut");
    return words;
}

// Right answers of every ten, rounded: "8".
long long OfTen(long long right, long long total) {
    // 17 right of 21 is 8.1 of ten, told as 8. A total of zero answers 0 instead of dividing by
    // it.
    return total > 0 ? std::llround(10.0 * static_cast<double>(right) / static_cast<double>(total)) : 0;
}

// The sums over one third of the trainings. `reaction` adds up the trainings' means, so it must be
// divided by `reactions` to be compared.
struct Group {
    long long right = 0, total = 0;
    double reaction = 0;
    int reactions = 0;
    int firstLevel = 0, lastLevel = 0;
};

// The first or the last third (at least one) of the trainings with answers.
Group Third(const std::vector<const TrainingRecord*>& answered, bool last) {
    Group g;
    // Seven trainings give two in each third: the first two and the last two. The list must not be
    // empty, as `answered[from]` is read below; with a single training both thirds would be that
    // same one.
    const size_t n = std::max<size_t>(1, answered.size() / 3);
    const size_t from = last ? answered.size() - n : 0;
    for (size_t i = from; i < from + n; ++i) {
        const TrainingRecord& r = *answered[i];
        g.right += r.correct;
        g.total += r.total;
        // Only trainings with `timeExp` below `total` add their mean, and `reactions` counts just
        // these, so the others do not pull the average down.
        if (r.timeExp < r.total) {
            g.reaction += r.meanReaction;
            ++g.reactions;
        }
    }
    const TrainingRecord& first = *answered[from];
    // Falls back to `levelStart` when the record has no positive `startLevel`.
    g.firstLevel = first.startLevel > 0 ? first.startLevel : first.levelStart;
    g.lastLevel = answered[from + n - 1]->levelStop;
    return g;
}

// Writes a section's sentences as one paragraph under its title, turning the page when needed.
class Writer {
public:
    explicit Writer(ReportPages& page) : page_(page) {}
    // The top edge of what is written next. FamilyPart moves it below the heading before the first
    // section; sentences still waiting in `paragraph_` are not counted in it.
    double& Y() { return y_; }
    void Section(const std::string& title) {
        // The sentences collected so far belong to the section before, so they are put on the page
        // before the new title.
        Flush();
        // Asks for 17 + 40 + 14 = 71 points, the title with about two lines of text, so that a
        // title does not stand alone at the foot of a page.
        Room(kSection + kLeading * 2 + 14);
        y_ += 10;
        page_.SetColour(kInk);
        page_.Font(kSection, true);
        page_.Text(kMargin, y_ + kSection, title);
        y_ += kSection + 8;
    }
    // Only collects. The text reaches the page at the next Section or Flush, when the whole
    // paragraph can be wrapped and measured.
    void Say(const std::string& sentence) { paragraph_ += (paragraph_.empty() ? "" : " ") + sentence; }
    void Flush() {
        if (paragraph_.empty()) return;
        // The font comes first because the number of wrapped lines depends on it.
        page_.Font(kBody);
        Room(page_.ParagraphLines(kTextWidth, paragraph_) * kLeading);
        page_.SetColour(kInk);
        // `y_` is a top edge while Paragraph works with baselines, so kBody is added going in and
        // taken off the answer.
        y_ = page_.Paragraph(kMargin, y_ + kBody, kTextWidth, kLeading, paragraph_) - kBody;
        paragraph_.clear();
    }

private:
    void Room(double height) {
        // Must be called before anything is drawn at `y_`, as it may move to the height that the
        // new page starts from.
        if (y_ + height > kBottom) y_ = page_.NewPage();
    }
    ReportPages& page_;
    double y_ = kMargin;
    std::string paragraph_;
};

// One bar per training (or per week when there are many): its right answers of every ten, with the
// share goal's line; the first and the last day under the bars.
void Chart(ReportPages& page, const std::vector<const TrainingRecord*>& answered, const ReportInput& in, double top) {
    // Leaving early in the counting pass is harmless to the page total, since nothing in here
    // turns a page.
    if (answered.empty() || !page.Drawing()) return;
    struct Bar {
        double day;
        long long right, total;
    };
    std::vector<Bar> bars;
    for (const TrainingRecord* r : answered) bars.push_back({std::floor(StartDate(*r)), r->correct, r->total});
    bool weekly = false;
    if (bars.size() > kMostBars) {
        weekly = true;
        std::vector<Bar> weeks;
        for (const Bar& b : bars) {
            const IsoWeek w = IsoWeekOf(b.day);
            // Only the latest week is compared, so the trainings must come in date order. The year
            // is checked as well because week numbers come back every year.
            if (!weeks.empty()) {
                const IsoWeek last = IsoWeekOf(weeks.back().day);
                if (last.year == w.year && last.week == w.week) {
                    weeks.back().right += b.right;
                    weeks.back().total += b.total;
                    continue;
                }
            }
            // The week's bar keeps the day of its first training, and that is the day written
            // under the chart.
            weeks.push_back(b);
        }
        bars = weeks;
        // If even the weeks are too many, the oldest are dropped and the latest kMostBars stay.
        if (bars.size() > kMostBars) bars.erase(bars.begin(), bars.end() - kMostBars);
    }
    // The bars leave room at the right for the goal line's word.
    const double left = kChartLeft + 34, right = kChartRight - 28, width = right - left, height = 190;
    // The 40 points above the bars hold the title and the line that says what a bar stands for.
    const double bottom = top + 40 + height;
    page.SetColour(kInk);
    page.Font(14, true);
    page.Text(kChartLeft, top + 14, "Dobre odpowiedzi na każde 10");
    page.Font(11);
    page.SetColour(kGrey);
    page.Text(kChartLeft, top + 30, weekly ? "Jeden słupek to jeden tydzień." : "Jeden słupek to jeden trening.");
    for (int v : {0, 5, 10}) {
        const double y = bottom - height * v / 10.0;
        page.SetColour(kRule);
        page.Line(left, y, right, y, v == 0 ? 1.0 : 0.5);
        page.SetColour(kInk);
        page.Font(12);
        page.Text(left - 8, y + 4, std::to_string(v), Align::Right);
    }
    const double cell = width / static_cast<double>(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        // A week's answers are added before dividing, so 8 of 10 and 30 of 90 give 38 of 100, not
        // the mean of two shares.
        const double share = bars[i].total > 0 ? static_cast<double>(bars[i].right) / bars[i].total : 0;
        const double h = height * share;
        page.SetColour(kBar);
        // The bar takes the middle 70 percent of its cell, with 15 percent left free on each side.
        page.Fill(left + cell * i + cell * 0.15, bottom - h, cell * 0.7, h);
    }
    // The share goal that stands next, as a line at its height.
    for (const GoalStatus& g : in.goals) {
        if (g.progress.Met() || g.goal.measure != GoalMeasure::Share) continue;
        const double y = bottom - height * std::clamp(g.goal.threshold, 0.0, 100.0) / 100.0;
        page.SetColour(kGoal);
        const double dash[] = {8, 4};
        cairo_set_dash(page.cr(), dash, 2, 0);
        page.Line(left, y, right, y, 2);
        // The dash stays set in the cairo context, so without this later lines would be dashed
        // too.
        cairo_set_dash(page.cr(), nullptr, 0, 0);
        page.Font(12, true);
        page.Text(right + 4, y + 4, "cel");
        break;
    }
    page.SetColour(kInk);
    page.Font(11);
    page.Text(left, bottom + 16, DayInWords(bars.front().day, false));
    if (bars.size() > 1) page.Text(right, bottom + 16, DayInWords(bars.back().day, false), Align::Right);
}

}  // namespace

// Draws the heading directly and then feeds the sections to a Writer, which keeps the height and
// turns pages. The trainings without answers count for attendance but not for the chart or the
// comparison.
void FamilyPart(ReportPages& page, const ReportInput& in) {
    const std::vector<TrainingRecord>& h = in.history;
    std::vector<const TrainingRecord*> answered;
    for (const TrainingRecord& r : h)
        if (r.total > 0) answered.push_back(&r);

    Writer w(page);
    page.SetColour(kInk);
    page.Font(28, true);
    page.Text(kMargin, kMargin + 26, "Jak idą ćwiczenia");
    page.Font(20);
    page.Text(kMargin, kMargin + 56, in.patient.name);
    w.Y() = kMargin + 66;
    if (!h.empty() || !in.from.empty()) {
        const double first = !in.from.empty() ? DayNumber(in.from) : std::floor(StartDate(h.front()));
        const double last = !in.to.empty() ? DayNumber(in.to) : std::floor(StartDate(h.back()));
        page.Font(kBody);
        page.SetColour(kGrey);
        page.Text(kMargin, w.Y() + kBody + 4, PeriodInWords(first, last));
        w.Y() += kBody + 12;
    }
    // The chart stands on the first page beside the text.
    Chart(page, answered, in, w.Y() + 10);

    w.Section("Co ćwiczymy");
    w.Say("Na ekranie są obrazki. Słychać słowo. Trzeba wskazać obrazek, który pasuje do słowa.");
    bool pairs = false, collections = false;
    for (const TrainingRecord* r : answered) {
        // The two flags hang on the words "pary" and "kolekcje" in DescribeTraining's text; if
        // that wording changes, the sentences below vanish without an error.
        const std::string material = DescribeTraining(*r).material;
        pairs = pairs || material.find("pary") != std::string::npos;
        collections = collections || material.find("kolekcje") != std::string::npos;
    }
    if (pairs) w.Say("W części ćwiczeń są dwa obrazki. Ich słowa brzmią podobnie.");
    if (collections) w.Say("W części ćwiczeń jest więcej obrazków, do sześciu naraz.");

    w.Section("Jak często");
    if (h.empty()) {
        w.Say("W tym okresie nie było treningów.");
    } else {
        // An empty bound is passed as nullopt, an open end, and not as a day.
        const Attendance a =
            MakeAttendance(h, in.from.empty() ? std::nullopt : std::optional<double>(DayNumber(in.from)),
                           in.to.empty() ? std::nullopt : std::optional<double>(DayNumber(in.to)));
        const long long n = static_cast<long long>(h.size());
        if (n == 1) {
            w.Say("Był jeden trening. Trwał " + TimeInWords(a.minutes) + ".");
        } else {
            w.Say(std::string(PluralForm(n, "Był", "Były", "Było")) + " " +
                  Plural(n, "trening", "treningi", "treningów") + ". Razem trwały " + TimeInWords(a.minutes) + ".");
        }
        if (a.weeks.size() > 1) {
            // The average runs over all the weeks in `a.weeks`. Five trainings in eight weeks are
            // 0.63, "less than one"; from 0.75 up to below 1.5 it is told as one, and 1.5 already
            // as two.
            const double perWeek = static_cast<double>(a.trainings) / static_cast<double>(a.weeks.size());
            const long long rounded = std::llround(perWeek);
            if (perWeek < 0.75) {
                w.Say("Średnio było mniej niż jeden trening w tygodniu.");
            } else if (rounded == 1) {
                w.Say("Średnio był jeden trening w tygodniu.");
            } else {
                w.Say("Średnio " + std::string(PluralForm(rounded, "był", "były", "było")) + " " +
                      Plural(rounded, "trening", "treningi", "treningów") + " w tygodniu.");
            }
        }
        if (a.gaps.size() == 1) {
            w.Say("Raz była dłuższa przerwa: " + Plural(a.gaps[0].Days(), "dzień", "dni", "dni") + ".");
        } else if (a.gaps.size() > 1) {
            int longest = 0;
            for (const AttendanceGap& g : a.gaps) longest = std::max(longest, g.Days());
            w.Say(std::string(PluralForm(static_cast<long long>(a.gaps.size()), "Była", "Były", "Było")) + " " +
                  Plural(static_cast<long long>(a.gaps.size()), "dłuższa przerwa", "dłuższe przerwy",
                         "dłuższych przerw") +
                  ". Najdłuższa trwała " + Plural(longest, "dzień", "dni", "dni") + ".");
        }
    }

    w.Section("Co idzie lepiej");
    // With fewer than two answered trainings Third has no separate beginning and end to compare.
    if (answered.size() < 2) {
        w.Say(answered.empty() ? "W tym okresie nie było jeszcze odpowiedzi do porównania."
                               : "Był jeden trening z odpowiedziami. Zmiany będzie widać po kolejnych treningach.");
    } else {
        const Group first = Third(answered, false), last = Third(answered, true);
        // The rounded figures are compared, not the exact shares, so the sentence agrees with the
        // numbers it prints: 78 and 82 percent are both 8 of ten and count as equal.
        const long long before = OfTen(first.right, first.total), now = OfTen(last.right, last.total);
        bool better = false;
        if (now > before) {
            w.Say("Na początku dobrych odpowiedzi było " + std::to_string(before) + " na 10. Teraz jest ich " +
                  std::to_string(now) + " na 10.");
            better = true;
        } else if (now == before) {
            w.Say("Dobrych odpowiedzi jest tyle samo co na początku: " + std::to_string(now) + " na 10.");
        } else {
            w.Say("Na początku dobrych odpowiedzi było " + std::to_string(before) + " na 10, ostatnio " +
                  std::to_string(now) + " na 10.");
        }
        // Without a known starting level there is nothing to compare, so the sentence is left out.
        if (last.lastLevel > first.firstLevel && first.firstLevel > 0) {
            w.Say("Ćwiczenia są teraz trudniejsze: poziom " + std::to_string(last.lastLevel) + " zamiast " +
                  std::to_string(first.firstLevel) + ".");
            better = true;
        }
        // The counts are tested first so that neither mean divides by zero. The later mean must be
        // lower by at least 0.5; a smaller gain is not mentioned.
        if (first.reactions > 0 && last.reactions > 0 &&
            last.reaction / last.reactions + 0.5 <= first.reaction / first.reactions) {
            w.Say("Odpowiedzi są szybsze niż na początku.");
            better = true;
        }
        // Said only when none of the three comparisons found a gain, so it may follow equal or
        // lower figures.
        if (!better) w.Say("To, co już się udaje, ćwiczenia pomagają utrzymać.");
    }
    for (const GoalStatus& g : in.goals) {
        if (!g.progress.Met()) continue;
        const double met = std::floor(g.metDate);
        // Both ends of the period are included, and an empty end leaves that side open.
        const bool inPeriod =
            (in.from.empty() || met >= DayNumber(in.from)) && (in.to.empty() || met <= DayNumber(in.to));
        if (!inPeriod) continue;
        // The goal's sentence after a colon, so its first letter small ("Wskazać" -> "wskazać").
        std::string goal = GoalPlainWords(g.goal);
        // Only A to Z is changed. A Polish capital such as "Ś" takes two bytes in UTF-8, and
        // shifting the first alone would break it.
        if (!goal.empty() && goal[0] >= 'A' && goal[0] <= 'Z') goal[0] = static_cast<char>(goal[0] - 'A' + 'a');
        w.Say("Udało się osiągnąć cel (" + DayInWords(met) + " roku): " + goal);
    }

    w.Section("Następny cel");
    // The first goal not yet met, in the order of `in.goals`, is the next one.
    const GoalStatus* next = nullptr;
    for (const GoalStatus& g : in.goals)
        if (!g.progress.Met()) {
            next = &g;
            break;
        }
    if (!next) {
        w.Say("Następny cel ustali terapeuta.");
    } else {
        w.Say(GoalPlainWords(next->goal));
        if (!next->goal.targetDay.empty())
            w.Say("Chcemy to osiągnąć do " + DayInWords(DayNumber(next->goal.targetDay)) + " roku.");
    }
    // The last section's sentences are still waiting in the Writer; without this only its title
    // would be on the page.
    w.Flush();
}

}  // namespace report
