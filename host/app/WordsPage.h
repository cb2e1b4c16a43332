#pragma once
// The "Słowa" page of the host window: what the chosen patient's answers say about the words over
// a chosen period (the last training, the last N, all): per target word, how often it was heard,
// the share right, the median and middle half of the reaction time and the word most often chosen
// instead; the confusions (heard X, chose Y, how often); and the reaction time per level over the
// trainings. A click on a table's heading sorts it by that column. Words are the material's, as
// the patient saw them.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "report/WordStats.h"
#include "store/Store.h"

class TComboBox;
class TLabel;
class TPanel;
class TReactionPlotView;
class TTable;

class WordsPage {
public:
    struct Setup {
        TPanel* page = nullptr;
        // Asks for the answers of the patient's last `trainings` trainings (every training when
        // negative), in the order the store keeps them; `done` gets them later (the window never
        // waits for its store), or why they could not be read, in the window's words.
        using Answered = std::function<void(std::vector<AnswerRecord> answers, const std::string& problem)>;
        std::function<void(int64_t patientId, int trainings, Answered done)> answers;
        // Says a problem on the window's status line.
        std::function<void(const std::string& utf8)> problem;
    };
    explicit WordsPage(Setup setup);

    // Shows the patient's words anew (none without a patient), for the period chosen.
    void Show(const std::optional<Patient>& patient);
    // The same while the page is on the screen; else only keeps the patient for when it comes up
    // (nothing is read for a page nobody looks at).
    void ShowIfVisible(const std::optional<Patient>& patient);

    // How many of the last trainings the period takes: 1, 5, 10, 20, -1 (all).
    int PeriodTrainings() const;
    void ChoosePeriod(int index);  // as choosing the combo's entry does
    void SortWords(WordOrder order);
    void SortConfusions(ConfusionOrder order);
    const WordStats& Stats() const { return stats_; }

private:
    void Present(const std::vector<AnswerRecord>& answers);
    void Fill();

    Setup setup_;
    std::optional<Patient> patient_;
    int asked_ = 0;  // questions for answers so far: only the last one's answer is shown
    WordStats stats_;
    WordOrder wordOrder_ = WordOrder::Hardest;
    ConfusionOrder confusionOrder_ = ConfusionOrder::Times;
    TLabel* title_ = nullptr;
    TComboBox* period_ = nullptr;
    TTable* words_ = nullptr;
    TTable* confusions_ = nullptr;
    TReactionPlotView* plot_ = nullptr;
};
