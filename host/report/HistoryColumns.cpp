/*
 * Holds the history's column table and the functions that turn one training's row into the cells
 * of those columns. Each column function reads the stored record, the ready-made words or the
 * marks, and hands them to a few small builders that decide whether the cell is empty, a text, a
 * number or a date. The table ties a heading, its widths and its output bits to such a function,
 * and an output picks its columns by bit and calls them row by row. The functions keep no state,
 * and the tables are built once, on first use, and then only read.
 */
#include "report/HistoryColumns.h"

namespace {

constexpr unsigned kWindowAndReport = kHistoryWindow | kHistoryReport;
constexpr unsigned kReportAndSheet = kHistoryReport | kHistorySheet;
constexpr unsigned kEverywhere = kHistoryWindow | kHistoryReport | kHistorySheet;

// An empty string gives an Empty cell, not a Text cell with nothing in it, so a column with
// nothing to say needs no check of its own.
HistoryCell Text(std::string text) {
    HistoryCell c;
    // The kind is settled before the move below, because a string that was moved from can no
    // longer be relied on to tell whether it was empty.
    c.kind = text.empty() ? HistoryCell::Kind::Empty : HistoryCell::Kind::Text;
    c.text = std::move(text);
    return c;
}

// A figure the training does not have: "-" to read, nothing in a sheet.
HistoryCell None() {
    // The kind stays at its default, Empty, though the text is filled: the two together let a
    // reader see a dash while a sheet's cell stays blank.
    HistoryCell c;
    c.text = "-";
    return c;
}

// A figure as its words tell it, or none when the training does not have it (the words say "-").
HistoryCell Number(const std::string& words, double value, int decimals) {
    // The words alone decide whether there is a figure. When they are "-", the value is dropped,
    // so a stored 0 that only means "not known" does not reach a sheet as a real 0.
    if (words == "-") return None();
    HistoryCell c;
    c.kind = HistoryCell::Kind::Number;
    c.text = words;
    // The value goes in unrounded; the decimals only tell a sheet how many to show.
    c.value = value;
    c.decimals = decimals;
    return c;
}

// A count: its digits, or none when the training had no answers.
HistoryCell Count(const std::string& words, int value) {
    return Number(words, value, 0);
}

HistoryCell Place(const HistoryRow& row) {
    return Count(std::to_string(row.number), row.number);
}

HistoryCell Start(const HistoryRow& row) {
    HistoryCell c;
    c.kind = HistoryCell::Kind::DateTime;
    c.text = row.words.start;
    // A whole day is 1 and the time is the fraction, so 1.5 is noon on 31 December 1899. The text
    // comes from the words and the value from the record, and both must tell the same moment.
    c.value = StartDate(row.record);
    return c;
}

HistoryCell Duration(const HistoryRow& row) {
    // The stored time is in days and a day has 1440 minutes: 15 min 3 s is 903 / 86400 of a day,
    // which gives 15.05. The factor must agree with the column's unit, "min", which the sheet's
    // heading shows.
    return Number(DurationWords(row.record.workTime), row.record.workTime * 1440.0, 1);
}

HistoryCell Pauses(const HistoryRow& row) {
    return Number(DurationWords(row.record.pauseTime), row.record.pauseTime * 1440.0, 1);
}

HistoryCell Material(const HistoryRow& row) {
    return Text(row.words.material);
}

HistoryCell Levels(const HistoryRow& row) {
    return Text(row.words.levelsCell);
}

// A level number, empty when the training does not tell it.
HistoryCell Level(int level, bool known) {
    // A level of 0 or less counts as not told. The cell is then wholly empty, with no dash, unlike
    // a figure that goes through None.
    return known && level > 0 ? Count(std::to_string(level), level) : HistoryCell{};
}

HistoryCell StartLevel(const HistoryRow& row) {
    // The starting level does not hang on any answer, so it counts as known even for a training
    // with a total of 0; a stored 0 still leaves the cell empty.
    return Level(row.record.startLevel, true);
}

HistoryCell LowestLevel(const HistoryRow& row) {
    // The record's levelStart fills the column of the lowest level, while startLevel is the level
    // the training began at. The names are easy to swap, and a swap would compile without a word.
    // Without answers there is no lowest level to show.
    return Level(row.record.levelStart, row.record.total > 0);
}

HistoryCell EndLevel(const HistoryRow& row) {
    return Level(row.record.levelStop, row.record.total > 0);
}

HistoryCell Answers(const HistoryRow& row) {
    // The digits are made here, so a training without answers shows a real 0. The right, wrong and
    // late counts take their text from the words instead, and become empty when those say "-".
    return Count(std::to_string(row.record.total), row.record.total);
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

HistoryCell PausesUsed(const HistoryRow& row) {
    return Count(std::to_string(row.record.pausesUsed), row.record.pausesUsed);
}

HistoryCell Score(const HistoryRow& row) {
    return Number(row.words.score, row.record.score, 1);
}

HistoryCell Reaction(const HistoryRow& row) {
    return Number(row.words.meanReaction, row.record.meanReaction, 1);
}

// The shortest and the longest reaction: only when some answer came in time.
bool InTime(const TrainingRecord& r) {
    // With 10 answers, all 10 late, the first test fails and there is nothing to show. The second
    // test refuses a pair whose longest time is below its shortest, which cannot be a measured
    // range.
    return r.total > r.timeExp && r.maxReaction >= r.minReaction;
}

HistoryCell Shortest(const HistoryRow& row) {
    const TrainingRecord& r = row.record;
    // The record's figure is read only after InTime has passed it; otherwise the cell has no text
    // at all, not even a dash.
    return InTime(r) ? Number(ReactionSecondsWords(r.minReaction), r.minReaction, 1) : HistoryCell{};
}

HistoryCell Longest(const HistoryRow& row) {
    const TrainingRecord& r = row.record;
    return InTime(r) ? Number(ReactionSecondsWords(r.maxReaction), r.maxReaction, 1) : HistoryCell{};
}

HistoryCell Ended(const HistoryRow& row) {
    return Text(row.words.endedCell);
}

HistoryCell Workstation(const HistoryRow& row) {
    return Text(row.record.workstation);
}

// "1", "1, 3": the goals the training met.
HistoryCell GoalsMet(const HistoryRow& row) {
    // The null test must come first, since a row without marks is allowed. Missing marks and an
    // empty list of goals end alike, as an Empty cell.
    if (!row.marks || row.marks->goalsMet.empty()) return Text("");
    std::string numbers;
    // The separator goes before each number but the first, so 1 and 3 give "1, 3". The result is a
    // text even for a single goal, because a list is not a number a sheet could hold.
    for (int n : row.marks->goalsMet) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    return Text(numbers);
}

HistoryCell Note(const HistoryRow& row) {
    return Text(row.marks ? row.marks->note : std::string());
}

}  // namespace

// An entry reads: heading, unit, outputs, window width, report width, right-aligned, cell
// function. A width is 0 where the column is not marked for that output, so a new output bit needs
// a width too. The window's widths add up to 768 pixels and the report's to 769 points on a page
// 842 points wide, so a new or wider column has to take its room from the others.
const std::vector<HistoryColumn>& HistoryColumns() {
    // The window's widths hold the bold headings and the usual cells ("24.12.2026 11:30", "15 min
    // 03 s", "od 3 do 5, min. 2", "najniższy poziom"); a longer one is cut with "..". The window
    // leaves out what its line below the pages tells of the last training in words.
    static const std::vector<HistoryColumn> columns = {
        {"Lp.", nullptr, kReportAndSheet, 0, 24, true, Place},
        {"Data", nullptr, kEverywhere, 92, 74, false, Start},
        {"Czas", "min", kEverywhere, 70, 56, true, Duration},
        {"Przerwy", "min", kHistorySheet, 0, 0, true, Pauses},
        {"Materiał", nullptr, kEverywhere, 142, 150, false, Material},
        {"Poziomy", nullptr, kWindowAndReport, 92, 104, false, Levels},
        {"Poziom początkowy", nullptr, kHistorySheet, 0, 0, true, StartLevel},
        {"Poziom najniższy", nullptr, kHistorySheet, 0, 0, true, LowestLevel},
        {"Poziom końcowy", nullptr, kHistorySheet, 0, 0, true, EndLevel},
        {"Odpowiedzi", nullptr, kHistorySheet, 0, 0, true, Answers},
        {"Dobre", nullptr, kEverywhere, 40, 36, true, Right},
        {"Złe", nullptr, kEverywhere, 26, 30, true, Wrong},
        {"Po czasie", nullptr, kReportAndSheet, 0, 46, true, Late},
        {"Powt.", nullptr, kReportAndSheet, 0, 36, true, Replays},
        {"Pauzy", nullptr, kHistorySheet, 0, 0, true, PausesUsed},
        {"Wynik", nullptr, kEverywhere, 40, 38, true, Score},
        {"Śr. reakcja", "s", kEverywhere, 64, 56, true, Reaction},
        {"Najkrótsza reakcja", "s", kHistorySheet, 0, 0, true, Shortest},
        {"Najdłuższa reakcja", "s", kHistorySheet, 0, 0, true, Longest},
        {"Koniec", nullptr, kEverywhere, 92, 90, false, Ended},
        {"Cel", nullptr, kEverywhere, 30, 29, false, GoalsMet},
        {"Notatka", nullptr, kHistoryWindow | kHistorySheet, 80, 0, false, Note},
        {"Stanowisko", nullptr, kHistorySheet, 0, 0, false, Workstation},
    };
    return columns;
}

// The pointers lead into the static table and stay valid until the program ends; the caller frees
// nothing. The table's order is kept. For the report (2), a column marked 6 gives 6 & 2 = 2 and is
// taken, while one marked 4 gives 0 and is left out.
std::vector<const HistoryColumn*> HistoryColumnsFor(HistoryOutput output) {
    std::vector<const HistoryColumn*> shown;
    for (const HistoryColumn& c : HistoryColumns())
        if (c.outputs & output) shown.push_back(&c);
    return shown;
}

std::string SheetHeading(const HistoryColumn& column) {
    // The heading becomes a std::string first, because two plain C strings cannot be joined with
    // +.
    return column.unit ? std::string(column.heading) + " [" + column.unit + "]" : std::string(column.heading);
}

const std::vector<HistoryNote>& HistoryNotes() {
    // A term repeats its column's heading as plain text and nothing ties the two together, so a
    // renamed heading has to be changed here as well. By the formula in the note on the score, a
    // stretch of 10 answers with 8 right, 2 late and no corrections gives 0.3 / 1.16 × 200, about
    // 51.7. The last entry is about the report's first page and not a column, hence its reportOnly
    // mark.
    static const std::vector<HistoryNote> notes = {
        {"Czas", "jak długo trwał trening, razem z pauzami."},
        {"Materiał",
         "plik archiwum, na którym ćwiczył pacjent, i rodzaj zadań: pary (dwa obrazki) albo kolekcje (do sześciu "
         "obrazków)."},
        {"Poziomy",
         "numery poziomów tak, jak pokazywał je pasek ćwiczenia: „od 3 do 5” - trening zaczął się na poziomie 3, a "
         "ostatnia odpowiedź padła na poziomie 5; „min. 2” - najniższy poziom, na który trening zszedł po drodze, gdy "
         "był niższy od obu. Poziomy par idą przed poziomami kolekcji (niżej: ich numery w materiale). Bez poziomu "
         "początkowego („do 5”) są treningi zapisane przez starszą wersję programu."},
        {"Dobre, Złe", "liczba odpowiedzi dobrych i złych."},
        {"Po czasie", "odpowiedzi, przed którymi w tym samym zadaniu minął czas reakcji."},
        {"Powt.", "ile razy słowo odtworzono ponownie na prośbę (Spacja albo głośnik na pasku)."},
        {"Wynik",
         "od -100 do 100: 100, gdy wszystkie odpowiedzi były dobre, 0 przy połowie dobrych, -100, gdy wszystkie były "
         "złe; odpowiedzi po czasie i poprawki zbliżają wynik do zera. Moduł liczy wynik dla każdego odcinka między "
         "decyzjami o poziomie jako (dobre / wszystkie - 0,5) / (1 + 0,2 × poprawki / wszystkie + 0,8 × po czasie / "
         "wszystkie) × 200, a wynik treningu jest średnią odcinków."},
        {"Śr. reakcja",
         "średni czas reakcji w sekundach, jak liczy go moduł: suma czasów dobrych odpowiedzi podzielona przez liczbę "
         "wszystkich odpowiedzi udzielonych w czasie, dla każdego odcinka osobno, potem średnio; czasy w pełnych "
         "sekundach. Bez dobrej odpowiedzi średniej nie ma („-”)."},
        {"Koniec",
         "jak skończył się trening: czas minął - minął ustawiony czas treningu; cały materiał - pacjent przeszedł "
         "najwyższy poziom; najniższy poziom - na najniższym poziomie było za mało dobrych odpowiedzi; Esc - terapeuta "
         "przerwał trening klawiszem Esc; program - okno ćwiczenia zamknął program; SIGTERM, SIGINT, SIGHUP - program "
         "zakończono sygnałem systemu."},
        {"Cel",
         "numer celu (strona „Cele, obecność i notatki” raportu, strona „Cele” w oknie programu), który ten trening "
         "osiągnął: ten trening zakończył pierwszą serię wymaganych treningów z rzędu."},
        {"Notatka", "notatka terapeuty do treningu (ostatnia zapisana wersja)."},
        {"Pierwsza strona",
         "średni i najlepszy wynik oraz poziomy na początku i na końcu okresu liczą tylko treningi, które miały co "
         "najmniej tyle odpowiedzi, ile wymaga minimalna liczba zadań panelu (moduł oznacza je jako zaliczone).",
         true},
    };
    return notes;
}
