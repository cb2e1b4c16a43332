#pragma once
// The "Cele" page of the host window: the chosen patient's goals with the day each was met (or
// "nie osiągnięty") and the form for a new one: a share of right answers of at least P % or a
// median reaction of at most T seconds, at a level or higher (of the pairs, of the collections or
// as the bar numbers levels), in K trainings in a row, from a day, by an optional day. A goal set
// or removed is kept journal first, like a training.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/GoalProgress.h"
#include "store/Store.h"

class TApplication;
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TRadioButton;
class TTable;

class GoalsPage {
public:
    struct Setup {
        TApplication* app = nullptr;
        TPanel* page = nullptr;
        // Keeps a goal set or removed (journal first); false when it could not be kept (it has said why).
        std::function<bool(GoalChange& change)> keep;
        // Milliseconds since 1970 now (the first day a new goal counts from is today's).
        std::function<int64_t()> nowUnixMs;
        // After a goal was set or removed: the window shows the goals again.
        std::function<void()> changed;
    };
    explicit GoalsPage(Setup setup);

    // The patient's goals as they stand (GoalStatuses over the whole history); none without a patient.
    void Show(const std::optional<Patient>& patient, const std::vector<GoalStatus>& goals);

    // Sets a goal from the form (what the "Dodaj cel" button does); answers why not, "" when set.
    std::string AddFromForm();
    void RemoveChosen();

private:
    Setup setup_;
    std::optional<Patient> patient_;
    std::vector<GoalStatus> goals_;
    TLabel* title_ = nullptr;
    TTable* table_ = nullptr;
    TButton* remove_ = nullptr;
    TRadioButton* share_ = nullptr;
    TRadioButton* reaction_ = nullptr;
    TEdit* percent_ = nullptr;
    TEdit* seconds_ = nullptr;
    TEdit* level_ = nullptr;
    TComboBox* kind_ = nullptr;
    TEdit* inARow_ = nullptr;
    TEdit* from_ = nullptr;
    TEdit* target_ = nullptr;
    TButton* add_ = nullptr;
};
