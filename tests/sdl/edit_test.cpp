// Edit fields under the real mouse and keyboard (xdotool): select-all, shift and drag selection,
// double-click, Tab, and the clipboard through SDL.
#include <string>

#include "tests/sdl/SdlWorld.h"
#include "toolkit/Fonts.h"
#include "toolkit/StdCtrls.h"

class SdlEdit : public SdlWorld {
protected:
    void SetUp() override {
        SdlWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        form = BareForm(100, 100, 320, 130);
        level = AddEdit(10, "30");
        words = AddEdit(50, "ala ma kota");
        third = AddEdit(90, "");
    }
    TEdit* AddEdit(int top, const std::string& text) {
        auto* e = new TEdit(form);
        e->SetParent(form);
        e->SetBounds(10, top, 240, 21);
        e->SetText(text);
        return e;
    }
    // The screen point at the middle of `part` of an edit's text, `before` being the text ahead of it.
    TPoint PointIn(TEdit& e, const std::string& before, const std::string& part) {
        const int x = 4 + MeasureText(*e.Font(), before).cx + MeasureText(*e.Font(), part).cx / 2;
        return ScreenPoint(e, x, e.Height() / 2);
    }
    // The screen point just right of an edit's text.
    TPoint AfterText(TEdit& e) { return ScreenPoint(e, 4 + MeasureText(*e.Font(), e.Text()).cx + 6, e.Height() / 2); }

    TForm* form = nullptr;
    TEdit* level = nullptr;
    TEdit* words = nullptr;
    TEdit* third = nullptr;
};

// A click in the field, Ctrl+A and typing replace the old value instead of appending to it.
TEST_F(SdlEdit, ClickCtrlAAndTypingReplaceTheText) {
    ShowAndWait(*form);
    ClickAt(AfterText(*level));
    ASSERT_TRUE(PumpUntil([&] { return form->ActiveControl() == level && level->SelLength() == 0; }));
    Xdo("key ctrl+a");
    EXPECT_TRUE(PumpUntil([&] { return level->SelText() == "30"; })) << "Ctrl+A selected " << level->SelText();
    Xdo("type --delay 30 999");
    EXPECT_TRUE(PumpUntil([&] { return level->Text() == "999"; })) << level->Text();
}

// Shift+arrows select, Ctrl+C copies through the desktop's clipboard and Ctrl+V pastes over a
// selection in another field; Home and End with Shift select to the ends.
TEST_F(SdlEdit, ShiftSelectionCopiesAndPastesThroughTheClipboard) {
    ShowAndWait(*form);
    ClickAt(AfterText(*words));
    ASSERT_TRUE(PumpUntil([&] { return form->ActiveControl() == words && words->SelStart() == 11; }));
    Xdo("key shift+Left shift+Left shift+Left shift+Left");
    EXPECT_TRUE(PumpUntil([&] { return words->SelText() == "kota"; })) << words->SelText();
    Xdo("key ctrl+c");
    EXPECT_TRUE(PumpUntil([&] { return backend->ClipboardText() == "kota"; })) << backend->ClipboardText();

    ClickAt(AfterText(*level));
    ASSERT_TRUE(PumpUntil([&] { return form->ActiveControl() == level; }));
    Xdo("key shift+Home");
    EXPECT_TRUE(PumpUntil([&] { return level->SelText() == "30"; })) << level->SelText();
    Xdo("key ctrl+v");
    EXPECT_TRUE(PumpUntil([&] { return level->Text() == "kota"; })) << level->Text();
    Xdo("key Home shift+End ctrl+x");
    EXPECT_TRUE(PumpUntil([&] { return level->Text().empty(); })) << level->Text();
    EXPECT_EQ(backend->ClipboardText(), "kota");
    // What another program put on the clipboard arrives too; SDL owns it here, as a program would.
    backend->SetClipboardText("45");
    Xdo("key shift+Insert");
    EXPECT_TRUE(PumpUntil([&] { return level->Text() == "45"; })) << level->Text();
}

// A double click selects the word under the pointer; a drag selects what it passes over.
TEST_F(SdlEdit, DoubleClickSelectsAWordAndDragSelectsCharacters) {
    ShowAndWait(*form);
    const TPoint ma = PointIn(*words, "ala ", "ma");
    Xdo("mousemove " + std::to_string(ma.X) + " " + std::to_string(ma.Y) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(PumpUntil([&] { return words->SelText() == "ma"; })) << words->SelText();

    const TPoint from = ScreenPoint(*words, 4 + MeasureText(*words->Font(), "ala ").cx, words->Height() / 2);
    const TPoint to = ScreenPoint(*words, 4 + MeasureText(*words->Font(), "ala ma kota").cx + 20, words->Height() / 2);
    MoveTo(from);
    PumpFor(150);  // apart from the double click
    Xdo("mousedown 1");
    PumpFor(100);
    Xdo("mousemove " + std::to_string((from.X + to.X) / 2) + " " + std::to_string(from.Y));
    PumpFor(100);
    Xdo("mousemove " + std::to_string(to.X) + " " + std::to_string(to.Y));
    PumpFor(100);
    Xdo("mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return words->SelText() == "ma kota"; })) << words->SelText();
}

// Tab into a field selects its whole text, so typing replaces it.
TEST_F(SdlEdit, TabIntoAFieldSelectsItsText) {
    ShowAndWait(*form);
    ClickAt(AfterText(*level));
    ASSERT_TRUE(PumpUntil([&] { return form->ActiveControl() == level; }));
    Xdo("key Tab");
    ASSERT_TRUE(PumpUntil([&] { return form->ActiveControl() == words; }));
    EXPECT_EQ(words->SelText(), "ala ma kota");
    Xdo("type --delay 30 pies");
    EXPECT_TRUE(PumpUntil([&] { return words->Text() == "pies"; })) << words->Text();
}
