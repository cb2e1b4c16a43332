/*
 * Builds the settings panel form in a headless application, works it with simulated clicks, keys
 * and typed text, and compares control states, message boxes and the collected values with what is
 * expected. The fixture makes one form per test. Tests that need levels load their counts before
 * showing the form, because the counts set the limits of the level spins. Many tests are sequences
 * on that one form, so a later expectation often depends on where earlier steps left a spin or a
 * check box.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "settings/Panelcont.h"
#include "tests/common/DefaultSettings.h"
#include "tests/settings/SettingsTestSupport.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"

namespace {

using settingstest::StepDown;
using settingstest::StepUp;

// The form starts with no levels loaded, so both level spins have a maximum of 0. A test that
// steps through levels has to call ShowWithLevels first.
class ModulePanel : public settingstest::PanelTest {
protected:
    // Runs after the base class has constructed world, so world.app exists here. The test
    // framework makes a new fixture for each test, and no panel state carries over.
    void SetUp() override { form = new TTolvamirPanelForm(world.app); }

    // The form shown with material of `pairs` pairs levels and `collections` collections levels
    // loaded, as the exercise window's construction leaves it.
    void ShowWithLevels(int pairs, int collections) {
        // Counts first, then ApplyLoadedLevels, then Show: the tests that use this helper expect
        // the spins to have their real limits from the first showing. With 4 and 3 the start level
        // runs from 1 to 7, levels 1 to 4 being pairs and 5 to 7 collections.
        form->SetLevelCounts(pairs, collections);
        form->ApplyLoadedLevels();
        form->Show();
    }

    void ExpectMaterialChoiceEnabled(bool on) {
        // The list type is spelled out because the members are pointers to different control
        // classes, from which a plain braced list could not deduce one element type.
        for (TControl* c : std::initializer_list<TControl*>{form->RBPary, form->RBKolekcje, form->LPoziomMaterial,
                                                            form->EPoziomMaterial, form->UDPoziomMaterial})
            EXPECT_EQ(c->Enabled(), on) << c->Name();
    }

    TTolvamirPanelForm* form = nullptr;
};

TEST_F(ModulePanel, DefaultSettingsTextOnceTheWindowExists) {
    // Building clamps the level edits to the empty material's maximum 0; the window's creation
    // shows the spins' positions again.
    EXPECT_EQ(form->EPoziom->Text(), "0");
    EXPECT_EQ(form->EPoziomMaterial->Text(), "0");
    form->Show();
    EXPECT_EQ(form->SettingsText(), tvxtest::kDefaultSettingsText);
}

TEST_F(ModulePanel, EmbeddingThePanelInAShownWindowCreatesItsWindow) {
    auto* host = new TForm(world.app);
    host->Show();
    // The panel's own form is never shown in this test. Moving the panel under a host that is
    // already shown is enough to turn the edits from 0 to 1, so the host's Show has to come first.
    form->Panel_Tolvamir->SetParent(host);
    EXPECT_EQ(form->EPoziom->Text(), "1");
    EXPECT_EQ(form->EPoziomMaterial->Text(), "1");
    EXPECT_EQ(form->SettingsText(), tvxtest::kDefaultSettingsText);
}

TEST_F(ModulePanel, GroupLayout) {
    struct Group {
        const TPanel* panel;
        const TLabel* title;
        const char* caption;
        TRect bounds;
    };
    // Bounds are left, top, right and bottom, not width and height: {15, 15, 215, 217} is a group
    // 200 wide and 202 high.
    const Group groups[] = {
        {form->basicGroup, form->basicTitle, "Ustawienia podstawowe", {15, 15, 215, 217}},
        {form->helpsGroup, form->helpsTitle, "Pomoce", {15, 257, 215, 357}},
        {form->materialGroup, form->materialTitle, "Materiał ćwiczeniowy", {225, 15, 410, 161}},
        {form->optionsGroup, form->optionsTitle, "Opcje zadania", {225, 164, 410, 234}},
        {form->PRegulacjaPoziomuTrudnosci, form->thresholdTitle, "Progi poziomu trudności", {225, 237, 410, 357}},
        {form->feedbackGroup, form->feedbackTitle, "Inf. zwrotna o wykonaniu", {420, 15, 595, 101}},
        {form->errorInfoGroup, form->errorInfoTitle, "Informacja o błędzie", {420, 108, 595, 170}},
        {form->devicesGroup, form->devicesTitle, "Urządzenia peryferyjne", {420, 237, 595, 357}},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.caption);
        // With one common parent, the rectangles below are all measured from the same origin.
        EXPECT_EQ(g.panel->Parent(), form->Panel_Tolvamir);
        EXPECT_EQ(g.panel->BoundsRect(), g.bounds);
        EXPECT_EQ(g.title->Caption(), Pl(g.caption));
        EXPECT_EQ(g.panel->Color(), panelColour);
    }
    EXPECT_EQ(form->EOpoznienie->BoundsRect().Left, 152);
    EXPECT_EQ(form->UDOpoznienie->Left(), 172);
    EXPECT_EQ(form->UDPoziomMaterial->Left(), 156);
    EXPECT_EQ(form->RBUzupelnianie->Top(), 45);
    EXPECT_EQ(form->Panel_Tolvamir->BoundsRect(), (TRect{0, 0, 608, 372}));
    EXPECT_EQ(form->Panel_Tolvamir->Font()->Name(), "Arial");
    EXPECT_EQ(form->Panel_Tolvamir->Font()->Size(), 9);
    // A control inside the panel is checked too, to show that the font face reaches the controls
    // and not only the panel.
    EXPECT_EQ(form->CkPoziom->Font()->Name(), "Arial");
    EXPECT_EQ(form->Panel_Tolvamir->BevelOuter(), bvNone);
    EXPECT_EQ(form->Panel_Tolvamir->BevelInner(), bvLowered);
    EXPECT_EQ(form->Caption(), Pl("Sonvela słów - Kestrivana: Ustawienia"));
    EXPECT_EQ(form->Width(), 630);
    EXPECT_EQ(form->Height(), 440);
    EXPECT_EQ(form->applyButton->Left(), 528);
    EXPECT_EQ(form->cancelButton->Top(), 380);
}

TEST_F(ModulePanel, SmallerFontAboveNinetySixPixelsPerInch) {
    world.screen->SetPixelsPerInch(120);
    // The density has to be set before this form is constructed, since the font size is already
    // fixed when the constructor returns. The fixture's form was built earlier and cannot serve
    // here.
    TTolvamirPanelForm dense(world.app);
    EXPECT_EQ(dense.fontSize, 7);
    EXPECT_EQ(dense.Panel_Tolvamir->Font()->Size(), 7);
}

TEST_F(ModulePanel, EveryControlIsNamedOnceWithThePrefix) {
    EXPECT_EQ(form->Panel_Tolvamir->Name(), "Panel_Tolvamir");
    EXPECT_EQ(form->CkPoziom->Name(), "TolvamirCkPoziom");
    // Find answers a reference, so comparing addresses proves that the name leads to this very
    // control and not to another of the same kind.
    EXPECT_EQ(&Find<TUpDown>(*form, "TolvamirUDPoziomMaterial"), form->UDPoziomMaterial);
    // The first unnamed controls in walk order: the basic group, then its frame shape.
    EXPECT_EQ(form->basicGroup->Name(), "Tolvamir0");
    EXPECT_EQ(form->basicShapes[0]->Name(), "Tolvamir1");
    std::set<std::string> names;
    // A std::function rather than auto, because the lambda calls itself by name to go down into
    // nested controls.
    std::function<void(const TWinControl*)> walk = [&](const TWinControl* w) {
        for (const TControl* c : w->ControlList()) {
            // rfind with position 0 can match only at the start, so a name that has the prefix
            // further along fails.
            EXPECT_EQ(c->Name().rfind("Tolvamir", 0), 0u) << c->Name();
            // insert reports false in second when the name is already in the set, which is how a
            // duplicate at any depth is caught.
            EXPECT_TRUE(names.insert(c->Name()).second) << c->Name();
            if (auto* inner = dynamic_cast<const TWinControl*>(c)) walk(inner);
        }
    };
    // The walk begins with the panel's children. The panel's own name has the word at its end and
    // would fail the prefix check.
    walk(form->Panel_Tolvamir);
}

TEST_F(ModulePanel, RowsAdjustedForThisExercise) {
    EXPECT_EQ(form->CkCzasReakcji->Caption(), Pl("Czas reakcji [s]"));
    EXPECT_EQ(form->LCzasReakcji->Caption(), Pl("Czas reakcji [s]"));
    EXPECT_EQ(form->UDCzasReakcji->Min(), 15);
    EXPECT_EQ(form->UDCzasReakcji->Max(), 60);
    EXPECT_TRUE(form->EPoziom->ReadOnly());
    // Corrections are not offered: 0, greyed.
    EXPECT_EQ(form->UDLiczbaPoprawek->Position(), 0);
    EXPECT_EQ(form->ELiczbaPoprawek->Text(), "0");
    EXPECT_FALSE(form->UDLiczbaPoprawek->Enabled());
    EXPECT_FALSE(form->ELiczbaPoprawek->Enabled());
    EXPECT_FALSE(form->LLiczbaPoprawek->Enabled());
    // Though hidden, this edit is in use: it keeps the level last chosen for pairs while
    // collections are shown.
    EXPECT_FALSE(form->EPary->Visible());
    EXPECT_TRUE(form->EKolekcje->ReadOnly());
}

std::string OutOfRange(const std::string& text, const std::string& range) {
    return Pl("Wartość poza zakresem: ") + text + Pl(".\nDopuszczalny zakres to: ") + range + ".";
}
// Used for text that cannot be read as a positive number, including a negative one such as -7. A
// number that reads well but lies outside the limits gets OutOfRange instead.
std::string Invalid(const std::string& text) {
    return Pl("Nieprawidłowa wartość: ") + text + Pl(".\nMusi być wprowadzona wartość numeryczna dodatnia.");
}

TEST_F(ModulePanel, ReactionTimeIsInSecondsFromFifteenToSixty) {
    form->Show();
    // The reaction time starts switched off, so this click checks the box before anything is
    // typed.
    Click(*form->CkCzasReakcji);
    // An assertion, because LastMessage below means something only if this entry really raised a
    // box.
    ASSERT_EQ(TypeAndLeave(*form->ECzasReakcji, "14"), 1);
    EXPECT_EQ(world.LastMessage(), OutOfRange("14", "15 - 60"));
    // A refused entry goes back to the default 30 and not to the nearest limit, 15. The upper
    // limit 60 itself is accepted.
    EXPECT_EQ(form->ECzasReakcji->Text(), "30");
    EXPECT_EQ(TypeAndLeave(*form->ECzasReakcji, "60"), 0);
    EXPECT_EQ(form->ECzasReakcji->Text(), "60");
}

TEST_F(ModulePanel, LevelModeAfterBuilding) {
    EXPECT_TRUE(form->CkPoziom->Checked());
    EXPECT_FALSE(form->CkZestawy->Checked());
    EXPECT_TRUE(form->EPoziom->Enabled());
    ExpectMaterialChoiceEnabled(false);
    EXPECT_TRUE(form->RBZnikanie->Checked());
    EXPECT_TRUE(form->RBZnikanie->Enabled());
    EXPECT_TRUE(form->RBPary->Checked());
    EXPECT_EQ(form->UDPoziom->Max(), 0);
    EXPECT_EQ(form->UDPoziomMaterial->Max(), 0);
}

TEST_F(ModulePanel, LoadedLevelsLimitTheSpinsFromTheFirstShowing) {
    ShowWithLevels(4, 3);
    EXPECT_EQ(form->UDPoziom->Max(), 7);
    // Pairs are chosen at the start, so the material spin stops at the 4 pairs levels while the
    // start level spin spans 4 + 3 = 7.
    EXPECT_EQ(form->UDPoziomMaterial->Max(), 4);
    EXPECT_EQ(form->EPoziom->Text(), "1");
    EXPECT_EQ(form->EPoziomMaterial->Text(), "1");
    // Level 1 is a pairs level: no single answer.
    EXPECT_FALSE(form->CkPojedyncza->Enabled());
    // Six steps lead from 1 to 7; the other four show that the spin stops at its maximum and does
    // not wrap.
    for (int i = 0; i < 10; ++i) StepUp(*form->UDPoziom);
    EXPECT_EQ(form->EPoziom->Text(), "7");
}

// The start level is read-only text beside its spin: the person sets it with the spin's arrows or
// with the Up and Down keys in the field, and the intake reads the field. Typing changes nothing.
TEST_F(ModulePanel, TheStartLevelTakesTheSpinsArrowsAndTheArrowKeysButNoTyping) {
    ShowWithLevels(4, 3);
    Enter(*form->EPoziom);
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* text;
    };
    // The steps build on each other from level 1, so their order matters: 2, 3, 4, back to 3,
    // still 3 after typing, then four presses down that reach 1 after two and stay there.
    const Step steps[] = {
        {"Up in the field", [&] { PressKey(*form, vkUp); }, "2"},
        {"Up again", [&] { PressKey(*form, vkUp); }, "3"},
        {"the spin's upper arrow", [&] { StepUp(*form->UDPoziom); }, "4"},
        {"Down in the field", [&] { PressKey(*form, vkDown); }, "3"},
        {"typing 6", [&] { Type(*form->EPoziom, "6"); }, "3"},
        {"Down at 1 stays",
         [&] {
             for (int i = 0; i < 4; ++i) PressKey(*form, vkDown);
         },
         "1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Keys are sent to the form and act on its active control, so the field must have the
        // focus again if an earlier step took it away.
        if (form->ActiveControl() != form->EPoziom) Enter(*form->EPoziom);
        step.act();
        EXPECT_EQ(form->EPoziom->Text(), step.text);
        // Field, spin and collected values are compared after each step, because the arrows and
        // the keys change the level by different routes and must leave all three equal.
        EXPECT_EQ(form->UDPoziom->Position(), std::stoi(step.text));
        EXPECT_EQ(form->ReadValues().EPoziom, step.text);
    }
    // Level 5, a collections level, offers the single answer as the spin's arrows do.
    for (int i = 0; i < 4; ++i) PressKey(*form, vkUp);
    // The last step left the level at 1, so four presses up give 5, the first level after the 4
    // pairs levels.
    EXPECT_EQ(form->EPoziom->Text(), "5");
    EXPECT_TRUE(form->CkPojedyncza->Enabled());
}

TEST_F(ModulePanel, SingleAnswerIsOfferedForCollectionsStartLevelsOnly) {
    ShowWithLevels(4, 3);
    const bool expected[] = {false, false, false, true, true};  // levels 2 .. 6
    for (int level = 2; level <= 6; ++level) {
        StepUp(*form->UDPoziom);
        // The table is indexed by level - 2, so the comparison below holds only if each click
        // moved the spin by exactly one.
        ASSERT_EQ(form->UDPoziom->Position(), level);
        EXPECT_EQ(form->CkPojedyncza->Enabled(), expected[level - 2]) << level;
    }
    StepDown(*form->UDPoziom);
    StepDown(*form->UDPoziom);
    // Two steps down from 6 cross the border again: 5 is still a collections level, 4 is the last
    // pairs level.
    EXPECT_EQ(form->EPoziom->Text(), "4");
    EXPECT_FALSE(form->CkPojedyncza->Enabled());
}

TEST_F(ModulePanel, CheckingEitherModeUnchecksTheOther) {
    ShowWithLevels(4, 3);
    Click(*form->CkZestawy);
    EXPECT_TRUE(form->CkZestawy->Checked());
    EXPECT_FALSE(form->CkPoziom->Checked());
    EXPECT_FALSE(form->EPoziom->Enabled());
    EXPECT_FALSE(form->UDPoziom->Enabled());
    ExpectMaterialChoiceEnabled(true);
    EXPECT_FALSE(form->CkPojedyncza->Enabled());  // pairs chosen
    Click(*form->RBKolekcje);
    EXPECT_TRUE(form->CkPojedyncza->Enabled());

    Click(*form->CkPoziom);
    EXPECT_TRUE(form->CkPoziom->Checked());
    EXPECT_FALSE(form->CkZestawy->Checked());
    EXPECT_TRUE(form->EPoziom->Enabled());
    EXPECT_TRUE(form->UDPoziom->Enabled());
    ExpectMaterialChoiceEnabled(false);

    Click(*form->CkPoziom);  // unchecking the level mode turns the sets mode on
    EXPECT_TRUE(form->CkZestawy->Checked());
    ExpectMaterialChoiceEnabled(true);
}

TEST_F(ModulePanel, EachMaterialKindRemembersItsLevel) {
    ShowWithLevels(4, 3);
    Click(*form->CkZestawy);
    StepUp(*form->UDPoziomMaterial);
    StepUp(*form->UDPoziomMaterial);
    EXPECT_EQ(form->EPoziomMaterial->Text(), "3");
    // Each step of the spin is also stored in the edit of the chosen kind, from which the level is
    // restored when that kind is chosen again.
    EXPECT_EQ(form->EPary->Text(), "3");

    Click(*form->RBKolekcje);
    // Collections were never stepped, so their own level 1 appears, and the maximum changes to
    // their 3 levels.
    EXPECT_EQ(form->EPoziomMaterial->Text(), "1");
    EXPECT_EQ(form->UDPoziomMaterial->Max(), 3);
    StepUp(*form->UDPoziomMaterial);
    EXPECT_EQ(form->EKolekcje->Text(), "2");

    Click(*form->RBPary);
    EXPECT_EQ(form->EPoziomMaterial->Text(), "3");
    EXPECT_EQ(form->UDPoziomMaterial->Position(), 3);
    EXPECT_EQ(form->UDPoziomMaterial->Max(), 4);
}

// Text that is no number falls back to the spin's last position.
struct MaterialTyped {
    const char* typed;
    const char* shown;
};
// The rows run in order on one panel. 9 is cut to the 3 collections levels and 0 is raised to 1;
// the last two rows show 2 only because the row before them left the spin there.
const MaterialTyped kMaterialLevels[] = {{"9", "3"}, {"0", "1"}, {"2", "2"}, {"x", "2"}, {"", "2"}};

TEST_F(ModulePanel, TypedMaterialLevelsAreClampedSilently) {
    ShowWithLevels(4, 3);
    Click(*form->CkZestawy);
    // The sets mode has to be on first: the material choice is greyed in level mode.
    Click(*form->RBKolekcje);
    for (const MaterialTyped& c : kMaterialLevels) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TypeAndLeave(*form->EPoziomMaterial, c.typed), 0);
        EXPECT_EQ(form->EPoziomMaterial->Text(), c.shown);
        EXPECT_EQ(form->UDPoziomMaterial->Position(), StrToInt(c.shown));
        EXPECT_EQ(form->EKolekcje->Text(), "1");  // a typed level is not remembered
        EXPECT_EQ(form->EPary->Text(), "1");
    }
}

TEST_F(ModulePanel, SingleAnswerGreysTheTaskOptionsAndKeepsThem) {
    ShowWithLevels(4, 3);
    Click(*form->CkZestawy);
    Click(*form->RBKolekcje);
    Click(*form->RBUzupelnianie);
    // The task option is chosen before this click, because the click greys both options. Greying
    // must not lose the choice.
    Click(*form->CkPojedyncza);
    EXPECT_FALSE(form->RBZnikanie->Enabled());
    EXPECT_FALSE(form->RBUzupelnianie->Enabled());
    EXPECT_TRUE(form->RBUzupelnianie->Checked());
    // Choosing pairs greys the single answer; it stays checked and the options stay greyed.
    Click(*form->RBPary);
    EXPECT_FALSE(form->CkPojedyncza->Enabled());
    EXPECT_TRUE(form->CkPojedyncza->Checked());
    EXPECT_FALSE(form->RBZnikanie->Enabled());
}

TEST_F(ModulePanel, RepeatedPresentationControlsTheDelayRow) {
    form->Show();
    // Repeated presentation starts checked, so the first click turns it off and greys the delay
    // row, and the second brings the row back.
    Click(*form->CkPonownaPrez);
    EXPECT_FALSE(form->LOpoznienie->Enabled());
    EXPECT_FALSE(form->EOpoznienie->Enabled());
    EXPECT_FALSE(form->UDOpoznienie->Enabled());
    Click(*form->CkPonownaPrez);
    EXPECT_TRUE(form->EOpoznienie->Enabled());
}

struct DelayCase {
    const char* typed;
    const char* shown;
    const char* message;  // "", "invalid" or "range"
};
// A refused delay becomes 10, not the nearest limit: 40 does not give 30, and 4 does not give 5.
// Blanks around a number are dropped, and the limit 30 is accepted.
const DelayCase kDelays[] = {{" 25 ", "25", ""},     {"30", "30", ""},         {"40", "10", "range"},
                             {"4", "10", "range"},   {"abc", "10", "invalid"}, {"", "10", "invalid"},
                             {"-7", "10", "invalid"}};

TEST_F(ModulePanel, DelayOutsideFiveToThirtyFallsBackToTen) {
    form->Show();
    for (const DelayCase& c : kDelays) {
        SCOPED_TRACE(c.typed);
        // Starting each row from 20, which no row expects, keeps a result left by the row before
        // from passing as this row's.
        form->EOpoznienie->SetText("20");
        const int boxes = TypeAndLeave(*form->EOpoznienie, c.typed);
        EXPECT_EQ(form->EOpoznienie->Text(), c.shown);
        EXPECT_EQ(form->UDOpoznienie->Position(), StrToInt(c.shown));
        const std::string kind = c.message;
        // Rows without a box stop here, since LastMessage could only hold the text of an earlier
        // row.
        if (kind.empty()) {
            EXPECT_EQ(boxes, 0);
            continue;
        }
        ASSERT_EQ(boxes, 1);
        const std::string trimmed = Trim(c.typed);
        EXPECT_EQ(world.LastMessage(), kind == "range" ? OutOfRange(trimmed, "5 - 30") : Invalid(trimmed));
    }
}

TEST_F(ModulePanel, TheEngineWritesTheReachedLevelAndTempoBack) {
    ShowWithLevels(4, 3);
    // The first argument picks the target: false writes the start level, true the material level.
    // The tempo counts from 1 while the list index counts from 0, so tempo 1 below selects index
    // 0.
    form->WriteBackLevel(false, 5, 3);
    EXPECT_EQ(form->EPoziom->Text(), "5");
    EXPECT_EQ(form->UDPoziom->Position(), 5);
    EXPECT_EQ(form->CBSzybkosc->Text(), "szybkie");

    Click(*form->CkZestawy);
    form->WriteBackLevel(true, 2, 1);
    EXPECT_EQ(form->EPoziomMaterial->Text(), "2");
    EXPECT_EQ(form->UDPoziomMaterial->Position(), 2);
    // A level written back reaches the visible field and the spin but not the remembered pairs
    // level, and the start level keeps the 5 from the first call.
    EXPECT_EQ(form->EPary->Text(), "1");
    EXPECT_EQ(form->EPoziom->Text(), "5");
    EXPECT_EQ(form->CBSzybkosc->ItemIndex(), 0);

    // Tempos outside 1 to 3 leave the list as it was. If 4 were cut to 3, the index would move
    // away from 0.
    for (int tempo : {0, 4, -1}) form->WriteBackLevel(true, 2, tempo);
    EXPECT_EQ(form->CBSzybkosc->ItemIndex(), 0);
}

TEST_F(ModulePanel, ReadValuesMirrorsTheControls) {
    ShowWithLevels(4, 3);
    PanelValues v = form->ReadValues();
    EXPECT_EQ(v.EPoziom, "1");
    EXPECT_EQ(v.ECzasReakcji, "30");
    EXPECT_EQ(v.ELiczbaPoprawek, "0");
    EXPECT_FALSE(v.hasMinTasks);
    EXPECT_TRUE(v.CkLiczbaPowtPrez && v.CkCzasTreningu && v.CkLiczbaPoprawek && v.CkPodpis && v.CkPonownaPrez);
    EXPECT_FALSE(v.CkCzasReakcji || v.CkZestawy || v.CkPojedyncza || v.RBUzupelnianie || v.RBAnaliza);
    EXPECT_EQ(v.EOpoznienie, "10");
    EXPECT_TRUE(v.RBPary && !v.RBKolekcje);
    EXPECT_TRUE(v.CkKlawiatura && v.CkMysz && !v.CkPanel && !v.CkEkran);
    EXPECT_EQ(v.CBInfoPanel, 1);
    EXPECT_EQ(v.CBSzybkosc, 1);

    Click(*form->CkZestawy);
    Click(*form->RBKolekcje);
    Click(*form->RBAnaliza);
    // The values are a copy taken at the time of the call, so they have to be read again after the
    // clicks.
    v = form->ReadValues();
    EXPECT_TRUE(v.CkZestawy && v.RBKolekcje && !v.RBPary && v.RBAnaliza);
}

}  // namespace
