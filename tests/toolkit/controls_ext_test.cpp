// Panels, shapes, images, timers, radio groups, up-down spins and speed buttons.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/FormTest.h"
#include "tests/common/TestJpeg.h"
#include "toolkit/Buttons.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Streams.h"
#include "toolkit/Testing.h"

namespace {

// Every test built on this fixture starts from a shown 400 x 300 white form at the origin.
// Controls placed on it with Make are then checked through their properties or through the pixels
// of form->Render(), whose coordinates are the form's own, so a control at (10, 10) has its first
// pixel there. An untouched pixel is white, which is how the tests tell that nothing was painted.
class ExtControls : public tvxtest::FormTest {
protected:
    void SetUp() override {
        form->SetBounds(0, 0, 400, 300);
        form->SetColor(clWhite);
        form->Show();
    }
};

// Raster::Pixel gives 32-bit ARGB values, so a TColor, system colours such as clBtnShadow
// included, has to pass through here before the two can be compared.
uint32_t Argb(TColor c) {
    return ColorToArgb(c);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPanel

TEST_F(ExtControls, PanelAlignAreaLiesInsideBevelsAndBorder) {
    struct Case {
        TBevelCut outer, inner;
        int bevelWidth, borderWidth;
        int inset;
    };
    // The inset is the border width plus the bevel width once for each bevel that is not bvNone.
    // Raised outside and lowered inside with width 2 and border 3 gives 2 + 2 + 3 = 7; bvSpace
    // takes room like a visible bevel, so the last row gives 3 + 1 = 4.
    const Case cases[] = {
        {bvRaised, bvNone, 1, 0, 1},    {bvNone, bvNone, 1, 0, 0},  {bvLowered, bvLowered, 1, 0, 2},
        {bvRaised, bvLowered, 2, 3, 7}, {bvNone, bvSpace, 3, 1, 4},
    };
    for (const Case& c : cases) {
        auto* panel = Make<TPanel>(10, 10, 200, 100);
        auto* child = Make<TShape>(0, 0, 5, 5, panel);
        // Aligned before the bevels and border are set, so each of those setters has to realign
        // the child; its bounds are read below without any painting in between.
        child->SetAlign(TAlign::alClient);
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(c.inner);
        panel->SetBevelWidth(c.bevelWidth);
        panel->SetBorderWidth(c.borderWidth);
        TRect expected = Rect(c.inset, c.inset, 200 - c.inset, 100 - c.inset);
        EXPECT_EQ(panel->AlignArea(), expected) << c.inset;
        EXPECT_EQ(child->BoundsRect(), expected) << c.inset;
    }
}

TEST_F(ExtControls, PanelBevelsAreLightOrDarkByTheirCut) {
    // The panel covers x 10 to 109 and y 10 to 59. From the left, column 10 is the outer bevel, 11
    // and 12 are the border and 13 is the inner bevel; from the right the same layers are 109, 108
    // to 107 and 106. A lowered bevel swaps the light and dark sides of a raised one.
    auto* panel = Make<TPanel>(10, 10, 100, 50);
    panel->SetColor(clRed);
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvLowered);
    panel->SetBorderWidth(2);
    Raster r = form->Render();
    EXPECT_EQ(r.Pixel(10, 10), Argb(clBtnHighlight));  // outer, top-left
    EXPECT_EQ(r.Pixel(109, 59), Argb(clBtnShadow));    // outer, bottom-right
    EXPECT_EQ(r.Pixel(11, 11), Argb(clRed));           // the border in the panel's colour
    EXPECT_EQ(r.Pixel(13, 13), Argb(clBtnShadow));     // inner lowered, top-left
    EXPECT_EQ(r.Pixel(106, 56), Argb(clBtnHighlight));
    EXPECT_EQ(r.Pixel(20, 20), Argb(clRed));
}

// ---------------------------------------------------------------------------------------------
// TShape

TEST_F(ExtControls, ShapePenOfWidthEightTakesExactlyEightPixels) {
    // Right and bottom edges are exclusive: the shape covers x 10 to 69 and y 20 to 59. The pen
    // has to lie wholly inside that, so the left edge is 10 to 17, the right 62 to 69, the top 20
    // to 27 and the bottom 52 to 59.
    auto* shape = Make<TShape>(10, 20, 60, 40);
    shape->Pen()->Color = clRed;
    shape->Pen()->Width = 8;
    shape->Brush()->Color = clBlue;
    Raster r = form->Render();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(r.Pixel(10 + i, 40), Argb(clRed)) << i;  // left edge
        EXPECT_EQ(r.Pixel(69 - i, 40), Argb(clRed)) << i;  // right edge
        EXPECT_EQ(r.Pixel(40, 20 + i), Argb(clRed)) << i;  // top edge
        EXPECT_EQ(r.Pixel(40, 59 - i), Argb(clRed)) << i;  // bottom edge
    }
    // The first brush pixels inside the pen, at the left edge and at the lower right corner; a pen
    // one pixel too wide would turn them red.
    EXPECT_EQ(r.Pixel(18, 40), Argb(clBlue));
    EXPECT_EQ(r.Pixel(61, 51), Argb(clBlue));
    // One pixel outside the bounds on three sides, where a pen centred on the edge would spill
    // over.
    EXPECT_EQ(r.Pixel(9, 40), Argb(clWhite));
    EXPECT_EQ(r.Pixel(70, 40), Argb(clWhite));
    EXPECT_EQ(r.Pixel(40, 60), Argb(clWhite));
}

TEST_F(ExtControls, ClearBrushShowsTheParent) {
    auto* panel = Make<TPanel>(0, 0, 200, 100);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clGreen);
    auto* shape = Make<TShape>(10, 10, 50, 50, panel);
    shape->Brush()->Style = TBrushStyle::bsClear;
    // With width 2 the pen takes columns 10 and 11, so column 12 is the first that must show the
    // panel's green.
    shape->Pen()->Width = 2;
    Raster r = form->Render();
    EXPECT_EQ(r.Pixel(35, 35), Argb(clGreen));
    EXPECT_EQ(r.Pixel(11, 35), Argb(clBlack));
    EXPECT_EQ(r.Pixel(12, 35), Argb(clGreen));
}

TEST_F(ExtControls, SquaresAndCirclesUseTheSmallerSideCentred) {
    auto* square = Make<TShape>(0, 0, 100, 40);
    square->SetShape(stSquare);
    square->Brush()->Color = clBlue;
    auto* circle = Make<TShape>(0, 100, 100, 40);
    circle->SetShape(stCircle);
    circle->Brush()->Color = clBlue;
    // Without an outline the brush alone decides which pixels of the circle are painted.
    circle->Pen()->Style = TPenStyle::psClear;
    Raster r = form->Render();
    EXPECT_EQ(r.Pixel(29, 20), Argb(clWhite));
    EXPECT_EQ(r.Pixel(30, 20), Argb(clBlack));  // the square's left edge at (100 - 40) / 2
    EXPECT_EQ(r.Pixel(69, 20), Argb(clBlack));
    EXPECT_EQ(r.Pixel(70, 20), Argb(clWhite));
    EXPECT_EQ(r.Pixel(50, 120), Argb(clBlue));   // the circle's centre
    EXPECT_EQ(r.Pixel(31, 101), Argb(clWhite));  // outside it, in the square's corner
    // An ellipse stretched over the full 100 pixels of width would cover this point; a circle of
    // diameter 40 starts at x = 30.
    EXPECT_EQ(r.Pixel(25, 120), Argb(clWhite));
}

// ---------------------------------------------------------------------------------------------
// TImage

namespace {
// Red grows with x and green with y while blue stays at 128, so neighbouring areas differ and no
// source pixel is white like the form. Dividing by w and h keeps the values below 255: at w = 800
// the last column gives 799 * 255 / 800 = 254.
std::vector<uint8_t> GradientJpeg(int w, int h) {
    return tvxtest::EncodeJpeg(w, h, JCS_RGB, [=](int x, int y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x * 255 / w);
        p[1] = static_cast<uint8_t>(y * 255 / h);
        p[2] = 128;
    });
}

// Puts a fresh JPEG into the image the way a loader does: the graphic first (it takes the
// picture's display size), then the decode.
const TJPEGImage& LoadJpeg(TImage& image, const std::vector<uint8_t>& bytes) {
    image.Picture()->SetGraphic(std::make_unique<TJPEGImage>());
    TBytesStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.Picture()->Graphic()->LoadFromStream(s);
    image.Picture()->Changed();
    // The cast holds because the graphic was set to a TJPEGImage above. The reference is to the
    // picture's own graphic, which the next call replaces, so callers take the result anew after
    // each load.
    return static_cast<const TJPEGImage&>(*image.Picture()->Graphic());
}
}  // namespace

// The decoder scales in eighths, and the chosen numerator is the smallest whose result is at least
// as large as the image in both directions. The image is reloaded after each change, since the
// scale is checked as chosen for that decode.
TEST_F(ExtControls, StretchedImageDecodesAtTheSmallestScaleCoveringItsSize) {
    std::vector<uint8_t> jpeg = GradientJpeg(800, 600);
    auto* image = Make<TImage>(0, 0, 100, 75);
    image->SetStretch(true);
    const TJPEGImage* g = &LoadJpeg(*image, jpeg);
    // 800 x 600 at 1/8 is exactly 100 x 75, so an exact fit counts as covering.
    EXPECT_EQ(g->ScaleNumerator(), 1);
    EXPECT_EQ(g->Image().Width(), 100);
    EXPECT_EQ(g->Width(), 800);  // the natural size stays

    // 2/8 would give only 200 x 150, while 3/8 gives 300 x 225, which covers 300 x 220.
    image->SetBounds(0, 0, 300, 220);  // needs 3/8 of 800 x 600
    g = &LoadJpeg(*image, jpeg);
    EXPECT_EQ(g->ScaleNumerator(), 3);

    // Without stretching the picture is shown at its natural size, so it needs the full 8/8
    // whatever the bounds are.
    image->SetStretch(false);
    g = &LoadJpeg(*image, jpeg);
    EXPECT_EQ(g->ScaleNumerator(), 8);
}

TEST_F(ExtControls, StretchedImageFillsItsBoundsAndScalesOncePerSize) {
    std::vector<uint8_t> jpeg = GradientJpeg(400, 200);
    auto* image = Make<TImage>(10, 10, 200, 200);
    image->SetStretch(true);
    LoadJpeg(*image, jpeg);
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 200, 200));
    image->SetProportional(true);
    // The 400 x 200 picture is limited by the width: 200 wide makes it 100 high. Centring then
    // moves it down by (200 - 100) / 2 = 50. DestRect is relative to the image, not to the form.
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 200, 100));
    image->SetCenter(true);
    EXPECT_EQ(image->DestRect(), Rect(0, 50, 200, 150));

    Raster first = form->Render();
    EXPECT_EQ(first.Pixel(100, 40), Argb(clWhite));  // above the centred picture
    EXPECT_NE(first.Pixel(100, 110), Argb(clWhite));
    // Read after the first painting, so the scaling that painting needed is already counted and
    // only later work shows up as a difference.
    int scaled = image->ScaleCount();
    EXPECT_EQ(form->Render(), first);
    EXPECT_EQ(image->ScaleCount(), scaled);  // repainting reused the scaled pixels
    // A new size makes the kept pixels useless, so exactly one more scaling is expected; the
    // raster of the next Render is not needed, only its painting.
    image->SetBounds(10, 10, 100, 100);
    form->Render();
    EXPECT_EQ(image->ScaleCount(), scaled + 1);
}

// The scaled pixels of a new picture of the same size are made afresh: nothing of the previous
// picture shows through the transparent parts of the new one.
TEST_F(ExtControls, NewPictureOfTheSameSizeLeavesNothingOfTheOldOne) {
    auto* image = Make<TImage>(0, 0, 20, 20);
    image->SetStretch(true);
    image->Picture()->SetGraphic(std::make_unique<TBitmap>(10, 10, 0xFFFF0000u));
    EXPECT_EQ(form->Render().Pixel(5, 5), 0xFFFF0000u);
    // Wholly transparent but for one opaque blue pixel. Stretched from 10 to 20 pixels, that one
    // lands on 18 to 19 in both directions, and seeing it at (19, 19) proves that the new picture
    // was painted and not just the old one dropped.
    auto clear = std::make_unique<TBitmap>(10, 10, 0x00000000u);
    clear->Pixels().SetPixel(9, 9, 0xFF0000FFu);
    image->Picture()->SetGraphic(std::move(clear));
    const Raster r = form->Render();
    EXPECT_EQ(r.Pixel(5, 5), Argb(clWhite));
    EXPECT_EQ(r.Pixel(19, 19), 0xFF0000FFu);

    // A JPEG after another of the same size looks as it does in an image of its own.
    auto* fresh = Make<TImage>(30, 0, 20, 20);
    fresh->SetStretch(true);
    // The gradient is painted once so that the image holds scaled pixels of the same size but
    // other colours when the solid JPEG arrives. The second image never had another picture and
    // serves as the reference.
    LoadJpeg(*image, GradientJpeg(60, 40));
    form->Render();
    LoadJpeg(*image, tvxtest::SolidJpeg(60, 40, 200, 30, 90));
    LoadJpeg(*fresh, tvxtest::SolidJpeg(60, 40, 200, 30, 90));
    const Raster both = form->Render();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(both.Pixel(x, y), both.Pixel(30 + x, y)) << "at " << x << "," << y;
}

TEST_F(ExtControls, UnstretchedImageShowsTheNaturalSizeOrShrinksWhenProportional) {
    auto* image = Make<TImage>(0, 0, 50, 50);
    image->Picture()->SetGraphic(std::make_unique<TBitmap>(80, 40, 0xFFFF0000u));
    // Neither stretched nor shrunk, the picture keeps 80 x 40 even though it reaches past the 50
    // pixel bounds.
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 80, 40));
    image->SetCenter(true);
    // Centring a picture wider than the image gives a negative left edge: (50 - 80) / 2 = -15, and
    // (50 - 40) / 2 = 5 for the top.
    EXPECT_EQ(image->DestRect(), Rect(-15, 5, 65, 45));
    image->SetProportional(true);
    // Shrunk to 50 wide, the height is 40 * 50 / 80 = 25; the top is (50 - 25) / 2 = 12 with the
    // half dropped, so the bottom is 37.
    EXPECT_EQ(image->DestRect(), Rect(0, 12, 50, 37));
    // Set before the new graphic, so it is the change of picture that resizes the control to 30 x
    // 20.
    image->SetAutoSize(true);
    image->Picture()->SetGraphic(std::make_unique<TBitmap>(30, 20));
    EXPECT_EQ(image->BoundsRect(), Rect(0, 0, 30, 20));
}

TEST_F(ExtControls, TransparentBitmapLetsItsCornerColourThrough) {
    // All four corners are the same green, so the test does not depend on which of them names the
    // transparent colour. The blue pixel is the only one that differs and must stay visible.
    auto bmp = std::make_unique<TBitmap>(10, 10, 0xFF00FF00u);
    bmp->Pixels().SetPixel(5, 5, 0xFF0000FFu);
    auto* image = Make<TImage>(0, 0, 10, 10);
    image->Picture()->SetGraphic(std::move(bmp));
    image->SetTransparent(true);
    Raster r = form->Render();
    EXPECT_EQ(r.Pixel(1, 1), Argb(clWhite));
    EXPECT_EQ(r.Pixel(5, 5), 0xFF0000FFu);
}

// ---------------------------------------------------------------------------------------------
// Opaque painting

// A panel, shape or image that says it covers its bounds paints every pixel of them, the same
// whatever lay beneath (the fills under it are left out on that word); the others say no.
TEST_F(ExtControls, ControlsSayingTheyCoverTheirBoundsPaintThemWhateverLayBeneath) {
    const std::vector<uint8_t> jpeg = GradientJpeg(60, 40);
    struct Case {
        const char* name;
        // Built only when its turn comes, so each control is alone on the form while it is checked
        // and is deleted before the next one is made.
        std::function<TControl*()> make;
        bool opaque;
    };
    const std::vector<Case> cases = {
        {"panel", [&] { return Make<TPanel>(5, 5, 40, 30); }, true},
        {"panel with bevels and a caption",
         [&] {
             auto* p = Make<TPanel>(5, 5, 40, 30);
             p->SetBevelInner(bvLowered);
             p->SetBorderStyle(TBorderStyle::bsSingle);
             p->SetCaption("Ab");
             return p;
         },
         true},
        {"panel of no colour",
         [&] {
             auto* p = Make<TPanel>(5, 5, 40, 30);
             // With no colour there is no background fill, so what lies beneath stays visible.
             p->SetColor(clNone);
             return p;
         },
         false},
        {"rectangle", [&] { return Make<TShape>(5, 5, 40, 30); }, true},
        {"rectangle with a wide pen",
         [&] {
             auto* s = Make<TShape>(5, 5, 40, 30);
             // Two edges of 25 are wider than both sides, 40 and 30, so the pen alone fills the
             // shape and no brush area is left.
             s->Pen()->Width = 25;
             return s;
         },
         true},
        {"rectangle without a pen",
         [&] {
             auto* s = Make<TShape>(5, 5, 40, 30);
             // A cleared pen still counts as opaque because the brush then reaches the edges. The
             // pen of no colour further down differs: it keeps its place but leaves those pixels
             // unpainted.
             s->Pen()->Style = TPenStyle::psClear;
             return s;
         },
         true},
        {"rectangle with a clear brush",
         [&] {
             auto* s = Make<TShape>(5, 5, 40, 30);
             s->Brush()->Style = TBrushStyle::bsClear;
             return s;
         },
         false},
        {"rectangle with a pen of no colour",
         [&] {
             auto* s = Make<TShape>(5, 5, 40, 30);
             s->Pen()->Color = clNone;
             return s;
         },
         false},
        {"square on square bounds",
         [&] {
             auto* s = Make<TShape>(5, 5, 30, 30);
             s->SetShape(stSquare);
             return s;
         },
         true},
        {"square on wide bounds",
         [&] {
             // The 30 pixel square is centred in a width of 40, leaving a strip of 5 pixels on
             // either side.
             auto* s = Make<TShape>(5, 5, 40, 30);
             s->SetShape(stSquare);
             return s;
         },
         false},
        {"ellipse",
         [&] {
             auto* s = Make<TShape>(5, 5, 40, 30);
             s->SetShape(stEllipse);
             return s;
         },
         false},
        {"stretched JPEG",
         [&] {
             auto* i = Make<TImage>(5, 5, 40, 30);
             i->SetStretch(true);
             LoadJpeg(*i, jpeg);
             return i;
         },
         true},
        {"JPEG of the image's size",
         [&] {
             auto* i = Make<TImage>(5, 5, 60, 40);
             LoadJpeg(*i, jpeg);
             return i;
         },
         true},
        {"proportional JPEG with margins",
         [&] {
             // 60 x 40 fitted into 40 x 40 is limited by its width and comes out less than 30
             // high, so rows of the image stay bare.
             auto* i = Make<TImage>(5, 5, 40, 40);
             i->SetStretch(true);
             i->SetProportional(true);
             LoadJpeg(*i, jpeg);
             return i;
         },
         false},
        {"JPEG smaller than the image",
         [&] {
             auto* i = Make<TImage>(5, 5, 80, 50);
             LoadJpeg(*i, jpeg);
             return i;
         },
         false},
        {"bitmap",
         [&] {
             auto* i = Make<TImage>(5, 5, 40, 30);
             i->SetStretch(true);
             // Pixels with alpha 0x80 mix with what is beneath, so a bitmap cannot promise to
             // cover its bounds even when it is stretched over them.
             i->Picture()->SetGraphic(std::make_unique<TBitmap>(10, 10, 0x80FF0000u));
             return i;
         },
         false},
        {"empty image", [&] { return Make<TImage>(5, 5, 40, 30); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TControl* control = c.make();
        EXPECT_EQ(control->PaintsOpaque(), c.opaque);
        // A control that answers no promises nothing, so only its answer is checked and it is not
        // painted.
        if (c.opaque) {
            const TRect bounds = control->BoundsRect();
            // Two grounds that differ in colour and in alpha. A pixel the control skips or only
            // blends over comes out different in the two rasters.
            Raster dark(120, 80, 0xFF000000u), light(120, 80, 0x40FFFFFFu);
            // The control is placed at its own left and top, so the pixel loops can use its bounds
            // as raster coordinates; every opaque case fits within 120 x 80.
            PaintControlTree(*control, dark, {bounds.Left, bounds.Top}, {0, 0, 120, 80});
            PaintControlTree(*control, light, {bounds.Left, bounds.Top}, {0, 0, 120, 80});
            for (int y = bounds.Top; y < bounds.Bottom; ++y)
                for (int x = bounds.Left; x < bounds.Right; ++x) {
                    ASSERT_EQ(dark.Pixel(x, y), light.Pixel(x, y)) << "at " << x << "," << y;
                    // Equal pixels alone are not enough: a half-transparent value written over
                    // both grounds would match too, so the alpha must also be full.
                    ASSERT_EQ(dark.Pixel(x, y) >> 24, 0xFFu) << "at " << x << "," << y;
                }
        }
        delete control;
    }
}

// ---------------------------------------------------------------------------------------------
// TTimer

TEST_F(ExtControls, TimerFiresEveryIntervalWhileEnabled) {
    TTimer* t = new TTimer(form);
    t->SetInterval(100);
    std::vector<int64_t> ticks;
    t->OnTimer = [&](TObject*) { ticks.push_back(world.backend.TickMs()); };
    // The clock starts at 0, so stopping at 350 leaves the timer halfway to its next tick at 400.
    // Disabling it must drop that tick.
    world.AdvanceMs(350);
    EXPECT_EQ(ticks, (std::vector<int64_t>{100, 200, 300}));

    t->SetEnabled(false);
    world.AdvanceMs(500);
    EXPECT_EQ(ticks.size(), 3u);
    t->SetEnabled(true);  // at 850: next at 950
    world.AdvanceMs(120);
    EXPECT_EQ(ticks.back(), 950);
    world.AdvanceMs(30);  // at 1000
    t->SetEnabled(true);  // already enabled: keeps its schedule
    t->SetInterval(100);  // unchanged: keeps its schedule
    // The tick at 950 put the next one at 1050. Had either of the two calls at 1000 restarted the
    // timer, it would be due at 1100 and this check would fail.
    world.AdvanceMs(50);
    EXPECT_EQ(ticks.back(), 1050);
    t->SetInterval(300);  // at 1050: rescheduled from now
    world.AdvanceMs(300);
    EXPECT_EQ(ticks.back(), 1350);

    delete t;
    // -1 stands for no timer due, so the deleted timer has left nothing behind in the
    // application's schedule.
    EXPECT_EQ(world.app->NextTimerDue(), -1);
}

TEST_F(ExtControls, TicksMissedWhileBlockedComeOnceLate) {
    TTimer* t = new TTimer(form);
    t->SetInterval(100);
    int count = 0;
    t->OnTimer = [&](TObject*) { ++count; };
    // The clock moves to 450 with no messages handled, passing the ticks at 100, 200, 300 and 400.
    // They merge into one call, and the next is counted from the late one: 450 + 100 = 550, not
    // 500.
    world.backend.Block(450);
    world.app->ProcessMessages();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(t->NextDue(), 550);
}

TEST(TimerLifetime, ATimerMayOutliveItsApplication) {
    // Made here and not through the fixture, so that the application can be destroyed in the
    // middle of the test. The timer has no owner, so nothing else deletes it.
    auto world = std::make_unique<HeadlessApp>();
    auto* timer = new TTimer(nullptr);
    EXPECT_TRUE(timer->IsArmed());
    world.reset();
    EXPECT_EQ(Application, nullptr);
    delete timer;  // must not reach the destroyed application (the sanitizer build checks)
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TEST_F(ExtControls, RadioGroupButtonsSetItemIndexAndOnClickFollowsIt) {
    auto* group = Make<TRadioGroup>(10, 10, 200, 120);
    group->SetCaption("Tempo");
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    // Each added string makes one radio button, so the count and captions of the buttons follow
    // Items.
    for (const char* s : {"wolne", "normalne", "szybkie", "bardzo szybkie"}) group->Items()->Add(s);
    ASSERT_EQ(group->ControlCount(), 4);
    EXPECT_EQ(group->Buttons(1)->Caption(), "normalne");

    Click(*group->Buttons(1));
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // Clicking the button that is already chosen changes nothing and must not fire OnClick.
    // Setting ItemIndex from code does fire it, also when -1 clears the choice.
    Click(*group->Buttons(1));
    EXPECT_EQ(clicks, 1);
    group->SetItemIndex(3);
    EXPECT_TRUE(group->Buttons(3)->Checked());
    EXPECT_FALSE(group->Buttons(1)->Checked());
    EXPECT_EQ(clicks, 2);
    group->SetItemIndex(-1);
    EXPECT_FALSE(group->Buttons(3)->Checked());
    EXPECT_EQ(clicks, 3);
    // Four items allow -1 to 3, so 4 is the first index refused.
    EXPECT_THROW(group->SetItemIndex(4), Exception);

    // Items run down the columns first: 0 and 1 on the left, 2 and 3 on the right.
    group->SetColumns(2);
    EXPECT_EQ(group->Buttons(0)->Top(), group->Buttons(2)->Top());
    EXPECT_GT(group->Buttons(2)->Left(), group->Buttons(0)->Left());
    EXPECT_GT(group->Buttons(1)->Top(), group->Buttons(0)->Top());

    group->SetItemIndex(2);
    // Because the buttons are rebuilt, they are fetched again through Buttons() and no pointer is
    // kept across the change. Index 2 is still the last of three items.
    group->Items()->Delete(3);  // rebuilt; the choice is still valid
    EXPECT_EQ(group->ControlCount(), 3);
    EXPECT_TRUE(group->Buttons(2)->Checked());
    // Now two items remain and index 2 is past the end, so the choice falls back to none.
    group->Items()->Delete(2);
    EXPECT_EQ(group->ItemIndex(), -1);
}

// ---------------------------------------------------------------------------------------------
// TUpDown

class Spin : public ExtControls {
protected:
    void SetUp() override {
        // Must run first: the edit and the spin need the form that it sizes and shows.
        ExtControls::SetUp();
        edit = Make<TEdit>(10, 10, 25, 21);
        spin = Make<TUpDown>(35, 10, 17, 24);
        spin->SetMin(1);
        spin->SetMax(10);
        spin->SetPosition(1);
        spin->SetAssociate(edit);
        // The spin's own OnClick carries the direction of the step. Tests compare the whole log,
        // so they clear it first when earlier clicks have left entries.
        spin->OnClick = [this](TObject*, TUDBtnType b) { log.push_back(b == btNext ? "next" : "prev"); };
    }
    TEdit* edit = nullptr;
    TUpDown* spin = nullptr;
    std::vector<std::string> log;
};

TEST_F(Spin, PositionIsWrittenIntoTheEditEveryTimeItIsSet) {
    EXPECT_EQ(edit->Text(), "1");  // associating wrote the position
    spin->SetPosition(7);
    EXPECT_EQ(edit->Text(), "7");
    // The position is already 7, so this catches a setter that returns early on an equal value and
    // leaves the foreign text in place.
    edit->SetText("abc");
    spin->SetPosition(7);
    EXPECT_EQ(edit->Text(), "7");
    // The setter clamps to the range 1 to 10, whereas SetMax below does not touch a position that
    // is already outside the new range.
    spin->SetPosition(50);
    EXPECT_EQ(spin->Position(), 10);
    EXPECT_EQ(edit->Text(), "10");
    spin->SetMax(5);  // a new range leaves the position alone
    EXPECT_EQ(spin->Position(), 10);
    EXPECT_EQ(edit->Text(), "10");
}

TEST_F(Spin, WindowCreationWritesThePositionAgain) {
    auto* hidden = new TForm(world.app);
    auto* e = new TEdit(hidden);
    e->SetParent(hidden);
    auto* s = new TUpDown(hidden);
    s->SetParent(hidden);
    s->SetPosition(1);
    s->SetAssociate(e);
    // The position stays 1 although the maximum is now below it, so the text to expect after the
    // window appears is "1" and not "0".
    s->SetMax(0);
    e->SetText("0");  // what a clamp against the new maximum leaves behind
    hidden->Show();
    EXPECT_EQ(e->Text(), "1");

    // A panel built off-screen and then embedded in a shown window.
    auto* panel = new TPanel(form);
    auto* pe = new TEdit(panel);
    pe->SetParent(panel);
    auto* ps = new TUpDown(panel);
    ps->SetParent(panel);
    ps->SetAssociate(pe);
    ps->SetPosition(30);
    pe->SetText("0");
    // The form is already shown, so giving the panel a parent is what creates the windows of the
    // panel and its children, and with them the position is written again.
    panel->SetParent(form);
    EXPECT_EQ(pe->Text(), "30");
}

TEST_F(Spin, StepsStartFromTheEditsText) {
    struct Case {
        const char* text;
        bool upper;
        const char* result;
    };
    // The text is brought into the range 1 to 10 before the step: "-7" becomes 1 and steps up to
    // 2, where clamping after the step would give 1. "500" becomes 10 and stays there.
    const Case cases[] = {
        {" 4 ", true, "5"}, {"4", false, "3"},   {"x", true, "3"},  // not a number: from the position (2)
        {"10", true, "10"}, {"500", true, "10"}, {"1", false, "1"}, {"-7", true, "2"},
    };
    for (const Case& c : cases) {
        // This also writes "2" into the edit, so it has to come before the case's own text is set.
        spin->SetPosition(2);
        edit->SetText(c.text);
        log.clear();
        // The spin is 24 pixels high: y = 3 falls on the upper button and y = 20 on the lower one.
        ClickAt(*spin, 8, c.upper ? 3 : 20);
        EXPECT_EQ(edit->Text(), c.result) << c.text;
        EXPECT_EQ(spin->Position(), std::stoi(c.result)) << c.text;
        EXPECT_EQ(log, (std::vector<std::string>{c.upper ? "next" : "prev"})) << c.text;  // also at a limit
    }
}

TEST_F(Spin, MouseDownComesBeforeTheStepAndTheCompletedClickAddsNothing) {
    spin->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
        // Records the text as it is at mouse down; "down:4" shows that the step to 5 has not
        // happened yet.
        log.push_back("down:" + edit->Text());
    };
    // TUpDown declares an OnClick of its own that hides the one of TControl, so the cast is needed
    // to reach the latter. It must stay silent: no "notify" appears in the log.
    static_cast<TControl*>(spin)->OnClick = [this](TObject*) { log.push_back("notify"); };
    spin->SetPosition(4);
    ClickAt(*spin, 8, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"down:4", "next"}));
}

TEST_F(Spin, WrapAndRefusal) {
    spin->SetWrap(true);
    spin->SetPosition(10);
    ClickAt(*spin, 8, 3);
    EXPECT_EQ(spin->Position(), 1);
    ClickAt(*spin, 8, 20);
    EXPECT_EQ(spin->Position(), 10);

    // The handler refuses through its reference argument. Without that the click would step from
    // 10 to 9; refused, it changes neither the position nor the log.
    spin->OnChanging = [](TObject*, bool& allow) { allow = false; };
    log.clear();
    ClickAt(*spin, 8, 20);
    EXPECT_EQ(spin->Position(), 10);
    EXPECT_TRUE(log.empty());
}

TEST_F(Spin, ArrowKeysInTheEditStep) {
    spin->SetPosition(5);
    Enter(*edit);
    // The keys go to the form, which passes them to the focused edit, and from there they step the
    // spin: 5, 6, 7 and back to 6.
    PressKey(*form, vkUp);
    PressKey(*form, vkUp);
    PressKey(*form, vkDown);
    EXPECT_EQ(edit->Text(), "6");
    EXPECT_EQ(log, (std::vector<std::string>{"next", "next", "prev"}));
    spin->SetArrowKeys(false);
    PressKey(*form, vkUp);
    EXPECT_EQ(edit->Text(), "6");
}

TEST_F(Spin, AnEditDestroyedFirstIsForgotten) {
    // The spin has to drop its pointer here, otherwise the SetPosition below would write into a
    // deleted edit. The fixture's own edit pointer is stale from now on and must not be used.
    delete edit;
    EXPECT_EQ(spin->Associate(), nullptr);
    spin->SetPosition(3);
    EXPECT_EQ(spin->Position(), 3);
}

// ---------------------------------------------------------------------------------------------
// TSpeedButton

TEST_F(ExtControls, SpeedButtonClicksOnReleaseOverIt) {
    auto* b = Make<TSpeedButton>(10, 10, 100, 20);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    MouseDownAt(*b, 5, 5);
    EXPECT_TRUE(b->Pressed());
    // The mouse moves are in form coordinates while MouseDownAt takes the button's own: (20, 15)
    // on the form is (10, 5) in the button. Pressed follows the pointer in and out as long as the
    // mouse button is held.
    form->DispatchMouseMove(300, 200, ssLeft);
    EXPECT_FALSE(b->Pressed());
    form->DispatchMouseMove(20, 15, ssLeft);
    EXPECT_TRUE(b->Pressed());
    MouseUpAt(*b, 5, 5);
    EXPECT_FALSE(b->Pressed());
    EXPECT_EQ(clicks, 1);

    // Pressed over the button but released away from it, so the count stays at 1.
    MouseDownAt(*b, 5, 5);
    form->DispatchMouseUp(300, 200, TMouseButton::mbLeft, 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ExtControls, SpeedButtonsOfAGroupStayDownOneAtATime) {
    auto* a = Make<TSpeedButton>(10, 10, 40, 20);
    auto* b = Make<TSpeedButton>(60, 10, 40, 20);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    Click(*a);
    EXPECT_TRUE(a->Down());
    Click(*b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    Click(*b);  // without AllowAllUp one stays down
    EXPECT_TRUE(b->Down());
    // Set on the pressed button of the pair, after which a second click on it may release it and
    // leave the whole group up.
    b->SetAllowAllUp(true);
    Click(*b);
    EXPECT_FALSE(b->Down());
}

namespace {
// Paints itself the way the module's control-bar buttons do.
class TFramedButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;
    int frameWidth = 3;

protected:
    // The order matters: the fill would cover the text, and the frame comes last over the edge of
    // the fill. The brush is cleared before Rectangle, or it would paint over the caption. Pen and
    // brush are set here, but the font is taken as it stands on the canvas.
    void Paint() override {
        TCanvas& c = *Canvas();
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = Color();
        c.FillRect({3, 3, Width() - 3, Height() - 3});
        c.TextOut((Width() - c.TextWidth(Caption())) / 2, (Height() - c.TextHeight(Caption())) / 2, Caption());
        c.Pen.Color = clBlack;
        c.Pen.Width = frameWidth;
        c.Pen.Style = TPenStyle::psSolid;
        c.Brush.Style = TBrushStyle::bsClear;
        // Integer division: a frame of 3 gives w = 1, so the outermost pixel on the left and top
        // is not painted.
        int w = frameWidth / 2;
        c.Rectangle(w, w, Width() - w, Height() - w);
    }
};
}  // namespace

TEST_F(ExtControls, SubclassPaintsWithTheCanvasFontSetOutsidePainting) {
    auto* b = new TFramedButton(form);
    b->SetParent(form);
    b->SetBounds(20, 20, 120, 40);
    b->SetColor(clWhite);
    b->SetCaption("DALEJ");
    // Paint never sets a font, so these values have to last until the form is rendered and must
    // still be there afterwards.
    b->Canvas()->Font.SetName("Arial");
    b->Canvas()->Font.SetSize(14);
    b->Canvas()->Font.SetColor(clBlue);
    Raster r = form->Render();
    EXPECT_EQ(r.Pixel(21, 40), Argb(clBlack));  // the 3-pixel frame from x = 1
    EXPECT_EQ(r.Pixel(23, 40), Argb(clBlack));
    EXPECT_EQ(r.Pixel(24, 40), Argb(clWhite));
    EXPECT_EQ(r.Pixel(20, 40), Argb(clWhite));  // the form: the button filled only from 3
    // Counts only pixels of pure blue, as smoothed glyph edges are mixed colours. The low
    // threshold proves that the caption was drawn in the font's colour without depending on exact
    // glyph shapes.
    int blue = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 140; ++x) blue += r.Pixel(x, y) == Argb(clBlue);
    EXPECT_GT(blue, 20);
    EXPECT_EQ(b->Canvas()->Font.Size(), 14);
    EXPECT_EQ(b->Canvas()->Font.Color(), clBlue);
}
