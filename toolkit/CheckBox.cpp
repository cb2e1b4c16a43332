/*
 * Holds a check box's state and paints its box, mark and caption. Mouse clicks and Space go
 * through Click to Toggle, which picks the next state and hands it to SetState; changes from code
 * enter at SetState directly. OnClick is therefore fired in one place, after the new state is
 * stored.
 */
#include "toolkit/CheckBox.h"

#include "toolkit/ControlsPaint.h"

// ---------------------------------------------------------------------------------------------
// TCheckBox

namespace {
constexpr int kCheckBoxSize = 13;
}  // namespace

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
    SetParentColorDefault(true);
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState s) {
    if (s == state_) return;
    state_ = s;
    Invalidate();
    // The inherited Click is named outright: this class's own Click toggles, so calling it here
    // would change the state again and again.
    TControl::Click();
}

void TCheckBox::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}

void TCheckBox::Toggle() {
    switch (state_) {
        case TCheckBoxState::cbUnchecked:
            SetState(allowGrayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
            break;
        case TCheckBoxState::cbChecked:
            SetState(TCheckBoxState::cbUnchecked);
            break;
        case TCheckBoxState::cbGrayed:
            SetState(TCheckBoxState::cbChecked);
            break;
    }
}

// The state change itself fires OnClick.
void TCheckBox::Click() {
    Toggle();
}

void TCheckBox::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    if (key == vkSpace) {
        key = 0;
        Click();
    }
}

void TCheckBox::Paint(TCanvas& canvas) {
    TRect box = PaintIndicatorCaption(*this, canvas, alignment_, kCheckBoxSize);
    bool enabled = EffectivelyEnabled();
    bool grayed = state_ == TCheckBoxState::cbGrayed;
    DrawSunkenEdge(canvas, box);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    // A grayed box takes the same dull face and mark colours as a disabled one; only an enabled,
    // ungrayed box gets the window colour.
    canvas.Brush.Color = enabled && !grayed ? clWindow : clBtnFace;
    canvas.FillRect(box);
    if (state_ != TCheckBoxState::cbUnchecked)
        DrawCheckMark(canvas, box.Left + 1, box.Top + 1, enabled && !grayed ? clWindowText : clGrayText);
}
