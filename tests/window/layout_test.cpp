// The window's geometry for two, four and six tiles on two screen sizes, and the fitting of the
// caption fonts to the captions of a task.
#include <gtest/gtest.h>

#include <array>

#include "controlbar/Untcontrolpanel.h"
#include "tests/window/WindowTestSupport.h"

namespace {

using windowtest::Material;
using windowtest::SmallMaterial;
using windowtest::Training;

TEST(Layout, ProductsWithDecimalConstantsTruncateInExtendedPrecision) {
    EXPECT_EQ(TruncProduct(1080, 1.2), 1295);
    EXPECT_EQ(TruncProduct(230, 1.4), 321);
    EXPECT_EQ(TruncProduct(768, 1.2), 921);
    EXPECT_EQ(TruncProduct(1000, 0.45), 450);
    EXPECT_EQ(TruncProduct(0, 1.2), 0);
}

struct GeometryCase {
    int screenW, screenH, tiles;
    int side;
    std::array<int, 6> lefts, tops;  // of PRys1..n
    int captionW, captionH;
};

// Computed by hand from the proportions, the 1024 x 768 six-tile case being the worked example.
const GeometryCase kGeometry[] = {
    {1024, 768, 2, 230, {141, 653}, {231, 231}, 321, 38},
    {1024, 768, 4, 230, {141, 653, 141, 653}, {29, 29, 345, 345}, 321, 38},
    {1024, 768, 6, 230, {55, 397, 738, 55, 397, 738}, {29, 29, 29, 345, 345, 345}, 321, 38},
    {1920, 1080, 2, 323, {319, 1279}, {325, 325}, 452, 53},
    {1920, 1080, 4, 323, {319, 1279, 319, 1279}, {41, 41, 486, 486}, 452, 53},
    {1920, 1080, 6, 323, {159, 799, 1439, 159, 799, 1439}, {41, 41, 41, 486, 486, 486}, 452, 53},
};

void StartOn(Training& t, int tiles) {
    if (tiles == 4) t.SetsMode(1, 1);
    if (tiles == 6) t.SetsMode(1, 2);
}

TEST(Layout, TilesFramesAndBarFollowTheClientSize) {
    for (const GeometryCase& c : kGeometry) {
        SCOPED_TRACE(std::to_string(c.screenW) + " x " + std::to_string(c.screenH) + ", " + std::to_string(c.tiles) +
                     " tiles");
        Training t(c.screenW, c.screenH);
        t.Create(SmallMaterial());
        StartOn(t, c.tiles);
        t.WhenWaiting([&] {
            TTolvamirMainForm& w = t.Window();
            TolvamirWindowProbe inside(w);
            ASSERT_EQ(t.Task().count, c.tiles);
            const int bar = c.screenH / 8;
            EXPECT_EQ(inside.controlPanel->BoundsRect(), (TRect{0, c.screenH - bar, c.screenW, c.screenH}));
            EXPECT_EQ(inside.CenterPanel->BoundsRect(), (TRect{0, 0, c.screenW, c.screenH - bar}));
            // The big frame lies below the visible part of the centre panel.
            EXPECT_EQ(inside.SDuzaRamka->BoundsRect(),
                      (TRect{8, c.screenH - bar, c.screenW - 8, c.screenH - bar + bar / 2}));
            for (size_t k = 0; k < static_cast<size_t>(c.tiles); ++k) {
                SCOPED_TRACE(k + 1);
                const TPanel* pic = inside.PRys[k];
                EXPECT_EQ(pic->BoundsRect(), (TRect{c.lefts[k], c.tops[k], c.lefts[k] + c.side, c.tops[k] + c.side}));
                EXPECT_TRUE(pic->Visible());
                // The caption centred 10 pixels under its picture.
                const TPanel* caption = inside.Panel[k];
                EXPECT_EQ(caption->Width(), c.captionW);
                EXPECT_EQ(caption->Height(), c.captionH);
                EXPECT_EQ(caption->Left(), c.lefts[k] + c.side / 2 - c.captionW / 2);
                EXPECT_EQ(caption->Top(), c.tops[k] + c.side + 10);
                EXPECT_TRUE(caption->Visible());
                // A 2-pixel green border, and the answer ring in the 8 pixels around it.
                EXPECT_EQ(inside.PanelRamka[k]->BoundsRect(),
                          (TRect{c.lefts[k] - 2, c.tops[k] - 2, c.lefts[k] + c.side + 2, c.tops[k] + c.side + 2}));
                EXPECT_EQ(inside.PanelRamka[k]->Color(), 32768);
                EXPECT_EQ(inside.SRamkaOdpowiedzi[k]->BoundsRect(),
                          (TRect{c.lefts[k] - 10, c.tops[k] - 10, c.lefts[k] + c.side + 10, c.tops[k] + c.side + 10}));
                EXPECT_FALSE(inside.SRamkaOdpowiedzi[k]->Visible());
                EXPECT_EQ(inside.Shape[k]->Brush()->Style, TBrushStyle::bsClear);
            }
            for (size_t k = static_cast<size_t>(c.tiles); k < 6; ++k) {
                EXPECT_FALSE(inside.PRys[k]->Visible());
                EXPECT_FALSE(inside.Panel[k]->Visible());
                EXPECT_FALSE(inside.PanelRamka[k]->Visible());
            }
            // The cursor starts around the first picture.
            EXPECT_EQ(inside.SKursor->BoundsRect(),
                      (TRect{c.lefts[0] - 10, c.tops[0] - 10, c.lefts[0] + c.side + 10, c.tops[0] + c.side + 10}));
            EXPECT_TRUE(inside.SKursor->Visible());
            EXPECT_FALSE(inside.PanelZdanie->Visible());

            // Three or five tiles leave the pictures where they stand.
            std::array<TRect, 6> before;
            for (size_t k = 0; k < 6; ++k) before[k] = inside.PRys[k]->BoundsRect();
            const int tiles = t.Task().count;
            for (int odd : {3, 5}) {
                t.Task().count = odd;
                w.FormResize(&w);
                for (size_t k = 0; k < 6; ++k) EXPECT_EQ(inside.PRys[k]->BoundsRect(), before[k]);
            }
            t.Task().count = tiles;
            t.PressEscTwice();
        });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
}

TEST(Layout, WithoutCaptionsOnlyThePicturesShow) {
    Training t;
    t.Create(SmallMaterial());
    t.Panel().CkPodpis->SetChecked(false);
    t.WhenWaiting([&] {
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_FALSE(t.Inside().Panel[k]->Visible());
            EXPECT_TRUE(t.Inside().PanelRamka[k]->Visible());
        }
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

// ---- Caption fitting ----------------------------------------------------------------------------

TSize Measure(const std::string& text, int size) {
    TCanvas canvas;
    canvas.Font.SetName("Arial");
    canvas.Font.SetSize(size);
    return canvas.TextExtent(text.empty() ? " " : text);
}

// Whether `size` is where the growth of `caption` stops in a caption panel of w x h: the size
// below it still fits, this one does not (or the caption is empty and the size 1).
bool StopsAt(const std::string& caption, int size, int w, int h) {
    if (Trim(caption).empty()) return size == 1;
    auto fits = [&](int s) {
        const TSize e = Measure(caption, s);
        return e.cx < w - h / 2 && e.cy <= h * 4 / 5;
    };
    return size >= 2 && fits(size - 1) && !fits(size);
}

std::vector<int> CaptionSizes(Training& t) {
    std::vector<int> out;
    for (int k = 0; k < t.Task().count; ++k) out.push_back(t.Inside().tileControls.Label(0, k)->Font()->Size());
    return out;
}

struct FitCase {
    int screenW, screenH;
    const char* pairs;  // one set: the captions of the task
};

TEST(CaptionFitting, EveryCaptionGetsTheSizeOfTheTightestOneAtMostAFortiethOfTheWidth) {
    const FitCase cases[] = {
        {1024, 768, "1   kot kos\n"},
        {1920, 1080, "1   kot kos\n"},
        {1024, 768, "1   kot rozbrajaczminpułapekiinnychniespodzianek\n"},
        {800, 600, "1   kot kos\n"},
        {800, 1280, "1   kot kos\n"},  // a portrait screen: the fortieth of the width decides
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::string(c.pairs) + " at " + std::to_string(c.screenW));
        Training t(c.screenW, c.screenH);
        Material m;
        m.pairs = c.pairs;
        m.collections = "1   a b c\n";
        t.Create(m);
        t.WhenWaiting([&] {
            const std::vector<int> sizes = CaptionSizes(t);
            ASSERT_EQ(sizes.size(), 2u);
            EXPECT_EQ(sizes[0], sizes[1]);
            const TPanel* p = t.Inside().Panel[0];
            int tightest = 100;
            for (int k = 0; k < 2; ++k) {
                const std::string caption = t.Task().captions[static_cast<size_t>(k)];
                // The size at which this caption alone stops growing.
                int own = 1;
                while (own < 200 && !StopsAt(caption, own, p->Width(), p->Height())) ++own;
                tightest = std::min(tightest, own);
            }
            EXPECT_EQ(sizes[0], std::min(tightest, c.screenW / 40));
            // Every label fills its caption tile again.
            EXPECT_EQ(t.Inside().tileControls.Label(0, 1)->BoundsRect(), t.Inside().Panel[1]->ClientRect());
            t.PressEscTwice();
        });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
}

// The fits are remembered per caption: a training on another screen size, in the same window,
// must fit the same captions to the tiles it has now.
TEST(CaptionFitting, TheSameCaptionsOnAnotherScreenAreFittedToItsTiles) {
    Training t(1920, 1080);
    Material m;
    m.pairs = "1   malinowy jagodowy\n";
    m.collections = "1   a b c\n";
    t.Create(m);
    struct Screen {
        int w, h;
    };
    const Screen screens[] = {{1920, 1080}, {1280, 1024}, {1920, 1080}, {1280, 1024}};
    std::vector<int> fitted;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.w << " x " << screen.h);
        t.app.backend.SetScreenSize(screen.w, screen.h);
        t.WhenWaiting([&] {
            const std::vector<int> sizes = CaptionSizes(t);
            ASSERT_EQ(sizes.size(), 2u);
            const TPanel* p = t.Inside().Panel[0];
            int tightest = 100;
            for (size_t k = 0; k < 2; ++k) {
                int own = 1;
                while (own < 200 && !StopsAt(t.Task().captions[k], own, p->Width(), p->Height())) ++own;
                tightest = std::min(tightest, own);
            }
            for (int size : sizes) EXPECT_EQ(size, std::min(tightest, screen.w / 40));
            fitted.push_back(sizes[0]);
            t.PressEscTwice();
        });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
    ASSERT_EQ(fitted.size(), 4u);
    EXPECT_NE(fitted[0], fitted[1]) << "the two screens give the captions different tiles";
}

TEST(CaptionFitting, AnEmptyCaptionLeavesEveryCaptionAtSizeOne) {
    Training t;
    Material m;
    m.pairs = "1   kot\n";  // a single word: an empty first element, then kot
    m.collections = "1   a b c\n";
    t.Create(m);
    t.WhenWaiting([&] {
        EXPECT_EQ(CaptionSizes(t), (std::vector<int>{1, 1}));
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

TEST(CaptionFitting, AReplacedTileGivesEveryCaptionItsOwnSize) {
    Training t;
    Material m;
    m.pairs = "1   kot kos\n";
    // Whatever the draw, one replacement puts a caption of a very different length on a tile.
    m.collections =
        "1   a b c d\n1   rozbrajaczminpułapekiinnych rozbrajaczminpułapekiinnych "
        "rozbrajaczminpułapekiinnych rozbrajaczminpułapekiinnych\n";
    t.Create(m);
    t.SetsMode(1, 1);
    t.Panel().RBUzupelnianie->SetChecked(true);
    std::vector<int> before;
    int replaced = -1;
    t.WhenWaiting([&] {
        before = CaptionSizes(t);
        replaced = t.Task().target;
        t.ClickTarget();
    });
    t.WhenWaiting([&] {
        const std::vector<int> after = CaptionSizes(t);
        const TPanel* p = t.Inside().Panel[0];
        const std::string caption = t.Task().captions[static_cast<size_t>(replaced)];
        int own = 1;
        while (own < 200 && !StopsAt(caption, own, p->Width(), p->Height())) ++own;
        for (int size : after) EXPECT_EQ(size, std::min(own, 1024 / 40));
        EXPECT_NE(after, before);
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

}  // namespace
