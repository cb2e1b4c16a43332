#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/common/InkBounds.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Fonts.h"
#include "toolkit/Graphics.h"

namespace {

TFont Font(const std::string& name, int size, TFontStyles style = 0) {
    TFont f;
    f.SetName(name);
    f.SetSize(size);
    f.SetStyle(style);
    return f;
}

// The size test comes first because size_t is unsigned: with a tail longer than s, the subtraction
// would wrap to a huge position and compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using tvxtest::InkBounds;

}  // namespace

TEST(FontFiles, DesktopFaceNamesResolveToLiberationSans) {
    struct Case {
        const char* name;
        TFontStyles style;
        const char* file;
    };
    // Bold and italic choose the file, underline does not. Face names match in any letter case,
    // and an unknown or empty name falls back to the sans face while still honouring the style.
    const Case cases[] = {
        {"Arial", 0, "LiberationSans-Regular.ttf"},
        {"MS Sans Serif", 0, "LiberationSans-Regular.ttf"},
        {"arial", fsBold, "LiberationSans-Bold.ttf"},
        {"Arial", fsItalic | fsUnderline, "LiberationSans-Italic.ttf"},
        {"MS Sans Serif", fsBold | fsItalic, "LiberationSans-BoldItalic.ttf"},
        {"No Such Face At All", 0, "LiberationSans-Regular.ttf"},
        {"", fsBold, "LiberationSans-Bold.ttf"},
        {"Liberation Serif", 0, "LiberationSerif-Regular.ttf"},
    };
    for (const Case& c : cases) {
        std::string file = ResolveFontFile(c.name, c.style);
        EXPECT_TRUE(EndsWith(file, c.file)) << c.name << " " << c.style << " -> " << file;
    }
}

TEST(TextMeasure, KnownTextHasAStableWidth) {
    const std::string text = Pl("Poziom trudności");
    TSize plain = MeasureText(Font("Arial", 8), text);
    // Measured once with Liberation Sans at 11 pixels; Arial's own metrics give about the same.
    EXPECT_EQ(plain, (TSize{84, 13}));
    EXPECT_EQ(MeasureText(Font("MS Sans Serif", 8), text), plain);
    TCanvas unbound;  // measuring needs no raster
    unbound.Font = Font("Arial", 8);
    EXPECT_EQ(unbound.TextWidth(text), 84);

    int bold = MeasureText(Font("Arial", 8, fsBold), text).cx;
    EXPECT_GT(bold, plain.cx);
    // With a plain width of 84 the bold text must be 85 to 104 pixels wide, since 84 * 5 / 4 is
    // 105.
    EXPECT_LT(bold, plain.cx * 5 / 4);
    TSize big = MeasureText(Font("Arial", 16), text);
    // Doubling the size need not double the width exactly because of pixel rounding: 84 allows 151
    // to 184 here, and the height must exceed 13 * 3 / 2 = 19.
    EXPECT_GE(big.cx, plain.cx * 9 / 5);
    EXPECT_LE(big.cx, plain.cx * 11 / 5);
    EXPECT_GT(big.cy, plain.cy * 3 / 2);
    // Underline and strike-out change neither width nor height.
    EXPECT_EQ(MeasureText(Font("Arial", 8, fsUnderline | fsStrikeOut), text), plain);

    // An empty text has no width but keeps the full line height, so a blank line takes the same
    // room as a filled one.
    TSize empty = MeasureText(Font("Arial", 8), "");
    EXPECT_EQ(empty, (TSize{0, 13}));
}

TEST(TextMeasure, HeightsInPixelsAndPointsAgree) {
    TFont byHeight = Font("Arial", 8);
    // A negative height gives the character size in pixels instead of the cell height. Eight
    // points at 96 pixels per inch are 8 * 96 / 72 = 10.67, rounded to 11.
    byHeight.SetHeight(-11);
    EXPECT_EQ(MeasureText(byHeight, "Kolekcje"), MeasureText(Font("Arial", 8), "Kolekcje"));

    // At 120 pixels per inch 8 points are 13 pixels.
    TFont px13 = Font("Arial", 8);
    px13.SetHeight(-13);
    TSize at96 = MeasureText(px13, "Kolekcje");
    SetGraphicsPixelsPerInch(120);
    TSize at120 = MeasureText(Font("Arial", 8), "Kolekcje");
    // The density is a global setting, so it returns to 96 before the expectation runs; otherwise
    // later measurements in this process would use 120.
    SetGraphicsPixelsPerInch(96);
    EXPECT_EQ(at120, at96);

    // A positive height asks for that cell height.
    for (int cell : {10, 13, 20, 37, 64}) {
        TFont f = Font("Arial", 8);
        f.SetHeight(cell);
        EXPECT_NEAR(MeasureText(f, "Ag").cy, cell, 1) << cell;
    }
}

TEST(TextMeasure, FacesAreOpenedOncePerFileSizeAndStyle) {
    const std::string text = Pl("Następne zadania będą trudniejsze.");
    TFont f = Font("Arial", 23);
    TSize first = MeasureText(f, text);
    // The count is taken after the first measurement, so faces opened by earlier tests are already
    // in it and the repeats below must add nothing.
    int cached = FontCacheSize();
    EXPECT_EQ(MeasureText(f, text), first);
    f.SetColor(clRed);
    f.SetName("MS Sans Serif");  // the same file
    EXPECT_EQ(MeasureText(f, text), first);
    EXPECT_EQ(FontCacheSize(), cached);
    f.SetSize(24);
    MeasureText(f, text);
    EXPECT_EQ(FontCacheSize(), cached + 1);
    f.SetStyle(fsBold);
    MeasureText(f, text);
    EXPECT_EQ(FontCacheSize(), cached + 2);
    // Going back to the first size and style must find its entry still cached, so the count stays
    // at two more than at the start.
    f.SetSize(23);
    f.SetStyle(0);
    EXPECT_EQ(MeasureText(f, text), first);
    EXPECT_EQ(FontCacheSize(), cached + 2);
}

namespace {

// The width SDL_ttf gives the text with a face opened here on its own: the resolved file at the em
// height of a font given in points (96 pixels per inch), kerning off.
int ReferenceWidth(const std::string& face, int points, TFontStyles style, const std::string& cp1250) {
    const int em = (points * 96 + 36) / 72;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return -1;
    TTF_Font* f = TTF_OpenFont(ResolveFontFile(face, style).c_str(), em);
    if (!f) return -1;
    TTF_SetFontKerning(f, 0);
    int w = -1, h = 0;
    if (TTF_SizeUTF8(f, Cp1250ToUtf8(cp1250).c_str(), &w, &h) != 0) w = -1;
    TTF_CloseFont(f);
    return w;
}

}  // namespace

// Widths are remembered per face and text: one font object changed back and forth between faces,
// sizes and styles, and texts measured again and again, must always give the width of the face it
// has now.
TEST(TextMeasure, WidthFollowsEveryFontChange) {
    struct Case {
        const char* face;
        int points;
        TFontStyles style;
    };
    const Case cases[] = {
        {"Arial", 8, 0},
        {"Arial", 24, 0},
        {"Arial", 8, fsBold},
        {"Arial", 24, fsItalic},
        {"Liberation Serif", 8, 0},
        {"Arial", 8, 0},
        {"Liberation Serif", 24, fsBold},
        {"Arial", 24, 0},
    };
    const std::string texts[] = {Pl("Proszę wskazać właściwy obrazek."), "kot", Pl("Żółw"), "kot"};
    TFont f;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            f.SetName(c.face);
            f.SetSize(c.points);
            f.SetStyle(c.style);
            for (const std::string& text : texts) {
                const int expected = ReferenceWidth(c.face, c.points, c.style, text);
                ASSERT_GT(expected, 0) << c.face << " " << c.points;
                EXPECT_EQ(MeasureText(f, text).cx, expected)
                    << c.face << " " << c.points << " " << c.style << " " << Cp1250ToUtf8(text) << " round " << round;
            }
        }
    }
}

// More texts than are remembered: measuring goes on giving every text its own width, the ones
// measured first included.
TEST(TextMeasure, ManyDifferentTextsKeepTheirWidths) {
    const TFont f = Font("Arial", 10);
    auto text = [](int i) { return "w" + std::to_string(i) + std::string(static_cast<size_t>(i % 7), 'm'); };
    constexpr int kTexts = 20000;
    for (int i = 0; i < kTexts; ++i) MeasureText(f, text(i));
    for (int i : {0, 1, 6, 8191, 8192, 8193, 12345, kTexts - 1})
        EXPECT_EQ(MeasureText(f, text(i)).cx, ReferenceWidth("Arial", 10, 0, text(i))) << text(i);
}

TEST(TextDraw, TextOutFillsItsExtentAndInksInTheFontColour) {
    Raster r(120, 30, 0xFFFFFFFF);
    TCanvas c(r);
    c.Font = Font("Arial", 10);
    c.Font.SetColor(clRed);
    c.Brush.Color = clBlue;
    const std::string text = "Dalej";
    TSize ext = c.TextExtent(text);
    c.TextOut(5, 4, text);
    EXPECT_EQ(c.PenPos, (TPoint{5 + ext.cx, 4}));
    // The solid brush paints the whole text cell blue, so the inked box equals the measured extent
    // exactly, whatever the glyph shapes are.
    EXPECT_EQ(InkBounds(r, 0xFFFFFFFF), (TRect{5, 4, 5 + ext.cx, 4 + ext.cy}));
    int red = 0;
    // Counts pure red alone. Smoothed glyph edges are blends with the background and do not match.
    for (uint32_t p : r.Pixels()) red += p == 0xFFFF0000;
    EXPECT_GT(red, 10);  // solid glyph stems

    // A clear brush leaves the background between the strokes, and the ink stays in the cell.
    r.Fill(0xFFFFFFFF);
    c.Brush.Style = TBrushStyle::bsClear;
    c.TextOut(5, 4, text);
    TRect ink = InkBounds(r, 0xFFFFFFFF);
    EXPECT_GE(ink.Left, 5);
    EXPECT_GE(ink.Top, 4);
    EXPECT_LE(ink.Right, 5 + ext.cx);
    EXPECT_LE(ink.Bottom, 4 + ext.cy);
    EXPECT_GT(ink.Width(), ext.cx / 2);
    // Going from white to red lowers green and blue equally, so half coverage gives about FF8080.
    // Unequal values would mean another colour, such as the blue brush, got in.
    for (uint32_t p : r.Pixels()) {
        uint32_t g = (p >> 8) & 0xFF, b = p & 0xFF;
        EXPECT_EQ(g, b);  // red blended over white: only grades of red
    }
}

TEST(TextDraw, AccentedCapitalsLeaveTheBaselineWhereItIs) {
    // The renderer lays out a line taller when a glyph rises above the ascent; the letters must
    // still stand on the same baseline as in a line without accents.
    for (int size : {8, 12, 20, 36}) {
        TFont f = Font("Arial", size, fsBold);
        // One column less than the advance of the H keeps the smoothed edge of the next letter out
        // of the comparison.
        int h = MeasureText(f, "H").cx - 1;  // columns of the H alone
        auto inkOfH = [&](const std::string& text) {
            Raster r(300, 100, 0xFFFFFFFF);
            DrawTextRaster(r, {0, 0, 300, 100}, 10, 20, f, text, 0xFF000000);
            // Copies just the columns of the H, starting at the drawing position x = 10. The
            // accents of the following letters would otherwise raise the box and hide whether the
            // H itself moved.
            Raster column(h, 100, 0xFFFFFFFF);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < h; ++x) column.SetPixel(x, y, r.Pixel(10 + x, y));
            return InkBounds(column, 0xFFFFFFFF);
        };
        EXPECT_EQ(inkOfH(Pl("HO")), inkOfH(Pl("HÓŻĆ"))) << size;
    }
}

TEST(TextDraw, UnderlineAddsInkBelowTheLetters) {
    auto inkRows = [](TFontStyles style) {
        Raster r(100, 30, 0xFFFFFFFF);
        TCanvas c(r);
        c.Font = Font("Arial", 12, style);
        c.Brush.Style = TBrushStyle::bsClear;
        c.TextOut(2, 2, "mama");
        return InkBounds(r, 0xFFFFFFFF);
    };
    TRect plain = inkRows(0), underlined = inkRows(fsUnderline);
    EXPECT_GT(underlined.Bottom, plain.Bottom);
    EXPECT_LE(underlined.Left, plain.Left);
}

TEST(TextDraw, TextRectAndSubCanvasesClipTheText) {
    Raster r(100, 40, 0xFFFFFFFF);
    TCanvas c(r);
    c.Font = Font("Arial", 20);
    c.Brush.Color = clBlue;
    // The text is much wider than the rectangle and starts above and to the left of it, so a box
    // equal to the rectangle shows both the background fill and the clipping.
    c.TextRect({10, 10, 30, 25}, 0, 0, "WWWWWW");
    EXPECT_EQ(InkBounds(r, 0xFFFFFFFF), (TRect{10, 10, 30, 25}));

    r.Fill(0xFFFFFFFF);
    TCanvas sub = c.Sub({40, 5, 60, 20});
    sub.Font = Font("Arial", 20);
    sub.Brush.Color = clBlue;
    // The text starts outside the top left corner and is larger than the 20 by 15 pixel area, so
    // clipping has to act on all four sides.
    sub.TextOut(-5, -5, "WWWWWW");
    EXPECT_EQ(InkBounds(r, 0xFFFFFFFF), (TRect{40, 5, 60, 20}));

    // Drawing straight into a raster honours the given clip too.
    r.Fill(0xFFFFFFFF);
    DrawTextRaster(r, {0, 0, 12, 40}, 5, 5, Font("Arial", 20), "WWW", 0xFF000000);
    TRect ink = InkBounds(r, 0xFFFFFFFF);
    EXPECT_GE(ink.Left, 5);
    // The text crosses x = 12, so ink must reach the last allowed column, 11; the right edge of
    // the box is exclusive.
    EXPECT_EQ(ink.Right, 12);
}

// The average character width is the desktop's: Arial's lower-case letters and space weighted by
// their frequency, rounded; 8 points at 96 pixels per inch give 5, the width every tab stop of
// the classic dialogs is made of.
TEST(TextTabs, AverageCharacterWidthIsTheClassicOne) {
    struct Case {
        int points;
        TFontStyles style;
        int average;
    };
    const Case cases[] = {{8, 0, 5}, {10, 0, 6}, {12, 0, 7}, {24, 0, 14}};
    for (const Case& c : cases) EXPECT_EQ(AverageCharWidth(Font("Arial", c.points, c.style)), c.average) << c.points;
}

// A tab moves the text on to the next multiple of eight average widths after the pen, counted from
// the line's start; a tab right on a stop (the second of two) still moves a whole stop on.
TEST(TextTabs, MeasuringPutsEveryRunAtTheNextStop) {
    const TFont f = Font("Arial", 8);
    const int stop = 8 * AverageCharWidth(f);
    ASSERT_EQ(stop, 40);
    auto width = [&](const std::string& utf8) { return MeasureText(f, Pl(utf8)).cx; };
    // The runs before the tabs end between the first and second stop, and between the second and third.
    ASSERT_GT(width("Poziom ="), stop);
    ASSERT_LT(width("Poziom ="), 2 * stop);
    ASSERT_GT(width("Poziom = Poziom ="), 2 * stop);
    ASSERT_LT(width("Poziom = Poziom ="), 3 * stop);
    ASSERT_LT(width("Idx - Obr :"), 2 * stop);
    ASSERT_LT(2 * stop + width("[0]"), 3 * stop);
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"\t0", stop + width("0")},
        {"a\t0", stop + width("0")},
        {"Poziom =\t0", 2 * stop + width("0")},
        {"Poziom = Poziom =\t0", 3 * stop + width("0")},
        {"\t\t[0]", 2 * stop + width("[0]")},
        {"Idx - Obr :\t[0]\t\t<lis>", 4 * stop + width("<lis>")},
        {"a\t", stop},
        {"\t", stop},
    };
    for (const Case& c : cases) EXPECT_EQ(width(c.text), c.width) << c.text;
}

// Drawing a line with tabs is drawing its runs at their stops: no box for the tab character, no
// ink anywhere else.
TEST(TextTabs, DrawingPutsTheRunsAtTheirStopsAndNothingForTheTab) {
    const TFont f = Font("Arial", 8);
    const int stop = 8 * AverageCharWidth(f);
    Raster tabbed(300, 20, 0xFFFFFFFF), runs(300, 20, 0xFFFFFFFF);
    DrawTextRaster(tabbed, {0, 0, 300, 20}, 7, 3, f, Pl("Idx - Obr :\t[0]\t\t<lis>"), 0xFF000000);
    DrawTextRaster(runs, {0, 0, 300, 20}, 7, 3, f, Pl("Idx - Obr :"), 0xFF000000);
    DrawTextRaster(runs, {0, 0, 300, 20}, 7 + 2 * stop, 3, f, "[0]", 0xFF000000);
    DrawTextRaster(runs, {0, 0, 300, 20}, 7 + 4 * stop, 3, f, "<lis>", 0xFF000000);
    EXPECT_TRUE(tabbed == runs) << "the tabbed line differs from its runs drawn at their stops";
    // The gaps the tabs leave are blank.
    Raster lead(300, 20, 0xFFFFFFFF);
    DrawTextRaster(lead, {0, 0, 300, 20}, 7, 3, f, "\t\t", 0xFF000000);
    EXPECT_EQ(InkBounds(lead, 0xFFFFFFFF), (TRect{300, 20, 0, 0}));
}
