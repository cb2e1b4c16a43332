#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/Types.h"

// Colours, fonts, pens, brushes and the canvas that paints into an in-memory raster.

// Plain colours are 0x00BBGGRR. System colours are 0x80000000 | index and are resolved by
// ColorToRGB to a fixed classic grey desktop scheme, so a painted form looks the same everywhere.
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clWhite = 0xFFFFFF;
// No colour at all: painting with it leaves the pixels as they are.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clScrollBar = (TColor)0x80000000, clBackground = (TColor)0x80000001,
                 clActiveCaption = (TColor)0x80000002, clWindow = (TColor)0x80000005,
                 clWindowFrame = (TColor)0x80000006, clWindowText = (TColor)0x80000008,
                 clCaptionText = (TColor)0x80000009, clHighlight = (TColor)0x8000000D,
                 clHighlightText = (TColor)0x8000000E, clBtnFace = (TColor)0x8000000F, clBtnShadow = (TColor)0x80000010,
                 clGrayText = (TColor)0x80000011, clBtnText = (TColor)0x80000012, clBtnHighlight = (TColor)0x80000014,
                 cl3DDkShadow = (TColor)0x80000015, cl3DLight = (TColor)0x80000016, clInfoText = (TColor)0x80000017,
                 clInfoBk = (TColor)0x80000018;

// 0x00BBGGRR with system colours resolved (button face 212,208,200; window white; info
// background 255,255,225). An unknown system index is black; clNone answers white.
uint32_t ColorToRGB(TColor c);
// 0xFFRRGGBB for rasters; clNone answers 0 (fully transparent), which painting skips.
uint32_t ColorToArgb(TColor c);

// A 32-bit picture in memory: pixels 0xAARRGGBB (straight, not premultiplied alpha), row-major,
// no padding between rows.
class Raster {
public:
    Raster() = default;
    Raster(int width, int height, uint32_t argb = 0xFFFFFFFF);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    uint32_t Pixel(int x, int y) const;          // 0 outside
    void SetPixel(int x, int y, uint32_t argb);  // ignored outside
    void Fill(uint32_t argb);
    uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    std::vector<uint32_t>& Pixels() { return pixels_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    bool operator==(const Raster&) const = default;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// The processor time TCanvas::StretchRaster takes to scale an opaque srcW x srcH raster to dstW x
// dstH, in nanoseconds as measured on x86-64 (interpolating costs about 0.9 a target pixel,
// averaging 1.3 a source pixel and 5.3 a target pixel); 0 for the same size. Only the proportions
// between such figures matter: a picture's decoding chooses its scale by them.
double StretchCost(int srcW, int srcH, int dstW, int dstH);

// Screen resolution used to turn points into pixels (the screen object sets it; 96 by default).
int GraphicsPixelsPerInch();
void SetGraphicsPixelsPerInch(int ppi);  // values below 1 are ignored

// A font description; the face itself is opened and cached by Fonts.h. A size set in points
// stays in points: its pixel height follows GraphicsPixelsPerInch at the time of use.
class TFont {
public:
    TFont() = default;
    // Copies the description; OnChange is not copied.
    TFont(const TFont& other);
    // Like Assign: copies the description, keeps this font's OnChange and fires it once.
    TFont& operator=(const TFont& other);

    const std::string& Name() const { return name_; }  // CP1250
    void SetName(const std::string& name);
    // Points. A negative size is a cell height in points (as a positive Height).
    int Size() const;
    void SetSize(int points);
    // Negative: character (em) height in pixels, -MulDiv(Size, PPI, 72) rounded. Positive: cell
    // height in pixels. SetHeight(-11) at 96 PPI gives Size 8. 0 means the default size 8.
    int Height() const;
    void SetHeight(int h);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles s);

    // Copies name, size/height, colour and style; fires OnChange once.
    void Assign(const TFont& other);
    // Same name (ignoring case), pixel height, colour and style.
    bool SameAs(const TFont& other) const;

    // Fired after every change of the description (a set to the current value is no change).
    std::function<void()> OnChange;

private:
    void Changed();
    void CopyFrom(const TFont& other);

    std::string name_ = "MS Sans Serif";
    // The size is kept in the unit it was given in: points (sizeInPoints_) or pixels.
    bool sizeInPoints_ = true;
    int points_ = 8;
    int pixels_ = 0;
    TColor color_ = (TColor)0x80000008;  // clWindowText
    TFontStyles style_ = 0;
};

enum class TPenStyle { psSolid, psClear };
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    bool operator==(const TPen&) const = default;
};
enum class TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    bool operator==(const TBrush&) const = default;
};

class TGraphic;  // Pictures.h

// Paints into a Raster. Canvas coordinate (0,0) lies at `origin` of the raster; nothing outside
// `clip` (raster coordinates, narrowed to the raster) is ever touched. Rectangles exclude their
// right and bottom edge. The canvas refers to the raster, which must outlive it while bound; an
// unbound canvas (default constructed, or after Unbind) paints nothing but still measures text.
class TCanvas {
public:
    TCanvas() = default;
    TCanvas(Raster& target, TPoint origin, TRect clip);
    explicit TCanvas(Raster& target);  // origin 0,0, clip = whole raster

    // Points the canvas at another raster, keeping Font, Pen, Brush and PenPos, with nothing
    // covered. nullptr unbinds.
    void Bind(Raster* target, TPoint origin, TRect clip);
    void Unbind() { Bind(nullptr, {}, {}); }
    bool Bound() const { return target_ != nullptr; }

    TFont Font;
    TPen Pen;
    TBrush Brush;
    TPoint PenPos;

    void FillRect(const TRect& r);   // brush colour; nothing when the brush is clear
    void FrameRect(const TRect& r);  // 1-pixel frame in the brush colour; nothing when clear
    // Pen outline of Pen.Width drawn inside the rectangle, interior filled with the brush unless
    // bsClear; psClear draws no outline (the brush then fills the whole rectangle).
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // The ellipse inscribed in the rectangle, same fill and outline rules as Rectangle.
    void Ellipse(int x1, int y1, int x2, int y2);
    // Filled with the brush (even-odd rule, pixel centres), then outlined with the pen through
    // every vertex.
    void Polygon(const std::vector<TPoint>& pts);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);  // pen colour and width; excludes the end point; PenPos = x,y
    // Draws a bevel `width` times: the left column and top row in topLeft, the right column and
    // bottom row in bottomRight, each time one pixel further in. r ends shrunk by width.
    void Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width);

    // Text is CP1250. The text cell's top-left lies at x,y; unless the brush is clear the text
    // extent is filled with it first. Font colour and style apply; PenPos moves to the cell's end.
    void TextOut(int x, int y, const std::string& text);
    // Like TextOut, with everything (the brush fill included) clipped to r.
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    TSize TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }

    void Draw(int x, int y, const TGraphic& g);             // natural size
    void StretchDraw(const TRect& dst, const TGraphic& g);  // scaled to dst
    void DrawRaster(int x, int y, const Raster& src);       // alpha-blended
    // Scaled to dst, alpha-blended: bilinear where it grows or keeps at least 3/4 of its size,
    // area averaging where it shrinks further.
    void StretchRaster(const TRect& dst, const Raster& src);

    TRect ClipRect() const;  // the clip in canvas coordinates
    // A canvas for a child area: origin moved by area.Left/Top, clip narrowed to the area. The new
    // canvas starts with default Font, Pen and Brush.
    TCanvas Sub(const TRect& areaInCanvasCoords) const;
    // An unbound canvas answers an empty raster.
    Raster& Target();
    TPoint Origin() const { return origin_; }

    // Rectangles of the target (raster coordinates) that what is painted afterwards covers with
    // opaque pixels: fills leave them out, since their pixels would be overwritten anyway.
    // nullptr: none. The list must stay as it is while the canvas uses it; Sub passes it on.
    void SetCovered(const std::vector<TRect>* covered) { covered_ = covered; }
    const std::vector<TRect>* Covered() const { return covered_; }

private:
    void FillRaster(TRect r, uint32_t argb);  // r in raster coordinates, clipped here
    void PlotPen(int x, int y, uint32_t argb, int width);
    void Line(TPoint a, TPoint b, uint32_t argb, int width, bool includeEnd);

    Raster* target_ = nullptr;
    TPoint origin_;
    TRect clip_;
    const std::vector<TRect>* covered_ = nullptr;
};

// Blends src over dst (both 0xAARRGGBB, straight alpha).
uint32_t BlendArgb(uint32_t dst, uint32_t src);
