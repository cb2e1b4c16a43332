/*
 * Checks drawing by painting on small in-memory rasters and comparing exact pixels, either as rows
 * of letters, as counts of one colour or one by one. Colours, the raster's bounds and the font's
 * size rules come first, then the shapes a canvas draws, then clipping through nested and unbound
 * canvases, and last the blending and scaling of pictures. A canvas draws into a raster the test
 * owns, so each test paints through the canvas and reads the result straight from the raster. The
 * shape tests share a fixture with a red pen and a blue brush. Pixels per inch is global state,
 * and the test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/Graphics.h"

namespace {

// Raster pixels are laid out as alpha, red, green, blue from the top byte down, while a TColor
// keeps red in its lowest byte. These constants are therefore the converted values, not the TColor
// numbers.
constexpr uint32_t W = 0xFFFFFFFF;  // white background
constexpr uint32_t R = 0xFFFF0000;  // clRed as a raster pixel
constexpr uint32_t B = 0xFF0000FF;  // clBlue
constexpr uint32_t G = 0xFF008000;  // clGreen

// The raster as text: '.' white, 'R' red, 'B' blue, 'G' green, '?' anything else.
std::vector<std::string> Art(const Raster& r) {
    std::vector<std::string> rows;
    for (int y = 0; y < r.Height(); ++y) {
        std::string row;
        for (int x = 0; x < r.Width(); ++x) {
            uint32_t p = r.Pixel(x, y);
            // The comparison covers the whole pixel, alpha included, so a red that is not fully
            // opaque shows as '?' and cannot pass for 'R'.
            row += p == W ? '.' : p == R ? 'R' : p == B ? 'B' : p == G ? 'G' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

int CountPixels(const Raster& r, uint32_t argb) {
    int n = 0;
    for (uint32_t p : r.Pixels()) n += p == argb;
    return n;
}

}  // namespace

TEST(SystemColors, SystemColoursResolveToTheClassicScheme) {
    struct Case {
        TColor color;
        // Expected in TColor byte order, with blue highest and red lowest: clRed is 0x0000FF here
        // but 0xFFFF0000 as a raster pixel.
        uint32_t rgb;
    };
    const Case cases[] = {
        {clBtnFace, 0xC8D0D4},   {clWindow, 0xFFFFFF},    {clWindowText, 0x000000}, {clInfoBk, 0xE1FFFF},
        {clBtnShadow, 0x808080}, {clHighlight, 0x6A240A}, {clRed, 0x0000FF},        {(TColor)10801789, 10801789},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
    EXPECT_EQ(ColorToArgb(clRed), R);
    // 10801789 is 0xA4D27D, so red is 0x7D, green 0xD2 and blue 0xA4. The conversion swaps red and
    // blue and sets alpha to 0xFF.
    EXPECT_EQ(ColorToArgb((TColor)10801789), 0xFF7DD2A4u);  // (125, 210, 164)
    EXPECT_EQ(ColorToArgb(clBtnFace), 0xFFD4D0C8u);
    // Only the alpha is checked: clNone has to come out fully transparent, whatever its colour
    // bytes are.
    EXPECT_EQ(ColorToArgb(clNone) >> 24, 0u);
}

TEST(RasterTest, PixelsOutsideReadZeroAndIgnoreWrites) {
    Raster r(3, 2, W);
    r.SetPixel(2, 1, R);
    // On a raster 3 wide the last column is 2, so this is one step past the right edge, and the
    // next write is one step before the left. The count of blue pixels below would reveal either
    // write landing somewhere else in the raster.
    r.SetPixel(3, 1, B);
    r.SetPixel(-1, 0, B);
    EXPECT_EQ(r.Pixel(2, 1), R);
    EXPECT_EQ(r.Pixel(3, 1), 0u);
    EXPECT_EQ(r.Pixel(0, -1), 0u);
    EXPECT_EQ(CountPixels(r, B), 0);
    EXPECT_EQ(r.Row(1)[2], R);
    EXPECT_TRUE(Raster(0, 5).Empty());
}

TEST(FontDescription, SizeAndHeightFollowThePixelsPerInch) {
    TFont f;
    EXPECT_EQ(f.Name(), "MS Sans Serif");
    EXPECT_EQ(f.Size(), 8);
    // A negative height is the size in pixels: 8 points * 96 / 72 = 10.67, rounded to 11. Going
    // back, 11 * 72 / 96 = 8.25 gives 8 points again.
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Color(), clWindowText);
    f.SetHeight(-11);
    EXPECT_EQ(f.Size(), 8);
    f.SetSize(12);
    EXPECT_EQ(f.Height(), -16);
    SetGraphicsPixelsPerInch(120);
    // The height is worked out from the points when asked for: 12 * 120 / 72 = 20, where the same
    // font gave 16 at 96 pixels per inch.
    EXPECT_EQ(f.Height(), -20);  // a size in points keeps its points
    f.SetHeight(-11);
    EXPECT_EQ(f.Size(), 7);  // 11 * 72 / 120 = 6.6
    // The setting outlives the test, and the heights expected above hold only at 96.
    SetGraphicsPixelsPerInch(96);
}

TEST(FontDescription, ChangesFireOnChangeAndCopiesDoNotTakeIt) {
    int fired = 0;
    TFont f;
    f.OnChange = [&] { ++fired; };
    f.SetSize(8);  // already 8
    f.SetName("MS Sans Serif");
    EXPECT_EQ(fired, 0);
    f.SetSize(10);
    f.SetColor(clRed);
    f.SetStyle(fsBold | fsItalic);
    f.SetName("Arial");
    EXPECT_EQ(fired, 4);

    TFont other;
    other.SetName("Arial");
    other.SetSize(14);
    fired = 0;
    f.Assign(other);
    // Size, style and colour all differ from the other font here, yet Assign reports them as one
    // change.
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(f.SameAs(other));
    EXPECT_EQ(f.Style(), 0u);
    EXPECT_EQ(f.Color(), clWindowText);

    TFont copy(f);
    EXPECT_FALSE(copy.OnChange);
    copy.SetName("ARIAL");
    EXPECT_TRUE(copy.SameAs(f));  // names compare without case
    copy.SetStyle(fsUnderline);
    EXPECT_FALSE(copy.SameAs(f));
    fired = 0;
    // The copy has no handler of its own, so the count of one shows that assignment keeps the
    // target's OnChange and fires it.
    f = copy;
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(f.Style(), unsigned(fsUnderline));
}

class CanvasTest : public ::testing::Test {
protected:
    Raster raster{12, 10, W};
    // Must stay declared after the raster: members are initialised in order of declaration, and
    // the canvas is built on the raster.
    TCanvas canvas{raster};
    void SetUp() override {
        // Pen and brush differ so that the outline and the fill can be told apart in the text
        // picture.
        canvas.Pen.Color = clRed;
        canvas.Brush.Color = clBlue;
    }
};

TEST_F(CanvasTest, FillRectExcludesRightAndBottom) {
    canvas.FillRect({2, 3, 5, 5});
    // Columns 2 to 4 and rows 3 to 4 make 3 * 2 = 6 pixels.
    EXPECT_EQ(CountPixels(raster, B), 6);
    EXPECT_EQ(raster.Pixel(2, 3), B);
    EXPECT_EQ(raster.Pixel(4, 4), B);
    EXPECT_EQ(raster.Pixel(5, 4), W);
    EXPECT_EQ(raster.Pixel(4, 5), W);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.FillRect({0, 0, 12, 10});
    EXPECT_EQ(CountPixels(raster, B), 6);
}

TEST_F(CanvasTest, RectangleDrawsAThickPenInsideAndFillsTheRest) {
    canvas.Pen.Width = 3;
    // The bounds cover columns 1 to 9 and rows 1 to 8. A pen of 3 lying wholly inside takes 3
    // pixels from each side, which leaves 3 x 2 for the brush.
    canvas.Rectangle(1, 1, 10, 9);
    const std::vector<std::string> expected = {
        "............",  //
        ".RRRRRRRRR..",  //
        ".RRRRRRRRR..",  //
        ".RRRRRRRRR..",  //
        ".RRRBBBRRR..",  //
        ".RRRBBBRRR..",  //
        ".RRRRRRRRR..",  //
        ".RRRRRRRRR..",  //
        ".RRRRRRRRR..",  //
        "............",
    };
    EXPECT_EQ(Art(raster), expected);
}

TEST_F(CanvasTest, RectangleWithClearBrushOrClearPen) {
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Rectangle(TRect{0, 0, 4, 3});
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.Rectangle(6, 0, 9, 2);
    const std::vector<std::string> expected = {
        "RRRR..BBB...",  //
        "R..R..BBB...",  //
        "RRRR........",
    };
    const std::vector<std::string> art = Art(raster);
    EXPECT_EQ(std::vector<std::string>(art.begin(), art.begin() + 3), expected);
    // The 4 x 3 outline takes 10 pixels. With a clear pen the brush fills the whole 3 x 2 bounds,
    // taking 6, and everything else stays white.
    EXPECT_EQ(CountPixels(raster, W), 12 * 10 - 10 - 6);
}

TEST_F(CanvasTest, FrameRectUsesTheBrush) {
    canvas.FrameRect({1, 1, 5, 4});
    const std::vector<std::string> expected = {
        "............",  //
        ".BBBB.......",  //
        ".B..B.......",  //
        ".BBBB.......",
    };
    const std::vector<std::string> art = Art(raster);
    EXPECT_EQ(std::vector<std::string>(art.begin(), art.begin() + 4), expected);
    // The frame is one pixel wide: 4 * 3 pixels less the 2 x 1 inside leaves 10, all in the
    // brush's colour although the pen is red.
    EXPECT_EQ(CountPixels(raster, B), 10);
}

TEST_F(CanvasTest, LineToExcludesTheEndPointAndMovesThePen) {
    canvas.MoveTo(1, 1);
    canvas.LineTo(5, 1);
    canvas.LineTo(5, 4);
    EXPECT_EQ(canvas.PenPos, (TPoint{5, 4}));
    EXPECT_EQ(Art(raster)[1], ".RRRRR......");
    EXPECT_EQ(raster.Pixel(5, 1), R);  // start of the second line
    EXPECT_EQ(raster.Pixel(5, 3), R);
    EXPECT_EQ(raster.Pixel(5, 4), W);
    // The first line draws columns 1 to 4 and the second rows 1 to 3, so 4 + 3 = 7. Since each
    // line leaves out its end point, the shared corner is drawn once, by the second line.
    EXPECT_EQ(CountPixels(raster, R), 7);
    // A diagonal visits one pixel per step.
    canvas.MoveTo(0, 9);
    canvas.LineTo(4, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(raster.Pixel(i, 9 - i), R) << i;
    EXPECT_EQ(raster.Pixel(4, 5), W);
}

TEST_F(CanvasTest, Frame3DDrawsBevelsInwardAndShrinksTheRect) {
    TRect r{0, 0, 6, 5};
    // Draws one ring per unit of width, each a pixel further in. Within a ring the second colour
    // takes the top right and bottom left corners, which gives the bevel its stepped diagonal. The
    // rectangle is passed by reference and comes back as the area left inside, here 2 x 1 pixels
    // that are not painted.
    canvas.Frame3D(r, clRed, clBlue, 2);
    EXPECT_EQ(r, (TRect{2, 2, 4, 3}));
    const std::vector<std::string> expected = {
        "RRRRRB......",  //
        "RRRRBB......",  //
        "RR..BB......",  //
        "RBBBBB......",  //
        "BBBBBB......",
    };
    const std::vector<std::string> art = Art(raster);
    EXPECT_EQ(std::vector<std::string>(art.begin(), art.begin() + 5), expected);
}

TEST_F(CanvasTest, EllipseIsSymmetricAndStaysInItsBox) {
    canvas.Pen.Width = 2;
    canvas.Ellipse(1, 1, 12, 10);  // 11 x 9, centre 6.5, 5.5
    for (int y = 0; y < 10; ++y)
        for (int x = 1; x < 12; ++x) {
            // The box covers columns 1 to 11, so column x mirrors to 12 - x around column 6.
            // Column 0 is left out because its mirror, 12, lies outside the raster and would read
            // 0.
            EXPECT_EQ(raster.Pixel(x, y), raster.Pixel(12 - x, y)) << x << "," << y;
            // Rows mirror to 10 - y, and for row 0 that is row 10, which is also outside the
            // raster.
            if (y >= 1) {
                EXPECT_EQ(raster.Pixel(x, y), raster.Pixel(x, 10 - y)) << x << "," << y;
            }
        }
    EXPECT_EQ(Art(raster)[0], "............");
    for (int y = 0; y < 10; ++y) EXPECT_EQ(raster.Pixel(0, y), W);
    EXPECT_EQ(raster.Pixel(1, 1), W);  // corners of the box stay clear
    EXPECT_EQ(raster.Pixel(11, 9), W);
    EXPECT_EQ(raster.Pixel(6, 1), R);  // top of the outline
    EXPECT_EQ(raster.Pixel(1, 5), R);  // left end
    EXPECT_EQ(raster.Pixel(2, 5), R);  // pen width 2
    EXPECT_EQ(raster.Pixel(6, 5), B);  // interior
    EXPECT_EQ(raster.Pixel(3, 5), B);
}

TEST_F(CanvasTest, PolygonFillsPixelCentresAndOutlinesEveryVertex) {
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    EXPECT_EQ(CountPixels(raster, B), 16);
    EXPECT_EQ(raster.Pixel(3, 3), B);
    EXPECT_EQ(raster.Pixel(4, 3), W);

    raster.Fill(W);
    canvas.Pen.Style = TPenStyle::psSolid;
    // Unlike Rectangle, the outline runs through the vertices themselves, so corners at 1 and 5
    // cover five pixels each way: 25 in all, 16 on the rim and 9 inside.
    canvas.Polygon({{1, 1}, {5, 1}, {5, 5}, {1, 5}});
    EXPECT_EQ(CountPixels(raster, R), 16);  // the 5 x 5 outline through all four vertices
    EXPECT_EQ(CountPixels(raster, B), 9);
    EXPECT_EQ(raster.Pixel(5, 5), R);

    raster.Fill(W);
    canvas.Pen.Style = TPenStyle::psClear;
    // A right triangle: pixels whose centre lies on the slanted edge stay outside.
    canvas.Polygon({{0, 0}, {8, 0}, {0, 8}});
    for (int y = 0; y < 8; ++y) {
        int n = 0;
        for (int x = 0; x < 12; ++x) n += raster.Pixel(x, y) == B;
        // Pixel x is inside when (x + 0.5) + (y + 0.5) < 8, that is x < 7 - y. Row 0 fills columns
        // 0 to 6, and in row 7 even column 0 has its centre on the edge, so nothing is filled.
        EXPECT_EQ(n, 7 - y) << y;
    }
}

TEST(CanvasClip, SubCanvasMovesTheOriginAndNothingOutsideTheClipChanges) {
    Raster raster(30, 30, W);
    TCanvas root(raster);
    TCanvas sub = root.Sub({5, 6, 20, 18}).Sub({2, 2, 40, 40});  // second area reaches past the first
    // Origins add up, 5 + 2 and 6 + 2. The clip is given in the sub-canvas's own coordinates and
    // ends where the first area does: 20 - 7 = 13 and 18 - 8 = 10.
    EXPECT_EQ(sub.Origin(), (TPoint{7, 8}));
    EXPECT_EQ(sub.ClipRect(), (TRect{0, 0, 13, 10}));
    EXPECT_EQ(sub.Font.Size(), 8);
    EXPECT_EQ(sub.Brush.Color, clWhite);

    Raster big(8, 8, R);
    // Each paint reaches past the clip or lies partly outside it, so a drawing path that skips
    // clipping changes a pixel that must stay white.
    const std::vector<std::function<void(TCanvas&)>> paints = {
        [](TCanvas& c) {
            c.FillRect({-50, -50, 50, 50});
        },
        [](TCanvas& c) { c.Rectangle(-3, -3, 20, 20); },
        [](TCanvas& c) { c.Ellipse(-10, -10, 30, 25); },
        [](TCanvas& c) {
            c.Polygon({{-5, -5}, {40, 3}, {3, 40}});
        },
        [](TCanvas& c) {
            c.Pen.Width = 5;
            // The ends lie far beyond the raster on both sides, while the middle of the line still
            // has to appear inside the clip.
            c.MoveTo(-100000, 5);
            c.LineTo(100000, 5);
            c.MoveTo(6, -30);
            c.LineTo(6, 30);
        },
        [](TCanvas& c) {
            // Frame3D shrinks the rectangle it is given, so it needs a variable and cannot take a
            // temporary.
            TRect r{-2, -2, 16, 16};
            c.Frame3D(r, clRed, clBlue, 4);
        },
        [&](TCanvas& c) { c.DrawRaster(8, 6, big); },
        [&](TCanvas& c) {
            c.StretchRaster({-20, -20, 40, 40}, big);
        },
    };
    for (size_t i = 0; i < paints.size(); ++i) {
        raster.Fill(W);
        // A new canvas for each paint keeps the pen width and position set by one from reaching
        // the next.
        TCanvas c = root.Sub({5, 6, 20, 18}).Sub({2, 2, 40, 40});
        c.Brush.Color = clGreen;
        c.Pen.Color = clBlue;
        paints[i](c);
        int inside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // The clip in raster coordinates: the origin (7, 8) plus its 13 x 10 size.
                bool in = x >= 7 && x < 20 && y >= 8 && y < 18;
                if (in) {
                    inside += raster.Pixel(x, y) != W;
                } else {
                    EXPECT_EQ(raster.Pixel(x, y), W) << "paint " << i << " at " << x << "," << y;
                }
            }
        // Without this, a paint that draws nothing at all would pass.
        EXPECT_GT(inside, 0) << "paint " << i;
    }
}

TEST(CanvasClip, UnboundCanvasPaintsNothing) {
    TCanvas c;
    EXPECT_FALSE(c.Bound());
    c.FillRect({0, 0, 10, 10});
    c.LineTo(5, 5);
    // The pen position belongs to the canvas and moves even with no raster to draw on.
    EXPECT_EQ(c.PenPos, (TPoint{5, 5}));
    EXPECT_TRUE(c.Target().Empty());

    Raster raster(4, 4, W);
    c.Brush.Color = clRed;
    c.Bind(&raster, {1, 1}, {0, 0, 3, 3});
    c.FillRect({0, 0, 10, 10});
    // The clip is given in raster coordinates, not relative to the origin: with the origin at (1,
    // 1) only columns and rows 1 and 2 are left of the 3 x 3 clip, so 4 pixels and not 9.
    EXPECT_EQ(CountPixels(raster, R), 4);
    EXPECT_EQ(c.Brush.Color, clRed);  // binding keeps the canvas's tools
    c.Unbind();
    // Were the canvas still bound, this would cover the whole 3 x 3 clip and raise the count to 9.
    c.FillRect({-1, -1, 3, 3});
    EXPECT_EQ(CountPixels(raster, R), 4);
}

TEST(CanvasPictures, DrawRasterBlendsByAlpha) {
    Raster target(4, 1, W);
    Raster src(3, 1, 0);
    src.SetPixel(0, 0, 0xFFFF0000);  // opaque red
    src.SetPixel(1, 0, 0x80FF0000);  // half red
    // pixel 2 fully transparent
    TCanvas c(target);
    c.DrawRaster(0, 0, src);
    EXPECT_EQ(target.Pixel(0, 0), R);
    // Alpha 0x80 is 128 of 255, so 127/255 of the white shows through: green and blue become 127,
    // or 0x7F, while red is 255 in both and stays full.
    EXPECT_EQ(target.Pixel(1, 0), 0xFFFF7F7Fu);
    EXPECT_EQ(target.Pixel(2, 0), W);
    EXPECT_EQ(BlendArgb(0, 0x80FF0000), 0x80FF0000u);  // over nothing the source stays as it is
}

TEST(CanvasPictures, StretchAveragesWhenShrinkingAndInterpolatesWhenGrowing) {
    Raster checker(4, 4, 0xFF000000);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x + y) % 2) checker.SetPixel(x, y, 0xFFFFFFFF);
    Raster small(2, 2, 0);
    TCanvas(small).StretchRaster({0, 0, 2, 2}, checker);
    // Each output pixel averages a 2 x 2 block of two black and two white pixels: 127.5, rounded
    // up to 0x80.
    for (uint32_t p : small.Pixels()) EXPECT_EQ(p, 0xFF808080u);

    Raster two(2, 1);
    two.SetPixel(0, 0, 0xFF000000);
    two.SetPixel(1, 0, 0xFFC8C8C8);
    Raster wide(8, 2, W);
    TCanvas(wide).StretchRaster({0, 0, 8, 2}, two);
    EXPECT_EQ(wide.Pixel(0, 0), 0xFF000000u);  // edges keep their colours
    EXPECT_EQ(wide.Pixel(7, 1), 0xFFC8C8C8u);
    // Only the order is checked, so the ramp may rise in any steps but must never fall.
    for (int x = 1; x < 8; ++x) EXPECT_GE(wide.Pixel(x, 0) & 0xFF, wide.Pixel(x - 1, 0) & 0xFF);  // a ramp
    EXPECT_EQ(wide.Pixel(3, 0), wide.Pixel(3, 1));

    // Transparent source pixels lend no colour to their neighbours.
    Raster half(2, 1, 0);
    half.SetPixel(0, 0, 0xFFFF0000);
    Raster one(1, 1, W);
    TCanvas(one).StretchRaster({0, 0, 1, 1}, half);
    // The average is red at half alpha, which over white gives the same pixel as the half red
    // blended above. Averaging the colour bytes without weighing them by alpha would mix in the
    // transparent pixel's zeros and darken the red.
    EXPECT_EQ(one.Pixel(0, 0), 0xFFFF7F7Fu);
}

// An opaque picture goes through the fixed-point path (averaging) or pixman's bilinear one
// (growing or shrinking to no less than 3/4), a translucent one through the general one: the
// results differ by rounding only.
TEST(CanvasPictures, OpaqueStretchAgreesWithTheGeneralPath) {
    Raster photo(90, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            photo.SetPixel(x, y,
                           0xFF000000u | static_cast<uint32_t>((x * 37 + y * 11) % 256) << 16 |
                               static_cast<uint32_t>((x * y) % 256) << 8 | static_cast<uint32_t>((y * 53) % 256));
    Raster nearlyOpaque = photo;
    // One pixel just short of opaque is enough to make the whole picture translucent. It sits in
    // the last corner, so its effect on the result stays near the bottom right.
    nearlyOpaque.SetPixel(89, 59, 0xFE000000u | (photo.Pixel(89, 59) & 0xFFFFFF));  // the general path
    struct Case {
        TSize size;
        int tolerance;  // bilinear: pixman weighs the two neighbours in steps of 1/128
    };
    // 30 x 20 and 60 x 40 shrink to 1/3 and 2/3, below the 3/4 limit, and are averaged, hence the
    // tighter tolerance. 80 x 50 stays above the limit and 200 x 130 grows.
    for (const auto& [size, tolerance] :
         {Case{{30, 20}, 1}, Case{{60, 40}, 1}, Case{{80, 50}, 3}, Case{{200, 130}, 3}, Case{{45, 60}, 3}}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        // The targets start transparent, so the pixels compared are those of the scaled picture
        // with no background mixed in.
        Raster fast(size.cx, size.cy, 0), general(size.cx, size.cy, 0);
        TCanvas(fast).StretchRaster({0, 0, size.cx, size.cy}, photo);
        TCanvas(general).StretchRaster({0, 0, size.cx, size.cy}, nearlyOpaque);
        int worst = 0;
        for (int y = 0; y < size.cy - 3; ++y)  // the rows and columns next to the changed pixel aside
            for (int x = 0; x < size.cx - 3; ++x)
                for (int shift : {0, 8, 16}) {
                    const int a = static_cast<int>((fast.Pixel(x, y) >> shift) & 0xFF);
                    const int b = static_cast<int>((general.Pixel(x, y) >> shift) & 0xFF);
                    worst = std::max(worst, std::abs(a - b));
                }
        EXPECT_LE(worst, tolerance);
        // The fast path must also write full alpha, as nothing in the target supplied it
        // beforehand.
        EXPECT_EQ(fast.Pixel(0, 0) >> 24, 0xFFu);
    }
}

namespace {
// A picture of one column of white on black, `height` rows high.
Raster WhiteColumn(int width, int height, int column) {
    Raster r(width, height, 0xFF000000);
    for (int y = 0; y < height; ++y) r.SetPixel(column, y, 0xFFFFFFFF);
    return r;
}
}  // namespace

// Shrinking drops no detail: a one-pixel line anywhere in the picture keeps about the share of
// brightness the narrower picture leaves it (exactly that when averaging; bilinear sampling close
// to 1:1 gives it between 8/9 and 4/3 of it), where picking the nearest pixel would lose it whole.
TEST(CanvasPictures, EveryThinLineSurvivesAShrink) {
    // 30 is exactly 3/4 of 40, so the widths from 39 to 30 are sampled bilinearly and 29, 20 and
    // 13 averaged, with both sides of the limit covered.
    for (int width : {39, 37, 31, 30, 29, 20, 13}) {
        SCOPED_TRACE("40 -> " + std::to_string(width));
        for (int column = 0; column < 40; ++column) {
            SCOPED_TRACE("column " + std::to_string(column));
            for (uint32_t alpha : {0xFFu, 0xFEu}) {  // the opaque paths and the general one
                Raster line = WhiteColumn(40, 3, column);
                // With 0xFF this rewrites an opaque black pixel as it was; with 0xFE it sends the
                // same picture down the general path. The pixel is in row 2 and never on the line,
                // and the height does not change, so the rows measured below, 0 and 1, are not
                // affected.
                line.SetPixel(column == 0 ? 39 : 0, 2, alpha << 24);
                Raster out(width, 3, 0xFF000000);
                TCanvas(out).StretchRaster({0, 0, width, 3}, line);
                double sum = 0;
                for (int x = 0; x < width; ++x) sum += out.Pixel(x, 0) & 0xFF;
                // One source column is width / 40 of an output pixel wide. At width 20 that is
                // half a pixel, so the output row should hold 127.5 in total, however it is spread
                // over neighbouring pixels.
                const double share = 255.0 * width / 40;
                // 0.88 and 1.34 lie just outside the 8/9 and 4/3 given above, and the 2 leaves
                // room for rounding.
                EXPECT_GE(sum, share * 0.88 - 2);
                EXPECT_LE(sum, share * 1.34 + 2);
                EXPECT_EQ(out.Pixel(width / 2, 0), out.Pixel(width / 2, 1));  // rows stay alike
            }
        }
    }
}

// A smooth ramp stays the ramp: every output pixel has the value at its centre, as both averaging
// and bilinear sampling give it.
TEST(CanvasPictures, ShrunkRampKeepsItsValues) {
    Raster ramp(100, 5);
    // The values run from 40 to 238 in the green byte alone, so they never overflow into red.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 100; ++x) ramp.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(40 + 2 * x) << 8);
    for (int width : {95, 80, 75, 60, 37}) {
        SCOPED_TRACE("100 -> " + std::to_string(width));
        Raster out(width, 4, 0);
        TCanvas(out).StretchRaster({0, 0, width, 4}, ramp);
        const double scale = 100.0 / width;
        for (int x = 1; x + 1 < width; ++x) {
            // The output pixel's centre, x + 0.5, is scaled to a source position, and taking 0.5
            // off turns that into a column index. For width 80 the scale is 1.25, so x = 1 falls
            // at 1.5 * 1.25 - 0.5 = 1.375 and should read 42.75.
            const double expected = 40 + 2 * ((x + 0.5) * scale - 0.5);
            for (int y = 0; y < 4; ++y) {
                EXPECT_NEAR(static_cast<double>((out.Pixel(x, y) >> 8) & 0xFF), expected, 1.0)
                    << "at " << x << "," << y;
                // With green masked out, red and blue must still be zero and alpha full, although
                // the target began transparent.
                EXPECT_EQ(out.Pixel(x, y) & 0xFFFF00FFu, 0xFF000000u);
            }
        }
    }
}
