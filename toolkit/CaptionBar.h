#pragma once
#include "toolkit/Controls.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"

// A title bar drawn by the toolkit, for a small dialog whose window has no frame of the window
// manager's: the desktop kept a dialog's title bar within the dialog's designed size, while a
// window manager puts its own outside and may cut a caption that does not fit its buttons.
//
// The bar shows its form's caption (bold, in the active-caption colours, shortened with "..."
// only when even the bar cannot hold it) and a close box at the right that closes the form as a
// frame's close box does. Dragging the bar with the left button moves the form. Aligned to the
// top, 18 pixels high.
class TCaptionBar : public TGraphicControl {
public:
    explicit TCaptionBar(TComponent* owner);

    // The close box, in the bar's coordinates.
    TRect CloseBox() const;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    bool dragging_ = false;
    bool closePressed_ = false;
    TPoint grab_;  // where the bar was taken, in its coordinates
};

// Gives a form the classic dialog frame drawn by the toolkit inside its bounds: the window becomes
// one without a window manager's frame (BorderStyle bsNone), with a raised edge and a TCaptionBar
// along the top. Answers the panel that fills the rest, the dialog's client area, on which the
// caller places the dialog's controls in client coordinates.
TPanel* AddDrawnDialogFrame(TForm& form);
