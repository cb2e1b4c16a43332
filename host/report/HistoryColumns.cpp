#include "report/HistoryColumns.h"

namespace {

constexpr unsigned kWindowAndReport = kHistoryWindow | kHistoryReport;

HistoryCell Text(std::string text) {
    HistoryCell c;
    c.kind = text.empty() ? HistoryCell::Kind::Empty : HistoryCell::Kind::Text;
    c.text = std::move(text);
    return c;
}

// A count: its digits, or the words' "-" when the training had no answers.
HistoryCell Count(const std::string& words, int value) {
    if (words == "-") return Text("-");
    HistoryCell c;
    c.kind = HistoryCell::Kind::Number;
    c.text = words;
    c.value = value;
    return c;
}

HistoryCell Number(const std::string& words, double value, int decimals) {
    if (words == "-") return Text("-");
    HistoryCell c;
    c.kind = HistoryCell::Kind::Number;
    c.text = words;
    c.value = value;
    c.decimals = decimals;
    return c;
}

HistoryCell Place(const HistoryRow& row) {
    return Count(std::to_string(row.number), row.number);
}

HistoryCell Start(const HistoryRow& row) {
    HistoryCell c;
    c.kind = HistoryCell::Kind::DateTime;
    c.text = row.words.start;
    c.value = StartDate(row.record);
    return c;
}

HistoryCell Duration(const HistoryRow& row) {
    return Number(DurationWords(row.record.workTime), row.record.workTime * 1440.0, 1);
}

HistoryCell Material(const HistoryRow& row) {
    return Text(row.words.material);
}

HistoryCell Levels(const HistoryRow& row) {
    const TrainingRecord& r = row.record;
    if (r.total <= 0) return Text(row.words.levels);
    return Text(LevelRangeWords(r.levelStart, r.levelStop, r.pairLevels, r.collectionLevels));
}

HistoryCell Right(const HistoryRow& row) {
    return Count(row.words.right, row.record.correct);
}

HistoryCell Wrong(const HistoryRow& row) {
    return Count(row.words.wrong, row.record.incorrect);
}

HistoryCell Late(const HistoryRow& row) {
    return Count(row.words.late, row.record.timeExp);
}

HistoryCell Replays(const HistoryRow& row) {
    return Count(std::to_string(row.record.repetUsed), row.record.repetUsed);
}

HistoryCell Score(const HistoryRow& row) {
    return Number(row.words.score, row.record.score, 1);
}

HistoryCell Reaction(const HistoryRow& row) {
    return Number(row.words.meanReaction, row.record.meanReaction, 1);
}

HistoryCell Ended(const HistoryRow& row) {
    return Text(row.words.ended);
}

}  // namespace

const std::vector<HistoryColumn>& HistoryColumns() {
    // Window widths hold the bold headings and the longest usual cells: "24.12.2026 11:30",
    // "15 min 03 s", "pary i kolekcje", "pary 4 - kolekcje 3", "ukończony".
    static const std::vector<HistoryColumn> columns = {
        {"Lp.", nullptr, kHistoryReport, 0, 24, true, Place},
        {"Data", nullptr, kWindowAndReport, 92, 78, false, Start},
        {"Czas", "min", kWindowAndReport, 64, 62, true, Duration},
        {"Materiał", nullptr, kWindowAndReport, 78, 76, false, Material},
        {"Poziomy", nullptr, kWindowAndReport, 98, 196, false, Levels},
        {"Dobre", nullptr, kWindowAndReport, 40, 38, true, Right},
        {"Złe", nullptr, kWindowAndReport, 26, 32, true, Wrong},
        {"Po czasie", nullptr, kWindowAndReport, 58, 48, true, Late},
        {"Powt.", nullptr, kWindowAndReport, 38, 60, true, Replays},
        {"Wynik", nullptr, kWindowAndReport, 40, 40, true, Score},
        {"Śr. reakcja", "s", kWindowAndReport, 62, 60, true, Reaction},
        {"Zakończenie", nullptr, kWindowAndReport, 58, 56, false, Ended},
    };
    return columns;
}

std::vector<const HistoryColumn*> HistoryColumnsFor(HistoryOutput output) {
    std::vector<const HistoryColumn*> shown;
    for (const HistoryColumn& c : HistoryColumns())
        if (c.outputs & output) shown.push_back(&c);
    return shown;
}

std::string SheetHeading(const HistoryColumn& column) {
    return column.unit ? std::string(column.heading) + " [" + column.unit + "]" : std::string(column.heading);
}
