/*
 * Keeps one radio button checked among the children of a parent, and draws it. Clicks and Space
 * both end in SetChecked, which updates the button itself, then clears the checked siblings, and
 * fires the click event last.
 */
#include "toolkit/RadioButton.h"

#include "toolkit/ControlsPaint.h"

// ---------------------------------------------------------------------------------------------
// TRadioButton

namespace {
constexpr int kRadioSize = 12;
}  // namespace

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
    SetParentColorDefault(true);
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool c) {
    if (c == checked_) return;
    checked_ = c;
    SetTabStop(c);
    Invalidate();
    if (!c) return;
    if (TWinControl* p = Parent()) {
        for (TControl* sibling : p->ControlList()) {
            auto* rb = dynamic_cast<TRadioButton*>(sibling);
            if (!rb || rb == this || !rb->checked_) continue;
            // Written directly, because a sibling going through SetChecked would only repeat the
            // work done here; unchecking fires no event either way.
            rb->checked_ = false;
            rb->SetTabStop(false);
            rb->Invalidate();
        }
    }
    // The qualified call bypasses this class's Click, which would only lead back to SetChecked. By
    // now the siblings are cleared, so a handler sees a single checked button.
    TControl::Click();
}

void TRadioButton::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}

void TRadioButton::Click() {
    SetChecked(true);
}

void TRadioButton::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // The base gets the key by reference first, so a key it has changed to something else no
    // longer checks the button.
    if (key == vkSpace) {
        key = 0;
        Click();
    }
}

void TRadioButton::Paint(TCanvas& canvas) {
    TRect r = PaintIndicatorCaption(*this, canvas, alignment_, kRadioSize);
    bool enabled = EffectivelyEnabled();
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = clBtnShadow;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = enabled ? clWindow : clBtnFace;
    canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
    if (checked_) {
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Brush.Color = enabled ? clWindowText : clGrayText;
        canvas.Ellipse(r.Left + 4, r.Top + 4, r.Right - 4, r.Bottom - 4);
    }
}
