/*
 * Builds a row of label, edit field and button on a parent control and hands the text typed there
 * to setup_.keep. Show points the row at a training and fills the field with the standing note;
 * Hide empties it. Hide, and Show on a change of training, call Save while trainingKey_ and
 * patient_ still name the training the text was typed for. An empty trainingKey_ means there is
 * nothing to write for. The controls hold code page 1250, the note UTF-8.
 */
#include "app/NoteBox.h"

#include <algorithm>

#include "report/Wording.h"
#include "toolkit/Cp1250.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

namespace {

constexpr int kLabelWidth = 250;
constexpr int kButtonWidth = 120;

}  // namespace

NoteBox::NoteBox(Setup setup) : setup_(std::move(setup)) {
    const TRect& r = setup_.bounds;
    const int height = r.Bottom - r.Top;
    label_ = CreateChild<TLabel>(setup_.parent, setup_.parent, r.Left, r.Top + 4, kLabelWidth, height - 4, "",
                                 "TrainingNoteLabel");
    label_->SetAutoSize(false);
    edit_ = CreateChild<TEdit>(setup_.parent, setup_.parent, r.Left + kLabelWidth + 4, r.Top,
                               r.Right - r.Left - kLabelWidth - kButtonWidth - 12, height, "", "TrainingNote");
    edit_->SetMaxLength(kMaxLength);
    edit_->SetText("");
    // Enter in the field keeps the note instead of starting a training (the window's default button).
    edit_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        if (key != vkReturn) return;
        key = 0;
        Save();
    };
    save_ = CreateChild<TButton>(setup_.parent, setup_.parent, r.Right - kButtonWidth, r.Top, kButtonWidth, height,
                                 Utf8ToCp1250("Zapisz notatkę"), "SaveTrainingNote");
    // The handlers capture this, so the box must stay at its address as long as its controls can
    // fire.
    save_->OnClick = [this](TObject*) { Save(); };
    // trainingKey_ is still empty here, so the Save inside Hide returns before it reaches keep.
    Hide();
}

void NoteBox::Show(const Patient& patient, const TrainingRecord& training, const std::string& standing,
                   bool justEnded) {
    // Has to come before the three members below change, since Save builds the note from them.
    if (training.idempotencyKey != trainingKey_) Save();
    patient_ = patient;
    trainingKey_ = training.idempotencyKey;
    standing_ = standing;
    const std::string when = StartWords(training);
    label_->SetCaption(Utf8ToCp1250(justEnded ? "Notatka do treningu, który się skończył (" + when + "):"
                                              : "Notatka do treningu " + when + ":"));
    label_->Font()->SetStyle(justEnded ? TFontStyles(fsBold) : TFontStyles(0));
    FitLabel();
    edit_->SetText(Utf8ToCp1250(standing));
    for (TControl* c : {static_cast<TControl*>(label_), static_cast<TControl*>(edit_), static_cast<TControl*>(save_)})
        c->SetVisible(true);
}

// The label takes the width its text needs (a bold label with the training's date and time is wider
// than the plain one) and the field the rest of the row, so no part of the label is cut off.
void NoteBox::FitLabel() {
    const TRect& r = setup_.bounds;
    // Autosizing is on just long enough to measure the caption in its current font, so caption and
    // style must be set before this runs.
    label_->SetAutoSize(true);
    label_->AdjustBounds();
    label_->SetAutoSize(false);
    const int width = std::max(kLabelWidth, label_->Width());
    label_->SetBounds(r.Left, r.Top + 4, width, r.Bottom - r.Top - 4);
    // In a row from 0 to 800 with a label 300 wide, the field starts at 304 and is 800 - 120 - 8 -
    // 304 = 368 wide, which leaves 8 before the button.
    const int left = r.Left + width + 4;
    edit_->SetBounds(left, r.Top, r.Right - kButtonWidth - 8 - left, r.Bottom - r.Top);
}

void NoteBox::Hide() {
    Save();
    trainingKey_.clear();
    standing_.clear();
    edit_->SetText("");
    for (TControl* c : {static_cast<TControl*>(label_), static_cast<TControl*>(edit_), static_cast<TControl*>(save_)})
        c->SetVisible(false);
}

bool NoteBox::Save() {
    if (trainingKey_.empty()) return false;
    const std::string text = Trim(Cp1250ToUtf8(edit_->Text()));
    // A field emptied over a standing note differs from it, so keep receives a note with empty
    // text.
    if (text == standing_) return false;
    TrainingNote note;
    note.trainingKey = trainingKey_;
    note.patientId = patient_.id;
    note.patientName = patient_.name;
    note.text = text;
    // standing_ changes only after keep has returned true, so after a failure the button can be
    // pressed again for the same text.
    if (!setup_.keep || !setup_.keep(note)) return false;
    standing_ = text;
    return true;
}
