#pragma once
#include <cstdint>

#include "toolkit/Controls.h"

// A push button. Click() first gives its form ModalResult() when that is not zero, then fires
// OnClick. Space and Return click the focused button; the form's Return and Esc keys click the
// Default and Cancel buttons. 75 x 25.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    bool AcceptsFocus() const override { return true; }

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool d);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool c) { cancel_ = c; }

    void Click() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint(TCanvas& canvas) override;

private:
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
    bool tracking_ = false;  // the left button went down here and is still held
    bool pressed_ = false;   // held and inside: drawn pressed in
};
