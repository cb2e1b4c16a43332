#pragma once
// The note under the pages: a line of text for one training (what was practised, how the patient
// felt), offered as soon as a training has ended, and for any training chosen in the history's
// table. What is typed is kept (journal first, like a training) on "Zapisz notatkę" or Enter, and
// also whenever the box moves on to another training, another patient is chosen or the window
// closes, so that nothing typed is lost by moving on. It never takes the keyboard by itself: Enter
// elsewhere in the window still starts the next training.
#include <functional>
#include <string>

#include "store/Goal.h"
#include "store/Store.h"
#include "toolkit/Types.h"

class TButton;
class TEdit;
class TLabel;
class TWinControl;

class NoteBox {
public:
    struct Setup {
        TWinControl* parent = nullptr;
        TRect bounds;  // one row: the label, the field, the button
        // Keeps the note (journal first); false when it could not be kept (it has said why).
        std::function<bool(TrainingNote& note)> keep;
    };
    explicit NoteBox(Setup setup);

    // The box writes for `training` of `patient`, whose note stands as `standing` ("" for none).
    // `justEnded`: the training has just ended (the label says so). Keeps what was typed for the
    // training before, first.
    void Show(const Patient& patient, const TrainingRecord& training, const std::string& standing, bool justEnded);
    // No training to write for (no patient, or one without trainings); keeps what was typed first.
    void Hide();
    // Keeps what was typed when it differs from the note that stands; true when something was kept.
    bool Save();

    const std::string& TrainingKey() const { return trainingKey_; }
    TEdit* Field() const { return edit_; }

    static constexpr int kMaxLength = 500;  // characters of a note

private:
    void FitLabel();

    Setup setup_;
    TLabel* label_ = nullptr;
    TEdit* edit_ = nullptr;
    TButton* save_ = nullptr;
    Patient patient_;
    std::string trainingKey_;
    std::string standing_;  // UTF-8, the note as stored
};
