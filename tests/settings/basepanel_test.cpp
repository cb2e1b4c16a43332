/*
 * Checks the settings form CBasePanelCont without a screen: the layout of its groups, their
 * default values, the validation of typed numbers and the naming of controls. Most tests call
 * Build, which creates the form, puts a panel on it and adds the five common groups. They then act
 * as the user through clicks, spin steps and typing, and read the form's public controls and the
 * message boxes the headless backend recorded. The application in the fixture must exist before
 * Build runs, and tests that build in a loop delete the form before building the next. Two tests
 * need no groups and create the form directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/Cbasepanelcont.h"
#include "tests/settings/SettingsTestSupport.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"

namespace {

// Both overloads give the position as one point, so a single check compares left and top together
// and a failure prints them as a pair.
TPoint At(const TControl* c) {
    return {c->Left(), c->Top()};
}
TPoint At(const TControl& c) {
    return {c.Left(), c.Top()};
}

constexpr TColor kGroupColour = 15780518;

using settingstest::StepDown;
using settingstest::StepUp;

// The common groups on a 608 x 372 panel of a shown form, as a module builds them.
class BasePanel : public settingstest::PanelTest {
protected:
    // The defaults give a form with the repeat row and without the row for the least number of
    // tasks. The second flag is false, which is why the training-time row has no visible check box
    // in most tests.
    void Build(bool hasRepeatRow = true, bool hasMinTasksRow = false,
               std::array<bool, 5> showCheckBox = {true, false, true, false, true}) {
        // Overwrites the pointer without deleting an earlier form, so a test that builds again has
        // to delete the old one first.
        form = new CBasePanelCont(world.app, hasRepeatRow, hasMinTasksRow, showCheckBox);
        form->SetBounds(0, 0, 640, 480);
        panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, 608, 372);
        // With -1 for both numbers the basic group ends up at (15, 15), as the first test checks.
        form->BuildBasicGroup(panel, form, kGroupColour, -1, -1);
        form->BuildThresholdGroup(panel, form, kGroupColour);
        form->BuildFeedbackGroup(panel, form, kGroupColour);
        form->BuildErrorInfoGroup(panel, form, kGroupColour);
        form->BuildDevicesGroup(panel, form, kGroupColour);
        // The tests work on a form that is already shown. One that wants to run it modally has to
        // hide it first.
        form->Show();
    }

    CBasePanelCont* form = nullptr;
    TPanel* panel = nullptr;
};

struct GroupSize {
    bool repeat, minTasks;
    int height, pitch;
};
// Each optional row makes the group 25 higher, from 177 to 202 to 227, while the rows stay 24
// apart.
const GroupSize kSizes[] = {{true, false, 202, 24}, {false, false, 177, 24}, {true, true, 227, 24}};

TEST_F(BasePanel, BasicGroupHeightAndRowPitchFollowTheRowCount) {
    for (const GroupSize& c : kSizes) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " min tasks " << c.minTasks);
        Build(c.repeat, c.minTasks);
        const TPanel* g = form->basicGroup;
        EXPECT_EQ(g->BoundsRect(), (TRect{15, 15, 215, 15 + c.height}));
        // Rows 1 to 4, then the optional rows, "Informacja" and "Tempo zadania".
        for (int n = 1; n <= 4; ++n) {
            // With a pitch of 24 these four rows start at 29, 53, 77 and 101, whichever optional
            // rows follow.
            TCheckBox* boxes[] = {form->CkPoziom, form->CkCzasTreningu, form->CkCzasReakcji, form->CkLiczbaPoprawek};
            EXPECT_EQ(boxes[n - 1]->Top(), n * c.pitch + 5);
        }
        // The row number moves on only for rows that exist, so the later ones close up. With the
        // repeat row alone, that row is at 5 * 24 + 5 = 125 and "Informacja" at 6 * 24 + 6 = 150.
        // Without optional rows "Informacja" moves up to 126.
        int n = 5;
        if (c.minTasks) {
            EXPECT_EQ(form->minTasksLabel->Top(), n++ * c.pitch + 5);
        }
        if (c.repeat) {
            EXPECT_EQ(form->CkLiczbaPowtPrez->Top(), n++ * c.pitch + 5);
        }
        // The controls of a row left out are never created and their pointers stay null, so code
        // using them has to check first.
        EXPECT_EQ(c.repeat, form->CkLiczbaPowtPrez != nullptr);
        EXPECT_EQ(c.minTasks, form->EMinLiczbaZadan != nullptr);
        EXPECT_EQ(form->infoLabel->Top(), n++ * c.pitch + 6);
        EXPECT_EQ(form->LSzybkosc->Top(), n * c.pitch + 6);
        EXPECT_EQ(form->CBSzybkosc->Top(), n * c.pitch + 4);
        delete form;
    }
}

TEST_F(BasePanel, BasicGroupColumnsAndLayers) {
    Build();
    const int h = form->basicGroup->Height();
    EXPECT_EQ(form->CkPoziom->BoundsRect(), (TRect{16, 29, 16 + 133, 29 + form->CkPoziom->Height()}));
    EXPECT_EQ(form->EPoziom->Left(), 153);
    EXPECT_EQ(form->EPoziom->Width(), 25);
    // The spin is 24 high, starts where the edit ends (153 + 25 = 178) and is centred on the check
    // box. Were the box 17 high, (17 - 24) / 2 would be cut to -3 and the spin would reach from 26
    // to 50.
    EXPECT_EQ(form->UDPoziom->BoundsRect(), (TRect{178, 29 + (form->CkPoziom->Height() - 24) / 2, 195,
                                                   29 + (form->CkPoziom->Height() - 24) / 2 + 24}));
    EXPECT_EQ(form->CBInfoPanel->BoundsRect().Left, 116);
    EXPECT_EQ(form->CBInfoPanel->Width(), 80);
    EXPECT_EQ(form->CBSzybkosc->Left(), 116);

    // The layers depend on the group's height. For a height of 202 the third runs from 132 to 202
    // and the fourth from 40 to 191, as 202 / 5 gives 40 and 202 * 3 / 4 gives 151.
    const TRect layers[] = {{0, 0, 200, h}, {0, 0, 200, 70}, {0, h - 70, 200, h}, {1, h / 5, 199, h / 5 + h * 3 / 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form->basicShapes[i]->BoundsRect(), layers[i]) << i;
        EXPECT_EQ(form->basicShapes[i]->Brush()->Color, kGroupColour) << i;
    }
    EXPECT_EQ(form->basicShapes[0]->Pen()->Color, clBlack);
    // Pen and brush have the same colour here, so the fourth layer covers what is under it without
    // showing an outline, unlike the first with its black one.
    EXPECT_EQ(form->basicShapes[3]->Pen()->Color, kGroupColour);
    EXPECT_EQ(form->basicTitle->Caption(), Pl("Ustawienia podstawowe"));
    EXPECT_EQ(form->basicTitle->Left(), (200 - form->basicTitle->Width()) / 2);
    EXPECT_TRUE(form->basicTitle->Font()->Style() & fsUnderline);
}

TEST_F(BasePanel, DefaultsOfTheCommonRows) {
    Build();
    EXPECT_EQ(form->CBInfoPanel->Text(), "poziom");
    EXPECT_EQ(form->CBSzybkosc->Text(), "normalne");
    EXPECT_EQ(form->CBSzybkosc->Style(), TComboBoxStyle::csDropDownList);
    // The freshly built form shows the two thresholds themselves. Once a threshold is changed, the
    // text becomes the range between them, without the ends.
    EXPECT_EQ(form->EPoziomAktualny->Text(), "60-80");
    EXPECT_TRUE(form->CkInformacjaWzrokowa->Checked());
    EXPECT_FALSE(form->CkInformacjaSluchowa->Checked());
    EXPECT_TRUE(form->RBDetekcja->Checked());
    EXPECT_FALSE(form->RBAnaliza->Checked());
    EXPECT_TRUE(form->ELiczbaPowtPrez->ReadOnly());
    // The reaction-time row starts unchecked and greyed.
    EXPECT_FALSE(form->CkCzasReakcji->Checked());
    EXPECT_FALSE(form->ECzasReakcji->Enabled());
    EXPECT_FALSE(form->UDCzasReakcji->Enabled());
    EXPECT_EQ(form->ECzasReakcji->Hint(),
              Pl("Maksymalna ilość czasu przeznaczona\nna rozwiązanie pojedyńczego zadania."));
}

TEST_F(BasePanel, ARowWithoutItsCheckBoxShowsOnlyTheLabel) {
    Build();
    // The check box is hidden, not left out. It stays checked, and so the row's edit remains
    // enabled although the user has nothing to click.
    EXPECT_FALSE(form->CkCzasTreningu->Visible());
    EXPECT_TRUE(form->LCzasTreningu->Visible());
    EXPECT_EQ(form->LCzasTreningu->Caption(), Pl("Czas treningu [min]"));
    EXPECT_TRUE(form->CkCzasTreningu->Checked());  // still there, still checked
    EXPECT_TRUE(form->ECzasTreningu->Enabled());
    EXPECT_TRUE(form->CkPoziom->Visible());
    // The separate label only stands in for a hidden check box. In a row with a visible one it is
    // hidden, so the text does not appear twice.
    EXPECT_FALSE(form->LPoziom->Visible());
}

TEST_F(BasePanel, RowCheckBoxEnablesItsEditAndSpin) {
    Build();
    // The row starts unchecked, so the first click enables the edit and its spin and the second
    // disables both again.
    Click(*form->CkCzasReakcji);
    EXPECT_TRUE(form->ECzasReakcji->Enabled());
    EXPECT_TRUE(form->UDCzasReakcji->Enabled());
    Click(*form->CkCzasReakcji);
    EXPECT_FALSE(form->ECzasReakcji->Enabled());
    EXPECT_FALSE(form->UDCzasReakcji->Enabled());
}

// Only the fixed parts go through Pl. The typed text is inserted as it is and has to be in the
// toolkit's encoding already.
std::string Invalid(const std::string& text) {
    return Pl("Nieprawidłowa wartość: ") + text + Pl(".\nMusi być wprowadzona wartość numeryczna dodatnia.");
}
std::string OutOfRange(const std::string& text, const std::string& range) {
    return Pl("Wartość poza zakresem: ") + text + Pl(".\nDopuszczalny zakres to: ") + range + ".";
}

struct Typed {
    const char* typed;
    const char* kept;     // the edit's text afterwards
    const char* message;  // "" when accepted; else "invalid" or the range shown
};
// Both ends of 5 to 60 belong to the range or border on it: 60 is accepted, 61 is not. A sign, a
// decimal point or an empty text is invalid, whereas 0 and a number too large for 32 bits count as
// numbers out of range. Blanks around the number are dropped, but the leading zero of "045" stays.
const Typed kTrainingTime[] = {
    {" 45 ", "45", ""},      {"045", "045", ""},
    {"60", "60", ""},        {"4a", "30", "invalid"},
    {"-5", "30", "invalid"}, {"4.5", "30", "invalid"},
    {"", "30", "invalid"},   {"0", "30", "5 - 60"},
    {"61", "30", "5 - 60"},  {"99999999999", "30", "5 - 60"},
};

TEST_F(BasePanel, TrainingTimeIsValidatedOnLeaving) {
    Build();
    for (const Typed& c : kTrainingTime) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        // The form is built once for all rows, so each starts again from 30. That is also the text
        // expected after a refusal, even right after the row in which 60 was accepted.
        form->ECzasTreningu->SetText("30");
        const int boxes = TypeAndLeave(*form->ECzasTreningu, c.typed);
        EXPECT_EQ(form->ECzasTreningu->Text(), c.kept);
        const std::string message = c.message;
        if (message.empty()) {
            EXPECT_EQ(boxes, 0);
            // The spin has to follow the accepted text by its value, so "045" puts it at 45.
            EXPECT_EQ(form->UDCzasTreningu->Position(), StrToInt(Trim(c.typed)));
            continue;
        }
        // Stops the test if no box appeared, because back() needs at least one.
        ASSERT_EQ(boxes, 1);
        const auto& box = world.backend.Boxes().back();
        // The message quotes the text without its outer blanks, so the expected text is trimmed
        // the same way.
        const std::string trimmed = Trim(c.typed);
        EXPECT_EQ(box.text, message == "invalid" ? Invalid(trimmed) : OutOfRange(trimmed, message));
        EXPECT_EQ(box.kind, Backend::BoxKind::Error);
        EXPECT_EQ(box.buttons, static_cast<int>(mbCancel));
    }
}

struct ThresholdCase {
    bool upperEdit;  // typed into EPoziomWyzszy, else EPoziomNizszy
    const char* typed;
    int upper, lower;
    const char* display;
    const char* range;  // "" when accepted
};
// The thresholds start at 80 and 60 and must stay at least 15 apart. An upper one of 75 just fits,
// while 74 pushes the lower to 59. A lower one of 66 pushes the upper to 81. The limits, 0 to 85
// and 15 to 100, leave room for that distance. The text shows the values between them, so 74 and
// 59 give "60-73". Unlike the training time, "080" is rewritten as "80".
const ThresholdCase kThresholds[] = {
    {true, "70", 70, 55, "56-69", ""},        {true, "75", 75, 60, "61-74", ""},
    {true, "74", 74, 59, "60-73", ""},        {false, "65", 80, 65, "66-79", ""},
    {false, "66", 81, 66, "67-80", ""},       {false, "80", 95, 80, "81-94", ""},
    {true, "080", 80, 60, "61-79", ""},       {false, "0", 80, 0, "1-79", ""},
    {true, "100", 100, 60, "61-99", ""},      {false, "85", 100, 85, "86-99", ""},
    {false, "90", 80, 60, "60-80", "0 - 85"}, {true, "10", 80, 60, "60-80", "15 - 100"},
};

TEST_F(BasePanel, TypedThresholdsPushEachOther) {
    for (const ThresholdCase& c : kThresholds) {
        SCOPED_TRACE(std::string(c.upperEdit ? "upper " : "lower ") + c.typed);
        // Built anew for each case, since a push would otherwise change the starting values of the
        // next one.
        Build();
        TEdit& edit = c.upperEdit ? *form->EPoziomWyzszy : *form->EPoziomNizszy;
        const int boxes = TypeAndLeave(edit, c.typed);
        EXPECT_EQ(form->EPoziomWyzszy->Text(), IntToStr(c.upper));
        EXPECT_EQ(form->EPoziomNizszy->Text(), IntToStr(c.lower));
        // The spins are checked as well as the edits. If a push changed only the text, the next
        // step would start from an old position.
        EXPECT_EQ(form->UDPoziomWyzszy->Position(), c.upper);
        EXPECT_EQ(form->UDPoziomNizszy->Position(), c.lower);
        EXPECT_EQ(form->EPoziomAktualny->Text(), c.display);
        if (*c.range) {
            ASSERT_EQ(boxes, 1);
            EXPECT_EQ(world.LastMessage(), OutOfRange(c.typed, c.range));
        } else {
            EXPECT_EQ(boxes, 0);
        }
        delete form;
    }
}

TEST_F(BasePanel, SteppingTheUpperThresholdDownPushesTheLowerOne) {
    Build();
    // From 80 the first five steps reach 75 without touching the lower threshold. The other five
    // push it from 60 down to 55.
    for (int i = 0; i < 10; ++i) StepDown(*form->UDPoziomWyzszy);
    EXPECT_EQ(form->EPoziomWyzszy->Text(), "70");
    EXPECT_EQ(form->EPoziomNizszy->Text(), "55");
    EXPECT_EQ(form->UDPoziomNizszy->Position(), 55);
    EXPECT_EQ(form->EPoziomAktualny->Text(), "56-69");
}

TEST_F(BasePanel, SteppingTheLowerThresholdUpToItsTopPushesTheUpperOneToItsTop) {
    Build();
    StepUp(*form->UDPoziomNizszy);
    EXPECT_EQ(form->EPoziomAktualny->Text(), "62-79");
    // From 61 it takes 24 steps to reach 85, and the last six must change nothing. By then the
    // upper threshold has been pushed to 100, its own top.
    for (int i = 0; i < 30; ++i) StepUp(*form->UDPoziomNizszy);
    EXPECT_EQ(form->EPoziomNizszy->Text(), "85");
    EXPECT_EQ(form->EPoziomWyzszy->Text(), "100");
    EXPECT_EQ(form->EPoziomAktualny->Text(), "86-99");
}

TEST_F(BasePanel, TheLastCheckedDeviceCannotBeUnchecked) {
    Build();
    // Mouse and keyboard start out checked. Once the mouse is off, the keyboard is the last device
    // and a click on it has no effect. With the screen checked, the same click works.
    Click(*form->CkMysz);
    EXPECT_FALSE(form->CkMysz->Checked());
    Click(*form->CkKlawiatura);
    EXPECT_TRUE(form->CkKlawiatura->Checked());
    Click(*form->CkEkran);
    Click(*form->CkKlawiatura);
    EXPECT_FALSE(form->CkKlawiatura->Checked());
    EXPECT_TRUE(form->CkEkran->Checked());
}

TEST_F(BasePanel, GroupsOfTheCommonSettings) {
    Build();
    struct Group {
        const TPanel* panel;
        const TLabel* title;
        const char* caption;
        TRect bounds;
    };
    const Group groups[] = {
        {form->PRegulacjaPoziomuTrudnosci, form->thresholdTitle, "Progi poziomu trudności", {225, 237, 410, 357}},
        {form->feedbackGroup, form->feedbackTitle, "Inf. zwrotna o wykonaniu", {420, 15, 595, 101}},
        {form->errorInfoGroup, form->errorInfoTitle, "Informacja o błędzie", {420, 108, 595, 170}},
        {form->devicesGroup, form->devicesTitle, "Urządzenia peryferyjne", {420, 237, 595, 357}},
    };
    for (const Group& g : groups) {
        // The title is centred by its real width, so the check does not depend on the font's
        // measures.
        SCOPED_TRACE(g.caption);
        EXPECT_EQ(g.panel->BoundsRect(), g.bounds);
        EXPECT_EQ(g.panel->BevelOuter(), bvNone);
        EXPECT_EQ(g.title->Caption(), Pl(g.caption));
        EXPECT_EQ(g.title->Top(), 2);
        EXPECT_EQ(g.title->Left(), (g.panel->Width() - g.title->Width()) / 2);
    }
    EXPECT_EQ(form->PRegulacjaPoziomuTrudnosci->Name(), "PRegulacjaPoziomuTrudnosci");
    // Threshold rows at 35, 60 and 86; label, edit, spin and "%" columns.
    EXPECT_EQ(At(form->upperLabel), (TPoint{37, 35}));
    EXPECT_EQ(form->lowerLabel->Top(), 60);
    EXPECT_EQ(form->currentLabel->Top(), 86);
    EXPECT_EQ(form->EPoziomWyzszy->Left(), 111);
    EXPECT_EQ(form->UDPoziomWyzszy->Left(), 136);
    EXPECT_EQ(At(form->percentLabels[2]), (TPoint{158, 86}));
    EXPECT_EQ(form->EPoziomAktualny->Width(), 42);
    EXPECT_TRUE(form->EPoziomAktualny->ReadOnly());
    // Device check boxes at H * k / 12.
    EXPECT_EQ(form->CkKlawiatura->Top(), 30);
    EXPECT_EQ(At(form->CkEkran), (TPoint{21, 90}));
    EXPECT_EQ(form->RBAnaliza->Top(), 40);
    EXPECT_EQ(form->CkInformacjaZmianyPoziomu->Top(), 60);
}

TEST(PrefixControlNames, UnnamedControlsAreNumberedInWalkOrder) {
    HeadlessApp world;
    // Declared after the application, so the form is destroyed first, together with the controls
    // it owns.
    CBasePanelCont form(nullptr, true, false, {true, true, true, true, true});
    // Adds nothing to TPanel but a type of its own, to show how the walk treats a class derived
    // from a panel.
    class TDerived : public TPanel {
    public:
        using TPanel::TPanel;
    };
    auto* root = new TPanel(&form);
    root->SetName("Root");
    root->SetParent(&form);
    auto add = [&](TControl* c, TWinControl* parent, const char* name) {
        c->SetName(name);
        c->SetParent(parent);
        return c;
    };
    TControl* edit = add(new TEdit(&form), root, "E");
    TControl* inner = add(new TPanel(&form), root, "");
    TControl* label = add(new TLabel(&form), root, "");  // comes before the windowed controls
    TControl* shape = add(new TShape(&form), static_cast<TWinControl*>(inner), "");
    TControl* derived = add(new TDerived(&form), root, "");
    TControl* notEntered = add(new TShape(&form), static_cast<TWinControl*>(derived), "");

    // Controls without a window come first, so the label gets X0 although it was added after the
    // edit. The named edit becomes XE without using up a number. The inner panel is X1, and its
    // shape X2 comes before its next sibling, X3.
    form.PrefixControlNames(root, "X");
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(label->Name(), "X0");
    EXPECT_EQ(edit->Name(), "XE");
    EXPECT_EQ(inner->Name(), "X1");
    EXPECT_EQ(shape->Name(), "X2");
    EXPECT_EQ(derived->Name(), "X3");
    // The derived panel gets a name but is not entered, so its child stays unnamed. Only a plain
    // TPanel such as the inner one is walked into.
    EXPECT_EQ(notEntered->Name(), "");
    EXPECT_EQ(form.nameCounter, 4);
}

TEST(ChooseFontSize, SmallerFontAboveNinetySixPixelsPerInch) {
    HeadlessApp world;
    CBasePanelCont form(world.app, true, false, {true, true, true, true, true});
    // 96 still gives the larger size and 97 is the first to give the smaller one. The same form is
    // asked each time, so the size must follow the screen's current value.
    const std::pair<int, int> cases[] = {{72, 9}, {96, 9}, {97, 7}, {120, 7}};
    for (auto [ppi, size] : cases) {
        world.screen->SetPixelsPerInch(ppi);
        EXPECT_EQ(form.ChooseFontSize(), size) << ppi;
    }
}

TEST_F(BasePanel, DialogFrameAddsTwoButtonsUnderThePanel) {
    Build();
    // With either argument null the call must do nothing, so no button exists afterwards.
    form->BuildDialogFrame(nullptr, form);
    form->BuildDialogFrame(panel, nullptr);
    EXPECT_EQ(form->applyButton, nullptr);

    form->BuildDialogFrame(panel, form);
    form->BuildDialogFrame(panel, form);  // the buttons are replaced, not added again
    int buttons = 0;
    for (TControl* c : form->ControlList()) buttons += dynamic_cast<TButton*>(c) != nullptr;
    EXPECT_EQ(buttons, 2);

    // Taken only after the second call, since that call replaces the buttons made by the first.
    TButton& apply = *form->applyButton;
    TButton& cancel = *form->cancelButton;
    EXPECT_EQ(apply.Caption(), "&Zastosuj");
    // The button ends flush with the 608 wide panel, 608 - 80 = 528, and lies 8 below its height
    // of 372. The cancel button is another 80 + 8 to the left, at 440.
    EXPECT_EQ(At(apply), (TPoint{528, 380}));
    EXPECT_EQ(apply.Width(), 80);
    EXPECT_EQ(apply.ModalResult(), mrOk);
    EXPECT_TRUE(apply.Default());
    EXPECT_EQ(apply.Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(apply.Font()->Size(), 8);
    EXPECT_EQ(cancel.Caption(), "&Anuluj");
    EXPECT_EQ(At(cancel), (TPoint{440, 380}));
    EXPECT_EQ(cancel.ModalResult(), mrCancel);
    EXPECT_TRUE(cancel.Cancel());

    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsDialog);
    EXPECT_EQ(form->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(form->BorderWidth(), 8);
    EXPECT_TRUE(form->AutoSize());
    EXPECT_EQ(panel->BevelInner(), bvLowered);
    EXPECT_EQ(panel->BevelOuter(), bvNone);
}

TEST_F(BasePanel, EscapeClosesTheDialogWithCancel) {
    Build();
    // Build has already shown the form, so it is hidden to let ShowModal show it.
    form->Hide();
    form->BuildDialogFrame(panel, form);
    // Has to be set before ShowModal, which does not return until the form is closed. Escape
    // reaches the button marked as Cancel, and its modal result ends the loop.
    world.backend.OnFormShown = [](TForm& f) { PressKey(f, vkEscape); };
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

}  // namespace
