/*
 * Shows how a patient did with each word over a chosen number of trainings: a table of words, a
 * table of confusions and a plot of reaction times. Show asks `setup_.answers` for the records,
 * and its callback passes them to Present, which computes `stats_`, sorts it, updates the title
 * and the plot and calls Fill for the tables. A click on a heading only sorts the `stats_` already
 * held and fills the tables again, with no new question. `patient_` and both sort orders are
 * remembered, so a change of period keeps them.
 */
#include "app/WordsPage.h"

#include "app/Views.h"
#include "report/ReactionPlot.h"
#include "report/Wording.h"
#include "store/PatientName.h"
#include "store/ProblemWords.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

namespace {

// The periods the combo offers, with how many of the last trainings each takes.
struct PeriodChoice {
    const char* words;
    int trainings;  // -1: all
};
constexpr PeriodChoice kPeriods[] = {
    {"ostatni trening", 1},        {"ostatnie 5 treningów", 5}, {"ostatnie 10 treningów", 10},
    {"ostatnie 20 treningów", 20}, {"wszystkie treningi", -1},
};

// The sorting of the words' table by its columns: the word, times heard, right, reaction; the
// last column sorts the hardest first, as the page opens.
constexpr WordOrder kWordOrders[] = {WordOrder::Word, WordOrder::Heard, WordOrder::Hardest, WordOrder::Reaction,
                                     WordOrder::Hardest};
// Indexed by the column clicked, so the order has to match the columns given to `confusions_` in
// the constructor.
constexpr ConfusionOrder kConfusionOrders[] = {ConfusionOrder::Heard, ConfusionOrder::Chosen, ConfusionOrder::Times};

}  // namespace

WordsPage::WordsPage(Setup setup) : setup_(std::move(setup)) {
    TPanel* page = setup_.page;
    const int width = page->Width();
    title_ = CreateChild<TLabel>(page, page, 4, 4, 0, 0, Pl("Słowa"), "WordsTitle");
    title_->Font()->SetStyle(fsBold);
    period_ = CreateChild<TComboBox>(page, page, width - 190, 0, 190, 22, "", "WordsPeriod");
    period_->SetStyle(TComboBoxStyle::csDropDownList);
    for (const PeriodChoice& p : kPeriods) period_->Items()->Add(Utf8ToCp1250(p.words));
    // Ten trainings. The index points into kPeriods, from which the items were added in order; it
    // is set before OnChange is assigned, so building the page asks for nothing.
    period_->SetItemIndex(2);
    period_->OnChange = [this](TObject*) { Show(patient_); };

    const int tableTop = 26;
    const int rows = 11;
    const int confusionsWidth = 250;
    const int wordsWidth = width - confusionsWidth - 8;
    words_ = CreateChild<TTable>(page, page, 0, tableTop, wordsWidth, rows * TTable::kRowHeight + 2, "", "WordsTable");
    // The last column takes what the fixed ones and the two frame pixels leave: a page 760 wide
    // gives a table of 502 and 126 for this column.
    const int insteadWidth = wordsWidth - 2 - 104 - 60 - 74 - 136;
    words_->SetColumns({{Pl("Słowo"), 104},
                        {Pl("Słyszane"), 60},
                        {Pl("Dobrze"), 74},
                        {Pl("Czas reakcji"), 136},
                        {Pl("Zamiast wybierane"), insteadWidth}});
    words_->SetTopFirst(true);
    words_->SetEmptyText(Pl("Brak zapisanych odpowiedzi w tym okresie."));
    words_->OnHeaderClick = [this](int column) {
        if (column >= 0 && column < static_cast<int>(std::size(kWordOrders))) SortWords(kWordOrders[column]);
    };
    confusions_ = CreateChild<TTable>(page, page, wordsWidth + 8, tableTop, confusionsWidth,
                                      rows * TTable::kRowHeight + 2, "", "ConfusionsTable");
    confusions_->SetColumns({{Pl("Usłyszane"), 96}, {Pl("Wybrane"), 96}, {Pl("Razy"), confusionsWidth - 2 - 192}});
    confusions_->SetTopFirst(true);
    confusions_->SetEmptyText(Pl("Bez pomyłek."));
    confusions_->OnHeaderClick = [this](int column) {
        if (column >= 0 && column < static_cast<int>(std::size(kConfusionOrders)))
            SortConfusions(kConfusionOrders[column]);
    };
    const int plotTop = words_->Top() + words_->Height() + 8;
    plot_ = CreateChild<TReactionPlotView>(page, page, 0, plotTop, width, page->Height() - plotTop, "", "ReactionPlot");
}

int WordsPage::PeriodTrainings() const {
    const int i = period_->ItemIndex();
    // With nothing chosen in the combo, all trainings are taken.
    return i >= 0 && i < static_cast<int>(std::size(kPeriods)) ? kPeriods[i].trainings : -1;
}

void WordsPage::ChoosePeriod(int index) {
    period_->SetItemIndex(index);
    Show(patient_);
}

void WordsPage::ShowIfVisible(const std::optional<Patient>& patient) {
    if (setup_.page->Visible()) {
        Show(patient);
    } else {
        // A hidden page only notes the patient; its tables keep their old content until Show runs.
        patient_ = patient;
    }
}

void WordsPage::Show(const std::optional<Patient>& patient) {
    patient_ = patient;
    // Numbers each question, and the callback carries its own number. If patient A's answers (1)
    // arrive after B was asked for (2), 1 != 2 and they are dropped. It counts up without a
    // patient too, so a late answer cannot fill a page just cleared.
    const int asked = ++asked_;
    if (!patient_) {
        Present({});
        return;
    }
    setup_.answers(patient_->id, PeriodTrainings(),
                   [this, asked](std::vector<AnswerRecord> answers, const std::string& problem) {
                       if (asked != asked_) return;  // a newer question is on its way
                       if (!problem.empty() && setup_.problem)
                           setup_.problem("Nie można odczytać odpowiedzi: " + problem);
                       // Runs after a problem as well, so the previous patient's figures do not
                       // stay under the new choice.
                       Present(answers);
                   });
}

void WordsPage::Present(const std::vector<AnswerRecord>& answers) {
    stats_ = MakeWordStats(answers);
    ::SortWords(stats_.words, wordOrder_);
    ::SortConfusions(stats_.confusions, confusionOrder_);
    std::string title = "Słowa";
    if (patient_) {
        // A name stored before names were checked shows with '?' (PatientNameShown), never throws.
        title += ": " + Cp1250ToUtf8(PatientNameShown(patient_->name)) + ", " +
                 Plural(stats_.answers, "odpowiedź", "odpowiedzi", "odpowiedzi") + " w " +
                 Plural(stats_.trainings, "treningu", "treningach", "treningach") +
                 " (czas reakcji: dobre odpowiedzi, od końca słowa)";
    }
    title_->SetCaption(Utf8ToCp1250(title));
    // The second argument follows the plot's width, one for each 40 pixels and at least 2: a width
    // of 760 gives 19.
    plot_->SetModel(MakeReactionPlot(stats_, std::max(2, plot_->Width() / 40)));
    Fill();
}

void WordsPage::SortWords(WordOrder order) {
    // Remembered for Present, which sorts the next answers the same way.
    wordOrder_ = order;
    ::SortWords(stats_.words, order);
    Fill();
}

void WordsPage::SortConfusions(ConfusionOrder order) {
    confusionOrder_ = order;
    ::SortConfusions(stats_.confusions, order);
    Fill();
}

void WordsPage::Fill() {
    std::vector<std::vector<std::string>> rows;
    for (const WordStat& w : stats_.words) {
        // A word never confused gets "-"; otherwise the count follows the word chosen instead, as
        // in "kot (3×)". The cells below have to keep the order of the columns set in the
        // constructor.
        const std::string instead = w.chosenInsteadTimes == 0
                                        ? std::string("-")
                                        : w.chosenInstead + " (" + std::to_string(w.chosenInsteadTimes) + "×)";
        rows.push_back({Utf8ToCp1250(w.word), std::to_string(w.heard),
                        Utf8ToCp1250(std::to_string(w.right) + " (" + ShareWords(w.ShareRight()) + ")"),
                        Utf8ToCp1250(SpreadWords(w.reaction)), Utf8ToCp1250(instead)});
    }
    // SetRows also turns the table back to its start, so after sorting the first rows of the new
    // order are in view.
    words_->SetRows(std::move(rows));
    std::vector<std::vector<std::string>> confused;
    for (const Confusion& c : stats_.confusions)
        confused.push_back({Utf8ToCp1250(c.heard), Utf8ToCp1250(c.chosen), std::to_string(c.times)});
    confusions_->SetRows(std::move(confused));
}
