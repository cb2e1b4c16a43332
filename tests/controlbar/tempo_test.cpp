// The tempo dialog, shown modally: which choice starts checked, what confirming, the close box and
// Esc do, and that nothing of the dialog is left behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controlbar/Tempodialog.h"
#include "toolkit/CaptionBar.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Fonts.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

// Drives a dialog that blocks its caller. Choose first schedules an action in virtual time and
// then calls ChooseTempo, whose modal loop runs that action on the open dialog; the action has to
// close the dialog for the call to return. The tests find controls by walking the tree, by caption
// with OnDialog or by visiting each descendant here, a parent before its children and the root not
// at all. The tempo returned is then compared with the radio button chosen.
void ForEachControl(TWinControl& root, const std::function<void(TControl&)>& visit) {
    for (TControl* c : root.ControlList()) {
        visit(*c);
        if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachControl(*w, visit);
    }
}

// The control of class T on the modal dialog whose caption is `caption` (UTF-8).
template <class T>
T* OnDialog(TWinControl& root, const std::string& caption) {
    for (TControl* c : root.ControlList()) {
        // The type is tested before the caption, so a label or group with the same text is passed
        // over. Captions are compared in CP1250, hence the conversion of the UTF-8 argument.
        if (auto* t = dynamic_cast<T*>(c); t && t->Caption() == Pl(caption)) return t;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (T* found = OnDialog<T>(*w, caption)) return found;
    }
    return nullptr;
}

class TempoTest : public ::testing::Test {
protected:
    // Runs the dialog; `user` acts on it once it is up (ms of virtual time later).
    int Choose(int current, std::function<void(TForm&)> user) {
        // Scheduled before the dialog opens, because ChooseTempo does not return until it is
        // closed. The action is copied into the callback.
        app.After(10, [this, user] {
            TForm* dialog = app.app->ModalForm();
            ASSERT_NE(dialog, nullptr);
            shown = dialog;
            user(*dialog);
        });
        return ChooseTempo(&owner, current);
    }

    static TRadioButton& Radio(TForm& dialog, const char* caption) {
        TRadioButton* r = OnDialog<TRadioButton>(dialog, caption);
        // Throws instead of returning null so that a missing choice is reported by its caption.
        if (!r) throw std::runtime_error(std::string("no radio button ") + caption);
        return *r;
    }
    static void Confirm(TForm& dialog) { Click(*OnDialog<TButton>(dialog, "OK")); }

    HeadlessApp app;
    TComponent owner{nullptr};
    TForm* shown = nullptr;
};

// In tempo order: entry i stands for tempo i + 1.
const char* const kChoices[3] = {"wolne (domyślne)", "normalne", "szybkie"};

// Goes one step past the valid range at both ends. For 0 and 4 no button starts checked, and
// confirming without a choice gives 0; 1 to 3 come back unchanged.
TEST_F(TempoTest, TheCurrentTempoStartsCheckedAndConfirmingKeepsIt) {
    for (int current = 0; current <= 4; ++current) {
        SCOPED_TRACE(current);
        const int result = Choose(current, [current](TForm& d) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(Radio(d, kChoices[i]).Checked(), current == i + 1) << kChoices[i];
            Confirm(d);
        });
        EXPECT_EQ(result, current >= 1 && current <= 3 ? current : 0);
    }
}

TEST_F(TempoTest, AnotherChoiceIsReturnedByOkAndByTheCloseBox) {
    EXPECT_EQ(Choose(1,
                     [](TForm& d) {
                         Click(Radio(d, "szybkie"));
                         Confirm(d);
                     }),
              3);
    // Closing is not cancelling: the dialog opened with 3, and the choice made before Close is
    // returned as 2.
    EXPECT_EQ(Choose(3,
                     [](TForm& d) {
                         Click(Radio(d, "normalne"));
                         d.Close();
                     }),
              2);
    // Opened with no valid tempo, a choice made still counts.
    EXPECT_EQ(Choose(0,
                     [](TForm& d) {
                         Click(Radio(d, "wolne (domyślne)"));
                         Confirm(d);
                     }),
              1);
}

TEST_F(TempoTest, EscapeDoesNotCloseTheDialogButReturnDoes) {
    // Starts false and is set in the second step, so a dialog that had gone away with Esc could
    // not pass.
    bool stillOpenAfterEsc = false;
    const int result = Choose(2, [&](TForm& d) {
        PressKey(d, vkEscape);
        // The second step waits another 10 ms so that the key press has been dealt with. It runs
        // after the outer callback has returned, so it keeps the form's address by value; the
        // test's own variables are still alive because Choose is still waiting.
        app.After(10, [&, form = &d] {
            stillOpenAfterEsc = app.app->ModalForm() == form && form->Visible();
            Click(Radio(*form, "szybkie"));
            // Return presses the default button, OK. The result of 3 instead of the initial 2
            // shows that the dialog went on working after Esc.
            PressKey(*form, vkReturn);
        });
    });
    EXPECT_TRUE(stillOpenAfterEsc);
    EXPECT_EQ(result, 3);
}

// The checks run while the dialog is up, since it no longer exists once Choose returns; what is
// left of it is checked after that.
TEST_F(TempoTest, TheDialogLooksAsDesignedAndIsFreedAfterwards) {
    Choose(2, [this](TForm& d) {
        EXPECT_EQ(d.Caption(), "Przyspieszenie");
        // Its own title bar within the designed size, no window manager's frame that would cut
        // the caption; the controls stand in the client area below the bar.
        EXPECT_EQ(d.BorderStyle(), TFormBorderStyle::bsNone);
        TCaptionBar* bar = nullptr;
        ForEachControl(d, [&](TControl& c) {
            if (auto* b = dynamic_cast<TCaptionBar*>(&c)) bar = b;
        });
        ASSERT_NE(bar, nullptr);
        TFont captionFont;
        captionFont.SetName("MS Sans Serif");
        captionFont.SetSize(8);
        captionFont.SetStyle(fsBold);
        // The caption's width in its own font must end at least 6 pixels before the close box,
        // with room for its left inset.
        EXPECT_LT(MeasureText(captionFont, d.Caption()).cx, bar->CloseBox().Left - 6) << "the caption does not fit";
        EXPECT_EQ(d.Owner(), &owner);
        EXPECT_EQ(d.Width(), 200);
        EXPECT_EQ(d.Height(), 185);
        // Centred on the 1024 x 768 screen.
        EXPECT_EQ(d.Left(), (1024 - 200) / 2);
        // Whole-number division: 583 / 2 gives 291.
        EXPECT_EQ(d.Top(), (768 - 185) / 2);

        TLabel* label = OnDialog<TLabel>(d, "Określ tempo zadania:");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->BoundsRect(), (TRect{8, 8, 185, 28}));
        // Compared on the screen, since the label's own top of 8 counts from the area below the
        // title bar.
        EXPECT_EQ(label->ClientOrigin().Y, bar->ClientOrigin().Y + bar->Height() + 8);
        TGroupBox* group = OnDialog<TGroupBox>(d, "Tempo");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->BoundsRect(), (TRect{8, 28, 184, 113}));
        for (int i = 0; i < 3; ++i) {
            TRadioButton& r = Radio(d, kChoices[i]);
            EXPECT_EQ(r.Parent(), group);
            EXPECT_EQ(r.Left(), 28);
            // Tops of 18, 38 and 58, counted inside the group box.
            EXPECT_EQ(r.Top(), 18 + 20 * i);
        }
        TButton* ok = OnDialog<TButton>(d, "OK");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->BoundsRect(), (TRect{100, 120, 182, 150}));
        EXPECT_TRUE(ok->Default());
        // With no cancel button, Esc has nothing to press, which agrees with the test above.
        EXPECT_FALSE(ok->Cancel());
        // OK closes with the same result as a cancel, so the tempo is taken from the checked
        // button and not from how the dialog ended.
        EXPECT_EQ(ok->ModalResult(), mrCancel);
        // The dialog is the owner's one component while it is up; the count of 0 after Choose
        // shows that it was freed.
        EXPECT_EQ(owner.ComponentCount(), 1);
        Confirm(d);
    });
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(app.app->ModalForm(), nullptr);
}

}  // namespace
