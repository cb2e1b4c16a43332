/*
 * Draws the chosen figure with the stored pen and brush, and tells whether that drawing hides
 * everything behind the control. PaintsOpaque depends on how Paint places the figure, so a change
 * to one must be checked against the other.
 */
#include "toolkit/Shape.h"

#include <algorithm>

#include "toolkit/ControlsPaint.h"

// ---------------------------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType s) {
    if (s == shape_) return;
    shape_ = s;
    Invalidate();
}

bool TShape::PaintsOpaque() const {
    // TCanvas::Rectangle fills its whole rectangle: the pen's outline and the brush inside it.
    const bool whole = shape_ == stRectangle || (shape_ == stSquare && Width() == Height());
    // The top byte of the ARGB value is the alpha, and only 0xFF hides what lies behind.
    const bool brush = brush_.Style == TBrushStyle::bsSolid && (ColorToArgb(brush_.Color) >> 24) == 0xFF;
    const bool pen = pen_.Style == TPenStyle::psClear || (ColorToArgb(pen_.Color) >> 24) == 0xFF;
    return whole && brush && pen;
}

void TShape::Paint() {
    TCanvas& c = *Canvas();
    c.Pen = pen_;
    c.Brush = brush_;
    int x = 0, y = 0, w = Width(), h = Height();
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        int s = std::min(w, h);
        // The square is centred by whole pixels: bounds of 65 x 40 give s = 40, x = 12 and y = 0,
        // leaving 12 pixels on the left and 13 on the right.
        x = (w - s) / 2;
        y = (h - s) / 2;
        w = h = s;
    }
    switch (shape_) {
        case stRectangle:
        case stSquare:
            c.Rectangle(x, y, x + w, y + h);
            break;
        case stRoundRect:
        case stRoundSquare: {
            int corner = std::min(w, h) / 4;
            DrawRoundRect(c, {x, y, x + w, y + h}, corner, corner);
            break;
        }
        case stEllipse:
        case stCircle:
            c.Ellipse(x, y, x + w, y + h);
            break;
    }
}
