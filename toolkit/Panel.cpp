/*
 * Draws a framed, bevelled box with a caption and works out the room left inside it for aligned
 * children. AlignArea and Paint take off the same parts, the border line, both bevels and
 * BorderWidth, so a change to one needs the other. Setters that alter those parts go through
 * Changed, which lays out the children again and repaints.
 */
#include "toolkit/Panel.h"

#include <algorithm>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Fonts.h"

// ---------------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 185, 41);
}

void TPanel::Changed() {
    Realign();
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut b) {
    if (b == bevelInner_) return;
    bevelInner_ = b;
    Changed();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    if (b == bevelOuter_) return;
    bevelOuter_ = b;
    Changed();
}

void TPanel::SetBevelWidth(int w) {
    // Clamped before the comparison, so setting 0 on a panel of width 1 counts as no change.
    w = std::max(1, w);
    if (w == bevelWidth_) return;
    bevelWidth_ = w;
    Changed();
}

void TPanel::SetBorderStyle(TBorderStyle b) {
    if (b == borderStyle_) return;
    borderStyle_ = b;
    Changed();
}

void TPanel::SetAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    Invalidate();
}

TRect TPanel::AlignArea() const {
    // BorderWidth 3, a single border and two bevels of 2 give 3 + 1 + 2 + 2 = 8, so 185 x 41
    // leaves 169 x 25.
    int inset = BorderWidth();
    if (borderStyle_ == TBorderStyle::bsSingle) inset += 1;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    TRect r = ClientRect();
    return {r.Left + inset, r.Top + inset, std::max(r.Left + inset, r.Right - inset),
            std::max(r.Top + inset, r.Bottom - inset)};
}

namespace {
// The rectangle goes by reference, so Paint continues with what Frame3D leaves of it. bvSpace is
// drawn like bvRaised.
void Bevel(TCanvas& c, TRect& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    bool lowered = cut == bvLowered;
    c.Frame3D(r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, width);
}
}  // namespace

bool TPanel::PaintsOpaque() const {
    // Relies on Paint filling the whole client rectangle before anything else.
    return (ColorToArgb(Color()) >> 24) == 0xFF;
}

void TPanel::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);
    if (borderStyle_ == TBorderStyle::bsSingle) {
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    Bevel(canvas, r, bevelOuter_, bevelWidth_);
    // The frame between the bevels is in the panel's own colour, which the fill already gave it.
    int bw = BorderWidth();
    r = {r.Left + bw, r.Top + bw, r.Right - bw, r.Bottom - bw};
    Bevel(canvas, r, bevelInner_, bevelWidth_);
    if (Caption().empty()) return;
    canvas.Font = *Font();
    TSize ext = CaptionExtent(canvas, Caption());
    // A caption wider than the room hangs over both sides: 120 in 100 starts 10 to the left.
    int x = r.Left + (r.Width() - ext.cx) / 2;
    if (alignment_ == TAlignment::taLeftJustify)
        x = r.Left;
    else if (alignment_ == TAlignment::taRightJustify)
        x = r.Right - ext.cx;
    int y = r.Top + (r.Height() - ext.cy) / 2;
    DrawCaption(canvas, x, y, Caption(), true, EffectivelyEnabled(), TDisabledLook::Grey);
}
