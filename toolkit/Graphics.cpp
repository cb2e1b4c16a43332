#include "toolkit/Graphics.h"

#include <pixman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "toolkit/Cp1250.h"
#include "toolkit/Fonts.h"
#include "toolkit/Pictures.h"

// ---------------------------------------------------------------------------------------------
// Colours

namespace {
struct Rgb {
    uint8_t r, g, b;
};

// The classic grey desktop scheme, by system colour index.
constexpr Rgb kSystemColors[] = {
    {212, 208, 200},  // 0 scroll bar
    {58, 110, 165},   // 1 desktop background
    {10, 36, 106},    // 2 active caption
    {128, 128, 128},  // 3 inactive caption
    {212, 208, 200},  // 4 menu
    {255, 255, 255},  // 5 window
    {0, 0, 0},        // 6 window frame
    {0, 0, 0},        // 7 menu text
    {0, 0, 0},        // 8 window text
    {255, 255, 255},  // 9 caption text
    {212, 208, 200},  // 10 active border
    {212, 208, 200},  // 11 inactive border
    {128, 128, 128},  // 12 application workspace
    {10, 36, 106},    // 13 highlight
    {255, 255, 255},  // 14 highlight text
    {212, 208, 200},  // 15 button face
    {128, 128, 128},  // 16 button shadow
    {128, 128, 128},  // 17 grey text
    {0, 0, 0},        // 18 button text
    {212, 208, 200},  // 19 inactive caption text
    {255, 255, 255},  // 20 button highlight
    {64, 64, 64},     // 21 3-D dark shadow
    {212, 208, 200},  // 22 3-D light
    {0, 0, 0},        // 23 tooltip text
    {255, 255, 225},  // 24 tooltip background
    {0, 0, 0},        // 25 unused
    {0, 0, 128},      // 26 hot-tracked item
    {166, 202, 240},  // 27 active caption gradient
    {192, 192, 192},  // 28 inactive caption gradient
    {10, 36, 106},    // 29 menu highlight
    {212, 208, 200},  // 30 menu bar
};

// Stays above zero because the setter refuses anything else; TFont::Size divides by it. Changing
// it fires no font's OnChange, although point-sized fonts then answer a different Height.
int g_pixelsPerInch = 96;

// a * b / c rounded half away from zero, as the classic MulDiv does.
int MulDiv(int a, int b, int c) {
    // The product is formed in 64 bits so that two large ints cannot overflow before the division.
    int64_t p = static_cast<int64_t>(a) * b;
    // Adding half the divisor rounds to nearest, which needs c to be positive; callers pass 72 or
    // the resolution. Negative products are negated first so they round away from zero too: -5 * 1
    // / 2 gives -((5 + 1) / 2) = -3.
    int64_t half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : -((-p + half) / c));
}
}  // namespace

uint32_t ColorToRGB(TColor c) {
    // The system colour flag is the top bit, so those colours are negative as a signed TColor. The
    // low byte is the table index: 0x8000000F picks entry 15 and gives 0x00C8D0D4.
    if (c < 0) {
        unsigned index = static_cast<uint32_t>(c) & 0xFF;
        if (index >= std::size(kSystemColors)) return 0;
        const Rgb& s = kSystemColors[index];
        return static_cast<uint32_t>(s.r) | (static_cast<uint32_t>(s.g) << 8) | (static_cast<uint32_t>(s.b) << 16);
    }
    // Dropping the top byte is what makes clNone come out as white here, so code that must tell
    // the two apart has to test for clNone before calling, as ColorToArgb does.
    return static_cast<uint32_t>(c) & 0xFFFFFF;
}

uint32_t ColorToArgb(TColor c) {
    if (c == clNone) return 0;
    uint32_t rgb = ColorToRGB(c);
    // Swaps the red and blue bytes and sets full alpha, so clRed, 0x0000FF, becomes 0xFFFF0000.
    // The result is either fully opaque or 0, never translucent.
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

uint32_t BlendArgb(uint32_t dst, uint32_t src) {
    uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0) return dst;
    uint32_t da = dst >> 24;
    // An opaque destination stays opaque, so a plain weighted mean is enough. With alpha 128,
    // source 200 over destination 100 gives (200 * 128 + 100 * 127 + 127) / 255 = 150.
    if (da == 255) {
        uint32_t inv = 255 - sa;
        auto mix = [&](int shift) {
            uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
            return ((s * sa + d * inv + 127) / 255) << shift;
        };
        return 0xFF000000u | mix(16) | mix(8) | mix(0);
    }
    // General "over": out alpha = sa + da (1 - sa), colours weighted by their coverage.
    uint32_t dw = da * (255 - sa);  // destination weight, scaled by 255
    // Output alpha scaled by 255, kept unrounded as the divisor for the colours. For two alphas of
    // 128 it is 128 * 255 + 128 * 127 = 48896, which rounds to an alpha of 192 below. The largest
    // numerator in mix is about 16.6 million, so 32 bits are enough.
    uint32_t oa255 = sa * 255 + dw;
    if (oa255 == 0) return 0;
    auto mix = [&](int shift) {
        uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        return ((s * sa * 255 + d * dw + oa255 / 2) / oa255) << shift;
    };
    uint32_t oa = (oa255 + 127) / 255;
    return (oa << 24) | mix(16) | mix(8) | mix(0);
}

// ---------------------------------------------------------------------------------------------
// Raster

Raster::Raster(int width, int height, uint32_t argb) {
    // A zero or negative size leaves the raster at 0 by 0 with no pixels, so Empty() holds and
    // Pixel and SetPixel reject every coordinate.
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    // The size is widened before multiplying so that large dimensions do not overflow an int.
    pixels_.assign(static_cast<size_t>(width) * height, argb);
}

uint32_t Raster::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Raster::SetPixel(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = argb;
}

void Raster::Fill(uint32_t argb) {
    std::fill(pixels_.begin(), pixels_.end(), argb);
}

// ---------------------------------------------------------------------------------------------
// Font description

int GraphicsPixelsPerInch() {
    return g_pixelsPerInch;
}

void SetGraphicsPixelsPerInch(int ppi) {
    if (ppi > 0) g_pixelsPerInch = ppi;
}

TFont::TFont(const TFont& other) {
    // Goes through CopyFrom rather than Assign, so nothing is fired while the font is being
    // constructed.
    CopyFrom(other);
}

TFont& TFont::operator=(const TFont& other) {
    // Assigning a font to itself does nothing here, whereas a direct Assign call with the same
    // font still fires OnChange.
    if (this != &other) Assign(other);
    return *this;
}

void TFont::CopyFrom(const TFont& other) {
    // Both size fields and the unit flag are copied as they are. Converting to one unit would lose
    // the rounding remainder and stop a point size from following the resolution.
    name_ = other.name_;
    sizeInPoints_ = other.sizeInPoints_;
    points_ = other.points_;
    pixels_ = other.pixels_;
    color_ = other.color_;
    style_ = other.style_;
}

void TFont::Changed() {
    if (OnChange) OnChange();
}

void TFont::SetName(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    Changed();
}

int TFont::Size() const {
    // The sign flips because a positive size corresponds to a negative height. A height of -11 at
    // 96 pixels per inch gives 11 * 72 / 96 = 8.25, so 8.
    return sizeInPoints_ ? points_ : -MulDiv(pixels_, 72, g_pixelsPerInch);
}

void TFont::SetSize(int points) {
    // The unit is part of the comparison: setting 8 points on a font held in pixels counts as a
    // change even if Size() already answered 8, since from then on the height follows the
    // resolution.
    if (sizeInPoints_ && points_ == points) return;
    sizeInPoints_ = true;
    points_ = points;
    Changed();
}

int TFont::Height() const {
    // Worked out on each call, so a new resolution takes effect at once. 10 points at 96 pixels
    // per inch is 13.33, giving -13.
    return sizeInPoints_ ? -MulDiv(points_, g_pixelsPerInch, 72) : pixels_;
}

void TFont::SetHeight(int h) {
    if (!sizeInPoints_ && pixels_ == h) return;
    sizeInPoints_ = false;
    pixels_ = h;
    Changed();
}

void TFont::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}

void TFont::SetStyle(TFontStyles s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}

void TFont::Assign(const TFont& other) {
    if (this != &other) CopyFrom(other);
    Changed();
}

bool TFont::SameAs(const TFont& other) const {
    // Heights are compared in pixels, so a font set to 8 points equals one set to -11 pixels at 96
    // pixels per inch, and may stop being equal when the resolution changes.
    return Cp1250SameText(name_, other.name_) && Height() == other.Height() && color_ == other.color_ &&
           style_ == other.style_;
}

// ---------------------------------------------------------------------------------------------
// Canvas

TCanvas::TCanvas(Raster& target, TPoint origin, TRect clip) {
    Bind(&target, origin, clip);
}

TCanvas::TCanvas(Raster& target) : TCanvas(target, {0, 0}, {0, 0, target.Width(), target.Height()}) {}

void TCanvas::Bind(Raster* target, TPoint origin, TRect clip) {
    target_ = target;
    origin_ = target ? origin : TPoint{};
    clip_ = target ? clip.Intersect({0, 0, target->Width(), target->Height()}) : TRect{};
    covered_ = nullptr;
}

Raster& TCanvas::Target() {
    // One empty raster shared by all unbound canvases; being static, it keeps the returned
    // reference valid after the call.
    static Raster none;
    return target_ ? *target_ : none;
}

TRect TCanvas::ClipRect() const {
    return clip_.Offset(-origin_.X, -origin_.Y);
}

TCanvas TCanvas::Sub(const TRect& area) const {
    TCanvas c;
    if (target_) {
        c.target_ = target_;
        c.origin_ = {origin_.X + area.Left, origin_.Y + area.Top};
        c.clip_ = clip_.Intersect(area.Offset(origin_.X, origin_.Y));
        c.covered_ = covered_;
    }
    return c;
}

namespace {
// Fills r, which lies inside the raster.
void FillArea(Raster& target, const TRect& r, uint32_t argb) {
    for (int y = r.Top; y < r.Bottom; ++y) {
        uint32_t* row = target.Row(y);
        if ((argb >> 24) == 255) {
            std::fill(row + r.Left, row + r.Right, argb);
        } else {
            for (int x = r.Left; x < r.Right; ++x) row[x] = BlendArgb(row[x], argb);
        }
    }
}

// Fills what of r the covered rectangles from `from` on leave free: the first one that overlaps r
// splits off the bands above and below it and the parts left and right of it, and each of those
// goes on to the rectangles after it.
void FillUncovered(Raster& target, const std::vector<TRect>& covered, size_t from, const TRect& r, uint32_t argb) {
    for (size_t i = from; i < covered.size(); ++i) {
        const TRect& c = covered[i];
        if (c.IsEmpty() || c.Left >= r.Right || r.Left >= c.Right || c.Top >= r.Bottom || r.Top >= c.Bottom) continue;
        const int top = std::max(r.Top, c.Top), bottom = std::min(r.Bottom, c.Bottom);
        if (r.Top < top) FillUncovered(target, covered, i + 1, {r.Left, r.Top, r.Right, top}, argb);
        if (bottom < r.Bottom) FillUncovered(target, covered, i + 1, {r.Left, bottom, r.Right, r.Bottom}, argb);
        if (r.Left < c.Left) FillUncovered(target, covered, i + 1, {r.Left, top, c.Left, bottom}, argb);
        if (c.Right < r.Right) FillUncovered(target, covered, i + 1, {c.Right, top, r.Right, bottom}, argb);
        return;
    }
    FillArea(target, r, argb);
}
}  // namespace

void TCanvas::FillRaster(TRect r, uint32_t argb) {
    if (!target_ || (argb >> 24) == 0) return;
    r = r.Intersect(clip_);
    if (r.IsEmpty()) return;
    if (covered_)
        FillUncovered(*target_, *covered_, 0, r, argb);
    else
        FillArea(*target_, r, argb);
}

void TCanvas::FillRect(const TRect& r) {
    if (Brush.Style == TBrushStyle::bsClear) return;
    FillRaster(r.Offset(origin_.X, origin_.Y), ColorToArgb(Brush.Color));
}

void TCanvas::FrameRect(const TRect& r) {
    if (Brush.Style == TBrushStyle::bsClear || r.IsEmpty()) return;
    uint32_t c = ColorToArgb(Brush.Color);
    TRect a = r.Offset(origin_.X, origin_.Y);
    // The top and bottom rows own the corners and the side columns fit between them. The checks on
    // the far edges keep a rectangle one pixel high or wide from painting the same row or column
    // twice.
    FillRaster({a.Left, a.Top, a.Right, a.Top + 1}, c);
    if (a.Bottom - 1 > a.Top) FillRaster({a.Left, a.Bottom - 1, a.Right, a.Bottom}, c);
    FillRaster({a.Left, a.Top + 1, a.Left + 1, a.Bottom - 1}, c);
    if (a.Right - 1 > a.Left) FillRaster({a.Right - 1, a.Top + 1, a.Right, a.Bottom - 1}, c);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    TRect a = TRect{x1, y1, x2, y2}.Offset(origin_.X, origin_.Y);
    if (a.IsEmpty()) return;
    bool outline = Pen.Style != TPenStyle::psClear;
    // A visible pen is at least one pixel wide. Without an outline w is 0, so the brush rectangle
    // below is not inset and covers the whole area.
    int w = outline ? std::max(1, Pen.Width) : 0;
    if (Brush.Style != TBrushStyle::bsClear)
        FillRaster({a.Left + w, a.Top + w, a.Right - w, a.Bottom - w}, ColorToArgb(Brush.Color));
    if (!outline) return;
    uint32_t c = ColorToArgb(Pen.Color);
    // The bands are limited so they meet without overlapping or leaving the rectangle when the pen
    // is thicker than half of it. At height 4 and pen width 3, the top band takes rows 0 to 2, the
    // bottom band row 3, and the side bands vanish.
    int top = std::min(a.Bottom, a.Top + w), bottom = std::max(top, a.Bottom - w);
    FillRaster({a.Left, a.Top, a.Right, top}, c);
    FillRaster({a.Left, bottom, a.Right, a.Bottom}, c);
    FillRaster({a.Left, top, std::min(a.Right, a.Left + w), bottom}, c);
    FillRaster({std::max(a.Left + w, a.Right - w), top, a.Right, bottom}, c);
}

namespace {
// The pixels of row y whose centres lie inside the ellipse with centre cx,cy and semi-axes a,b,
// as [first, last + 1). Empty when the row misses it.
std::pair<int, int> EllipseSpan(double cx, double cy, double a, double b, int y) {
    // A pen as thick as the semi-axis leaves no inner ellipse; the empty span reports that and
    // also avoids dividing by zero.
    if (a <= 0 || b <= 0) return {0, 0};
    double fy = (y + 0.5 - cy) / b;
    if (fy * fy > 1.0) return {0, 0};
    double dx = a * std::sqrt(1.0 - fy * fy);
    // The 0.5 shifts turn edge positions into pixel centres. For a 10 by 10 ellipse, row 0 has fy
    // = -0.9 and dx = 2.18, so first = ceil(2.32) = 3, last = floor(6.68) = 6 and the span is [3,
    // 7).
    int first = static_cast<int>(std::ceil(cx - dx - 0.5));
    int last = static_cast<int>(std::floor(cx + dx - 0.5));
    return last >= first ? std::pair{first, last + 1} : std::pair{0, 0};
}
}  // namespace

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (!target_) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    TRect a = TRect{x1, y1, x2, y2}.Offset(origin_.X, origin_.Y);
    if (a.IsEmpty()) return;
    bool outline = Pen.Style != TPenStyle::psClear;
    bool fill = Brush.Style != TBrushStyle::bsClear;
    int w = outline ? std::max(1, Pen.Width) : 0;
    uint32_t pen = ColorToArgb(Pen.Color), brush = ColorToArgb(Brush.Color);
    double cx = (a.Left + a.Right) / 2.0, cy = (a.Top + a.Bottom) / 2.0;
    double ra = a.Width() / 2.0, rb = a.Height() / 2.0;
    // Only rows inside the clip are visited, so an ellipse reaching far outside costs no time for
    // its hidden rows.
    int top = std::max(a.Top, clip_.Top), bottom = std::min(a.Bottom, clip_.Bottom);
    for (int y = top; y < bottom; ++y) {
        auto [o0, o1] = EllipseSpan(cx, cy, ra, rb, y);
        if (o1 <= o0) continue;
        // The outline is the gap between the outer span and that of an ellipse w smaller on each
        // side. Rows that miss the inner one, such as row 0 of a 10 by 10 ellipse with a one-pixel
        // pen, are pen across the whole outer span.
        auto [i0, i1] = EllipseSpan(cx, cy, ra - w, rb - w, y);
        if (i1 <= i0) {
            if (outline)
                FillRaster({o0, y, o1, y + 1}, pen);
            else if (fill)
                FillRaster({o0, y, o1, y + 1}, brush);
            continue;
        }
        if (fill) FillRaster({i0, y, i1, y + 1}, brush);
        if (outline) {
            FillRaster({o0, y, i0, y + 1}, pen);
            FillRaster({i1, y, o1, y + 1}, pen);
        }
    }
}

void TCanvas::PlotPen(int x, int y, uint32_t argb, int width) {
    // The single-pixel case writes through target_ directly, so the clip test is what protects the
    // access.
    if (width <= 1) {
        if (clip_.Contains(x, y)) target_->Row(y)[x] = BlendArgb(target_->Row(y)[x], argb);
        return;
    }
    // A wide pen stamps a square around the point: width 3 covers x - 1 to x + 1, width 2 covers x
    // - 1 and x. Neighbouring stamps overlap, which does not show because pen colours are opaque.
    int x0 = x - width / 2, y0 = y - width / 2;
    FillRaster({x0, y0, x0 + width, y0 + width}, argb);
}

// Bresenham between two raster points.
void TCanvas::Line(TPoint a, TPoint b, uint32_t argb, int width, bool includeEnd) {
    if (!target_ || (argb >> 24) == 0 || clip_.IsEmpty()) return;
    // Endpoints far outside the clip are first moved along the line into a box around it, so an
    // absurd coordinate costs no more than a line across the clip. The margin keeps every line of
    // sensible length unclipped, so which pixels it hits never depends on the clip.
    constexpr int kMargin = 4096;
    TRect box{clip_.Left - kMargin - width, clip_.Top - kMargin - width, clip_.Right + kMargin + width,
              clip_.Bottom + kMargin + width};
    if (!box.Contains(a.X, a.Y) || !box.Contains(b.X, b.Y)) {
        // t runs from 0 at a to 1 at b, and t0 and t1 bound the part inside the box. The
        // differences are taken in double because distant int coordinates could overflow when
        // subtracted.
        double t0 = 0, t1 = 1, ddx = static_cast<double>(b.X) - a.X, ddy = static_cast<double>(b.Y) - a.Y;
        auto edge = [&](double p, double q) {  // Liang-Barsky: keep the part where p * t <= q
            // p is 0 when the line runs parallel to this edge; it is then wholly inside or
            // outside, and q tells which. Otherwise a negative p marks where the line enters and a
            // positive p where it leaves.
            if (p == 0) return q >= 0;
            double t = q / p;
            if (p < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            return t0 <= t1;
        };
        if (!edge(-ddx, a.X - box.Left) || !edge(ddx, box.Right - 1 - a.X) || !edge(-ddy, a.Y - box.Top) ||
            !edge(ddy, box.Bottom - 1 - a.Y))
            return;
        TPoint na{static_cast<int>(std::lround(a.X + t0 * ddx)), static_cast<int>(std::lround(a.Y + t0 * ddy))};
        TPoint nb{static_cast<int>(std::lround(a.X + t1 * ddx)), static_cast<int>(std::lround(a.Y + t1 * ddy))};
        // A shortened line ends at a cut, not at its real end point, so the pixel there belongs to
        // the line and must be drawn. From 0,0 to 100000,0 with the clip's right edge at 100 and
        // width 1, the end moves to x = 4196.
        if (t1 < 1) includeEnd = true;
        a = na;
        b = nb;
    }
    int dx = std::abs(b.X - a.X), dy = -std::abs(b.Y - a.Y);
    int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    // dy is negative, so err balances the two axes, and both steps may happen in one round for a
    // diagonal move. From 0,0 to 3,1 this visits 0,0, then 1,0, then 2,1, then 3,1.
    int err = dx + dy;
    int x = a.X, y = a.Y;
    while (true) {
        bool atEnd = x == b.X && y == b.Y;
        // Checked before plotting, so a line of zero length without its end point paints nothing.
        if (atEnd && !includeEnd) break;
        PlotPen(x, y, argb, width);
        if (atEnd) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void TCanvas::MoveTo(int x, int y) {
    PenPos = {x, y};
}

void TCanvas::LineTo(int x, int y) {
    if (Pen.Style != TPenStyle::psClear)
        Line({PenPos.X + origin_.X, PenPos.Y + origin_.Y}, {x + origin_.X, y + origin_.Y}, ColorToArgb(Pen.Color),
             std::max(1, Pen.Width), false);
    // The position moves even when the pen is clear or the canvas is unbound, so a chain of LineTo
    // calls keeps its shape.
    PenPos = {x, y};
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
    if (!target_ || pts.empty()) return;
    if (Brush.Style != TBrushStyle::bsClear && pts.size() >= 3) {
        uint32_t brush = ColorToArgb(Brush.Color);
        int minY = pts[0].Y, maxY = pts[0].Y;
        for (const TPoint& p : pts) {
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
        // The row range is limited to the clip in raster coordinates and then taken back to canvas
        // coordinates, since the vertices are still in those.
        minY = std::max(minY + origin_.Y, clip_.Top) - origin_.Y;
        maxY = std::min(maxY + origin_.Y, clip_.Bottom) - origin_.Y;
        std::vector<double> xs;
        for (int y = minY; y < maxY; ++y) {
            // Scanning through the row's centre means sy never equals an integer vertex Y, so a
            // vertex cannot be counted twice and crossings come in pairs.
            double sy = y + 0.5;
            xs.clear();
            for (size_t i = 0; i < pts.size(); ++i) {
                const TPoint& p = pts[i];
                const TPoint& q = pts[(i + 1) % pts.size()];
                // Horizontal edges cannot cross a scan line, and would make the division below
                // divide by zero.
                if (p.Y == q.Y) continue;
                double lo = std::min(p.Y, q.Y), hi = std::max(p.Y, q.Y);
                if (sy < lo || sy >= hi) continue;
                xs.push_back(p.X + (sy - p.Y) * (q.X - p.X) / static_cast<double>(q.Y - p.Y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Both ends round the same way, so a pixel is filled when its centre is at or
                // right of the first crossing and left of the second. Crossings at 2.0 and 5.0
                // fill pixels 2, 3 and 4, and polygons sharing an edge neither overlap nor leave a
                // gap.
                int first = static_cast<int>(std::ceil(xs[i] - 0.5));
                int end = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
                FillRaster({first + origin_.X, y + origin_.Y, end + origin_.X, y + 1 + origin_.Y}, brush);
            }
        }
    }
    if (Pen.Style == TPenStyle::psClear) return;
    uint32_t pen = ColorToArgb(Pen.Color);
    int w = std::max(1, Pen.Width);
    auto at = [&](const TPoint& p) { return TPoint{p.X + origin_.X, p.Y + origin_.Y}; };
    // A single point would be a line of zero length, which Line leaves blank, so it is plotted
    // directly.
    if (pts.size() == 1) {
        PlotPen(at(pts[0]).X, at(pts[0]).Y, pen, w);
        return;
    }
    // Each edge omits its end point because the next edge starts there; the modulo closes the
    // outline back to the first vertex.
    for (size_t i = 0; i < pts.size(); ++i) Line(at(pts[i]), at(pts[(i + 1) % pts.size()]), pen, w, false);
}

void TCanvas::Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width) {
    uint32_t tl = ColorToArgb(topLeft), br = ColorToArgb(bottomRight);
    // Inclusive corners of the current ring, in raster coordinates.
    int left = r.Left + origin_.X, top = r.Top + origin_.Y;
    int right = r.Right - 1 + origin_.X, bottom = r.Bottom - 1 + origin_.Y;
    // Drawing stops once the ring has collapsed, so a bevel wider than the rectangle paints no
    // inverted rings.
    for (int i = 0; i < width && left <= right && top <= bottom; ++i) {
        // The top-left colour leaves the bottom-left and top-right corners to the other one.
        FillRaster({left, top, left + 1, bottom}, tl);
        FillRaster({left, top, right, top + 1}, tl);
        FillRaster({right, top, right + 1, bottom + 1}, br);
        FillRaster({left, bottom, right + 1, bottom + 1}, br);
        ++left, ++top, --right, --bottom;
    }
    // The rectangle shrinks by the full width even if fewer rings fitted or the canvas is unbound,
    // so callers can lay out the inside regardless. {0,0,10,10} with width 2 becomes {2,2,8,8}.
    if (width > 0) {
        r.Left += width;
        r.Top += width;
        r.Right -= width;
        r.Bottom -= width;
    }
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    // Large enough to act as no limit, yet a quarter of the int range, so adding the origin or
    // taking the width does not overflow.
    constexpr int kFar = INT32_MAX / 4;
    TextRect({-kFar, -kFar, kFar, kFar}, x, y, text);
    // PenPos ends at the top right of the text cell, not on the baseline, and moves even when
    // nothing was painted.
    PenPos = {x + MeasureText(Font, text).cx, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    if (!target_) return;
    // Leaves PenPos alone, unlike TextOut, and keeps the narrowed clip local, so clip_ is
    // unchanged for later calls.
    TRect clip = clip_.Intersect(r.Offset(origin_.X, origin_.Y));
    if (clip.IsEmpty()) return;
    TSize ext = MeasureText(Font, text);
    TRect cell = TRect{x, y, x + ext.cx, y + ext.cy}.Offset(origin_.X, origin_.Y);
    // FillRaster knows only the canvas clip, so the cell has to be cut to r here. A default brush
    // is solid white, so callers wanting transparent text must set bsClear.
    if (Brush.Style != TBrushStyle::bsClear) FillRaster(cell.Intersect(clip), ColorToArgb(Brush.Color));
    if (!text.empty())
        DrawTextRaster(*target_, clip, x + origin_.X, y + origin_.Y, Font, text, ColorToArgb(Font.Color()));
}

TSize TCanvas::TextExtent(const std::string& text) {
    return MeasureText(Font, text);
}

// ---------------------------------------------------------------------------------------------
// Pictures

namespace {
// Whether the n pixels from p on all have alpha 255: the pixels of blocks are and-ed together,
// which the compiler turns into vector instructions, and the first block with a translucent pixel
// ends the scan.
bool OpaqueRun(const uint32_t* p, size_t n) {
    constexpr size_t kBlock = 64;
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        uint32_t all = 0xFFFFFFFFu;
        for (size_t k = 0; k < kBlock; ++k) all &= p[i + k];
        if ((all >> 24) != 0xFF) return false;
    }
    uint32_t all = 0xFFFFFFFFu;
    for (; i < n; ++i) all &= p[i];
    return (all >> 24) == 0xFF;
}
}  // namespace

void TCanvas::DrawRaster(int x, int y, const Raster& src) {
    if (!target_ || src.Empty()) return;
    TRect dst = TRect{x, y, x + src.Width(), y + src.Height()}.Offset(origin_.X, origin_.Y).Intersect(clip_);
    int sx0 = dst.Left - (x + origin_.X), sy0 = dst.Top - (y + origin_.Y);
    for (int ty = dst.Top; ty < dst.Bottom; ++ty) {
        const uint32_t* s = src.Row(sy0 + ty - dst.Top) + sx0;
        uint32_t* d = target_->Row(ty);
        if (OpaqueRun(s, static_cast<size_t>(dst.Width()))) {  // a photograph's rows
            std::copy(s, s + dst.Width(), d + dst.Left);
            continue;
        }
        for (int tx = dst.Left; tx < dst.Right;) {
            // Runs of opaque pixels are copied as they are.
            int run = 0;
            while (tx + run < dst.Right && (s[run] >> 24) == 0xFF) ++run;
            if (run > 0) {
                std::copy(s, s + run, d + tx);
                tx += run;
                s += run;
                continue;
            }
            d[tx] = BlendArgb(d[tx], *s);
            ++tx;
            ++s;
        }
    }
}

namespace {
// The source pixels one output pixel is made of, with weights summing to 1.
struct Taps {
    // weights[k] belongs to source pixel first + k. Normalised weights keep a flat colour the same
    // after scaling.
    int first = 0;
    std::vector<float> weights;
};

// Whether a stretch from srcLen to dstLen pixels interpolates bilinearly rather than averaging.
// A picture that keeps at least 3/4 of its size along an axis (grows, or shrinks only a little, as
// a picture decoded at the DCT scale just above its tile does) is interpolated along it; one that
// shrinks further has the area of every output pixel averaged. Up to that point the two differ by
// little: samples at most 4/3 source pixels apart still give every source pixel at least 8/9 of
// the weight the average would, so no detail is dropped.
bool Bilinear(int srcLen, int dstLen) {
    return 4 * static_cast<int64_t>(dstLen) >= 3 * static_cast<int64_t>(srcLen);
}

// Weights along one axis for output pixels [from, to) of a stretch from srcLen to dstLen.
std::vector<Taps> AxisTaps(int srcLen, int dstLen, int from, int to) {
    std::vector<Taps> taps(static_cast<size_t>(std::max(0, to - from)));
    double scale = static_cast<double>(srcLen) / dstLen;
    const bool average = !Bilinear(srcLen, dstLen);
    for (int i = from; i < to; ++i) {
        Taps& t = taps[static_cast<size_t>(i - from)];
        if (average) {
            // Shrinking: each output pixel averages the source area it covers.
            double a = i * scale, b = (i + 1) * scale;
            int first = static_cast<int>(std::floor(a));
            int last = std::min(srcLen - 1, static_cast<int>(std::ceil(b)) - 1);
            t.first = first;
            for (int j = first; j <= last; ++j)
                t.weights.push_back(static_cast<float>(std::min<double>(b, j + 1) - std::max<double>(a, j)));
        } else {
            // Bilinear between the two nearest source centres, edges clamped.
            double c = (i + 0.5) * scale - 0.5;
            int j0 = static_cast<int>(std::floor(c));
            double f = c - j0;
            int a = std::clamp(j0, 0, srcLen - 1), b = std::clamp(j0 + 1, 0, srcLen - 1);
            if (a == b) {
                t.first = a;
                t.weights = {1.0f};
            } else {
                t.first = a;
                t.weights = {static_cast<float>(1.0 - f), static_cast<float>(f)};
            }
        }
        float sum = 0;
        for (float w : t.weights) sum += w;
        for (float& w : t.weights) w /= sum;
    }
    return taps;
}

// An opaque picture that is interpolated bilinearly along both axes goes through pixman; one that
// is averaged along either axis is stretched in fixed point.
// pixman's image over pixels that stay where they are, released with the object.
class PixmanImage {
public:
    PixmanImage(pixman_format_code_t format, int w, int h, uint32_t* bits)
        : image_(pixman_image_create_bits(format, w, h, bits, w * 4)) {
        if (!image_) throw std::bad_alloc();
    }
    ~PixmanImage() { pixman_image_unref(image_); }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
    pixman_image_t* get() const { return image_; }

private:
    pixman_image_t* image_;
};

// Output pixel centres map to source positions (i + 0.5) * scale - 0.5, interpolated between the
// two nearest source pixels; the edges repeat their pixels.
void StretchBilinear(Raster& target, const TRect& out, const TRect& vis, const Raster& src) {
    PixmanImage from(PIXMAN_x8r8g8b8, src.Width(), src.Height(), const_cast<uint32_t*>(src.Pixels().data()));
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(src.Width()) / out.Width()),
                                pixman_double_to_fixed(static_cast<double>(src.Height()) / out.Height()));
    pixman_image_set_transform(from.get(), &transform);
    pixman_image_set_filter(from.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
    PixmanImage to(PIXMAN_a8r8g8b8, target.Width(), target.Height(), target.Pixels().data());
    // An x8r8g8b8 source is opaque: its pixels replace what was there, alpha 255.
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), vis.Left - out.Left, vis.Top - out.Top, 0, 0,
                             vis.Left, vis.Top, vis.Width(), vis.Height());
}

// The taps of AxisTaps as integers summing to exactly 1 << kTapBits, flat: output pixel i takes
// count[i] source pixels from first[i], their weights from offset[i] in weights.
constexpr int kTapBits = 14;
struct FixedTaps {
    std::vector<int> first, count, offset;
    std::vector<int32_t> weights;
};

FixedTaps ToFixed(const std::vector<Taps>& taps) {
    FixedTaps f;
    for (const Taps& t : taps) {
        f.first.push_back(t.first);
        f.count.push_back(static_cast<int>(t.weights.size()));
        f.offset.push_back(static_cast<int>(f.weights.size()));
        int32_t sum = 0;
        size_t largest = f.weights.size();
        for (float w : t.weights) {
            const auto v = static_cast<int32_t>(std::lround(w * (1 << kTapBits)));
            if (f.weights.size() == largest || v > f.weights[largest]) largest = f.weights.size();
            f.weights.push_back(v);
            sum += v;
        }
        f.weights[largest] += (1 << kTapBits) - sum;  // rounding left over goes to the largest tap
    }
    return f;
}

// An opaque picture (every photograph) in fixed point: the same weights as the general path,
// one horizontal pass into 8.8 fixed-point channels, then one vertical pass a row at a time.
void StretchOpaque(Raster& target, const TRect& vis, const Raster& src, const std::vector<Taps>& xTaps,
                   const std::vector<Taps>& yTaps) {
    const FixedTaps xt = ToFixed(xTaps), yt = ToFixed(yTaps);
    const int cols = vis.Width();
    const int sy0 = yt.first.front();
    const int sy1 = yt.first.back() + yt.count.back();
    std::vector<uint16_t> mid(static_cast<size_t>(sy1 - sy0) * cols * 3);
    for (int sy = sy0; sy < sy1; ++sy) {
        const uint32_t* s = src.Row(sy);
        uint16_t* m = mid.data() + static_cast<size_t>(sy - sy0) * cols * 3;
        for (int i = 0; i < cols; ++i, m += 3) {
            const uint32_t* p = s + xt.first[static_cast<size_t>(i)];
            const int32_t* w = xt.weights.data() + xt.offset[static_cast<size_t>(i)];
            uint32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < xt.count[static_cast<size_t>(i)]; ++k) {
                const uint32_t px = p[k], wk = static_cast<uint32_t>(w[k]);
                r += ((px >> 16) & 0xFF) * wk;
                g += ((px >> 8) & 0xFF) * wk;
                b += (px & 0xFF) * wk;
            }
            constexpr int kDrop = kTapBits - 8;  // keep 8 bits of fraction
            m[0] = static_cast<uint16_t>((r + (1 << (kDrop - 1))) >> kDrop);
            m[1] = static_cast<uint16_t>((g + (1 << (kDrop - 1))) >> kDrop);
            m[2] = static_cast<uint16_t>((b + (1 << (kDrop - 1))) >> kDrop);
        }
    }
    constexpr int kShift = kTapBits + 8;
    constexpr uint32_t kHalf = 1u << (kShift - 1);
    std::vector<const uint16_t*> rows;
    for (int oy = 0; oy < vis.Height(); ++oy) {
        const size_t t = static_cast<size_t>(oy);
        const int n = yt.count[t];
        const int32_t* w = yt.weights.data() + yt.offset[t];
        rows.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            rows[static_cast<size_t>(k)] = mid.data() + static_cast<size_t>(yt.first[t] - sy0 + k) * cols * 3;
        uint32_t* d = target.Row(vis.Top + oy) + vis.Left;
        for (int i = 0; i < cols; ++i) {
            uint32_t c[3] = {kHalf, kHalf, kHalf};
            for (int k = 0; k < n; ++k) {
                const uint16_t* m = rows[static_cast<size_t>(k)] + static_cast<size_t>(i) * 3;
                const auto wk = static_cast<uint32_t>(w[k]);
                c[0] += m[0] * wk;
                c[1] += m[1] * wk;
                c[2] += m[2] * wk;
            }
            d[i] = 0xFF000000u | (std::min<uint32_t>(c[0] >> kShift, 255) << 16) |
                   (std::min<uint32_t>(c[1] >> kShift, 255) << 8) | std::min<uint32_t>(c[2] >> kShift, 255);
        }
    }
}
}  // namespace

double StretchCost(int srcW, int srcH, int dstW, int dstH) {
    if (srcW == dstW && srcH == dstH) return 0;
    const double source = static_cast<double>(srcW) * srcH, target = static_cast<double>(dstW) * dstH;
    if (Bilinear(srcW, dstW) && Bilinear(srcH, dstH)) return 0.9 * target;
    return 1.3 * source + 5.3 * target;
}

void TCanvas::StretchRaster(const TRect& dst, const Raster& src) {
    if (!target_ || src.Empty() || dst.IsEmpty()) return;
    if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
        DrawRaster(dst.Left, dst.Top, src);
        return;
    }
    TRect out = dst.Offset(origin_.X, origin_.Y);
    TRect vis = out.Intersect(clip_);
    if (vis.IsEmpty()) return;
    const bool opaque = OpaqueRun(src.Pixels().data(), src.Pixels().size());
    if (opaque && Bilinear(src.Width(), out.Width()) && Bilinear(src.Height(), out.Height())) {
        StretchBilinear(*target_, out, vis, src);
        return;
    }
    std::vector<Taps> xt = AxisTaps(src.Width(), out.Width(), vis.Left - out.Left, vis.Right - out.Left);
    std::vector<Taps> yt = AxisTaps(src.Height(), out.Height(), vis.Top - out.Top, vis.Bottom - out.Top);
    if (opaque) {
        StretchOpaque(*target_, vis, src, xt, yt);
        return;
    }
    int sy0 = yt.front().first;
    int sy1 = yt.back().first + static_cast<int>(yt.back().weights.size());
    int cols = vis.Width();
    // Horizontal pass over the source rows the visible part needs, in premultiplied alpha so
    // transparent pixels lend no colour to their neighbours. Pixels are four floats: a, r, g, b.
    int sx0 = xt.front().first;
    int sx1 = xt.back().first + static_cast<int>(xt.back().weights.size());
    std::vector<float> line(static_cast<size_t>(sx1 - sx0) * 4);
    std::vector<float> mid(static_cast<size_t>(sy1 - sy0) * cols * 4);
    for (int sy = sy0; sy < sy1; ++sy) {
        const uint32_t* s = src.Row(sy);
        for (int x = sx0; x < sx1; ++x) {
            uint32_t p = s[x];
            float pa = static_cast<float>(p >> 24);
            float* l = line.data() + static_cast<size_t>(x - sx0) * 4;
            l[0] = pa;
            l[1] = pa * static_cast<float>((p >> 16) & 0xFF);
            l[2] = pa * static_cast<float>((p >> 8) & 0xFF);
            l[3] = pa * static_cast<float>(p & 0xFF);
        }
        float* m = mid.data() + static_cast<size_t>(sy - sy0) * cols * 4;
        for (int i = 0; i < cols; ++i, m += 4) {
            const Taps& t = xt[static_cast<size_t>(i)];
            const float* l = line.data() + static_cast<size_t>(t.first - sx0) * 4;
            float acc[4] = {0, 0, 0, 0};
            for (float w : t.weights) {
                for (int c = 0; c < 4; ++c) acc[c] += l[c] * w;
                l += 4;
            }
            for (int c = 0; c < 4; ++c) m[c] = acc[c];
        }
    }
    // Vertical pass, a whole row at a time so the inner loop runs over contiguous memory.
    std::vector<float> acc(static_cast<size_t>(cols) * 4);
    for (int oy = 0; oy < vis.Height(); ++oy) {
        const Taps& t = yt[static_cast<size_t>(oy)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const float* m = mid.data() + static_cast<size_t>(t.first - sy0 + static_cast<int>(k)) * cols * 4;
            float w = t.weights[k];
            for (size_t j = 0; j < acc.size(); ++j) acc[j] += m[j] * w;
        }
        uint32_t* d = target_->Row(vis.Top + oy) + vis.Left;
        for (int i = 0; i < cols; ++i) {
            const float* p = acc.data() + static_cast<size_t>(i) * 4;
            if (p[0] < 0.5f) continue;
            float inv = 1.0f / p[0];
            auto chan = [&](float v) { return static_cast<uint32_t>(std::min(v * inv + 0.5f, 255.0f)); };
            uint32_t alpha = static_cast<uint32_t>(std::min(p[0] + 0.5f, 255.0f));
            uint32_t argb = (alpha << 24) | (chan(p[1]) << 16) | (chan(p[2]) << 8) | chan(p[3]);
            d[i] = alpha == 255 ? argb : BlendArgb(d[i], argb);
        }
    }
}

void TCanvas::Draw(int x, int y, const TGraphic& g) {
    if (g.Empty() || g.Image().Empty()) return;
    // The size comes from the graphic's own Width and Height, so an image with other dimensions is
    // scaled to them; when they match, StretchRaster takes its unscaled path.
    StretchRaster({x, y, x + g.Width(), y + g.Height()}, g.Image());
}

void TCanvas::StretchDraw(const TRect& dst, const TGraphic& g) {
    if (g.Image().Empty()) return;
    StretchRaster(dst, g.Image());
}
