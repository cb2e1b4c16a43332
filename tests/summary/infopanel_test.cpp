// The pause summary panel: where it sits, what it holds before it is filled, and the texts it
// shows for a results snapshot.
#include "summary/Infopanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/Cp1250.h"
#include "toolkit/Png.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"

namespace {

// Times are fractions of a day, so one second is 1/86400 and one minute 1/1440. Both constants
// turn readable test numbers into that unit.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;

// A full-screen window holding the panel, hidden, as the exercise window creates it.
class SummaryTest : public ::testing::Test {
protected:
    // The screen size is a parameter because the panel's place depends on it. The application is
    // initialised before the body runs, so the screen already has its size when the panel is
    // built.
    explicit SummaryTest(int screenWidth = 1024, int screenHeight = 768) : app(screenWidth, screenHeight) {
        window = new TForm(app.app);
        window->SetBounds(0, 0, screenWidth, screenHeight);
        // Any colour that differs from the button face would do; the painting test uses it to tell
        // the window from the panel.
        window->SetColor(10801789);
        panel = new InfoPanel(window);
        panel->SetParent(window);
        // Hidden at first, so that a test can see that filling the panel is what shows it.
        panel->Hide();
    }

    // Finds a label by name, including those inside the group boxes.
    TLabel& L(const std::string& name) { return Find<TLabel>(*panel, name); }

    HeadlessApp app;
    TForm* window = nullptr;
    InfoPanel* panel = nullptr;
};

// A snapshot with every field FillSummary reads set to something distinct.
TRN_RESULTS Snapshot() {
    TRN_RESULTS r;
    r.date = EncodeDate(2026, 3, 7) + EncodeTime(9, 41, 7, 0);
    r.workTime = 754 * kSecond;  // 00:12:34
    r.levelStart = 3;
    r.levelStop = 5;
    r.correct = 7;
    r.incorrect = 3;
    // 7 + 3 + 2 = 12 answers, from which the expected shares follow: 700 / 12 = 58.3, 300 / 12 =
    // 25 and 200 / 12 = 16.7, each cut to a whole number.
    r.timeExp = 2;
    r.total = 12;
    r.pausesUsed = 4;
    r.repetUsed = 14;
    r.correctionUsed = 1;
    return r;
}

// The labels that hold a value and read "Data" until the first filling. The other labels are fixed
// captions, which filling must leave alone. A new value label belongs in this list, or nothing
// checks that it gets filled.
const std::vector<std::string> kValueLabels = {
    "LDataZatrzymania", "LCzasUzyty",        "LCzasPozostaly",  "LLiczbaPrezentacji", "LPoziomPoczatkowy",
    "LPoziomAktualny",  "LLiczbaPrawidlowe", "LLiczbaBledne",   "LLiczbaOpoznione",   "LUdzialPrawidlowe",
    "LUdzialBledne",    "LUdzialOpoznione",  "LLiczbaPoprawek",
};

// An empty parent stands for the panel itself, otherwise it names a group box. Left and top count
// from that parent, so labels in different boxes can share the same position.
struct LabelCase {
    const char* name;
    const char* parent;
    int left, top;
    const char* text;  // UTF-8
    bool bold;
};
// Texts are those before any filling. Bold marks the title and the values. A share is made of
// three labels on one row: "(" at 120, the number at 126 and "%)" at 170, which leaves 44 pixels
// for the number.
const LabelCase kLabels[] = {
    {"LTytul", "", 8, 8, "Trening - podsumowanie", true},
    {"LZatrzymanie", "", 32, 40, "Zatrzymanie", false},
    {"LDataZatrzymania", "", 128, 40, "Data", true},
    {"LCzasTreningu", "", 32, 64, "Czas treningu", false},
    {"LCzasUzyty", "", 128, 64, "Data", true},
    {"LCzasDoKonca", "", 232, 64, "Czas do końca", false},
    {"LCzasPozostaly", "", 328, 64, "Data", true},
    {"LPrezentacje", "", 30, 208, "Liczba prezentacji dźwiękowych", false},
    {"LLiczbaPrezentacji", "", 260, 208, "Data", true},
    {"LPoczatkowy", "GBPoziom", 8, 16, "początkowy", false},
    {"LAktualny", "GBPoziom", 8, 36, "aktualny", false},
    {"LPoziomPoczatkowy", "GBPoziom", 104, 16, "Data", true},
    {"LPoziomAktualny", "GBPoziom", 104, 36, "Data", true},
    {"LPrawidlowe", "GBOdpowiedzi", 8, 16, "prawidłowe", false},
    {"LBledne", "GBOdpowiedzi", 8, 32, "błędne", false},
    {"LOpoznione", "GBOdpowiedzi", 8, 48, "opóźnione", false},
    {"LLiczbaPrawidlowe", "GBOdpowiedzi", 88, 16, "Data", true},
    {"LLiczbaBledne", "GBOdpowiedzi", 88, 32, "Data", true},
    {"LLiczbaOpoznione", "GBOdpowiedzi", 88, 48, "Data", true},
    {"LNawiasPrawidlowe", "GBOdpowiedzi", 120, 16, "(", false},
    {"LNawiasBledne", "GBOdpowiedzi", 120, 32, "(", false},
    {"LNawiasOpoznione", "GBOdpowiedzi", 120, 48, "(", false},
    {"LUdzialPrawidlowe", "GBOdpowiedzi", 126, 16, "Data", true},
    {"LUdzialBledne", "GBOdpowiedzi", 126, 32, "Data", true},
    {"LUdzialOpoznione", "GBOdpowiedzi", 126, 48, "Data", true},
    {"LProcentPrawidlowe", "GBOdpowiedzi", 170, 16, "%)", false},
    {"LProcentBledne", "GBOdpowiedzi", 170, 32, "%)", false},
    {"LProcentOpoznione", "GBOdpowiedzi", 170, 48, "%)", false},
    {"LPoprawek", "GBOdpowiedzi", 8, 80, "Poprawek", false},
    {"LLiczbaPoprawek", "GBOdpowiedzi", 96, 80, "Data", true},
};

TEST_F(SummaryTest, ThePanelKeepsThePlainPanelLookAndHoldsTwoGroupsAndThirtyLabels) {
    EXPECT_EQ(typeid(*panel), typeid(InfoPanel));
    EXPECT_EQ(panel->Width(), 457);
    EXPECT_EQ(panel->Height(), 230);
    EXPECT_EQ(panel->BevelOuter(), bvRaised);
    EXPECT_EQ(panel->BevelInner(), bvNone);
    EXPECT_EQ(panel->Color(), clBtnFace);
    EXPECT_EQ(panel->Caption(), "");

    // Components holds what the panel owns whatever the parent, so the labels inside the group
    // boxes are counted too. ControlList, used further down, holds the direct children alone.
    int labels = 0, groups = 0;
    for (int i = 0; i < panel->ComponentCount(); ++i) {
        if (dynamic_cast<TLabel*>(panel->Components(i))) ++labels;
        if (dynamic_cast<TGroupBox*>(panel->Components(i))) ++groups;
    }
    EXPECT_EQ(labels, 30);
    EXPECT_EQ(groups, 2);

    struct GroupCase {
        const char* name;
        const char* caption;
        TRect bounds;
    };
    // Bounds are left, top, right, bottom within the panel: {24, 88, 209, 145} is a box 185 wide
    // and 57 high.
    for (const GroupCase& g : {GroupCase{"GBPoziom", "Poziom", {24, 88, 209, 145}},
                               GroupCase{"GBOdpowiedzi", "Odpowiedzi", {232, 88, 437, 193}}}) {
        SCOPED_TRACE(g.name);
        auto& box = Find<TGroupBox>(*panel, g.name);
        EXPECT_EQ(box.Parent(), panel);
        EXPECT_EQ(box.Caption(), g.caption);
        EXPECT_EQ(box.BoundsRect(), g.bounds);
        EXPECT_EQ(box.Font()->Name(), "MS Sans Serif");
        EXPECT_EQ(box.Font()->Height(), -11);
    }
    // Tab order follows creation order among the panel's windowed children.
    std::vector<std::string> windowed;
    // Labels have no window of their own and take no part in the tab order, so the filter leaves
    // just the two group boxes.
    for (TControl* c : panel->ControlList())
        if (c->IsWindowed()) windowed.push_back(c->Name());
    EXPECT_EQ(windowed, (std::vector<std::string>{"GBPoziom", "GBOdpowiedzi"}));
}

TEST_F(SummaryTest, EveryLabelSitsAtItsPlaceInItsOwnFontAndSizesItselfToItsText) {
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(c.name);
        TLabel& l = L(c.name);
        // The cast gives both branches of the conditional a common pointer type; a group box and
        // the panel class do not convert to each other.
        const TWinControl* parent = *c.parent ? static_cast<TWinControl*>(&Find<TGroupBox>(*panel, c.parent)) : panel;
        EXPECT_EQ(l.Parent(), parent);
        EXPECT_EQ(l.Left(), c.left);
        EXPECT_EQ(l.Top(), c.top);
        EXPECT_EQ(l.Caption(), Pl(c.text));
        EXPECT_TRUE(l.AutoSize());
        // With its own font a label keeps its look when the font of its parent changes.
        EXPECT_FALSE(l.ParentFont());
        EXPECT_EQ(l.Font()->Name(), "MS Sans Serif");
        // A negative height measures the characters without the extra leading. 8 points at 96
        // pixels per inch make 8 x 96 / 72 = 10.67, rounded to 11, so height and size describe the
        // same font.
        EXPECT_EQ(l.Font()->Height(), -11);
        EXPECT_EQ(l.Font()->Size(), 8);
        EXPECT_EQ(l.Font()->Color(), clWindowText);
        // Masks out the bold bit, so other style bits would not disturb the comparison.
        EXPECT_EQ((l.Font()->Style() & fsBold) != 0, c.bold);
    }
    // Auto-sizing: a longer text makes a wider label, and a bold text is wider than a plain one.
    EXPECT_GT(L("LPrezentacje").Width(), L("LCzasTreningu").Width());
    TLabel& value = L("LLiczbaPoprawek");
    // Measured before the caption changes, because auto-sizing alters the width at once. The new
    // text equals the caption of LPoprawek, so the two labels differ in weight alone and the wider
    // one must be the bold one.
    const int dataWidth = value.Width();
    value.SetCaption("Poprawek");
    EXPECT_GT(value.Width(), L("LPoprawek").Width());
    EXPECT_GT(value.Width(), dataWidth);
}

// Centred horizontally, lifted by 13 % of the screen height above the bottom, truncated.
struct PlaceCase {
    // For 1024 x 768 the left is (1024 - 457) / 2 = 283.5, cut to 283, and the top is 768 - 230 -
    // 99.84 = 438.16, cut to 438; 457 and 230 are the panel's width and height.
    int screenWidth, screenHeight, left, top;
};
class SummaryPlaceTest : public SummaryTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
    // GetParam is static in GoogleTest, so it can be called here although the parameter interface,
    // the second base, is not constructed yet.
    SummaryPlaceTest() : SummaryTest(GetParam().screenWidth, GetParam().screenHeight) {}
};
TEST_P(SummaryPlaceTest, ThePanelIsPlacedFromTheScreenSize) {
    EXPECT_EQ(panel->Left(), GetParam().left);
    EXPECT_EQ(panel->Top(), GetParam().top);
}
// The double nearest 0.13 lies a little above it; kept in extended precision, the product for a
// screen height that is a multiple of 100 is a hair over a whole number, so the top is one less.
INSTANTIATE_TEST_SUITE_P(Screens, SummaryPlaceTest,
                         ::testing::Values(PlaceCase{1024, 768, 283, 438},   // 538 - 99.84
                                           PlaceCase{800, 600, 171, 291},    // 370 - 78.0000...03
                                           PlaceCase{1440, 900, 491, 552},   // 670 - 117.0000...04
                                           PlaceCase{1600, 1200, 571, 813},  // 970 - 156.0000...05
                                           PlaceCase{1280, 1024, 411, 660},  // 794 - 133.12
                                           PlaceCase{1366, 768, 454, 438}, PlaceCase{1920, 1080, 731, 709}),
                         [](const ::testing::TestParamInfo<PlaceCase>& p) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and needs each to be unique, hence forms such as "1024x768".
                             return std::to_string(p.param.screenWidth) + "x" + std::to_string(p.param.screenHeight);
                         });

TEST_F(SummaryTest, FillingWritesEveryValueLabelAndShowsThePanel) {
    EXPECT_FALSE(panel->Visible());
    // A limit of 30 minutes less the 00:12:34 used leaves the 00:17:26 expected below.
    panel->FillSummary(Snapshot(), 30 * kMinute);
    EXPECT_TRUE(panel->Visible());

    // The presentations label takes repetUsed, 14, and not the total of 12 answers. Shares are
    // written with a decimal comma and carry no per cent sign, since that has its own label.
    const std::pair<const char*, const char*> expected[] = {
        {"LDataZatrzymania", "2026-03-07 09:41:07"},
        {"LCzasUzyty", "00:12:34"},
        {"LCzasPozostaly", "00:17:26"},
        {"LPoziomPoczatkowy", "3"},
        {"LPoziomAktualny", "5"},
        {"LLiczbaPrezentacji", "14"},
        {"LLiczbaPoprawek", "1"},
        {"LLiczbaPrawidlowe", "7"},
        {"LLiczbaBledne", "3"},
        {"LLiczbaOpoznione", "2"},
        {"LUdzialPrawidlowe", "58,00"},
        {"LUdzialBledne", "25,00"},
        {"LUdzialOpoznione", "16,00"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(L(name).Caption(), text) << name;
    // The captions are left as they were.
    EXPECT_EQ(L("LPrezentacje").Caption(), Pl("Liczba prezentacji dźwiękowych"));
    EXPECT_EQ(L("LNawiasBledne").Caption(), "(");
}

// The shares are in the order correct, wrong, delayed, the same as the counts.
struct ShareCase {
    int correct, wrong, delayed;
    const char* shares[3];
};
// As each share is cut separately, the three need not add up to 100: three equal counts give 33 +
// 33 + 33 = 99.
const ShareCase kShares[] = {
    {0, 0, 0, {"0,00", "0,00", "0,00"}},     // no answer yet: divided by 1
    {2, 1, 0, {"66,00", "33,00", "0,00"}},   // truncated, not rounded
    {7, 3, 2, {"58,00", "25,00", "16,00"}},  // 58.3, 25, 16.7
    {1, 0, 0, {"100,00", "0,00", "0,00"}},
    {0, 2, 1, {"0,00", "66,00", "33,00"}},
    {1, 1, 1, {"33,00", "33,00", "33,00"}},
    {2147483647, 0, 0, {"100,00", "0,00", "0,00"}},  // count x 100 must not overflow
};

TEST_F(SummaryTest, SharesAreWholePerCentOfAllAnswersWithTwoZeroDecimals) {
    for (const ShareCase& c : kShares) {
        SCOPED_TRACE(testing::Message() << c.correct << "/" << c.wrong << "/" << c.delayed);
        // The snapshot's total of 12 stays in place while the three counts change, so the divisor
        // has to be the sum of the counts: 2 correct and 1 wrong give 200 / 3 = 66, where the
        // total would give 16.
        TRN_RESULTS r = Snapshot();
        r.correct = c.correct;
        r.incorrect = c.wrong;
        r.timeExp = c.delayed;
        panel->FillSummary(r, 30 * kMinute);
        EXPECT_EQ(L("LUdzialPrawidlowe").Caption(), c.shares[0]);
        EXPECT_EQ(L("LUdzialBledne").Caption(), c.shares[1]);
        EXPECT_EQ(L("LUdzialOpoznione").Caption(), c.shares[2]);
        EXPECT_EQ(L("LLiczbaPrawidlowe").Caption(), IntToStr(c.correct));
        // Even "100,00" ends before the "%)" that closes its row.
        for (size_t i = 0; i < 3; ++i) EXPECT_LE(panel->LUdzial[i]->BoundsRect().Right, panel->LProcent[i]->Left());
    }
}

// One row gives the limit, the time used and both texts they lead to.
struct TimeCase {
    int limitMinutes;  // the setting; 60 and more give one hour
    double usedSeconds;
    const char* used;
    const char* left;
};
const TimeCase kTimes[] = {
    {60, 754, "00:12:34", "00:47:26"},                                        // one hour minus the time used
    {60, 0, "00:00:00", "01:00:00"},    {5, 299.6, "00:04:59", "00:00:00"},   // the fractions of a second are dropped
    {30, 1800, "00:30:00", "00:00:00"}, {30, 1925, "00:32:05", "-00:02:05"},  // overrun: the magnitude after a minus
    {5, 300.4, "00:05:00", "00:00:00"},                                       // an overrun below a second shows no sign
};

TEST_F(SummaryTest, TheTimeLeftIsTheLimitMinusTheTimeUsed) {
    for (const TimeCase& c : kTimes) {
        SCOPED_TRACE(testing::Message() << c.limitMinutes << " min, " << c.usedSeconds << " s");
        TRN_RESULTS r = Snapshot();
        r.workTime = c.usedSeconds * kSecond;
        // FillSummary takes the finished limit as a fraction of a day, so the step from the
        // setting in minutes to that fraction is done here, with 60 and above giving 1/24.
        const double limit = c.limitMinutes >= 60 ? 1.0 / 24.0 : c.limitMinutes * kMinute;
        panel->FillSummary(r, limit);
        EXPECT_EQ(L("LCzasUzyty").Caption(), c.used);
        EXPECT_EQ(L("LCzasPozostaly").Caption(), c.left);
    }
}

TEST_F(SummaryTest, EachFillReplacesEveryValueAndNoneIsLeftUnfilled) {
    // A control counts as showing when its parents are shown too, so the window has to be visible
    // for the checks after the filling.
    window->Show();
    for (const std::string& name : kValueLabels) EXPECT_EQ(L(name).Caption(), "Data") << name;

    // The first filling leaves non-zero values everywhere, so the zeros expected after the second
    // show that no old value survives.
    panel->FillSummary(Snapshot(), 30 * kMinute);
    // Just the date and the start level are set. The zeros below come from the defaults of the
    // other fields, among them the reached level, which is shown as 0 rather than as the start
    // level.
    TRN_RESULTS fresh;  // a pause before any answer
    fresh.date = EncodeDate(2026, 3, 7) + EncodeTime(10, 0, 0, 0);
    fresh.levelStart = 1;
    panel->FillSummary(fresh, 30 * kMinute);

    ASSERT_TRUE(panel->Showing());
    for (const std::string& name : kValueLabels) {
        SCOPED_TRACE(name);
        EXPECT_NE(L(name).Caption(), "Data");
        EXPECT_TRUE(L(name).Showing());
    }
    EXPECT_EQ(L("LDataZatrzymania").Caption(), "2026-03-07 10:00:00");
    EXPECT_EQ(L("LCzasUzyty").Caption(), "00:00:00");
    EXPECT_EQ(L("LCzasPozostaly").Caption(), "00:30:00");
    EXPECT_EQ(L("LPoziomAktualny").Caption(), "0");
    EXPECT_EQ(L("LLiczbaPrezentacji").Caption(), "0");
    EXPECT_EQ(L("LLiczbaPrawidlowe").Caption(), "0");
    EXPECT_EQ(L("LUdzialBledne").Caption(), "0,00");
}

// Counts the pixels inside a control's bounds (form coordinates) that differ from the panel face.
int InkIn(const Raster& r, const TControl& c) {
    const TPoint o = c.ClientOrigin();
    // The face is a system colour, so it is turned into a pixel value before it is compared with
    // the raster.
    const uint32_t face = ColorToArgb(clBtnFace);
    // Any differing pixel counts, smoothed edges included, so 0 means that nothing visible was
    // drawn there. The right and bottom edges are exclusive.
    int ink = 0;
    for (int y = o.Y; y < o.Y + c.Height(); ++y)
        for (int x = o.X; x < o.X + c.Width(); ++x)
            if (r.Pixel(x, y) != face) ++ink;
    return ink;
}

// The panel's part of the window, with a margin of the window around it, for looking at.
Raster PanelWithMargin(const Raster& r, const TControl& panel) {
    // The copy reads this many pixels beyond the panel on each side, so the panel must lie at
    // least that far inside the window. At 1024 x 768 it spans 283 to 740 across and 438 to 668
    // down.
    constexpr int kMargin = 8;
    Raster out(panel.Width() + 2 * kMargin, panel.Height() + 2 * kMargin);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x)
            out.SetPixel(x, y, r.Pixel(panel.Left() - kMargin + x, panel.Top() - kMargin + y));
    return out;
}

TEST_F(SummaryTest, ThePaintedPanelShowsEveryLabelOnTheButtonFace) {
    window->Show();
    // Filling comes before rendering because it both writes the values and makes the panel
    // visible.
    panel->FillSummary(Snapshot(), 30 * kMinute);
    const Raster r = window->Render();
    // The picture is written when the environment variable holds a path; the checks below run
    // either way.
    if (const char* path = std::getenv("TVX_SUMMARY_PNG")) SavePng(PanelWithMargin(r, *panel), path);

    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(c.name);
        TLabel& l = L(c.name);
        // Inside the panel and its group box, so nothing is clipped away.
        const TPoint o = l.ClientOrigin();
        // A group box's bounds count from the panel, while the label's origin is in window
        // coordinates, so the panel's position is subtracted before the two are compared.
        const TRect area = *c.parent ? Find<TGroupBox>(*panel, c.parent).BoundsRect() : TRect{0, 0, 457, 230};
        EXPECT_GE(o.X - panel->Left(), area.Left);
        EXPECT_LE(o.X - panel->Left() + l.Width(), area.Right);
        EXPECT_LE(o.Y - panel->Top() + l.Height(), area.Bottom);
        // At least one pixel must differ from the face, so a label that is placed correctly but
        // painted blank, or in the face colour, fails.
        EXPECT_GT(InkIn(r, l), 0);
    }
    // The panel covers the window's green where it lies, and not elsewhere.
    EXPECT_EQ(r.Pixel(panel->Left() + 200, panel->Top() + 30), ColorToArgb(clBtnFace));
    EXPECT_EQ(r.Pixel(panel->Left() - 1, panel->Top() + 30), ColorToArgb(10801789));
}

}  // namespace
