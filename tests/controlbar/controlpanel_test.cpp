// The control bar as the exercise window drives it: its buttons' painting and colours, the large
// messages, the hidden marks of the speaker and the clock, the handlers, the cursor and the
// information rows' modes and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controlbar/Cclockmsz.h"
#include "controlbar/Untcontrolpanel.h"
#include "tests/controlbar/BarTestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Testing.h"

namespace {

using bartest::TempDir;

// Checks the bar through its public fields and calls. BarTest writes a fixture archive, shows a
// window and places a bar on it. A test then calls Build to fill the bar, drives it, and reads
// back the child list, the pointers the bar keeps and the controls' properties. ShowBarMessage
// hides what Build made and RestoreControls brings it back, so many tests depend on that order.
// The two ControlButtonPaint tests need no bar: they paint a lone button into a raster and read
// its pixels. TColor keeps red in the low byte, so 255 is red and 16711680 (0xFF0000) is blue.
constexpr TColor kGreen = 32768, kRed = 255, kBlue = 16711680;

// A bar 1024 x 96 at the bottom of a shown 1024 x 768 window, on a fixture archive with the speaker
// and every clock piece.
class BarTest : public ::testing::Test {
protected:
    // The order matters: the archive must be on disk before the bar is made with its path, and the
    // window must exist to be the bar's owner and parent. The top of 672 plus the height of 96
    // gives 768, the window's bottom edge.
    BarTest() {
        archivePath = dir.WriteArchive(bartest::BarPieces());
        window = bartest::MakeWindow(1024, 768);
        window->Show();
        bar = bartest::PlaceBar(window, archivePath, 0, 672, 1024, 96);
    }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // constructor body, which makes the window and the bar, already has a running application.
    HeadlessApp app;
    TempDir dir{"tvx_bar"};
    std::string archivePath;
    TForm* window = nullptr;
    ControlPanel* bar = nullptr;
};

// Nothing is on the bar until Build is called. The colour 13871749 is 0xD3AA85, that is blue 211,
// green 170 and red 133. The archive status of 0 belongs to the fixture archive, which was opened
// from an existing path.
TEST_F(BarTest, ANewBarIsEmptyWithItsDefaults) {
    EXPECT_EQ(bar->ControlCount(), 0);
    EXPECT_EQ(bar->Color(), 13871749);
    EXPECT_EQ(bar->BevelWidth(), 1);
    EXPECT_EQ(bar->BevelInner(), bvRaised);
    EXPECT_EQ(bar->BevelOuter(), bvSpace);
    EXPECT_FALSE(bar->messageBold);
    EXPECT_FALSE(bar->buttonsBold);
    EXPECT_TRUE(bar->infoOn);
    EXPECT_EQ(bar->infoMode, 1);
    EXPECT_FLOAT_EQ(bar->margin, 0.06f);
    EXPECT_EQ(bar->archive.status, 0);
}

// The controls are still created and just lack a graphic, so code using the speaker or the clock
// needs no separate path for a failed archive. The clock also goes on counting: a fill of 0.5 of
// 60 steps gives frame 30 without a picture to show for it.
TEST_F(BarTest, AnArchiveThatCannotBeOpenedLeavesTheSpeakerAndClockWithoutPictures) {
    ControlPanel* blind = bartest::PlaceBar(window, dir.Path() + "/missing.dat", 0, 0, 1024, 96);
    blind->Build(2, true, true, 50, false, false);
    ASSERT_NE(blind->speaker, nullptr);
    ASSERT_NE(blind->clock, nullptr);
    EXPECT_EQ(blind->speaker->Picture()->Graphic(), nullptr);
    EXPECT_EQ(blind->clock->segments[0]->Picture()->Graphic(), nullptr);
    blind->SetClockFill(0.5f);
    EXPECT_EQ(blind->clock->frameIndex, 30);
}

// ---- Painting a button ------------------------------------------------------------------------

struct FrameCase {
    // The width given to the button, not the inset: the frame begins at half of it, rounded down.
    int frameWidth;
    TColor frameColor;
    // Colours along the middle row from x = 0: 'B' background, 'F' frame, 'C' button colour.
    const char* row;
};

// The frame starts at frameWidth / 2 in whole pixels and is frameWidth wide: 3 / 2 = 1 gives
// pixels 1 to 3, and 4 / 2 = 2 gives pixels 2 to 5. With width 1 the frame is pixel 0, and pixels
// 1 and 2 stay background before the fill shows at 3.
const FrameCase kFrames[] = {
    {1, 0, "FBBCCC"},       // frame at 0..0, the fill starts at 3
    {3, kRed, "BFFFCC"},    // w = 1: frame 1..3
    {4, kBlue, "BBFFFFC"},  // w = 2: frame 2..5
};

// Row 10 of a button 20 high crosses just the left and right sides of the frame, so one row of
// letters describes a whole cross-section. The fill has three different colour bytes, so swapping
// red and blue on the way from TColor to ARGB would be noticed.
TEST(ControlButtonPaint, FrameWidthAndColourAndTheFillInsideTheMargin) {
    HeadlessApp app;
    constexpr uint32_t kBackground = 0xFF102030;
    constexpr TColor kFill = 0x00C0FFEE;
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.frameWidth);
        TPanel parent(nullptr);
        auto* b = new ControlButton(&parent);
        b->SetParent(&parent);
        // The size and colour are read before the test sets its own, so these are the
        // constructor's defaults.
        EXPECT_EQ(b->Width(), 100);
        EXPECT_EQ(b->Height(), 20);
        EXPECT_EQ(b->Color(), clBtnFace);
        b->SetBounds(0, 0, 40, 20);
        b->SetColor(kFill);
        b->frameWidth = c.frameWidth;
        b->frameColor = c.frameColor;
        // The raster is filled beforehand with a colour the button does not use; a pixel that
        // still has it was left unpainted by the button.
        Raster r(40, 20, kBackground);
        PaintControlTree(*b, r, {0, 0}, {0, 0, 40, 20});
        const std::string row = c.row;
        for (size_t x = 0; x < row.size(); ++x) {
            const uint32_t expected = row[x] == 'B' ? kBackground : ColorToArgb(row[x] == 'F' ? c.frameColor : kFill);
            EXPECT_EQ(r.Pixel(static_cast<int>(x), 10), expected) << "x = " << x;
            // The frame is symmetric: the same from the right edge.
            EXPECT_EQ(r.Pixel(39 - static_cast<int>(x), 10), expected) << "x = " << 39 - x;
        }
    }
}

// The two fonts get different colours to tell which one is drawn with: blue ink must come from the
// canvas font, and any red ink would come from the control's own font. This is why code that
// recolours a button has to reach the canvas font too.
TEST(ControlButtonPaint, TheCaptionIsCentredInTheCanvasFont) {
    HeadlessApp app;
    TPanel parent(nullptr);
    auto* b = new ControlButton(&parent);
    b->SetParent(&parent);
    b->SetBounds(0, 0, 120, 40);
    b->SetColor(clWhite);
    b->SetCaption("DALEJ");
    b->Font()->SetColor(kRed);  // not used for the caption
    b->Canvas()->Font.SetName("Arial");
    b->Canvas()->Font.SetSize(14);
    b->Canvas()->Font.SetColor(kBlue);
    Raster r(120, 40, 0xFF000000);
    PaintControlTree(*b, r, {0, 0}, {0, 0, 120, 40});

    // The extremes start outside the raster, so the first inked pixel replaces both of them.
    int minX = 120, maxX = -1, reddish = 0, bluish = 0;
    // Four pixels are skipped on each side to keep the frame out of the ink counts and out of the
    // measured extent.
    for (int y = 4; y < 36; ++y)
        for (int x = 4; x < 116; ++x) {
            const uint32_t p = r.Pixel(x, y);
            if (p == 0xFFFFFFFF) continue;
            // Raster pixels are ARGB, so red sits in bits 16 to 23 here, the reverse of TColor.
            // The margin of 40 in the comparisons below leaves out nearly neutral pixels at the
            // edges of the letters.
            const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            if (blue > red + 40 && blue > green + 40) ++bluish;
            if (red > blue + 40) ++reddish;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    EXPECT_GT(bluish, 20);
    EXPECT_EQ(reddish, 0);
    // The ink of "DALEJ" has no side bearings to speak of, so it is centred like its cell.
    EXPECT_NEAR((minX + maxX + 1) / 2.0, 60.0, 2.0);
}

// ---- Button colours, frames, fonts ----------------------------------------------------------

struct FontColourCase {
    // The layout number passed to Build, which decides which named buttons exist.
    int kind;
    const char* name;
    TColor colour;
};

// Layout 10 makes the first three buttons, 13 the next four and 2 makes PDalej. The last two rows
// name buttons that the test adds itself, and those expect the default passed to
// SetButtonFontColors.
const FontColourCase kFontColours[] = {
    {10, "PTak", kGreen},     {10, "PNie", kRed},        {10, "PGotowe", kBlue}, {13, "PDobrze", kGreen},
    {13, "PZle", kRed},       {13, "PMinalCzas", kBlue}, {13, "PNext", kBlue},   {2, "PDalej", kBlue},
    {2, "PInny", 0x00123456}, {2, "", 0x00123456},
};

TEST_F(BarTest, ButtonFontColoursGoByTheButtonsNames) {
    for (const FontColourCase& c : kFontColours) {
        SCOPED_TRACE(std::string(c.name) + " in kind " + std::to_string(c.kind));
        bar->Build(c.kind, false, false, 30, false, false);
        // Buttons of other names get the default colour.
        auto* other = new ControlButton(bar);
        // Just the PInny case names the extra button; in the others it stays nameless. It is
        // therefore what the search below finds for the empty name, and it cannot be mistaken for
        // a button that has a fixed colour.
        other->SetName(std::string(c.name) == "PInny" ? "PInny" : "");
        other->SetParent(bar);
        bar->SetButtonFontColors(0x00123456);
        ControlButton* b = nullptr;
        for (TControl* child : bar->ControlList())
            if (auto* cb = dynamic_cast<ControlButton*>(child); cb && cb->Name() == c.name) b = cb;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Font()->Color(), c.colour);
        // Both fonts are compared because the caption is painted with the canvas font, so setting
        // the control's font alone would not show on screen.
        EXPECT_EQ(b->Canvas()->Font.Color(), c.colour);
    }
}

TEST_F(BarTest, ColourAndFrameWidthReachEveryButtonAndNothingElse) {
    bar->Build(13, true, true, 50, false, false);
    // Read after Build and before the button calls, so that the later comparison can show the
    // panel was left alone.
    const TColor infoColour = bar->infoPanel->Color();
    bar->SetButtonColor(16777215);
    bar->SetButtonFrameWidth(3);
    int buttons = 0;
    for (TControl* child : bar->ControlList())
        if (auto* b = dynamic_cast<ControlButton*>(child)) {
            ++buttons;
            EXPECT_EQ(b->Color(), 16777215);
            EXPECT_EQ(b->frameWidth, 3);
            EXPECT_EQ(b->frameColor, 0);
        }
    // Layout 13 has PDobrze, PZle, PMinalCzas and PNext. The count also keeps the loop from
    // passing without having met a button.
    EXPECT_EQ(buttons, 4);
    EXPECT_EQ(bar->infoPanel->Color(), infoColour);
    EXPECT_EQ(bar->Color(), 13871749);
}

// ---- Messages ---------------------------------------------------------------------------------

struct MessageCase {
    int kind;
    const char* text;  // UTF-8
    TColor colour;
    // Whether the label itself is shown; the bar's other controls are hidden for each of the kinds
    // listed.
    bool visible;
};

// Kind 5 makes the label but keeps it hidden, which leaves the bar blank. Kind 9 has no text of
// its own: it gets the request to correct, in the font's default colour, and is shown.
const MessageCase kMessages[] = {
    {0, "DOBRZE", kGreen, true},
    {1, "ŹLE", kRed, true},
    {2, "MINĄŁ CZAS", 0, true},
    {3, "PROSZĘ POPRAWIĆ", 0, true},
    {4, "PRAWIDŁOWE WYKONANIE", 0, true},
    {5, "PROSZĘ POPRAWIĆ", TFont().Color(), false},
    {9, "PROSZĘ POPRAWIĆ", TFont().Color(), true},
};

// The messages follow each other with no RestoreControls between them, so each call has to replace
// the label left by the one before. The size is compared across kinds because it is fitted to one
// fixed text and not to the text being shown.
TEST_F(BarTest, EachMessageHidesTheBarAndShowsItsTextCentredInOneSize) {
    bar->Build(2, true, true, 50, true, true);
    // Negative until the first message gives the size that the others must match.
    int sharedSize = -1;
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(c.kind);
        bar->ShowBarMessage(c.kind);
        TLabel* label = bar->messageLabel;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Parent(), bar);
        for (TControl* child : bar->ControlList())
            if (child != label) {
                EXPECT_FALSE(child->Visible()) << child->Name();
            }
        EXPECT_EQ(label->Caption(), Pl(c.text));
        EXPECT_EQ(label->Font()->Color(), c.colour);
        EXPECT_EQ(label->Visible(), c.visible);
        EXPECT_EQ(label->Font()->Name(), "Arial");
        EXPECT_EQ(label->Font()->Style(), TFontStyles(fsBold));
        EXPECT_EQ(label->Left(), (1024 - label->Width()) / 2);
        EXPECT_EQ(label->Top(), (96 - label->Height()) / 2);
        if (sharedSize < 0) sharedSize = label->Font()->Size();
        EXPECT_EQ(label->Font()->Size(), sharedSize);
    }
    // One label at a time.
    int labels = 0;
    // Counts the bar's direct children, so the labels inside the information panel are not
    // included.
    for (TControl* child : bar->ControlList()) labels += dynamic_cast<TLabel*>(child) ? 1 : 0;
    EXPECT_EQ(labels, 1);
}

// Proves a maximum from two sides: at the chosen size the text is below both limits, and one size
// larger it reaches at least one of them. Bold is passed through Build, as wider letters may lower
// the size that fits.
TEST_F(BarTest, TheMessageSizeIsTheLargestAtWhichTheLongestRequestStillFits) {
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold);
        bar->Build(2, false, false, 30, bold, false);
        bar->ShowBarMessage(0);
        const int size = bar->messageLabel->Font()->Size();
        // 0.58 of 1024 x 96 with the margin 0.06: 1024 - 430.08 and 96 - 40.32.
        const int wMax = 593, hMax = 55;
        // A label without an owner or parent that measures itself from its caption and font, so
        // the limits are checked independently of the bar's own fitting.
        TLabel probe(nullptr);
        probe.Font()->SetName("Arial");
        probe.Font()->SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
        probe.SetCaption(Pl("PROSZĘ POPRAWIĆ"));
        probe.Font()->SetSize(size);
        EXPECT_TRUE(probe.Width() < wMax && probe.Height() < hMax) << probe.Width() << " x " << probe.Height();
        probe.Font()->SetSize(size + 1);
        EXPECT_FALSE(probe.Width() < wMax && probe.Height() < hMax) << probe.Width() << " x " << probe.Height();
    }
}

// The bar remembers its last fitting; a message after the bar was resized or moved to another
// screen resolution must be fitted to what the bar is now.
TEST_F(BarTest, EachMessageIsFittedToTheBarAsItIsNow) {
    struct Case {
        int width, height;
        bool bold;
        int ppi;
    };
    // The sequence aims at a remembered fitting. Row 2 repeats row 1, row 5 changes the height
    // alone, row 7 the bold flag alone and row 9 the resolution alone. A size remembered without
    // one of these would be carried over wrongly into that row.
    const Case cases[] = {{1024, 96, false, 96}, {1024, 96, false, 96},  {640, 60, false, 96},
                          {1024, 96, false, 96}, {1024, 40, false, 96},  {400, 96, false, 96},
                          {400, 96, true, 96},   {1024, 96, false, 120}, {1024, 96, false, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.bold ? " bold" : "") << " at " << c.ppi);
        // Must come before ShowBarMessage, and before the probe is measured, since the same point
        // size covers more pixels at 120 per inch than at 96.
        SetGraphicsPixelsPerInch(c.ppi);
        bar->SetBounds(0, 768 - c.height, c.width, c.height);
        // Set directly on the bar without another Build, so the message has to read the flag at
        // the time it is shown.
        bar->messageBold = c.bold;
        bar->ShowBarMessage(ControlPanel::kMsgDobrze);
        const int size = bar->messageLabel->Font()->Size();
        // The stored float margin is slightly under 0.06, and that decides a case: for width 400
        // seven margins come to 167.999996, leaving 232.000004, which is cut to 232. Multiplying
        // in long double keeps this small difference.
        const int wMax = static_cast<int>(c.width - 7.0L * bar->margin * c.width);
        const int hMax = static_cast<int>(c.height - 7.0L * bar->margin * c.height);
        TLabel probe(nullptr);
        probe.Font()->SetName("Arial");
        probe.Font()->SetStyle(c.bold ? TFontStyles(fsBold) : TFontStyles(0));
        probe.SetCaption(Pl("PROSZĘ POPRAWIĆ"));
        probe.Font()->SetSize(size);
        EXPECT_TRUE(probe.Width() < wMax && probe.Height() < hMax) << "size " << size;
        probe.Font()->SetSize(size + 1);
        EXPECT_FALSE(probe.Width() < wMax && probe.Height() < hMax) << "size " << size;
        // The label is as large as its own text, in the middle of the bar.
        probe.Font()->SetSize(size);
        // The probe keeps the fitted font and takes the text really shown. The fit is made with
        // the long request, but the label's own size comes from the shorter word.
        probe.SetCaption(Pl("DOBRZE"));
        const TLabel& label = *bar->messageLabel;
        EXPECT_TRUE(label.AutoSize());
        EXPECT_EQ(label.Width(), probe.Width());
        EXPECT_EQ(label.Height(), probe.Height());
        EXPECT_EQ(label.Left(), (c.width - label.Width()) / 2);
        EXPECT_EQ(label.Top(), (c.height - label.Height()) / 2);
    }
    // The resolution is set by a free function and not on the bar, so it is put back for whatever
    // runs next.
    SetGraphicsPixelsPerInch(96);
}

// Shows the two ways to end a message. RestoreControls frees the label and shows the controls
// again, while RemoveBarMessage frees the label and leaves them hidden, so a caller of the latter
// still has to bring them back.
TEST_F(BarTest, RestoringBringsTheControlsBackAndFreesTheMessage) {
    bartest::BuildAsTheWindowDoes(*bar, 2, true, true);
    for (TControl* child : bar->ControlList())
        if (child != bar->messageLabel) {
            EXPECT_FALSE(child->Visible());
        }
    bar->RestoreControls(false);
    EXPECT_EQ(bar->messageLabel, nullptr);
    for (TControl* child : bar->ControlList()) EXPECT_TRUE(child->Visible());
    bar->ShowBarMessage(1);
    bar->RemoveBarMessage();
    EXPECT_EQ(bar->messageLabel, nullptr);
    for (TControl* child : bar->ControlList()) EXPECT_FALSE(child->Visible());
}

// A control hidden by HideSpeaker or HideClock must be told apart from one hidden for a message.
// RestoreControls(false) respects those marks and brings back the rest, whichever message came
// between.
TEST_F(BarTest, HiddenMarksOfTheSpeakerAndClockSurviveAMessage) {
    bar->Build(2, true, true, 50, false, false);
    bar->HideSpeaker();
    EXPECT_FALSE(bar->speaker->Visible());
    bar->ShowBarMessage(0);
    bar->RestoreControls(false);
    EXPECT_FALSE(bar->speaker->Visible());
    EXPECT_TRUE(bar->clock->Visible());
    EXPECT_TRUE(bar->buttons[ControlPanel::kDalej]->Visible());

    bar->HideClock();
    bar->ShowBarMessage(1);
    bar->RestoreControls(false);
    EXPECT_FALSE(bar->clock->Visible());
    // ShowClock removes the clock's mark as well as showing it, which is why the clock returns
    // after the next message while the speaker stays hidden.
    bar->ShowClock();
    EXPECT_TRUE(bar->clock->Visible());
    bar->ShowBarMessage(1);
    bar->RestoreControls(false);
    EXPECT_TRUE(bar->clock->Visible());
    EXPECT_FALSE(bar->speaker->Visible());

    // Passing true shows the marked controls too and clears their marks: the message and plain
    // restore that follow bring the speaker back with no further ShowSpeaker.
    bar->RestoreControls(true);
    EXPECT_TRUE(bar->speaker->Visible());
    bar->ShowBarMessage(2);
    bar->RestoreControls(false);
    EXPECT_TRUE(bar->speaker->Visible());
}

// Mode 0 leaves out the information panel and layout 2 has one button, so the speaker, the clock,
// the panel and PTak are all absent. Callers may therefore call these without asking what the
// layout holds; 42 is a handler number that matches no control.
TEST_F(BarTest, OperationsOnControlsTheLayoutLacksDoNothing) {
    bar->SetInfoMode(0);
    bar->Build(2, false, false, 30, false, false);
    bar->HideSpeaker();
    bar->ShowSpeaker();
    bar->HideClock();
    bar->ShowClock();
    bar->SetClockFill(0.2f);
    bar->SetInfo(2, "00:01:00");
    bar->SetHandler(ControlPanel::hSpeaker, [](TObject*) {});
    bar->SetHandler(ControlPanel::hTak, [](TObject*) {});
    bar->SetHandler(42, [](TObject*) {});
    EXPECT_EQ(bar->ControlCount(), 1);
    EXPECT_EQ(bar->speaker, nullptr);
    EXPECT_EQ(bar->clock, nullptr);
}

TEST_F(BarTest, SetClockFillReachesTheClock) {
    bar->Build(2, false, true, 40, false, false);
    bar->SetClockFill(20.0f / 60);
    EXPECT_EQ(bar->clock->frameIndex, 20);
    // The frame number is written in hexadecimal in the picture's name: frame 20 is 14, and the 6
    // before it is the segment.
    EXPECT_EQ(bar->clock->segmentNames[6], "std\\clock_6_14.bmp");
}

// ---- Handlers and cursor ------------------------------------------------------------------------

TEST_F(BarTest, HandlersAttachToTheirControls) {
    struct HandlerCase {
        int buildKind;
        int handlerKind;
        const char* name;  // "" for the speaker
    };
    const HandlerCase cases[] = {
        {13, ControlPanel::hDobrze, "PDobrze"},
        {13, ControlPanel::hZle, "PZle"},
        {13, ControlPanel::hMinalCzas, "PMinalCzas"},
        {13, ControlPanel::hNext, "PNext"},
        {13, ControlPanel::hSpeaker, ""},
        {2, ControlPanel::hDalej, "PDalej"},
        {10, ControlPanel::hTak, "PTak"},
        {10, ControlPanel::hNie, "PNie"},
        {10, ControlPanel::hGotowe, "PGotowe"},
    };
    // Each round builds anew, so the handler of the round before goes away with its control. The
    // handler refers to this round's local variables, so the click has to happen within the round.
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.handlerKind);
        bar->Build(c.buildKind, true, false, 40, false, false);
        int clicks = 0;
        TObject* sender = nullptr;
        bar->SetHandler(c.handlerKind, [&](TObject* s) {
            ++clicks;
            sender = s;
        });
        // The speaker has no name to search by and is reached through the bar's own pointer.
        TControl* target = *c.name ? static_cast<TControl*>(&Find<ControlButton>(*bar, c.name)) : bar->speaker;
        Click(*target);
        EXPECT_EQ(clicks, 1);
        // The handler receives the clicked control and not the bar, so one handler can serve
        // several controls.
        EXPECT_EQ(sender, target);
    }
}

TEST_F(BarTest, TheNextButtonTurnsYellowWhilePressedAndWhiteWhenReleased) {
    bartest::BuildAsTheWindowDoes(*bar, 1, true, true);
    // Building as the window does ends with message 5, which hides the button; it has to be shown
    // again before the mouse is used on it.
    bar->RestoreControls(true);
    ControlButton& dalej = Find<ControlButton>(*bar, "PDalej");
    int clicks = 0;
    bar->SetHandler(ControlPanel::hDalej, [&](TObject*) { ++clicks; });
    MouseDownAt(dalej, 10, 10);
    // 65535 is 0x00FFFF, full red and green, hence yellow; 16777215 is white, the colour the setup
    // gave the button.
    EXPECT_EQ(dalej.Color(), 65535);
    MouseUpAt(dalej, 10, 10);
    EXPECT_EQ(dalej.Color(), 16777215);
    EXPECT_EQ(clicks, 1);
}

TEST_F(BarTest, TheCursorReachesEveryControlOnTheBar) {
    bar->SetInfoMode(2);
    bar->Build(2, true, true, 50, false, false);
    bar->SetCursorAll(crHandPoint);
    // A walk with an explicit stack. Controls that are not TWinControl have no child list and end
    // a branch.
    std::vector<TControl*> pending{bar};
    int seen = 0;
    while (!pending.empty()) {
        TControl* c = pending.back();
        pending.pop_back();
        ++seen;
        EXPECT_EQ(c->Cursor(), crHandPoint) << c->Name();
        if (auto* w = dynamic_cast<TWinControl*>(c))
            for (TControl* child : w->ControlList()) pending.push_back(child);
    }
    // Bar, button, speaker, clock and its 8 pieces, information panel and its 13 labels.
    EXPECT_EQ(seen, 1 + 1 + 1 + 1 + 8 + 1 + 13);
}

// ---- Information rows -------------------------------------------------------------------------

const char* const kCaptionLabels[6] = {"LabelNazwa",       "LabelCzasMiniony", "LabelCzasPozostaly",
                                       "LabelPoziomTrudn", "LabelPoprawne",    "LabelBledne"};
// SetInfo numbers its slots from 1, so slot n is entry n - 1 here. The first six pair with the
// captions above by index; LabelLevelNumber has no caption and is shown in mode 1 instead of the
// rows.
const char* const kValueLabels[7] = {"LabelModuleName", "LabelTimeExpired", "LabelTimeLeft",   "LabelLevel",
                                     "LabelCorrect",    "LabelFailed",      "LabelLevelNumber"};

TEST_F(BarTest, TheInformationModeDecidesWhichLabelsShow) {
    struct ModeCase {
        // The mode passed in and the one the bar keeps; -1 is stored as 1.
        int given, stored;
        bool panel;
        bool rowsShown, levelNumberShown;
    };
    // The mode without a panel comes last, after builds that had one, so the pointers to the panel
    // and its labels have to be reset and not merely left at their first value.
    const ModeCase cases[] = {
        {-1, 1, true, false, true},
        {1, 1, true, false, true},
        {2, 2, true, true, false},
        {0, 0, false, false, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.given);
        // Set before Build, which creates the panel and decides its labels' visibility from the
        // mode.
        bar->SetInfoMode(c.given);
        EXPECT_EQ(bar->infoMode, c.stored);
        EXPECT_EQ(bar->infoOn, c.panel);
        bar->Build(2, false, false, 30, false, false);
        if (!c.panel) {
            EXPECT_EQ(bar->infoPanel, nullptr);
            EXPECT_THROW(FindNamed(*bar, "PanelInfo"), std::runtime_error);
            for (TLabel* l : bar->infoLabels) EXPECT_EQ(l, nullptr);
            continue;
        }
        ASSERT_EQ(&Find<TPanel>(*bar, "PanelInfo"), bar->infoPanel);
        for (int slot = 0; slot < 6; ++slot) {
            EXPECT_EQ(Find<TLabel>(*bar->infoPanel, kCaptionLabels[slot]).Visible(), c.rowsShown);
            EXPECT_EQ(Find<TLabel>(*bar->infoPanel, kValueLabels[slot]).Visible(), c.rowsShown);
        }
        EXPECT_EQ(Find<TLabel>(*bar->infoPanel, "LabelLevelNumber").Visible(), c.levelNumberShown);
    }
}

TEST_F(BarTest, InformationRowsCarryTheirCaptionsAndTakeTheirValues) {
    bar->SetInfoMode(2);
    bar->Build(2, false, false, 30, false, false);
    const char* const captions[6] = {
        "Moduł:", "Czas pracy:", "Czas do końca:", "Poziom trudności:", "Odp. poprawne:", "Odp. błędne:"};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(Find<TLabel>(*bar, kCaptionLabels[slot]).Caption(), Pl(captions[slot]));

    // All seven values are written before any is read, so a slot that overwrote another's label
    // would be noticed. Slots 0 and 8 lie just outside the range and must change nothing.
    for (int slot = 1; slot <= 7; ++slot) bar->SetInfo(slot, "v" + std::to_string(slot));
    bar->SetInfo(0, "none");
    bar->SetInfo(8, "none");
    for (int slot = 1; slot <= 7; ++slot)
        EXPECT_EQ(Find<TLabel>(*bar, kValueLabels[slot - 1]).Caption(), "v" + std::to_string(slot));
    for (const char* name : kCaptionLabels) EXPECT_NE(Find<TLabel>(*bar, name).Caption(), "none");
    // The probe used to fit the font is gone.
    EXPECT_THROW(FindNamed(*bar, "LabelTestCzcionki"), std::runtime_error);
}

// The first build leaves a hidden speaker, four buttons and a clock behind it; after the second,
// the child list holds just the new layout and the pointers to what it lacks are null. The names
// come in child order, the empty one being the clock.
TEST_F(BarTest, BuildingAgainStartsFromAnEmptyBar) {
    bar->SetInfoMode(2);
    bar->Build(13, true, true, 50, false, false);
    bar->HideSpeaker();
    bar->Build(2, false, true, 5, false, false);
    // The 5 passed to Build is stored as 10.
    EXPECT_EQ(bar->sidePercent, 10);
    std::vector<std::string> names;
    for (TControl* child : bar->ControlList()) names.push_back(child->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"PDalej", "", "PanelInfo"}));
    EXPECT_EQ(bar->speaker, nullptr);
    for (int slot : {0, 1, 2, 3, 4, 5, 7, 8}) EXPECT_EQ(bar->buttons[slot], nullptr) << slot;
    EXPECT_NE(bar->buttons[ControlPanel::kDalej], nullptr);

    // A layout number that makes nothing: the bar stays empty although a speaker, a clock and the
    // information mode were asked for.
    bar->Build(15, true, true, 50, false, false);
    EXPECT_EQ(bar->ControlCount(), 0);
    EXPECT_EQ(bar->clock, nullptr);
    EXPECT_EQ(bar->infoPanel, nullptr);
}

// ClearControls must free the message label along with the built controls and reset its pointer.
// The second Build then shows that a cleared bar can be filled again before it is destroyed.
TEST_F(BarTest, ClearingAndDestroyingFreeEverythingTheBarMade) {
    bar->SetInfoMode(2);
    bar->Build(8, true, true, 50, false, false);
    bar->ShowBarMessage(3);
    EXPECT_GT(bar->ComponentCount(), 20);
    bar->ClearControls();
    EXPECT_EQ(bar->ComponentCount(), 0);
    EXPECT_EQ(bar->ControlCount(), 0);
    EXPECT_EQ(bar->messageLabel, nullptr);

    bar->Build(2, true, true, 50, false, false);
    const int before = window->ComponentCount();
    delete bar;
    bar = nullptr;
    // Just the bar itself leaves the window's component list, since what it built belongs to the
    // bar and goes with it.
    EXPECT_EQ(window->ComponentCount(), before - 1);
    EXPECT_EQ(window->ControlCount(), 0);
}

}  // namespace
