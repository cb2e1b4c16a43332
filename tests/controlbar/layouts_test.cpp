// The bar's layouts: the geometry of the one-button layout for several bar sizes, the stacked side
// buttons, the fitting of the button fonts, the information panel and its rows by bar and window
// size, the catalogue of the other kinds, and a painted bar on the sample archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "controlbar/Cclockmsz.h"
#include "controlbar/Untcontrolpanel.h"
#include "tests/controlbar/BarTestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Testing.h"

namespace {

using bartest::TempDir;

// A bar of the given size at the bottom of a window of height windowHeight.
class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() { archivePath = dir.WriteArchive(bartest::BarPieces()); }

    // A call makes a new window with the bar along its lower edge, so a loop gets a fresh bar per
    // case. The window's height is a parameter because the information rows take their start size
    // and weight from it.
    ControlPanel& MakeBar(int width, int height, int windowHeight = 768) {
        TForm* window = bartest::MakeWindow(width, windowHeight);
        return *bartest::PlaceBar(window, archivePath, 0, windowHeight - height, width, height);
    }

    HeadlessApp app{1920, 1200};
    TempDir dir{"tvx_layout"};
    std::string archivePath;
};

TSize Extent(const TFont& font, const std::string& text) {
    TCanvas c;
    c.Font = font;
    return c.TextExtent(text);
}

// ---- Kind 2 -------------------------------------------------------------------------------------

struct Kind2Case {
    int W, H, percent;
    bool speaker, clock;
    TRect clockRect, speakerRect, dalej, info;  // empty: not placed
};

// Edges are left, top, right and bottom. The button is W / 7 wide around W / 2, and runs from H /
// 16 to H - H / 16: for 1024 x 96 that is 146 wide from 512 - 73 = 439, and 6 to 90. The panel
// ends at H - 8 but never above its own top: at height 15 that would be 7, so it stops at 8 with
// no height.
const Kind2Case kKind2[] = {
    // The worked example: a = 512, xr = 1008, top 5, bottom 90, S = min(85, 144).
    {1024, 96, 50, true, true, {923, 5, 1008, 90}, {807, 5, 892, 90}, {439, 6, 585, 90}, {8, 8, 178, 88}},
    {1024, 96, 30, false, false, {}, {}, {439, 6, 585, 90}, {8, 8, 178, 88}},
    // 75 x 0.06 is just below 4.5: top 4, bottom 70; the clock alone stands at the far right.
    {800, 75, 40, false, true, {724, 4, 790, 70}, {}, {343, 4, 457, 71}, {8, 8, 168, 67}},
    {1280, 160, 40, true, false, {}, {1123, 9, 1264, 150}, {549, 10, 731, 150}, {8, 8, 190, 152}},
    {1920, 135, 50, true, true, {1773, 8, 1891, 126}, {1597, 8, 1715, 126}, {823, 8, 1097, 127}, {8, 8, 248, 127}},
    // Very small bars: the button starts at H / 16 = 0 or 1 and takes almost the whole height.
    {100, 15, 30, false, false, {}, {}, {43, 0, 57, 15}, {8, 8, 28, 8}},
    {100, 16, 30, false, false, {}, {}, {43, 1, 57, 15}, {8, 8, 28, 8}},
};

TEST_F(LayoutTest, Kind2PlacesTheClockTheSpeakerTheButtonAndThePanel) {
    for (const Kind2Case& c : kKind2) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
        ControlPanel& bar = MakeBar(c.W, c.H);
        bar.Build(2, c.speaker, c.clock, c.percent, true, true);

        ASSERT_EQ(bar.clock != nullptr, c.clock);
        if (c.clock) {
            EXPECT_EQ(bar.clock->BoundsRect(), c.clockRect);
            EXPECT_EQ(bar.clock->Parent(), &bar);
            // The clock holds a pointer to the bar's own archive, so the archive must live as long
            // as the clock.
            EXPECT_EQ(bar.clock->archive, &bar.archive);
        }
        ASSERT_EQ(bar.speaker != nullptr, c.speaker);
        if (c.speaker) {
            EXPECT_EQ(bar.speaker->BoundsRect(), c.speakerRect);
            EXPECT_TRUE(bar.speaker->Stretch());
            EXPECT_EQ(bar.speaker->Picture()->Width(), 8);  // the fixture's speaker bitmap
        }
        ControlButton* dalej = bar.buttons[ControlPanel::kDalej];
        ASSERT_NE(dalej, nullptr);
        EXPECT_EQ(dalej->Name(), "PDalej");
        EXPECT_EQ(dalej->Caption(), "DALEJ");
        EXPECT_EQ(dalej->BoundsRect(), c.dalej);
        EXPECT_EQ(dalej->Color(), 65280);
        EXPECT_EQ(dalej->Font()->Name(), "Arial");
        EXPECT_EQ(dalej->Canvas()->Font.Name(), "Arial");
        ASSERT_NE(bar.infoPanel, nullptr);
        EXPECT_EQ(bar.infoPanel->BoundsRect(), c.info);
    }
}

TEST_F(LayoutTest, AnAbsurdSidePercentKeepsEverythingOnTheBar) {
    ControlPanel& bar = MakeBar(1024, 96);
    // The largest 32-bit int, times a bar width of 1024, would overflow. The value is stored as
    // given, with no upper limit, so it is the placing of the controls that has to hold them
    // inside the bar.
    bar.Build(2, true, true, 2147483647, false, false);
    EXPECT_EQ(bar.sidePercent, 2147483647);
    for (TControl* c : bar.ControlList()) {
        const TRect r = c->BoundsRect();
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 1024 && r.Bottom <= 96) << c->Name();
    }
}

struct StackCase {
    int kind, H;
    const char *main, *first, *second;
    TRect mainRect, firstRect, secondRect;
};

// Side buttons trunc(H x 0.42) high: 40 for H = 96, and 41 for H = 100, where the exact product
// 42 comes out one lower.
const StackCase kStacks[] = {
    {10, 96, "PGotowe", "PTak", "PNie", {439, 6, 585, 92}, {595, 6, 723, 46}, {595, 52, 723, 92}},
    {11, 96, "PMinalCzas", "PDobrze", "PZle", {439, 6, 585, 92}, {595, 6, 723, 46}, {595, 52, 723, 92}},
    {10, 100, "PGotowe", "PTak", "PNie", {439, 6, 585, 94}, {595, 6, 723, 47}, {595, 53, 723, 94}},
};

// The main button is exactly as tall as the stack: at height 96 two buttons of 40 with a gap of 6
// make 86, from 6 to 92. At 100 they are 41 each and end at 94. The side buttons are 1024 / 8 =
// 128 wide and start 10 to the right of the main one.
TEST_F(LayoutTest, Kinds10And11StackTwoSideButtonsBesideTheMainOne) {
    for (const StackCase& c : kStacks) {
        SCOPED_TRACE(std::to_string(c.kind) + " at height " + std::to_string(c.H));
        ControlPanel& bar = MakeBar(1024, c.H);
        bar.Build(c.kind, true, true, 50, false, false);
        EXPECT_EQ(Find<ControlButton>(bar, c.main).BoundsRect(), c.mainRect);
        EXPECT_EQ(Find<ControlButton>(bar, c.first).BoundsRect(), c.firstRect);
        EXPECT_EQ(Find<ControlButton>(bar, c.second).BoundsRect(), c.secondRect);
        for (const char* name : {c.main, c.first, c.second}) {
            ControlButton& b = Find<ControlButton>(bar, name);
            b.MouseDown(TMouseButton::mbLeft, 0, 1, 1);
            EXPECT_EQ(b.Color(), 65535) << name;
            b.MouseUp(TMouseButton::mbLeft, 0, 1, 1);
            EXPECT_EQ(b.Color(), 16777215) << name;
        }
    }
}

// ---- Fitting the button fonts -------------------------------------------------------------------

struct FitCase {
    int W, H;
    bool bold;
};

// Both limits get their turn: 400 x 200 allows 50 wide and 83 high, so the width stops the growth,
// while 800 x 20 allows 100 wide but only 8 high.
const FitCase kFits[] = {{1024, 96, true}, {1280, 160, false}, {400, 200, true}, {800, 20, false}};

// A button caption ends at the first size that no longer fits with a trailing full stop, unlike
// the bar's messages, which keep the largest size that does. So the final size must fail the
// limits and the size below must pass.
TEST_F(LayoutTest, TheCaptionGrowsUntilItFirstReachesALimit) {
    for (const FitCase& c : kFits) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
        ControlPanel& bar = MakeBar(c.W, c.H);
        bar.Build(2, false, false, 30, false, c.bold);
        ControlButton& b = *bar.buttons[ControlPanel::kDalej];
        const TFontStyles style = c.bold ? TFontStyles(fsBold) : TFontStyles(0);
        EXPECT_EQ(b.Canvas()->Font.Style(), style);
        EXPECT_EQ(b.Font()->Style(), style);
        // The fitting works on the canvas font, the one the caption is painted in; the button's
        // own Font gets the name and style but stays at size 1.
        EXPECT_EQ(b.Font()->Size(), 1);

        // 0.42 is a double just below the true value. Where long double is wider, the product
        // keeps that shortfall instead of rounding it away: 200 x 0.42 gives 83, not 84. Plain
        // double arithmetic would put this limit one pixel off.
        const int maxW = c.W / 8, maxH = static_cast<int>(c.H * static_cast<long double>(0.42));
        TFont font = b.Canvas()->Font;
        const TSize at = Extent(font, "DALEJ.");
        EXPECT_FALSE(at.cx < maxW && at.cy < maxH) << at.cx << " x " << at.cy;
        ASSERT_GT(font.Size(), 1);
        font.SetSize(font.Size() - 1);
        const TSize below = Extent(font, "DALEJ.");
        EXPECT_TRUE(below.cx < maxW && below.cy < maxH) << below.cx << " x " << below.cy;
    }
}

TEST_F(LayoutTest, CaptionsFittedTogetherStopOnePassAfterTheFirstReachesALimit) {
    // W / 8 = 50 is the limit that "GOTOWE." reaches first; "TAK." and "NIE." grow once more.
    ControlPanel& bar = MakeBar(400, 200);
    bar.Build(10, false, false, 30, false, true);
    const int gotowe = Find<ControlButton>(bar, "PGotowe").Canvas()->Font.Size();
    EXPECT_EQ(Find<ControlButton>(bar, "PTak").Canvas()->Font.Size(), gotowe + 1);
    EXPECT_EQ(Find<ControlButton>(bar, "PNie").Canvas()->Font.Size(), gotowe + 1);
    TFont font = Find<ControlButton>(bar, "PGotowe").Canvas()->Font;
    EXPECT_GE(Extent(font, "GOTOWE.").cx, 50);
    font.SetSize(gotowe - 1);
    EXPECT_LT(Extent(font, "GOTOWE.").cx, 50);
}

// ---- Information panel and rows ----------------------------------------------------------------

TEST_F(LayoutTest, TheInformationPanelNarrowsInStepsOfBarWidth) {
    // The divisor grows past 800, 1024 and 1280: up to 800 the panel takes a fifth of the bar,
    // then a sixth, a seventh and an eighth. So 800 gives 160 but 801 gives 801 / 6 = 133, and a
    // slightly wider bar can have a narrower panel.
    const std::pair<int, int> widths[] = {{640, 128},  {800, 160},  {801, 133},  {1024, 170},
                                          {1025, 146}, {1280, 182}, {1281, 160}, {1920, 240}};
    for (auto [barWidth, panelWidth] : widths) {
        SCOPED_TRACE(barWidth);
        ControlPanel& bar = MakeBar(barWidth, 96);
        bar.Build(2, false, false, 30, false, false);
        TPanel& panel = Find<TPanel>(bar, "PanelInfo");
        EXPECT_EQ(panel.BoundsRect(), (TRect{8, 8, 8 + panelWidth, 88}));
        EXPECT_EQ(panel.Parent(), &bar);
        EXPECT_EQ(panel.Color(), 13740163);
        EXPECT_EQ(panel.BevelInner(), bvLowered);
        EXPECT_EQ(panel.BevelOuter(), bvNone);
        EXPECT_EQ(panel.BevelWidth(), 1);
        EXPECT_EQ(panel.Caption(), "");
        EXPECT_EQ(panel.Font()->Name(), "Arial");
        EXPECT_TRUE(panel.Visible());
        EXPECT_EQ(bar.ControlList().back(), &panel);
    }
}

struct RowCase {
    int windowHeight, barWidth, barHeight;
    int startSize;
    bool bold;
    int tops[6];
};

// The start size is 7 at a window height of 600 and 8 above it; from 769 the rows turn bold and
// are spread over the panel. In the plain cases the step is the bar's height / 8, 9 for 75 and 12
// for 96. In the bold ones 80 and 112 are the panel's heights: row 3 gives 240 / 7 = 34, plus 6 is
// 40.
const RowCase kRows[] = {
    {600, 800, 75, 7, false, {1, 10, 19, 28, 37, 46}},    // 75 / 64 + 9 per row
    {601, 800, 75, 8, false, {2, 11, 20, 29, 38, 47}},    // 75 / 32 + 9 per row
    {768, 1024, 96, 8, false, {3, 15, 27, 39, 51, 63}},   // 96 / 32 + 12 per row
    {769, 1024, 96, 8, true, {6, 17, 28, 40, 51, 63}},    // (row x 80) / 7 + 96 / 16
    {1024, 1280, 128, 8, true, {8, 24, 40, 56, 72, 88}},  // (row x 112) / 7 + 128 / 16
};

const char* const kCaptionLabels[6] = {"LabelNazwa",       "LabelCzasMiniony", "LabelCzasPozostaly",
                                       "LabelPoziomTrudn", "LabelPoprawne",    "LabelBledne"};
const char* const kValueLabels[6] = {"LabelModuleName", "LabelTimeExpired", "LabelTimeLeft",
                                     "LabelLevel",      "LabelCorrect",     "LabelFailed"};
const int kValueLefts[6] = {60, 100, 100, 136, 136, 136};
const TColor kValueColours[6] = {16711680, 16711680, 16711680, 16711680, 32768, 255};

TEST_F(LayoutTest, InformationRowsFollowTheWindowHeight) {
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.windowHeight);
        ControlPanel& bar = MakeBar(c.barWidth, c.barHeight, c.windowHeight);
        bar.SetInfoMode(2);
        bar.Build(2, false, false, 30, false, false);
        TPanel& panel = *bar.infoPanel;
        const int panelW = panel.Width(), panelH = panel.Height();

        // The size is the start size, lowered until six rows of the sample text fit the panel.
        const int size = Find<TLabel>(panel, "LabelNazwa").Font()->Size();
        TFont probe;
        probe.SetName("Arial");
        probe.SetSize(size);
        // The probe is not bold even where the rows are. For a bar 75 high the panel is 59 high,
        // so a line may take 59 / 6 = 9 pixels. Size 1 is the floor and is accepted even if it
        // does not fit.
        EXPECT_TRUE(size == 1 || Extent(probe, "Tevuno - panel kontrolny").cy <= panelH / 6);
        if (size < c.startSize) {
            probe.SetSize(size + 1);
            EXPECT_GT(Extent(probe, "Tevuno - panel kontrolny").cy, panelH / 6);
        }
        EXPECT_LE(size, c.startSize);

        const TFontStyles style = c.bold ? TFontStyles(fsBold) : TFontStyles(0);
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(row);
            TLabel& name = Find<TLabel>(panel, kCaptionLabels[row]);
            TLabel& value = Find<TLabel>(panel, kValueLabels[row]);
            EXPECT_EQ(name.Parent(), &panel);
            EXPECT_EQ(name.Left(), 8);
            EXPECT_EQ(name.Top(), c.tops[row]);
            EXPECT_EQ(value.Top(), c.tops[row]);
            EXPECT_EQ(value.Left(), kValueLefts[row]);
            // The value runs to 2 pixels short of the panel's right edge: with a panel 170 wide
            // the first is 170 - 60 - 2 = 108. AutoSize is off, so the width stays when a text is
            // set.
            EXPECT_EQ(value.Width(), panelW - kValueLefts[row] - 2);
            EXPECT_FALSE(value.AutoSize());
            EXPECT_EQ(value.Caption(), "");
            EXPECT_EQ(value.Font()->Color(), kValueColours[row]);
            for (TLabel* l : {&name, &value}) {
                EXPECT_EQ(l->Font()->Name(), "Arial");
                EXPECT_EQ(l->Font()->Size(), size);
                EXPECT_EQ(l->Font()->Style(), style);
            }
        }

        TLabel& level = Find<TLabel>(panel, "LabelLevelNumber");
        EXPECT_EQ(level.Font()->Size(), 4 * size);
        EXPECT_EQ(level.Font()->Style(), TFontStyles(fsBold));
        EXPECT_EQ(level.Font()->Color(), 16711680);
        EXPECT_EQ(level.Alignment(), TAlignment::taCenter);
        EXPECT_FALSE(level.AutoSize());
        EXPECT_EQ(level.Left(), 4);
        EXPECT_EQ(level.Width(), panelW - 8);
        EXPECT_GT(level.Height(), 0);
        // The two halves are cut to whole pixels one by one: a height of 37 in a panel of 80 gives
        // 40 - 18 = 22, where (80 - 37) / 2 would give 21.
        EXPECT_EQ(level.Top(), panelH / 2 - level.Height() / 2);
    }
}

// ---- The catalogue ------------------------------------------------------------------------------

struct CatalogueCase {
    int kind;
    std::vector<std::pair<const char*, const char*>> buttons;  // name, caption (UTF-8)
};

// Several kinds share one set of buttons, so the set alone does not tell the kind. PNext is one
// name with two captions: NASTĘPNE ZDANIE in kinds 8 and 9, NASTĘPNE in 12 and 13.
const std::vector<CatalogueCase> kCatalogue = {
    {0, {{"PTak", "TAK"}, {"PNie", "NIE"}, {"PGotowe", "GOTOWE"}}},
    {1, {{"PTak", "TAK"}, {"PNie", "NIE"}, {"PGotowe", "GOTOWE"}}},
    {2, {{"PDalej", "DALEJ"}}},
    {3, {{"PDalej", "DALEJ"}}},
    {4, {{"PMinalCzas", "MINĄŁ CZAS"}, {"PDalej", "DALEJ"}}},
    {5, {{"PDobrze", "DOBRZE"}, {"PZle", "ŹLE"}, {"PMinalCzas", "MINĄŁ CZAS"}}},
    {6, {{"PDobrze", "DOBRZE"}, {"PZle", "ŹLE"}, {"PMinalCzas", "MINĄŁ CZAS"}}},
    {7, {{"PDobrze", "DOBRZE"}, {"PZle", "ŹLE"}, {"PMinalCzas", "MINĄŁ CZAS"}}},
    {8, {{"PDobrze", "DOBRZE"}, {"PZle", "ŹLE"}, {"PMinalCzas", "MINĄŁ CZAS"}, {"PNext", "NASTĘPNE ZDANIE"}}},
    {9, {{"PDalej", "DALEJ"}, {"PNext", "NASTĘPNE ZDANIE"}}},
    {10, {{"PTak", "TAK"}, {"PNie", "NIE"}, {"PGotowe", "GOTOWE"}}},
    {11, {{"PDobrze", "DOBRZE"}, {"PZle", "ŹLE"}, {"PMinalCzas", "MINĄŁ CZAS"}}},
    {12, {{"PDalej", "DALEJ"}, {"PNext", "NASTĘPNE"}}},
    {13, {{"PDobrze", "DOBRZE"}, {"PZle", "ŹLE"}, {"PMinalCzas", "MINĄŁ CZAS"}, {"PNext", "NASTĘPNE"}}},
    {14, {{"PMinalCzas", "MINĄŁ CZAS"}, {"PDalej", "DALEJ"}}},
};

// Rectangles that only share an edge do not overlap, since their intersection has no width or no
// height.
bool Overlap(const TRect& a, const TRect& b) {
    return !a.Intersect(b).IsEmpty();
}

TEST_F(LayoutTest, EveryKindBuildsItsButtonsInsideTheBarWithoutOverlaps) {
    // Indexed like the bar's button slots. Slot 7 has no button in the kinds listed above, so its
    // name is empty.
    const char* const slotNames[9] = {"PTak",       "PNie",   "PGotowe", "PDobrze", "PZle",
                                      "PMinalCzas", "PDalej", "",        "PNext"};
    for (const CatalogueCase& c : kCatalogue) {
        SCOPED_TRACE(c.kind);
        ControlPanel& bar = MakeBar(1024, 96);
        bar.SetInfoMode(2);
        bar.Build(c.kind, true, true, 50, false, false);

        // The clock, speaker and panel are taken as placed first; each button is then compared
        // with what came before it and added, so a pair of buttons is compared once.
        std::vector<TRect> taken = {bar.clock->BoundsRect(), bar.speaker->BoundsRect(), bar.infoPanel->BoundsRect()};
        int made = 0;
        for (int slot = 0; slot < 9; ++slot) {
            ControlButton* b = bar.buttons[slot];
            if (!b) continue;
            ++made;
            EXPECT_EQ(b->Name(), slotNames[slot]);
        }
        EXPECT_EQ(made, static_cast<int>(c.buttons.size()));
        for (auto [name, caption] : c.buttons) {
            SCOPED_TRACE(name);
            ControlButton& b = Find<ControlButton>(bar, name);
            EXPECT_EQ(b.Caption(), Pl(caption));
            EXPECT_EQ(b.Parent(), &bar);
            EXPECT_EQ(b.Color(), 65280);
            EXPECT_EQ(b.Canvas()->Font.Name(), "Arial");
            EXPECT_EQ(b.Font()->Name(), "Arial");
            EXPECT_GT(b.Canvas()->Font.Size(), 1);
            const TRect r = b.BoundsRect();
            EXPECT_FALSE(r.IsEmpty());
            EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 1024 && r.Bottom <= 96);
            for (const TRect& other : taken) EXPECT_FALSE(Overlap(r, other));
            taken.push_back(r);
        }
    }
}

// ---- The painted bar ----------------------------------------------------------------------------

TEST_F(LayoutTest, TheBarPaintedOnTheSampleArchive) {
    const std::string sample = bartest::SampleArchivePath();
    // The temporary archive object is gone by the end of the condition, before the bar opens the
    // same file. Without the sample the test is skipped and does not fail.
    if (RESDATFILE(sample).status != 0) GTEST_SKIP() << "no sample archive at " << sample;

    TForm* window = bartest::MakeWindow(1024, 768);
    window->SetColor(10801789);
    auto* bar = new ControlPanel(window, sample);
    bar->SetParent(window);
    bar->Hide();
    bar->SetBounds(0, 768 - 96, 1024, 96);
    bartest::BuildAsTheWindowDoes(*bar, 2, true, true);
    bar->Show();
    // Building this way leaves a message up, so the controls must be restored before they can be
    // painted.
    bar->RestoreControls(true);
    bar->SetInfo(2, "00:03:25");
    bar->SetInfo(3, "00:26:35");
    bar->SetInfo(4, "2");
    bar->SetInfo(5, "7");
    bar->SetInfo(6, "1");
    bar->SetClockFill(0.65f);

    ASSERT_NE(bar->speaker->Picture()->Graphic(), nullptr);
    EXPECT_FALSE(bar->speaker->Picture()->Graphic()->Empty());
    for (TImage* segment : bar->clock->segments) {
        ASSERT_NE(segment->Picture()->Graphic(), nullptr);
        EXPECT_FALSE(segment->Picture()->Graphic()->Empty());
    }

    window->Show();
    const Raster face = window->Render();
    PaintToPng(*window, std::string(TVX_BINARY_DIR) + "/controlbar.png");
    // The button: black frame 3 wide around a white face, on the bar's colour.
    const ControlButton& dalej = *bar->buttons[ControlPanel::kDalej];
    const int y = bar->Top() + dalej.Top() + 20;
    // A frame 3 wide covers columns 1 to 3 of the button, so column 2 is frame and column 5 is
    // face. Three pixels past the right edge the bar shows again.
    EXPECT_EQ(face.Pixel(dalej.Left() + 2, y), 0xFF000000u);
    EXPECT_EQ(face.Pixel(dalej.Left() + 5, y), 0xFFFFFFFFu);
    EXPECT_EQ(face.Pixel(dalej.Left() + dalej.Width() + 3, y), ColorToArgb(13871749));

    bar->ShowBarMessage(ControlPanel::kMsgPrawidlowe);
    PaintToPng(*window, std::string(TVX_BINARY_DIR) + "/controlbar-message.png");
    const Raster message = window->Render();
    // This point lies inside the clock, which the message has hidden, so the bar's own colour must
    // show there. The window is rendered again because the first raster was taken before the
    // message.
    EXPECT_EQ(message.Pixel(bar->clock->Left() + 40, bar->Top() + 40), ColorToArgb(13871749));
}

}  // namespace
