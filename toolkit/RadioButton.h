#pragma once
#include <cstdint>

#include "toolkit/Controls.h"

// A radio button. Checking it (from code or by a click or Space) unchecks every other radio
// button of the same parent and fires OnClick; checking a checked one does nothing, and unchecking
// from code fires nothing. Only the checked button of a group is a tab stop. 113 x 17.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool AcceptsFocus() const override { return true; }

    bool Checked() const { return checked_; }
    void SetChecked(bool c);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    void Click() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;

private:
    bool checked_ = false;
    TAlignment alignment_ = TAlignment::taRightJustify;
};
