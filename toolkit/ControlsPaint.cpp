/*
 * Paints pieces of controls from solid fills, one-pixel frames and text calls. The edge functions
 * take the rectangle by reference and leave it shrunk, so a caller goes on painting inside the
 * edge it has just drawn. The shape functions instead cut a fixed rectangle into strips for
 * FillRect, holding a SavedTools while they change the brush. DrawCaption picks colours and passes
 * and hands the text to DrawCaptionIn; PaintIndicatorCaption joins ground, caption and focus frame
 * and returns the place left for the indicator.
 */
#include "toolkit/ControlsPaint.h"

#include <algorithm>
#include <cmath>

#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"

namespace {
// Restores the canvas pen, brush and font when a helper is done with them.
class SavedTools {
public:
    // Copies are taken before the helper touches the canvas, so build this ahead of the first
    // change to a tool.
    explicit SavedTools(TCanvas& c) : c_(c), pen_(c.Pen), brush_(c.Brush), font_(c.Font) {}
    ~SavedTools() {
        c_.Pen = pen_;
        c_.Brush = brush_;
        c_.Font = font_;
    }
    // A copy would put the tools back a second time, at the end of its own scope.
    SavedTools(const SavedTools&) = delete;
    SavedTools& operator=(const SavedTools&) = delete;

private:
    TCanvas& c_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
};

// Two nested one-pixel bevels.
void DoubleEdge(TCanvas& c, TRect& r, TColor outerTL, TColor outerBR, TColor innerTL, TColor innerBR) {
    // The first call shrinks r by one pixel, which is what puts the second bevel inside the first.
    c.Frame3D(r, outerTL, outerBR, 1);
    c.Frame3D(r, innerTL, innerBR, 1);
}
}  // namespace

void DrawRaisedEdge(TCanvas& c, TRect& r) {
    DoubleEdge(c, r, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow);
}

void DrawPressedEdge(TCanvas& c, TRect& r) {
    DoubleEdge(c, r, cl3DDkShadow, clBtnHighlight, clBtnShadow, cl3DLight);
}

// Differs from the pressed edge only in the top and left lines, where the two dark colours change
// places.
void DrawSunkenEdge(TCanvas& c, TRect& r) {
    DoubleEdge(c, r, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight);
}

void DrawThinEdge(TCanvas& c, TRect& r, TColor topLeft, TColor bottomRight) {
    c.Frame3D(r, topLeft, bottomRight, 1);
}

void DrawEtchedFrame(TCanvas& c, const TRect& r) {
    if (r.Width() < 2 || r.Height() < 2) return;
    SavedTools saved(c);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clBtnHighlight;
    // The light frame lies one pixel right and down and goes first; where the two cross, the
    // shadow frame must end on top.
    c.FrameRect({r.Left + 1, r.Top + 1, r.Right, r.Bottom});
    c.Brush.Color = clBtnShadow;
    c.FrameRect({r.Left, r.Top, r.Right - 1, r.Bottom - 1});
}

void DrawFocusRect(TCanvas& c, const TRect& r) {
    if (r.IsEmpty()) return;
    SavedTools saved(c);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clBlack;
    // Walk the frame once around so the dots keep their rhythm across the corners.
    int i = 0;
    // One counter runs through all four sides, so a side's first dot depends on the length of
    // those before it.
    auto dot = [&](int x, int y) {
        if ((i++ & 1) == 0) c.FillRect({x, y, x + 1, y + 1});
    };
    // Each corner belongs to one side only. A 4 x 3 frame takes 4 + 2 + 3 + 1 = 10 pixels, with
    // none visited twice.
    for (int x = r.Left; x < r.Right; ++x) dot(x, r.Top);
    for (int y = r.Top + 1; y < r.Bottom; ++y) dot(r.Right - 1, y);
    // With a single row the bottom is the top again, and a second pass would fill the gaps between
    // the dots.
    if (r.Bottom - 1 > r.Top)
        for (int x = r.Right - 2; x >= r.Left; --x) dot(x, r.Bottom - 1);
    // The same for a single column, where left and right coincide.
    if (r.Right - 1 > r.Left)
        for (int y = r.Bottom - 2; y > r.Top; --y) dot(r.Left, y);
}

void DrawCheckMark(TCanvas& c, int x, int y, TColor color) {
    SavedTools saved(c);
    // Top of the three-pixel column for each of the seven columns of the mark.
    static constexpr int kColumnTop[7] = {2, 3, 4, 3, 2, 1, 0};
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = color;
    // Column 2 covers rows 4 to 6 and column 6 rows 0 to 2, so the mark fills seven rows.
    for (int i = 0; i < 7; ++i) c.FillRect({x + i, y + kColumnTop[i], x + i + 1, y + kColumnTop[i] + 3});
}

void DrawArrow(TCanvas& c, const TRect& r, TArrowDirection direction, int size, TColor color) {
    if (size <= 0) return;
    SavedTools saved(c);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = color;
    // Size 4 gives rows of 7, 5, 3 and 1 pixels.
    int base = 2 * size - 1;  // width of the widest row
    bool vertical = direction == TArrowDirection::Up || direction == TArrowDirection::Down;
    // The base runs across for Up and Down and along the height for Left and Right. An odd pixel
    // left over goes to the right or bottom: 16 wide with a base of 7 leaves 4 and 5.
    int x0 = r.Left + (r.Width() - (vertical ? base : size)) / 2;
    int y0 = r.Top + (r.Height() - (vertical ? size : base)) / 2;
    for (int i = 0; i < size; ++i) {
        // Row i counted from the base; it is base - 2i pixels long and indented by i.
        switch (direction) {
            case TArrowDirection::Down:
                c.FillRect({x0 + i, y0 + i, x0 + base - i, y0 + i + 1});
                break;
            case TArrowDirection::Up:
                c.FillRect({x0 + i, y0 + size - 1 - i, x0 + base - i, y0 + size - i});
                break;
            case TArrowDirection::Right:
                c.FillRect({x0 + i, y0 + i, x0 + i + 1, y0 + base - i});
                break;
            case TArrowDirection::Left:
                c.FillRect({x0 + size - 1 - i, y0 + i, x0 + size - i, y0 + base - i});
                break;
        }
    }
}

namespace {
// Pixels of row y (centre y + 0.5) inside a rectangle with elliptic corners of radii rx, ry.
std::pair<int, int> RoundRectSpan(const TRect& r, double rx, double ry, int y) {
    // The pair is half-open, and {0, 0} stands for a row with no pixels.
    if (r.IsEmpty() || y < r.Top || y >= r.Bottom) return {0, 0};
    double yc = y + 0.5;
    double inset = 0;
    if (rx > 0 && ry > 0) {
        double dy = 0;
        // Only rows whose centre lies in a corner band get an inset; those between run the full
        // width.
        if (yc < r.Top + ry)
            dy = r.Top + ry - yc;
        else if (yc > r.Bottom - ry)
            dy = yc - (r.Bottom - ry);
        if (dy > 0) {
            // The limit of 1 keeps the root's argument from going negative.
            double f = std::min(1.0, dy / ry);
            // With both radii 4, the top row has dy 3.5 and f 0.875, which gives an inset of about
            // 2.06, rounded to 2.
            inset = rx - rx * std::sqrt(1.0 - f * f);
        }
    }
    int first = r.Left + static_cast<int>(std::lround(inset));
    int last = r.Right - static_cast<int>(std::lround(inset));
    return last > first ? std::pair{first, last} : std::pair{0, 0};
}
}  // namespace

void DrawRoundRect(TCanvas& c, const TRect& r, int cornerW, int cornerH) {
    if (r.IsEmpty()) return;
    SavedTools saved(c);
    // Pen and brush settings are read here because the loop below reuses the brush for both
    // colours.
    bool outline = c.Pen.Style != TPenStyle::psClear;
    bool fill = c.Brush.Style != TBrushStyle::bsClear;
    int w = outline ? std::max(1, c.Pen.Width) : 0;
    TColor pen = c.Pen.Color, brush = c.Brush.Color;
    // The corner sizes are whole ellipse diameters, hence the halving.
    double rx = std::max(0, cornerW) / 2.0, ry = std::max(0, cornerH) / 2.0;
    // A pen too thick for the rectangle turns this inside out; RoundRectSpan then answers an empty
    // span for every row.
    TRect inner{r.Left + w, r.Top + w, r.Right - w, r.Bottom - w};
    double irx = std::max(0.0, rx - w), iry = std::max(0.0, ry - w);
    c.Brush.Style = TBrushStyle::bsSolid;
    for (int y = r.Top; y < r.Bottom; ++y) {
        auto [o0, o1] = RoundRectSpan(r, rx, ry, y);
        if (o1 <= o0) continue;
        auto [i0, i1] = RoundRectSpan(inner, irx, iry, y);
        // No interior on this row, as at the top and bottom lines, so the outline takes the whole
        // span.
        if (i1 <= i0) {
            if (outline || fill) {
                c.Brush.Color = outline ? pen : brush;
                c.FillRect({o0, y, o1, y + 1});
            }
            continue;
        }
        if (fill) {
            c.Brush.Color = brush;
            c.FillRect({i0, y, i1, y + 1});
        }
        if (outline) {
            c.Brush.Color = pen;
            // The outline is what the outer span has beyond the inner one. In a 10 x 10 rectangle
            // at 0, 0 with corners of 8 and a pen of 1, row 1 spans 1 to 9 outside and 2 to 8
            // inside, leaving pixels 1 and 8 to the pen.
            c.FillRect({o0, y, i0, y + 1});
            c.FillRect({i1, y, o1, y + 1});
        }
    }
}

TSize CaptionExtent(TCanvas& c, const std::string& caption, bool showAccel) {
    return c.TextExtent(showAccel ? StripAccelerator(caption) : caption);
}

namespace {
// Changes the font colour without putting it back; DrawCaption's SavedTools does that. An
// underlined index outside the text means no underline.
void DrawCaptionIn(TCanvas& c, int x, int y, const std::string& text, int underlined, TColor color) {
    c.Font.SetColor(color);
    if (underlined < 0 || underlined >= static_cast<int>(text.size())) {
        c.TextOut(x, y, text);
        return;
    }
    // Kerning is off, so the three pieces stand exactly where the whole line would.
    std::string head = text.substr(0, static_cast<size_t>(underlined));
    std::string key = text.substr(static_cast<size_t>(underlined), 1);
    int kx = x + c.TextWidth(head);
    c.TextOut(x, y, head);
    TFontStyles style = c.Font.Style();
    c.Font.SetStyle(style | fsUnderline);
    c.TextOut(kx, y, key);
    c.Font.SetStyle(style);
    // The tail's runs between tabs stand at the stops the whole line gives them, counted from x.
    for (size_t start = static_cast<size_t>(underlined) + 1;;) {
        const size_t tab = text.find('\t', start);
        const size_t end = tab == std::string::npos ? text.size() : tab;
        // Measuring from the start of the text counts the tabs before the run. For "ab\tcd" with
        // index 0 underlined, "b" stands at the width of "a" and "cd" at the width of "ab\t".
        if (end > start) c.TextOut(x + c.TextWidth(text.substr(0, start)), y, text.substr(start, end - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
}
}  // namespace

void DrawCaption(TCanvas& c, int x, int y, const std::string& caption, bool showAccel, bool enabled,
                 TDisabledLook look) {
    SavedTools saved(c);
    int underlined = -1;
    std::string text = showAccel ? StripAccelerator(caption, &underlined) : caption;
    if (text.empty()) return;
    // An unfilled background also keeps the second embossed pass from wiping out the first.
    c.Brush.Style = TBrushStyle::bsClear;
    if (enabled) {
        DrawCaptionIn(c, x, y, text, underlined, c.Font.Color());
    } else if (look == TDisabledLook::Embossed) {
        DrawCaptionIn(c, x + 1, y + 1, text, underlined, clBtnHighlight);
        DrawCaptionIn(c, x, y, text, underlined, clBtnShadow);
    } else {
        DrawCaptionIn(c, x, y, text, underlined, clGrayText);
    }
}

int LineHeight(const TFont& font) {
    return MeasureText(font, std::string()).cy;
}

bool InsideClient(const TControl& c, int x, int y) {
    return x >= 0 && y >= 0 && x < c.Width() && y < c.Height();
}

TRect PaintIndicatorCaption(TWinControl& c, TCanvas& canvas, TAlignment alignment, int indicator) {
    constexpr int kIndicatorGap = 4;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = c.Color();
    canvas.FillRect(c.ClientRect());
    bool boxLeft = alignment != TAlignment::taLeftJustify;
    int bx = boxLeft ? 0 : c.Width() - indicator;
    int by = (c.Height() - indicator) / 2;
    // The font must be set before CaptionExtent measures with the canvas.
    canvas.Font = *c.Font();
    TSize ext = CaptionExtent(canvas, c.Caption());
    int tx = boxLeft ? indicator + kIndicatorGap : 0;
    int ty = (c.Height() - ext.cy) / 2;
    DrawCaption(canvas, tx, ty, c.Caption(), true, c.EffectivelyEnabled(), TDisabledLook::Grey);
    // The frame is one pixel wider than the text at both ends; an empty caption gets none.
    if (c.Focused() && ext.cx > 0) DrawFocusRect(canvas, {tx - 1, ty, tx + ext.cx + 1, ty + ext.cy});
    return {bx, by, bx + indicator, by + indicator};
}
