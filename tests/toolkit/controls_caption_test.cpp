// The title bar the toolkit draws for a dialog without a window manager's frame: the caption in
// full where it fits, shortened where it cannot, the close box, and moving the dialog by it.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/FormTest.h"
#include "tests/common/InkBounds.h"
#include "toolkit/CaptionBar.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Fonts.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

class DrawnFrame : public tvxtest::FormTest {
protected:
    void SetUp() override {
        form->SetBounds(100, 80, 200, 185);
        form->SetCaption(Pl("Przyspieszenie"));
        client = AddDrawnDialogFrame(*form);
        for (TControl* c : client->Parent()->ControlList())
            if (auto* b = dynamic_cast<TCaptionBar*>(c)) bar = b;
        form->Show();
    }
    // The bar's caption as painted: the bounds of the caption colour's ink left of the close box.
    TRect CaptionInk() {
        const Raster r = form->Render();
        const TPoint o = bar->ClientOrigin();
        return tvxtest::InkBounds(r, {o.X, o.Y, o.X + bar->CloseBox().Left, o.Y + bar->Height()},
                                  ColorToArgb(clActiveCaption));
    }
    static TFont CaptionFont() {
        TFont f;
        f.SetName("MS Sans Serif");
        f.SetSize(8);
        f.SetStyle(fsBold);
        return f;
    }

    TPanel* client = nullptr;
    TCaptionBar* bar = nullptr;
};

}  // namespace

// The window has no frame of its own; the drawn frame keeps the designed outer size, with the bar
// along its top and the client area below it.
TEST_F(DrawnFrame, KeepsTheFormsSizeWithTheBarOnTopAndTheClientBelow) {
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(form->Width(), 200);
    EXPECT_EQ(form->Height(), 185);
    const TPoint barAt = bar->ClientOrigin(), clientAt = client->ClientOrigin();
    EXPECT_EQ(barAt, (TPoint{3, 3}));
    EXPECT_EQ(bar->Width(), 194);
    EXPECT_EQ(clientAt, (TPoint{3, 3 + bar->Height()}));
    EXPECT_EQ(client->Width(), 194);
    EXPECT_EQ(client->Height(), 185 - 6 - bar->Height());
}

// "Przyspieszenie" fits the bar of a 200-pixel dialog whole; a caption too long for any bar ends
// in "..." before the close box.
TEST_F(DrawnFrame, TheCaptionIsShownWholeWhereItFitsAndShortenedWhereNot) {
    const int whole = MeasureText(CaptionFont(), form->Caption()).cx;
    TRect ink = CaptionInk();
    ASSERT_FALSE(ink.IsEmpty()) << "no caption painted";
    EXPECT_NEAR(ink.Width(), whole, 2) << "the caption is not painted whole";

    form->SetCaption(Pl("Przyspieszenie ćwiczenia, tempo zadania i wszystko inne"));
    ink = CaptionInk();
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_LT(ink.Right - bar->ClientOrigin().X, bar->CloseBox().Left - 1);
    EXPECT_GT(ink.Width(), bar->CloseBox().Left / 2) << "shortened far more than needed";
}

// The close box closes the form as a frame's close box does; a press that leaves the box first
// does not.
TEST_F(DrawnFrame, TheCloseBoxClosesTheForm) {
    bool closed = false;
    form->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    const TRect box = bar->CloseBox();
    const int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    MouseDownAt(*bar, cx, cy);
    MouseUpAt(*bar, 20, cy);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->Visible());
    ClickAt(*bar, cx, cy);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->Visible());
}

// Dragging the bar moves the form by what the pointer moved; moving without the button does not.
TEST_F(DrawnFrame, DraggingTheBarMovesTheForm) {
    MouseDownAt(*bar, 40, 8);
    const TPoint o = bar->ClientOrigin();
    form->DispatchMouseMove(o.X + 70, o.Y + 28, ssLeft);
    EXPECT_EQ(form->Left(), 130);
    EXPECT_EQ(form->Top(), 100);
    MouseUpAt(*bar, 40, 8);
    form->DispatchMouseMove(o.X + 90, o.Y + 40, 0);
    EXPECT_EQ(form->Left(), 130);
    EXPECT_EQ(form->Top(), 100);
    EXPECT_EQ(form->Width(), 200);
    EXPECT_EQ(form->Height(), 185);
}
