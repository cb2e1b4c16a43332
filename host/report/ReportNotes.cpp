// The report's notes: what the table's columns mean and the settings the trainings used.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "report/HistoryColumns.h"
#include "report/ReportParts.h"
#include "report/TrainingSettings.h"
#include "report/Wording.h"

namespace report {

namespace {

constexpr double kTermWidth = 170;
constexpr double kLeading = 12;

// "tvx_Tolvamir.dat: poziomy 1-4 to pary 1-4, poziomy 5-7 to kolekcje 1-3."
std::string MaterialLevels(const std::string& name, int pairs, int collections) {
    // A range of one is written as a single number, so one pair level and one collection level
    // read "poziom 1 to pary 1, poziom 2 to kolekcje 1".
    auto span = [](int from, int to) {
        return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
    };
    std::string words = (name.empty() ? std::string("materiał") : name) + ": ";
    if (pairs > 0) words += (pairs == 1 ? "poziom " : "poziomy ") + span(1, pairs) + " to pary " + span(1, pairs);
    // Collections are numbered after the pairs: with 4 pairs and 3 collections they take levels 4
    // + 1 to 4 + 3. With no pairs they start at level 1 and the comma is left out.
    if (collections > 0)
        words += std::string(pairs > 0 ? ", " : "") + (collections == 1 ? "poziom " : "poziomy ") +
                 span(pairs + 1, pairs + collections) + " to kolekcje " + span(1, collections);
    return words + ".";
}

// The settings' values over the trainings: each setting in the panel's order, its values the
// most used first, with their counts when they changed.
std::vector<SettingWords> SettingsUsed(const std::vector<TrainingRecord>& history) {
    std::vector<std::string> order;
    std::map<std::string, std::map<std::string, int>> values;
    for (const TrainingRecord& r : history)
        for (const SettingWords& s : DescribeSettings(r.props)) {
            // Asked before the increment below, which creates the entry; the other way round no
            // name would reach `order`. A setting first seen in a later training goes after those
            // already listed.
            if (!values.count(s.name)) order.push_back(s.name);
            ++values[s.name][s.value];
        }
    std::vector<SettingWords> out;
    for (const std::string& name : order) {
        // The map gives the values in text order and the stable sort keeps that order among equal
        // counts, so ties come out the same in both layout runs.
        std::vector<std::pair<std::string, int>> used(values[name].begin(), values[name].end());
        std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string words;
        for (const auto& [value, n] : used) {
            words += (words.empty() ? "" : "; ") + value;
            if (used.size() > 1) words += " (" + Plural(n, "trening", "treningi", "treningów") + ")";
        }
        out.push_back({name, words});
    }
    return out;
}

// Writes the notes from top to bottom. `y_` is the top of the free space, not a baseline, so text
// is drawn at `y_` plus an offset and `y_` then moves below it. The page is borrowed and has to
// outlive this object.
class Notes {
public:
    explicit Notes(ReportPages& page) : page_(page) {}

    void Title(const std::string& text) {
        // Asks for 40 points but uses 26, so at least 14 stay free under the title, enough for one
        // line of kLeading.
        Room(40);
        page_.SetColour(kInk);
        page_.Font(13, true);
        page_.Text(kMargin, y_ + 12, text);
        y_ += 26;
    }
    void Plain(const std::string& text) {
        page_.Font(9);
        const double width = kPageWidth - 2 * kMargin;
        Room(page_.ParagraphLines(width, text) * kLeading);
        page_.SetColour(kInk);
        // Paragraph answers the baseline after the last line; taking off 9 gives the top of that
        // line, and 3 is the gap. Two lines from `y_` 100 start at baseline 109, end at 133 and
        // leave `y_` at 127.
        y_ = page_.Paragraph(kMargin, y_ + 9, width, kLeading, text) - 9 + 3;
    }
    // A term in bold with its meaning beside it.
    void Term(const std::string& term, const std::string& meaning) {
        const double width = kPageWidth - 2 * kMargin - kTermWidth;
        // The meaning is measured in the regular weight it is printed in, since ParagraphLines
        // uses whatever font is set at the time.
        page_.Font(9);
        Room(std::max(1, page_.ParagraphLines(width, meaning)) * kLeading + 3);
        page_.SetColour(kInk);
        page_.Font(9, true);
        // Cut in the bold font set just above, to 162 of the 170 points, which keeps 8 points
        // clear before the meaning.
        page_.Text(kMargin, y_ + 9, page_.Fit(term, kTermWidth - 8));
        page_.Font(9);
        y_ = page_.Paragraph(kMargin + kTermWidth, y_ + 9, width, kLeading, meaning) - 9 + 3;
    }
    // Terms with short meanings, two to a line.
    void TermPairs(const std::vector<SettingWords>& terms) {
        const double half = (kPageWidth - 2 * kMargin) / 2, termWidth = 150, width = half - termWidth - 8;
        for (size_t i = 0; i < terms.size(); i += 2) {
            page_.Font(9);
            int lines = 1;
            // The second bound covers an odd number of terms, where the last row has one cell.
            for (size_t k = i; k < i + 2 && k < terms.size(); ++k)
                lines = std::max(lines, page_.ParagraphLines(width, terms[k].value));
            Room(lines * kLeading + 3);
            // Both cells start at the same `y_`, so the row's end is gathered here and applied
            // after the pair. A one-line value beside a three-line one moves `y_` by 3 * 12 + 3 =
            // 39, the height Room was asked for.
            double next = y_;
            for (size_t k = i; k < i + 2 && k < terms.size(); ++k) {
                const double x = kMargin + (k - i) * half;
                page_.SetColour(kInk);
                page_.Font(9, true);
                page_.Text(x, y_ + 9, page_.Fit(terms[k].name, termWidth - 8));
                page_.Font(9);
                next = std::max(next, page_.Paragraph(x + termWidth, y_ + 9, width, kLeading, terms[k].value) - 9 + 3);
            }
            y_ = next;
        }
    }
    void Gap() { y_ += 10; }

private:
    // Turns the page when `height` more does not fit.
    void Room(double height) {
        // Has to run before a block is drawn: Paragraph itself does not turn pages.
        if (y_ + height > kBottom) y_ = page_.NewPage();
    }
    ReportPages& page_;
    double y_ = kMargin;
};

}  // namespace

void NotesPart(ReportPages& page, const ReportInput& in) {
    Notes notes(page);
    notes.Title("Objaśnienia");
    for (const HistoryNote& n : HistoryNotes()) notes.Term(n.term, n.meaning);
    // The set keeps one line per distinct material and sorts them by name; the same name with
    // other level counts gets a line of its own.
    std::set<std::tuple<std::string, int, int>> materials;
    for (const TrainingRecord& r : in.history)
        if (r.pairLevels + r.collectionLevels > 0) materials.insert({r.materialName, r.pairLevels, r.collectionLevels});
    if (!materials.empty()) {
        notes.Gap();
        for (const auto& [name, pairs, collections] : materials)
            notes.Term("Poziomy materiału", MaterialLevels(name, pairs, collections));
    }
    const std::vector<SettingWords> settings = SettingsUsed(in.history);
    if (settings.empty()) return;
    notes.Gap();
    notes.Title("Ustawienia treningów");
    notes.Plain(
        "Ustawienia z panelu, z jakimi odbyły się treningi z tego raportu; gdy się zmieniały, w nawiasie "
        "liczba treningów z każdym z nich. Poziom początkowy każdego treningu podaje tabela.");
    notes.TermPairs(settings);
}

}  // namespace report
