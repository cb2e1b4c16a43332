#pragma once
#include <cstdint>

#include "toolkit/Controls.h"

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box with its caption. Changing the state, from code or by the user, fires OnClick when
// the state really changes (and only then). A click or Space toggles: unchecked -> checked (or
// grayed when AllowGrayed) -> unchecked; grayed -> checked. 97 x 17; follows its parent's colour.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    bool AcceptsFocus() const override { return true; }

    bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
    void SetChecked(bool c) { SetState(c ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState s);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool a) { allowGrayed_ = a; }
    // taRightJustify: box at the left, caption to its right; taLeftJustify: the other way round.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    void Toggle();
    void Click() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;

private:
    TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
    bool allowGrayed_ = false;
    TAlignment alignment_ = TAlignment::taRightJustify;
};
