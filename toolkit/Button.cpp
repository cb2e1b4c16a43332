/*
 * Keeps a push button's pressed look, lets keys click it and paints it from its flags. tracking_
 * lasts from a left press to the release, while pressed_ follows whether the pointer is inside
 * during that time; Paint looks only at pressed_. The mouse handlers drive just the look and do
 * not call Click themselves, unlike KeyDown.
 */
#include "toolkit/Button.h"

#include "toolkit/ControlsPaint.h"
#include "toolkit/Fonts.h"
#include "toolkit/Forms.h"

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool d) {
    if (d == default_) return;
    default_ = d;
    Invalidate();
}

void TButton::Click() {
    // The form has its result before OnClick runs, so a handler there can still replace it.
    if (modalResult_ != 0)
        if (TForm* f = ParentForm()) f->SetModalResult(modalResult_);
    TWinControl::Click();
}

void TButton::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // The inherited handler ran first, so an OnKeyDown that sets key to 0 stops the click.
    if (key == vkSpace || key == vkReturn) {
        key = 0;
        Click();
    }
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    tracking_ = pressed_ = true;
    Invalidate();
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    // Moves change the look only after a left press that began on this button.
    if (!tracking_) return;
    bool inside = InsideClient(*this, x, y);
    if (inside != pressed_) {
        pressed_ = inside;
        Invalidate();
    }
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    tracking_ = pressed_ = false;
    Invalidate();
}

void TButton::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);
    // The focused button takes the default frame; the Default button keeps it while the focus is
    // on anything but another button.
    TForm* form = ParentForm();
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    bool framed = Focused() || (default_ && !dynamic_cast<TButton*>(active));
    if (framed) {
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        // The frame uses up one pixel on each side, so the edge goes inside it: 75 x 25 leaves {1,
        // 1, 74, 24}.
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    int shift = 0;
    if (pressed_) {
        canvas.Brush.Color = clBtnShadow;
        canvas.FrameRect(r);
        shift = 1;
    } else {
        DrawRaisedEdge(canvas, r);
    }
    canvas.Font = *Font();
    TSize ext = CaptionExtent(canvas, Caption());
    // Centred, then moved one pixel right and down when pressed: a caption 31 wide on 75 starts at
    // 22, or at 23.
    int x = (Width() - ext.cx) / 2 + shift;
    int y = (Height() - ext.cy) / 2 + shift;
    DrawCaption(canvas, x, y, Caption(), true, EffectivelyEnabled(), TDisabledLook::Embossed);
    if (Focused()) DrawFocusRect(canvas, {4, 4, Width() - 4, Height() - 4});
}
