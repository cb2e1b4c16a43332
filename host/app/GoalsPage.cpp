/*
 * Builds the goals page and turns its form into stored goals. The constructor creates the controls
 * and ends with Show for no patient; later Show calls bring the patient and goals, which are kept
 * for the two actions. AddFromForm and RemoveChosen each build a GoalChange, pass it to
 * setup_.keep and, only if that succeeds, call setup_.changed so the owner can show the goals
 * anew. Neither edits the table's rows or goals_ itself. Texts are UTF-8 here and CP1250 in the
 * controls, so they are converted on the way in and out.
 */
#include "app/GoalsPage.h"

#include <cmath>

#include "app/Views.h"
#include "report/Period.h"
#include "store/PatientName.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

namespace {

constexpr int kRow = 26;

// The label sits 4 pixels below the given top, to line up with the fields of the same row; the
// title passes -4 to land at 0.
TLabel* Words(TWinControl* parent, int left, int top, const std::string& utf8) {
    return CreateChild<TLabel>(parent, parent, left, top + 4, 0, 0, Utf8ToCp1250(utf8));
}

TEdit* Field(TWinControl* parent, int left, int top, int width, const std::string& name, const std::string& text) {
    auto* e = CreateChild<TEdit>(parent, parent, left, top, width, 22, "", name);
    e->SetText(Utf8ToCp1250(text));
    return e;
}

}  // namespace

GoalsPage::GoalsPage(Setup setup) : setup_(std::move(setup)) {
    TPanel* page = setup_.page;
    const int width = page->Width();
    title_ = Words(page, 4, -4, "Cele");
    title_->Font()->SetStyle(fsBold);
    table_ = CreateChild<TTable>(page, page, 0, 20, width, 8 * TTable::kRowHeight + 2, "", "GoalsTable");
    // The goal column takes what the fixed columns leave, less 2 pixels: 392 on a page 700 wide. A
    // changed column width below must be changed here too.
    const int goalWidth = width - 30 - 76 - 76 - 124 - 2;
    table_->SetColumns({{Pl("Nr"), 30}, {Pl("Cel"), goalWidth}, {Pl("Od"), 76}, {Pl("Termin"), 76}, {Pl("Stan"), 124}});
    table_->SetEmptyText(Pl("Ten pacjent nie ma jeszcze celów: ustaw pierwszy poniżej."));
    const int below = table_->Top() + table_->Height() + 6;
    remove_ =
        CreateChild<TButton>(page, page, width - 190, below, 190, 24, Pl("&Usuń zaznaczony cel..."), "RemoveGoal");
    remove_->OnClick = [this](TObject*) { RemoveChosen(); };
    Words(page, 4, below, "Cel jest osiągnięty na treningu, który kończy pierwszą serię treningów z rzędu.");

    auto* box = CreateChild<TGroupBox>(page, page, 0, below + 34, width, 178, Pl("Nowy cel"));
    // Rows start at 20, 46, 78, 110 and 142 inside the box; the add button then ends at 166,
    // within the box's height of 178.
    int y = 20;
    share_ = CreateChild<TRadioButton>(box, box, 12, y + 2, 250, 20, Pl("dobrych odpowiedzi co najmniej"), "GoalShare");
    share_->SetChecked(true);
    percent_ = Field(box, 270, y, 50, "GoalPercent", "80");
    Words(box, 326, y, "%");
    y += kRow;
    reaction_ =
        CreateChild<TRadioButton>(box, box, 12, y + 2, 250, 20, Pl("mediana czasu reakcji najwyżej"), "GoalReaction");
    seconds_ = Field(box, 270, y, 50, "GoalSeconds", "3");
    Words(box, 326, y, "s (bez zapisanych odpowiedzi: średni czas treningu)");
    y += kRow + 6;
    Words(box, 12, y, "na poziomie");
    level_ = Field(box, 96, y, 40, "GoalLevel", "2");
    Words(box, 142, y, "lub wyższym; poziomy liczone:");
    kind_ = CreateChild<TComboBox>(box, box, 330, y, 260, 22, "", "GoalKind");
    kind_->SetStyle(TComboBoxStyle::csDropDownList);
    // AddFromForm goes by the position of these items, so their order must match its tests for 1
    // and 2.
    kind_->Items()->Add(Pl("tak jak na pasku ćwiczenia"));
    kind_->Items()->Add(Pl("w materiale par"));
    kind_->Items()->Add(Pl("w materiale kolekcji"));
    kind_->SetItemIndex(0);
    y += kRow + 6;
    Words(box, 12, y, "w");
    inARow_ = Field(box, 30, y, 40, "GoalInARow", "3");
    Words(box, 76, y, "treningach z rzędu");
    y += kRow + 6;
    Words(box, 12, y, "licząc od dnia");
    from_ = Field(box, 110, y, 90, "GoalFrom", "");
    Words(box, 210, y, "termin (można zostawić puste):");
    target_ = Field(box, 400, y, 90, "GoalTarget", "");
    add_ = CreateChild<TButton>(box, box, width - 150, y - 2, 136, 26, Pl("&Dodaj cel"), "AddGoal");
    add_->OnClick = [this](TObject*) {
        // The reason comes back as a fragment without a full stop, because it is set into this
        // sentence.
        const std::string why = AddFromForm();
        if (!why.empty()) setup_.app->MessageDlg(Utf8ToCp1250("Nie dodano celu: " + why + "."), mtError, mbOK);
    };
    auto* rule = CreateChild<TLabel>(page, page, 4, box->Top() + box->Height() + 8, width - 8,
                                     page->Height() - box->Top() - box->Height() - 8);
    rule->SetAutoSize(false);
    rule->SetWordWrap(true);
    rule->Font()->SetColor(clGray);
    rule->SetCaption(Utf8ToCp1250(
        "Liczą się treningi od dnia celu, z odpowiedziami na poziomach celu (w jego rodzaju materiału). Trening "
        "z samymi niższymi poziomami albo ze słabszym wynikiem przerywa serię; trening na innym rodzaju materiału "
        "albo bez odpowiedzi jej nie przerywa. Z zapisanych pojedynczych odpowiedzi liczą się tylko te na poziomach "
        "celu, a czas reakcji to mediana czasów od końca słowa do wskazania. Trening zapisany bez nich (starsza "
        "wersja programu) spełnia cel tylko wtedy, gdy wszystkie jego odpowiedzi padły na poziomach celu, a w "
        "miejscu mediany liczy się średni czas reakcji treningu. Osiągnięty cel ma w historii numer w kolumnie "
        "„Cel”, a na wykresie kółko."));
    // Must come after every control exists, since Show uses the title, table, buttons and day
    // field. It leaves both buttons disabled until a patient is shown.
    Show(std::nullopt, {});
}

void GoalsPage::Show(const std::optional<Patient>& patient, const std::vector<GoalStatus>& goals) {
    // Compared before patient_ is overwritten. Having no patient now or before also counts as a
    // change, so the selection and the day field start afresh.
    const bool other = !patient || !patient_ || patient->id != patient_->id;
    patient_ = patient;
    goals_ = goals;
    title_->SetCaption(patient ? Pl("Cele: ") + PatientNameShown(patient->name) : Pl("Cele (nie wybrano pacjenta)"));
    std::vector<std::vector<std::string>> rows;
    for (const GoalStatus& g : goals) {
        const std::string from = GoalFromDay(g.goal);
        rows.push_back({std::to_string(g.number), Utf8ToCp1250(GoalWords(g.goal)),
                        from.empty() ? "-" : DayWordsOf(from),
                        g.goal.targetDay.empty() ? "-" : DayWordsOf(g.goal.targetDay), Utf8ToCp1250(g.state)});
    }
    // Read before the rows are replaced, then put back by row number for the same patient, so a
    // refresh doesn't lose the selection.
    const int chosen = table_->Selected();
    table_->SetRows(rows);
    table_->SetSelected(other ? -1 : chosen);
    remove_->SetEnabled(patient.has_value() && !goals.empty());
    add_->SetEnabled(patient.has_value());
    // A new goal counts from today unless the therapist writes another day.
    if (other && setup_.nowUnixMs) from_->SetText(DayWordsOf(DayText(LocalDayOfUnixMs(setup_.nowUnixMs()))));
}

// Checks the form and stores the goal, stopping at the first problem with its reason. Nothing is
// kept until every field has been read, and the form's fields stay as typed either way.
std::string GoalsPage::AddFromForm() {
    if (!patient_) return "nie wybrano pacjenta";
    TypedGoal typed;
    typed.measure = share_->Checked() ? GoalMeasure::Share : GoalMeasure::Reaction;
    // Only the field of the chosen measure is read; whatever stands in the other one can't block
    // the goal.
    typed.threshold = Cp1250ToUtf8((share_->Checked() ? percent_ : seconds_)->Text());
    typed.level = Cp1250ToUtf8(level_->Text());
    // Any other index, including no selection, means levels of any kind.
    typed.kind = kind_->ItemIndex() == 1   ? LevelKind::Pairs
                 : kind_->ItemIndex() == 2 ? LevelKind::Collections
                                           : LevelKind::Any;
    typed.inARow = Cp1250ToUtf8(inARow_->Text());
    // A blank count is refused here, before ReadTypedGoal, with the same words as its InARow
    // fault.
    if (Trim(typed.inARow).empty()) return "liczba treningów z rzędu to liczba od 1 do 99";
    typed.fromDay = Cp1250ToUtf8(from_->Text());
    typed.targetDay = Cp1250ToUtf8(target_->Text());
    Goal g;
    switch (ReadTypedGoal(typed, g)) {
        case GoalFault::None:
            break;
        case GoalFault::Threshold:
            return share_->Checked() ? "udział dobrych odpowiedzi to liczba procent większa od 0, najwyżej 100"
                                     : "czas reakcji to liczba sekund większa od 0, najwyżej 600";
        case GoalFault::Level:
            return "poziom to liczba od 1 do 99";
        case GoalFault::InARow:
            return "liczba treningów z rzędu to liczba od 1 do 99";
        case GoalFault::FromDay:
            return "dzień, od którego liczy się cel, to data DD.MM.RRRR";
        case GoalFault::TargetDay:
            return "termin to data DD.MM.RRRR albo puste pole";
        case GoalFault::TargetBeforeFrom:
            return "termin jest wcześniejszy niż dzień, od którego liczy się cel";
    }
    // The goal carries the patient's id and name as last given to Show, not anything typed in the
    // form.
    g.patientId = patient_->id;
    g.patientName = patient_->name;
    g.workstation = WorkstationName();
    g.key = MakeEntryKey("goal", g.workstation);
    g.madeUnixMs = setup_.nowUnixMs ? setup_.nowUnixMs() : 0;
    GoalChange change{g.key, false, g};
    // The keep callback is required and called unchecked, while nowUnixMs and changed may be left
    // empty.
    if (!setup_.keep(change)) return "nie udało się go zapisać (komunikat pod stronami)";
    if (setup_.changed) setup_.changed();
    return "";
}

void GoalsPage::RemoveChosen() {
    const int row = table_->Selected();
    // Rows and goals_ share one order, since Show fills the table from the same list, so the row
    // number serves as the index. This also covers no selection, which is negative.
    if (!patient_ || row < 0 || row >= static_cast<int>(goals_.size())) {
        setup_.app->MessageDlg(Pl("Najpierw zaznacz cel w tabeli."), mtInformation, mbOK);
        return;
    }
    // Refers into goals_, which Show replaces, so it must not be used once changed has run.
    const GoalStatus& g = goals_[static_cast<size_t>(row)];
    // Any answer but yes, closing the dialog included, leaves the goal in place.
    if (setup_.app->MessageDlg(Utf8ToCp1250("Usunąć cel " + std::to_string(g.number) + ": " + GoalWords(g.goal) + "?"),
                               mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    GoalChange change = RemovalOf(g.goal);
    if (!setup_.keep(change)) return;
    // Cleared before the refresh, because Show would otherwise restore the same row number, which
    // may by then hold the next goal.
    table_->SetSelected(-1);
    if (setup_.changed) setup_.changed();
}
