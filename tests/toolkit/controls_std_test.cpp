// Labels, edits, buttons, check boxes, radio buttons, combo boxes and group boxes, driven the way a
// user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/common/FormTest.h"
#include "tests/common/InkBounds.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Fonts.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

// Drives labels, edits, buttons, check boxes, radio buttons, combo boxes and group boxes with
// simulated clicks and keys on a 400 by 300 form, then checks their state, the events they fired
// and sometimes the painted pixels. The StdControls fixture shows that form, and the Dialog and
// Combo fixtures add their own controls on top of it. Keys go to a form and not to a control, so a
// test first moves the focus with Enter, Type or a click. Expected sizes mostly come from
// TextWidth and LineHeight, so they follow the font in use, while a few tables hold exact pixels.
class StdControls : public tvxtest::FormTest {
protected:
    void SetUp() override {
        // Later tests count on this size: the combo box tests click at 390,290 as a point outside
        // the list and put a box at 270 to leave no room below it.
        form->SetBounds(0, 0, 400, 300);
        form->Show();
    }
};

// Passes the text through Pl just as the captions are, so measured and shown text are the same. An
// & counts as an ordinary character here, unlike in a label that shows accelerators.
int TextWidth(const TFont& font, const std::string& utf8) {
    return MeasureText(font, Pl(utf8)).cx;
}
// An empty text still measures one line high, which gives the height without depending on any
// particular characters.
int LineHeight(const TFont& font) {
    return MeasureText(font, "").cy;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TLabel

TEST(LabelAutoSize, MeasuresItsTextWithoutBeingPainted) {
    struct Case {
        const char* caption;  // UTF-8
        int points;
        // Pixels the label must end up with once the caption is set, with no form or painting
        // involved.
        int width, height;
    };
    // Liberation Sans at 96 pixels per inch; kerning off, so these widths are stable.
    const Case cases[] = {
        {"Poziom trudności", 8, 84, 13},
        {"Poziom trudności", 12, 123, 18},
        {"&Zastosuj", 8, 42, 13},  // the accelerator marker takes no room
        {"ab\ncdef", 8, 22, 26},   // the widest line, two line heights
        {"", 8, 3, 13},            // measured as one blank
    };
    for (const Case& c : cases) {
        TLabel label(nullptr);  // on no form at all
        label.Font()->SetName("Arial");
        label.Font()->SetSize(c.points);
        label.SetCaption(Pl(c.caption));
        EXPECT_EQ(label.Width(), c.width) << c.caption << " " << c.points;
        EXPECT_EQ(label.Height(), c.height) << c.caption << " " << c.points;
    }
    // The exact number above is what the face gives; any Arial-metric face lands near it.
    TLabel label(nullptr);
    label.Font()->SetName("Arial");
    label.SetCaption(Pl("Poziom trudności"));
    // No size is set on this label, so it rests on the default font size. The range brackets the
    // 84 pixels listed in the table for this caption at 8 points.
    EXPECT_GT(label.Width(), 70);
    EXPECT_LT(label.Width(), 100);
}

TEST_F(StdControls, LabelKeepsItsLeftEdgeOrWhenRightJustifiedItsRightEdge) {
    auto* left = Make<TLabel>(100, 10, 65, 17);
    left->SetCaption("ab");
    EXPECT_EQ(left->BoundsRect(), Rect(100, 10, 100 + TextWidth(*left->Font(), "ab"), 10 + LineHeight(*left->Font())));

    auto* right = Make<TLabel>(100, 40, 65, 17);
    // The alignment has to be set before the caption. With left alignment the first resize would
    // keep 100 as the left edge and the right edge at 100 + 65 = 165 would be lost.
    right->SetAlignment(TAlignment::taRightJustify);
    right->SetCaption("ab");
    EXPECT_EQ(right->Left() + right->Width(), 165);
    // A larger font widens the text, so the left edge must move left while the right edge stays at
    // 165.
    right->Font()->SetSize(16);
    EXPECT_EQ(right->Left() + right->Width(), 165);
    EXPECT_EQ(right->Width(), TextWidth(*right->Font(), "ab"));
}

TEST_F(StdControls, LabelFollowsFontAndOptionChangesOnlyWhileAutoSizing) {
    auto* label = Make<TLabel>(0, 0, 65, 17);
    label->SetCaption("&Zastosuj");
    // The width with the marker hidden, at the default size, as the base for the comparison after
    // the font grows.
    int small = label->Width();
    label->Font()->SetSize(14);
    EXPECT_GT(label->Width(), small);
    label->SetShowAccelChar(false);  // the marker now shows and takes room
    EXPECT_EQ(label->Width(), TextWidth(*label->Font(), "&Zastosuj"));

    // From here on the size belongs to the caller: neither the longer caption nor the bigger font
    // may change the 30 by 30 set next.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 30, 30);
    label->SetCaption("something much longer");
    label->Font()->SetSize(20);
    EXPECT_EQ(label->BoundsRect(), Rect(0, 0, 30, 30));
}

TEST_F(StdControls, WordWrappedLabelBreaksAtBlanksWithinItsWidth) {
    auto* label = Make<TLabel>(0, 0, 60, 17);
    // Sizing stays off while the caption goes in, so the width of 60 is still there to wrap at
    // when SetAutoSize(true) measures the text. Otherwise the label could first have fitted itself
    // to the unwrapped caption.
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetCaption(Pl("Poziom trudności zadania"));
    label->SetAutoSize(true);
    const TFont& f = *label->Font();
    // Guards the premise of the next check: if a font let the first two words share a line, three
    // lines would be the wrong expectation.
    ASSERT_GT(TextWidth(f, "Poziom trudności"), 60);
    EXPECT_EQ(label->Height(), 3 * LineHeight(f));
    // After wrapping, the label shrinks to its widest line and does not stay at the 60 it wrapped
    // within.
    EXPECT_EQ(label->Width(), std::max({TextWidth(f, "Poziom"), TextWidth(f, "trudności"), TextWidth(f, "zadania")}));
}

TEST_F(StdControls, AlignedLabelKeepsFillingItsPanelWhenItsTextResizesIt) {
    auto* panel = Make<TPanel>(10, 10, 200, 40);
    // Without a bevel the panel's whole 200 by 40 is free for the aligned child, which is what the
    // final rectangle expects.
    panel->SetBevelOuter(bvNone);
    auto* label = Make<TLabel>(0, 0, 10, 10, panel);
    label->SetAlign(TAlign::alClient);
    label->SetCaption("DOBRZE");
    // At 30 points the text asks for a size other than the panel's. The alignment has to win over
    // auto-sizing, or the label would stop filling the panel.
    label->Font()->SetSize(30);
    EXPECT_EQ(label->BoundsRect(), Rect(0, 0, 200, 40));
}

TEST_F(StdControls, LabelPaintsCentredTextOnItsColourUnlessTransparent) {
    form->SetColor(clWhite);
    auto* label = Make<TLabel>(20, 20, 200, 60);
    label->SetAutoSize(false);
    label->SetAlignment(TAlignment::taCenter);
    label->SetLayout(TTextLayout::tlCenter);
    label->Font()->SetColor(clRed);
    label->Font()->SetSize(20);  // stems wide enough to have fully covered pixels
    label->SetColor(clBlue);
    label->SetCaption("HHHH");
    Raster opaque = form->Render();
    EXPECT_EQ(opaque.Pixel(21, 21), ColorToArgb(clBlue));
    // The bounds of what differs from the blue background, which is the text. They are kept for
    // the transparent and disabled pictures below, as the text must not move between them.
    TRect ink = tvxtest::InkBounds(opaque, label->BoundsRect(), ColorToArgb(clBlue));
    // The label spans 20 to 220 across and 20 to 80 down, so its centre is 120, 50. The vertical
    // tolerance is wider because capitals do not fill the height of a line evenly.
    EXPECT_NEAR((ink.Left + ink.Right) / 2.0, 120, 1.5);
    EXPECT_NEAR((ink.Top + ink.Bottom) / 2.0, 50, 3);

    label->SetTransparent(true);
    Raster see = form->Render();
    EXPECT_EQ(see.Pixel(21, 21), ColorToArgb(clWhite));
    // One pixel in from the left edge of the ink lies within the first stem of the H, where the
    // text colour is unblended.
    EXPECT_EQ(see.Pixel(ink.Left + 1, (ink.Top + ink.Bottom) / 2), ColorToArgb(clRed));

    label->SetEnabled(false);
    Raster grey = form->Render();
    int red = 0;
    // Counts pure red over the whole form, since each comparison adds 0 or 1. A disabled label
    // must leave none of its own font colour behind.
    for (uint32_t p : grey.Pixels()) red += p == ColorToArgb(clRed);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(grey.Pixel(ink.Left + 1, (ink.Top + ink.Bottom) / 2), ColorToArgb(clGrayText));
}

// A caption with tabs (the diagnostic overlay's "Poziom =\t0") paints its runs at the tab stops,
// every eight average character widths from the text's start, with nothing drawn for the tab.
TEST_F(StdControls, LabelWithTabsPaintsItsTextAtTheTabStops) {
    // The ink check below takes white as the background, so the form must have exactly that
    // colour.
    form->SetColor(clWhite);
    auto* label = Make<TLabel>(10, 10, 0, 0);
    label->SetCaption(Pl("Poziom =\t0"));
    const int stop = 8 * AverageCharWidth(*label->Font());
    // "Poziom =" reaches past the first stop but not the second, so the tab carries the "0" to 2 *
    // stop. A font with other proportions could end the run before the first stop and change this
    // factor.
    EXPECT_EQ(label->Width(), 2 * stop + TextWidth(*label->Font(), "0"));
    const Raster tabbed = form->Render();

    label->SetCaption(Pl("Poziom ="));
    // Rebuilds the same picture without a tab: one label for the first run and a second one
    // standing at the stop, 2 * stop right of the text's start at 10.
    auto* value = Make<TLabel>(10 + 2 * stop, 10, 0, 0);
    value->SetCaption("0");
    const Raster apart = form->Render();
    EXPECT_TRUE(tabbed == apart) << "the tabbed caption differs from its runs placed at the stops";
    // Looks only at the gap, from the end of "Poziom =" to the stop, in the picture taken while
    // the caption still held the tab.
    const TRect ink = tvxtest::InkBounds(tabbed, {10 + TextWidth(*label->Font(), "Poziom ="), 10, 10 + 2 * stop, 40},
                                         ColorToArgb(clWhite));
    EXPECT_TRUE(ink.IsEmpty()) << "ink where the tab is";

    // With an accelerator before the tab, the text after it still stands at the stop.
    delete value;
    // The separate value label is gone by now, so a "0" at the stop can come only from this
    // caption.
    label->SetCaption(Pl("&Poziom =\t0"));
    const Raster accel = form->Render();
    // Compares only the columns from the stop onwards, because the accelerator may change how the
    // run before the tab is drawn. The two extra columns catch ink spilling past the label's right
    // edge.
    for (int y = 10; y < 10 + label->Height(); ++y)
        for (int x = 10 + 2 * stop; x < label->Left() + label->Width() + 2; ++x)
            ASSERT_EQ(accel.Pixel(x, y), tabbed.Pixel(x, y)) << "at " << x << "," << y;
}

// ---------------------------------------------------------------------------------------------
// TEdit

TEST_F(StdControls, EditHeightFollowsFontAndBorder) {
    struct Case {
        bool ctl3D;
        TBorderStyle border;
        int points;
        // Pixels the border adds to one line of text: 8 for a 3D border, 6 for a flat one and 0
        // without a border, whatever the font size.
        int extra;
    };
    const Case cases[] = {
        {true, TBorderStyle::bsSingle, 8, 8},
        {false, TBorderStyle::bsSingle, 8, 6},
        {true, TBorderStyle::bsNone, 8, 0},
        {true, TBorderStyle::bsSingle, 14, 8},
    };
    for (const Case& c : cases) {
        auto* e = Make<TEdit>(0, 0, 121, 21);
        e->SetCtl3D(c.ctl3D);
        e->SetBorderStyle(c.border);
        e->Font()->SetSize(c.points);
        EXPECT_EQ(e->Height(), LineHeight(*e->Font()) + c.extra) << c.points << " " << c.extra;
    }
    auto* fixed = Make<TEdit>(0, 0, 121, 21);
    // With auto-size off the 21 given at creation must outlast the change to a 20 point font.
    fixed->SetAutoSize(false);
    fixed->Font()->SetSize(20);
    EXPECT_EQ(fixed->Height(), 21);
    EXPECT_EQ(Make<TEdit>(0, 0, 121, 21)->Height(), 21);  // the default font: 13 + 8
}

TEST_F(StdControls, EditTakesTypingAndBackspaceAndFiresOnChangeEveryTime) {
    auto* e = Make<TEdit>(10, 10, 121, 21);
    int changes = 0;
    // Attached before the first SetText, so the change made from code is counted too.
    e->OnChange = [&](TObject*) { ++changes; };
    e->SetText("30");
    EXPECT_EQ(changes, 1);
    // Setting the text from code fires OnChange but does not mark the field as modified; typing
    // does both.
    EXPECT_FALSE(e->Modified());

    Enter(*e);  // AutoSelect: everything selected, so typing replaces it
    EXPECT_EQ(e->SelLength(), 2);
    Type(*e, "45");
    EXPECT_EQ(e->Text(), "45");
    // One change from SetText, then one for each key: "4" replaces the selected "30" in a single
    // change and "5" is added after it.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(e->Modified());

    PressKey(*form, vkBack);
    EXPECT_EQ(e->Text(), "4");
    // Moves the caret before the "4". The typed letter then leaves the caret between the two
    // characters, so Delete takes the "4" and not the new letter.
    PressKey(*form, vkHome);
    Type(*e, "ż");
    EXPECT_EQ(e->Text(), Pl("ż4"));
    PressKey(*form, vkDelete);
    EXPECT_EQ(e->Text(), Pl("ż"));
    // Backspace, the typed letter and Delete add one change each to the earlier 3.
    EXPECT_EQ(changes, 6);

    ClearText(*e);  // Home, Shift+End, Delete
    EXPECT_EQ(e->Text(), "");
    PressKey(*form, vkBack);  // nothing left: no change
    // ClearText removes the whole selection in one change, which makes 7. Backspace in the empty
    // field adds none.
    EXPECT_EQ(changes, 7);
}

TEST_F(StdControls, ReadOnlyEditRefusesTypingButCodeStillSetsIt) {
    auto* e = Make<TEdit>(10, 10, 121, 21);
    e->SetText("2");
    e->SetReadOnly(true);
    int changes = 0;
    // Attached after the text "2" is set, so the count starts at zero for the refused keys.
    e->OnChange = [&](TObject*) { ++changes; };
    Type(*e, "7");
    PressKey(*form, vkBack);
    PressKey(*form, vkDelete);
    EXPECT_EQ(e->Text(), "2");
    EXPECT_EQ(changes, 0);
    e->SetText("3");
    EXPECT_EQ(e->Text(), "3");
    EXPECT_EQ(changes, 1);
}

TEST_F(StdControls, MaxLengthLimitsTypingOnly) {
    auto* e = Make<TEdit>(10, 10, 121, 21);
    e->SetMaxLength(3);
    // The first three characters are taken and "4" and "5" are dropped without disturbing the
    // text.
    Type(*e, "12345");
    EXPECT_EQ(e->Text(), "123");
    PressKey(*form, vkLeft, ssShift);  // select the "3": replacing it stays within the limit
    Type(*e, "9");
    EXPECT_EQ(e->Text(), "129");
    // Six characters pass a limit of 3, since text set from code is not cut.
    e->SetText("123456");
    EXPECT_EQ(e->Text(), "123456");
}

TEST_F(StdControls, ArrowKeysMoveAndExtendTheSelection) {
    auto* e = Make<TEdit>(10, 10, 121, 21);
    e->SetText("abcd");
    // Entering selects the whole text, so the Left key below starts from a selection of all four
    // characters.
    Enter(*e);
    PressKey(*form, vkLeft);  // collapses the selection to its start
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), 0);
    // Moves the caret from 0 to 1. The two Shift+Right presses then extend from there to 3, which
    // selects "bc".
    PressKey(*form, vkRight);
    PressKey(*form, vkRight, ssShift);
    PressKey(*form, vkRight, ssShift);
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelText(), "bc");
    Type(*e, "X");
    EXPECT_EQ(e->Text(), "aXd");
    PressKey(*form, vkEnd);
    // "aXd" is three characters long, so End stands at 3 and not at the 4 of the original text.
    EXPECT_EQ(e->SelStart(), 3);
}

TEST_F(StdControls, ClickInAnEditPutsTheCaretAtTheCharacterClicked) {
    auto* e = Make<TEdit>(10, 10, 121, 21);
    e->SetText("abcd");
    // A click beyond the last character is clamped to the end of the text, which is 4 here.
    ClickAt(*e, 110, 10);  // right of the text
    EXPECT_EQ(e->SelStart(), 4);
    EXPECT_EQ(e->SelLength(), 0);
    Type(*e, "e");
    EXPECT_EQ(e->Text(), "abcde");
    // This point lies on the border and padding left of the text and is clamped to position 0.
    ClickAt(*e, 2, 10);
    EXPECT_EQ(e->SelStart(), 0);
    int afterB = 2 + 2 + TextWidth(*e->Font(), "ab");  // border, padding, two characters
    ClickAt(*e, afterB, 10);
    EXPECT_EQ(e->SelStart(), 2);
}

// The fault a therapist met: a click in the field, Ctrl+A, and typing appended to the old value.
TEST_F(StdControls, ClickCtrlAAndTypingReplaceTheWholeText) {
    auto* e = Make<TEdit>(10, 10, 121, 21);
    e->SetText("30");
    // The x, in the edit's coordinates, of the middle of part when it follows before in the text.
    // Aiming at the middle keeps the click clear of the boundary between two characters.
    ClickAt(*e, 110, 10);
    EXPECT_EQ(e->SelLength(), 0) << "a click places the caret";
    PressKey(*form, 'A', ssCtrl);
    EXPECT_EQ(e->SelText(), "30");
    Type(*e, "999");
    EXPECT_EQ(e->Text(), "999");
}

// The editing keys people expect, each from a text and a selection (start, length) to a text, a
// selection and what the clipboard holds afterwards.
TEST_F(StdControls, EditingKeysSelectCopyCutAndPaste) {
    struct Case {
        const char* what;
        const char* text;
        // Set after the field is entered. A length of 0 means just a caret at selStart.
        int selStart, selLength;
        const char* clipboardBefore;
        uint16_t key;
        TShiftState shift;
        const char* textAfter;
        int selStartAfter, selLengthAfter;
        const char* clipboardAfter;
        // The last three members have defaults so that ordinary rows can leave them out: editable,
        // no length limit and plain text. The MaxLength row shows a limit at work: "ab" with a
        // limit of 4 takes only "12" of the pasted "12345".
        bool readOnly = false;
        int maxLength = 0;
        char password = 0;
    };
    const Case cases[] = {
        {"Ctrl+A", "ala ma kota", 4, 0, "", 'A', ssCtrl, "ala ma kota", 0, 11, ""},
        {"Ctrl+C", "ala ma kota", 4, 2, "", 'C', ssCtrl, "ala ma kota", 4, 2, "ma"},
        {"Ctrl+Insert", "ala ma kota", 0, 3, "", vkInsert, ssCtrl, "ala ma kota", 0, 3, "ala"},
        {"Ctrl+C without a selection", "ala", 1, 0, "stare", 'C', ssCtrl, "ala", 1, 0, "stare"},
        {"Ctrl+X", "ala ma kota", 0, 4, "", 'X', ssCtrl, "ma kota", 0, 0, "ala "},
        {"Shift+Delete", "ala ma kota", 7, 4, "", vkDelete, ssShift, "ala ma ", 7, 0, "kota"},
        {"Ctrl+V over the selection", "ala ma kota", 4, 2, "nie ma", 'V', ssCtrl, "ala nie ma kota", 10, 0, "nie ma"},
        {"Shift+Insert at the caret", "30", 2, 0, "5", vkInsert, ssShift, "305", 3, 0, "5"},
        {"Ctrl+V keeps the first line", "", 0, 0, "12\r\n34", 'V', ssCtrl, "12", 2, 0, "12\r\n34"},
        {"Ctrl+V drops control characters", "", 0, 0, "1\t2", 'V', ssCtrl, "12", 2, 0, "1\t2"},
        {"Ctrl+V within MaxLength", "ab", 2, 0, "12345", 'V', ssCtrl, "ab12", 4, 0, "12345", false, 4},
        {"Ctrl+X in a read-only field", "ala", 0, 3, "", 'X', ssCtrl, "ala", 0, 3, "", true},
        {"Ctrl+V in a read-only field", "ala", 0, 0, "x", 'V', ssCtrl, "ala", 0, 0, "x", true},
        {"Ctrl+C in a read-only field", "ala", 0, 3, "", 'C', ssCtrl, "ala", 0, 3, "ala", true},
        {"Ctrl+C in a password field", "tajne", 0, 5, "stare", 'C', ssCtrl, "tajne", 0, 5, "stare", false, 0, '*'},
        {"Ctrl+X in a password field", "tajne", 0, 5, "stare", 'X', ssCtrl, "tajne", 0, 5, "stare", false, 0, '*'},
        {"Ctrl+V into a password field", "", 0, 0, "abc", 'V', ssCtrl, "abc", 3, 0, "abc", false, 0, '*'},
        {"Shift+Home", "abcd", 2, 0, "", vkHome, ssShift, "abcd", 0, 2, ""},
        {"Shift+End", "abcd", 1, 0, "", vkEnd, ssShift, "abcd", 1, 3, ""},
        {"Home", "abcd", 1, 2, "", vkHome, 0, "abcd", 0, 0, ""},
        {"End", "abcd", 1, 2, "", vkEnd, 0, "abcd", 4, 0, ""},
        {"Ctrl+Left to the word's start", "ala ma kota", 11, 0, "", vkLeft, ssCtrl, "ala ma kota", 7, 0, ""},
        {"Ctrl+Left over blanks", "ala ma kota", 7, 0, "", vkLeft, ssCtrl, "ala ma kota", 4, 0, ""},
        {"Ctrl+Right to the next word", "ala ma kota", 0, 0, "", vkRight, ssCtrl, "ala ma kota", 4, 0, ""},
        {"Ctrl+Shift+Right selects a word", "ala ma kota", 4, 0, "", vkRight, ssCtrl | ssShift, "ala ma kota", 4, 3,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* e = Make<TEdit>(10, 10, 121, 21);
        e->SetText(c.text);
        e->SetReadOnly(c.readOnly);
        e->SetMaxLength(c.maxLength);
        e->SetPasswordChar(c.password);
        // Entering selects the whole text, so it must come before the row's own selection is set
        // or it would overwrite it.
        Enter(*e);
        // The start goes first, because the length is counted from it.
        e->SetSelStart(c.selStart);
        e->SetSelLength(c.selLength);
        // The clipboard belongs to the backend and outlives each edit, so every row sets it anew.
        // Otherwise a row would see what the row before it copied.
        world.backend.SetClipboardText(c.clipboardBefore);
        PressKey(*form, c.key, c.shift);
        EXPECT_EQ(e->Text(), c.textAfter);
        EXPECT_EQ(e->SelStart(), c.selStartAfter);
        EXPECT_EQ(e->SelLength(), c.selLengthAfter);
        EXPECT_EQ(world.backend.ClipboardText(), c.clipboardAfter);
        // Each row makes its edit at the same place on the same form, so the old one is removed
        // before the next is created.
        delete e;
    }
}

// A password field shows its characters as the password character only, caret and selection
// where they would stand over those characters.
TEST_F(StdControls, APasswordFieldPaintsItsPasswordCharacterForEveryCharacter) {
    form->SetColor(clWhite);
    auto* e = Make<TEdit>(10, 10, 121, 21);
    e->SetPasswordChar('*');
    Enter(*e);
    Type(*e, "Tajne ż1");
    EXPECT_EQ(e->Text(), Pl("Tajne ż1"));
    const Raster hidden = form->Render();
    e->SetPasswordChar(0);
    e->SetText("********");
    // The typed text has eight characters and its caret stands after the last one. The caret must
    // be at the same place in the plain field, or the pictures would differ by the caret alone.
    e->SetSelStart(8);
    const Raster stars = form->Render();
    EXPECT_TRUE(hidden == stars) << "the field shows other than one star a character";
    e->SetText(Pl("Tajne ż1"));
    e->SetSelStart(8);
    EXPECT_FALSE(form->Render() == stars) << "the comparison sees the text itself";
}

// A double click selects the word under the pointer (or the blanks or the punctuation there);
// dragging with the button held selects from where it went down.
TEST_F(StdControls, DoubleClickSelectsTheWordAndDraggingSelectsTheCharactersPassed) {
    auto* e = Make<TEdit>(10, 10, 200, 21);
    e->SetText(Pl("ala ma kota, żółwia"));
    const TFont& f = *e->Font();
    const int textX = 2 + 2;  // border and padding
    auto middleOf = [&](const std::string& before, const std::string& part) {
        return textX + TextWidth(f, before) + TextWidth(f, part) / 2;
    };
    struct Case {
        const char* before;
        const char* part;
        // What the double click must select, which may reach beyond the part clicked: the "m"
        // gives "ma".
        const char* selected;
    };
    const Case cases[] = {
        {"ala ", "m", "ma"},
        {"", "a", "ala"},
        {"ala ma kota", ",", ","},
        {"ala ma", " ", " "},
        {"ala ma kota, ż", "ó", "żółwia"},
    };
    for (const Case& c : cases) {
        ClickAt(*e, middleOf(c.before, c.part), 10);
        // A double click arrives as an ordinary click followed by a second press that carries
        // ssDouble.
        ClickAt(*e, middleOf(c.before, c.part), 10, TMouseButton::mbLeft, ssDouble);
        EXPECT_EQ(e->SelText(), Pl(c.selected)) << c.before << "|" << c.part;
    }
    // Right of the text: the last word.
    ClickAt(*e, 195, 10, TMouseButton::mbLeft, ssDouble);
    EXPECT_EQ(e->SelText(), Pl("żółwia"));

    // Down before "ma", moved to after "kota", up there.
    const int from = textX + TextWidth(f, "ala "), to = textX + TextWidth(f, "ala ma kota");
    MouseDownAt(*e, from, 10);
    const TPoint origin = e->ClientOrigin();
    // Moves are sent to the form in its own coordinates, while MouseDownAt and MouseUpAt take the
    // control's, so the edit's origin is added here. The stop halfway makes the selection grow in
    // steps as in a real drag.
    form->DispatchMouseMove(origin.X + (from + to) / 2, origin.Y + 10, ssLeft);
    form->DispatchMouseMove(origin.X + to, origin.Y + 10, ssLeft);
    MouseUpAt(*e, to, 10);
    EXPECT_EQ(e->SelText(), "ma kota");
    // Moving without the button changes nothing.
    form->DispatchMouseMove(origin.X + textX, origin.Y + 10, 0);
    EXPECT_EQ(e->SelText(), "ma kota");
}

// Tab into a field selects its whole text, so typing replaces it; a click only places the caret.
TEST_F(StdControls, TabIntoAnEditSelectsAllOfItsText) {
    auto* first = Make<TEdit>(10, 10, 121, 21);
    auto* second = Make<TEdit>(10, 40, 121, 21);
    second->SetText("30");
    Enter(*first);
    PressKey(*form, vkTab);
    ASSERT_EQ(form->ActiveControl(), second);
    EXPECT_EQ(second->SelText(), "30");
    Type(*second, "45");
    EXPECT_EQ(second->Text(), "45");
    // Takes the focus away from the second field again, so the click below really enters it and
    // shows that entering by mouse does not select the text.
    PressKey(*form, vkTab, ssShift);
    ASSERT_EQ(form->ActiveControl(), first);
    ClickAt(*second, 110, 10);
    EXPECT_EQ(second->SelLength(), 0);
}

// ---------------------------------------------------------------------------------------------
// TButton

class Dialog : public StdControls {
protected:
    // Runs the base SetUp first, so the main form is already shown when a test opens the dialog
    // over it. The dialog itself stays closed until ShowModal.
    void SetUp() override {
        StdControls::SetUp();
        dialog->SetBounds(0, 0, 300, 120);
        ok->SetParent(dialog);
        ok->SetModalResult(mrOk);
        ok->SetDefault(true);
        ok->SetBounds(10, 80, 75, 25);
        no->SetParent(dialog);
        no->SetModalResult(mrNo);
        no->SetCancel(true);
        no->SetBounds(100, 80, 75, 25);
        edit->SetParent(dialog);
        edit->SetBounds(10, 10, 100, 21);
    }
    // Must stay declared before the controls below, since members are initialised in order and
    // each control takes the dialog as its owner.
    TForm* dialog = new TForm(world.app);
    TButton* ok = new TButton(dialog);
    TButton* no = new TButton(dialog);
    TEdit* edit = new TEdit(dialog);
};

TEST_F(Dialog, ClickingAButtonWithAModalResultEndsShowModal) {
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    // Scheduled before ShowModal, because that call returns only once the dialog has a result; a
    // click placed after it would never be reached.
    world.After(100, [&] { Click(*ok); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dialog->Visible());
}

TEST_F(Dialog, EnterAndEscapePressTheDefaultAndCancelButtons) {
    world.After(10, [&] {
        // Puts the focus on the edit, so that Return is not meant for a focused button and goes to
        // the default one.
        Enter(*edit);
        PressKey(*dialog, vkReturn);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    // The same dialog is shown a second time, so the mrOk left from the first run must neither end
    // it at once nor be returned again.
    world.After(10, [&] { PressKey(*dialog, vkEscape); });
    EXPECT_EQ(dialog->ShowModal(), mrNo);
}

TEST_F(Dialog, SpaceOrReturnClickTheFocusedButton) {
    world.After(10, [&] {
        Enter(*no);
        PressKey(*dialog, vkSpace);
    });
    EXPECT_EQ(dialog->ShowModal(), mrNo);
    world.After(10, [&] {
        Enter(*no);
        PressKey(*dialog, vkReturn);  // the focused button, not the default one
    });
    EXPECT_EQ(dialog->ShowModal(), mrNo);
}

TEST_F(StdControls, ButtonWithoutModalResultOnlyFiresOnClick) {
    auto* b = Make<TButton>(10, 10, 75, 25);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    Click(*b);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->ModalResult(), mrNone);
    // Pressed, dragged off and released elsewhere: no click.
    MouseDownAt(*b, 5, 5);
    // In form coordinates and far from the button, which covers 10 to 85 across and 10 to 35 down.
    // Releasing there must cancel the press.
    form->DispatchMouseMove(300, 200, ssLeft);
    form->DispatchMouseUp(300, 200, TMouseButton::mbLeft, 0);
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------------------------------------
// TCheckBox, TRadioButton

TEST_F(StdControls, CheckBoxFiresOnClickFromCodeOnlyWhenTheStateChanges) {
    auto* c = Make<TCheckBox>(10, 10, 97, 17);
    int clicks = 0;
    c->OnClick = [&](TObject*) { ++clicks; };
    c->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    c->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    // Going from checked to grayed is a change of state and fires, as does the step from grayed to
    // unchecked after it.
    c->SetState(TCheckBoxState::cbGrayed);
    EXPECT_EQ(clicks, 2);
    c->SetChecked(false);
    EXPECT_EQ(clicks, 3);
    c->SetChecked(false);
    EXPECT_EQ(clicks, 3);
}

TEST_F(StdControls, CheckBoxTogglesOnClickAndSpace) {
    auto* c = Make<TCheckBox>(10, 10, 97, 17);
    int clicks = 0;
    c->OnClick = [&](TObject*) { ++clicks; };
    Click(*c);
    EXPECT_TRUE(c->Checked());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->ActiveControl(), c);
    // The click above made the check box the active control, so Space sent to the form toggles it.
    PressKey(*form, vkSpace);
    EXPECT_FALSE(c->Checked());
    EXPECT_EQ(clicks, 2);

    c->SetAllowGrayed(true);
    // Starts from unchecked, where the Space key left the box. With grayed allowed the first click
    // gives grayed, not checked.
    const TCheckBoxState cycle[] = {TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked};
    for (TCheckBoxState expected : cycle) {
        Click(*c);
        EXPECT_EQ(c->State(), expected);
    }

    c->SetEnabled(false);
    Click(*c);
    EXPECT_EQ(c->State(), TCheckBoxState::cbUnchecked);
    // Two clicks before the cycle and three in it; the click on the disabled box adds nothing.
    EXPECT_EQ(clicks, 5);
}

TEST_F(StdControls, RadioButtonsAreExclusiveWithinTheirParent) {
    auto* left = Make<TPanel>(0, 0, 150, 100);
    auto* right = Make<TPanel>(200, 0, 150, 100);
    auto* a1 = Make<TRadioButton>(5, 5, 100, 17, left);
    auto* a2 = Make<TRadioButton>(5, 25, 100, 17, left);
    auto* a3 = Make<TRadioButton>(5, 45, 100, 17, left);
    auto* b1 = Make<TRadioButton>(5, 5, 100, 17, right);
    int c1 = 0, c2 = 0, c3 = 0;
    a1->OnClick = [&](TObject*) { ++c1; };
    a2->OnClick = [&](TObject*) { ++c2; };
    a3->OnClick = [&](TObject*) { ++c3; };

    a1->SetChecked(true);
    b1->SetChecked(true);
    // Checking a2 unchecks a1 only, because the group is made of the radio buttons with the same
    // parent.
    a2->SetChecked(true);
    EXPECT_FALSE(a1->Checked());
    EXPECT_TRUE(a2->Checked());
    EXPECT_TRUE(b1->Checked());  // another parent, another group
    EXPECT_EQ(c1, 1);            // unchecked by a sibling: no event
    EXPECT_EQ(c2, 1);
    // The tab stop moves along with the check, so Tab reaches the group at its chosen button.
    EXPECT_TRUE(a2->TabStop());
    EXPECT_FALSE(a1->TabStop());

    a2->SetChecked(true);
    EXPECT_EQ(c2, 1);
    // Code may uncheck the chosen button, which fires nothing and leaves the group with no choice
    // at all.
    a2->SetChecked(false);
    EXPECT_EQ(c2, 1);
    EXPECT_FALSE(a1->Checked() || a2->Checked() || a3->Checked());

    Click(*a3);
    EXPECT_TRUE(a3->Checked());
    EXPECT_EQ(c3, 1);
    // A click on a button already checked neither unchecks it nor fires again.
    Click(*a3);
    EXPECT_EQ(c3, 1);
    a1->SetChecked(true);
    EXPECT_FALSE(a3->Checked());
}

// ---------------------------------------------------------------------------------------------
// TComboBox

class Combo : public StdControls {
protected:
    void SetUp() override {
        StdControls::SetUp();
        combo = Make<TComboBox>(20, 20, 120, 21);
        combo->SetStyle(TComboBoxStyle::csDropDownList);
        for (const char* s : {"wolne", "normalne", "szybkie"}) combo->Items()->Add(s);
        // Counted apart from OnSelect: OnChange needs a different item, while OnSelect also fires
        // when the user picks the current one again.
        combo->OnChange = [this](TObject*) { ++changes; };
        combo->OnSelect = [this](TObject*) { ++selects; };
    }
    // A point on item i of the open list, in the combo box's coordinates.
    void ClickItem(int i) {
        TControl* list = form->Popup();
        ASSERT_NE(list, nullptr);
        // The list has a border of one pixel above and below its items, hence the 2. A list 41
        // high with three items gives (41 - 2) / 3 = 13 for each.
        int itemHeight = (list->Height() - 2) / combo->Items()->Count();
        // The 1 skips the top border and half an item aims at its middle. With items 13 high, item
        // 2 is clicked 1 + 26 + 6 = 33 below the top of the list.
        ClickAt(*combo, 10, list->Top() - combo->Top() + 1 + i * itemHeight + itemHeight / 2);
    }
    TComboBox* combo = nullptr;
    int changes = 0;
    int selects = 0;
};

TEST_F(Combo, ItemIndexFromCodeSetsTheTextAndFiresNothing) {
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "normalne");
    combo->SetItemIndex(-1);
    EXPECT_EQ(combo->Text(), "");
    // Setting a text equal to one of the items also selects that item, here the third.
    combo->SetText("szybkie");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(changes + selects, 0);
    // With three items the valid range is -1 to 2, where -1 means no choice. A refused index
    // throws and leaves the earlier choice in place, as the last check shows.
    EXPECT_THROW(combo->SetItemIndex(3), Exception);
    EXPECT_THROW(combo->SelectByUser(-2), Exception);
    EXPECT_EQ(combo->ItemIndex(), 2);
}

TEST_F(Combo, ChoosingAnItemInTheListFiresOnChangeOnlyWhenItChanged) {
    combo->SetItemIndex(1);
    Click(*combo);
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(form->Popup()->Top(), combo->Top() + combo->Height());
    ClickItem(2);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "szybkie");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selects, 1);

    // Picks the item already chosen: the list closes and OnSelect fires, but OnChange does not.
    Click(*combo);
    ClickItem(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selects, 2);

    Click(*combo);
    form->DispatchMouseDown(390, 290, TMouseButton::mbLeft, 0);  // outside: closes, chooses nothing
    form->DispatchMouseUp(390, 290, TMouseButton::mbLeft, 0);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(selects, 2);
}

TEST_F(Combo, KeysChooseOnTheClosedBoxAndMoveTheHighlightInTheOpenList) {
    combo->SetItemIndex(0);
    Enter(*combo);
    PressKey(*form, vkDown);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
    PressKey(*form, vkDown);
    PressKey(*form, vkDown);  // already at the last item
    EXPECT_EQ(combo->ItemIndex(), 2);
    // Three presses of Down give two changes, from 0 to 1 and from 1 to 2; the third finds no
    // further item.
    EXPECT_EQ(changes, 2);

    PressKey(*form, vkDown, ssAlt);
    ASSERT_TRUE(combo->DroppedDown());
    PressKey(*form, vkUp);
    PressKey(*form, vkUp);
    EXPECT_EQ(combo->ItemIndex(), 2);  // only highlighted so far
    // Escape drops the highlight, which two Ups had moved to item 0, and keeps the choice at 2.
    PressKey(*form, vkEscape);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2);

    PressKey(*form, vkDown, ssAlt);
    // The reopened list starts at the chosen item 2 and not at the highlight left behind by
    // Escape, so a single Up followed by Return chooses 1.
    PressKey(*form, vkUp);
    PressKey(*form, vkReturn);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changes, 3);
}

TEST_F(Combo, SelectByUserActsLikeTheUser) {
    combo->SelectByUser(0);
    combo->SelectByUser(0);
    EXPECT_EQ(changes, 1);
    // The first call goes from no choice to item 0 and fires both events; the second repeats the
    // choice and fires OnSelect only.
    EXPECT_EQ(selects, 2);
    // Emptying the items also has to reset the index and the text, or the box would keep showing
    // an item that no longer exists.
    combo->Items()->Clear();
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
}

TEST_F(Combo, ListOpensAboveWhenThereIsNoRoomBelow) {
    // The box now ends at 270 + 21 = 291, which leaves 9 pixels of the form below it. The list
    // must therefore end where the box begins.
    combo->SetTop(270);
    Click(*combo);
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(form->Popup()->Top() + form->Popup()->Height(), 270);
}

// ---------------------------------------------------------------------------------------------
// TGroupBox

TEST_F(StdControls, GroupBoxKeepsAlignedChildrenInsideItsFrame) {
    auto* box = Make<TGroupBox>(10, 10, 200, 100);
    box->SetCaption("Tempo");
    auto* inner = Make<TPanel>(0, 0, 10, 10, box);
    inner->SetAlign(TAlign::alClient);
    int th = LineHeight(*box->Font());
    // The frame takes 2 pixels at the left, right and bottom of the 200 by 100 box, and the
    // caption takes one line of text at the top.
    EXPECT_EQ(inner->BoundsRect(), Rect(2, th, 198, 98));
    // A bigger caption font must move the aligned child down at once, without the child or the box
    // being resized by the test.
    box->Font()->SetSize(16);
    EXPECT_EQ(inner->Top(), LineHeight(*box->Font()));
}
