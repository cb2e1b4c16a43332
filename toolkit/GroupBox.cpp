/*
 * Paints an etched frame with a caption set into its top edge and gives aligned children the area
 * inside it. The caption height comes from the font and places both the frame's top line and the
 * start of that area, so a font change realigns as well as repaints.
 */
#include "toolkit/GroupBox.h"

#include <algorithm>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Fonts.h"

// ---------------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
    SetParentColorDefault(true);
    SetBounds(0, 0, 185, 105);
}

int TGroupBox::CaptionHeight() const {
    return LineHeight(*Font());
}

TRect TGroupBox::AlignArea() const {
    // The lower bounds keep a tiny box from giving an inverted rectangle: at width 3 the right
    // edge is 2, not 1.
    return {2, CaptionHeight(), std::max(2, Width() - 2), std::max(CaptionHeight(), Height() - 2)};
}

void TGroupBox::CaptionChanged() {
    Invalidate();
}

void TGroupBox::FontChanged() {
    Realign();
    Invalidate();
}

void TGroupBox::Paint(TCanvas& canvas) {
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(ClientRect());
    canvas.Font = *Font();
    int th = CaptionHeight();
    DrawEtchedFrame(canvas, {0, th / 2, Width(), Height()});
    if (Caption().empty()) return;
    // The caption interrupts the frame, with a two-pixel gap at each side of the text.
    TSize ext = CaptionExtent(canvas, Caption());
    canvas.Brush.Color = Color();
    canvas.FillRect({6, 0, 10 + ext.cx, ext.cy});
    DrawCaption(canvas, 8, 0, Caption(), true, EffectivelyEnabled(), TDisabledLook::Grey);
}
