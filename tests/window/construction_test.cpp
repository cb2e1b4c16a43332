// Constructing the exercise window: its designed components, the material it loads into the
// engine and the settings form, the resource check, and the hand-off of the results on closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/Panelcont.h"
#include "tests/engine/TestSupport.h"
#include "tests/window/WindowProbe.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Random.h"
#include "toolkit/Testing.h"
#include "window/Tolvamirform.h"

namespace {

// Shared by the window, the centre panel, the tile panels and the inside of the rings, so an
// unfilled area blends into the window.
constexpr TColor kBackground = 10801789;

// Two pair levels and one collection level with nine words in all: six in the pairs and three in
// the collection. Only kot has a picture and a sound, and neither is a real one, so the other
// eight words count as missing both.
std::vector<ArchiveEntryIn> SmallMaterial() {
    return {
        {"tolvamir1.txt", "1   kot kos\n1   dom tom\n2   pies bies\n", 255},
        {"tolvamir2.txt", "1   las lis lod\n", 255},
        {"pic\\kot.jpg", "not really a picture", 255},
        {"wav\\kot.wav", "not really a sound", 255},
    };
}

// The settings form first, then the window, both owned by the application, as the module does.
class WindowTest : public ::testing::Test {
protected:
    // Called by the tests themselves and not from SetUp, because the material is loaded during
    // construction: a test that needs it must write the archive first.
    void Create() {
        app.app->CreateForm(panelForm);
        app.app->CreateForm(window);
    }

    // Members are destroyed in reverse order, so the application, which owns both forms, goes
    // last. The form pointers below are therefore not deleted here and stay null until Create.
    HeadlessApp app;
    TempLogFolder log;
    ArchiveBesideProgram archive;
    TTolvamirPanelForm* panelForm = nullptr;
    TTolvamirMainForm* window = nullptr;
};

// Compares the built window with its design values before it is shown: the form, the labels, the
// stacking order, the tiles and the timers.
TEST_F(WindowTest, TheDesignedComponentsAreBuiltWithTheirDesignerValues) {
    Create();
    TTolvamirMainForm& w = *window;
    TolvamirWindowProbe inside(w);
    EXPECT_EQ(w.BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(w.Position(), TPosition::poScreenCenter);
    EXPECT_EQ(w.Color(), kBackground);
    EXPECT_EQ(w.Font()->Name(), "Arial");
    EXPECT_EQ(w.Font()->Height(), -11);
    EXPECT_FALSE(w.Visible());

    for (const char* name : {"LInfo", "LSecInfo"}) {
        auto& l = Find<TLabel>(w, name);
        EXPECT_EQ(l.Parent(), &w);
        EXPECT_FALSE(l.AutoSize());
        EXPECT_EQ(l.Alignment(), TAlignment::taCenter);
        EXPECT_EQ(l.Layout(), TTextLayout::tlCenter);
        EXPECT_TRUE(l.Transparent());
        EXPECT_EQ(l.Font()->Name(), "Arial");
    }

    // Stacking order inside the centre panel, bottom to top.
    std::vector<std::string> order = {"SDuzaRamka", "SKursor"};
    for (int k = 1; k <= 6; ++k) order.push_back("SRamkaOdpowiedzi" + std::to_string(k));
    for (int k = 1; k <= 6; ++k) order.push_back("Panel" + std::to_string(k));
    order.push_back("PanelZdanie");
    for (int k = 11; k <= 16; ++k) order.push_back("Panel" + std::to_string(k));
    for (int k = 1; k <= 6; ++k) order.push_back("PRys" + std::to_string(k));
    std::vector<std::string> actual;
    // The names are collected in the order of the control list, so a missing, extra or misplaced
    // control makes the comparison fail.
    for (TControl* c : inside.CenterPanel->ControlList()) actual.push_back(c->Name());
    EXPECT_EQ(actual, order);
    EXPECT_EQ(inside.CenterPanel->Color(), kBackground);
    EXPECT_EQ(inside.CenterPanel->BevelOuter(), bvNone);

    for (TShape* ring : {inside.SDuzaRamka, inside.SKursor, inside.SRamkaOdpowiedzi[0], inside.SRamkaOdpowiedzi[5]}) {
        EXPECT_EQ(ring->Brush()->Color, kBackground);
        EXPECT_EQ(ring->Pen()->Color, 256508);
        EXPECT_EQ(ring->Pen()->Width, 8);
    }
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(inside.Panel[k]->Color(), kBackground);
        EXPECT_EQ(inside.PanelRamka[k]->Color(), 32768);
        // The picture frames are named from 11 on, so index 0 is Panel11 and index 5 is Panel16.
        EXPECT_EQ(inside.PanelRamka[k]->Name(), "Panel" + std::to_string(11 + k));
        EXPECT_TRUE(inside.PRys[k]->ParentColor());
        EXPECT_EQ(inside.PRys[k]->Color(), kBackground);
        for (TShape* s : {inside.Shape[k], inside.ShapeRys[k]}) {
            EXPECT_EQ(s->Align(), TAlign::alClient);
            EXPECT_EQ(s->Brush()->Color, 15859198);
            EXPECT_EQ(s->Pen()->Color, 32768);
            EXPECT_EQ(s->Pen()->Width, 2);
        }
        EXPECT_EQ(inside.Shape[k]->Parent(), inside.Panel[k]);
        EXPECT_EQ(inside.ShapeRys[k]->Parent(), inside.PRys[k]);
        // The label lies above the shape of its panel.
        EXPECT_EQ(inside.Panel[k]->ControlList(), (std::vector<TControl*>{inside.Shape[k], inside.Label[k]}));
        EXPECT_EQ(inside.Label[k]->Caption(), "");
        EXPECT_FALSE(inside.Label[k]->AutoSize());
        EXPECT_EQ(inside.Image[k]->Parent(), inside.PRys[k]);
        EXPECT_TRUE(inside.Image[k]->Stretch());
        EXPECT_TRUE(inside.Image[k]->Center());
    }
    EXPECT_EQ(inside.LabelZdanie->Caption(), "");

    struct TimerCase {
        TTimer* timer;
        const char* name;
        int interval;
    };
    for (const TimerCase& t :
         {TimerCase{inside.TimerSec, "TimerSec", 1000}, TimerCase{inside.TimerOpoznienie, "TimerOpoznienie", 200},
          TimerCase{inside.TimerTics, "TimerTics", 500}, TimerCase{inside.TimerSignal, "TimerSignal", 100}}) {
        EXPECT_EQ(t.timer->Name(), t.name);
        // The timers are built stopped, so nothing ticks in a window that has only been
        // constructed.
        EXPECT_FALSE(t.timer->Enabled());
        EXPECT_EQ(t.timer->Interval(), t.interval);
    }
}

// Row 0 stands for the captions and row 1 for the pictures, with tiles 0 to 5 in each. Positions
// outside that range give a null pointer, so callers can test the result.
TEST_F(WindowTest, TheTileTableIndexesByRowAndTile) {
    Create();
    const TileControls& t = Inside(*window).tileControls;
    EXPECT_EQ(t.TilePanel(0, 2), Inside(*window).Panel[2]);
    EXPECT_EQ(t.TilePanel(1, 2), Inside(*window).PanelRamka[2]);
    EXPECT_EQ(t.FrameShape(1, 5), Inside(*window).ShapeRys[5]);
    EXPECT_EQ(t.images[3], Inside(*window).Image[3]);
    EXPECT_EQ(t.answerFrames[0], Inside(*window).SRamkaOdpowiedzi[0]);
    EXPECT_EQ(t.Label(0, 0), nullptr);  // the label rows are created when the window is shown
    // One step beyond each end: rows 2 and -1, then tiles 6 and -1.
    for (auto [row, tile] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 6}, std::pair{1, -1}}) {
        EXPECT_EQ(t.TilePanel(row, tile), nullptr);
        EXPECT_EQ(t.FrameShape(row, tile), nullptr);
        EXPECT_EQ(t.Label(row, tile), nullptr);
    }
}

// No archive is written here, so loading stops early. The log then holds the loading error but no
// list of missing resources, and the settings form is still linked to the window.
TEST_F(WindowTest, WithoutTheArchiveTheMaterialFailsAndNothingMoreIsCreated) {
    Create();
    EXPECT_TRUE(Inside(*window).loadFailed);
    EXPECT_EQ(Inside(*window).engine.archive.status, -1);
    EXPECT_EQ(Inside(*window).infoPanel, nullptr);
    EXPECT_EQ(Inside(*window).panelForm, panelForm);
    EXPECT_TRUE(log.LinesStartingWith(Pl("Lista brakujących zasobów:")).empty());
    EXPECT_FALSE(log.LinesStartingWith(Pl("Wystąpił błąd przy ładowaniu zasobów.")).empty());
}

TEST_F(WindowTest, TheLoadedMaterialReachesTheEngineAndTheSettingsForm) {
    archive.Write(SmallMaterial());
    Create();
    ASSERT_FALSE(Inside(*window).loadFailed);
    EXPECT_EQ(Inside(*window).engine.pairLevelCount, 2);
    EXPECT_EQ(Inside(*window).engine.collectionLevelCount, 1);
    EXPECT_EQ(Inside(*window).engine.elementUsed.size(), 9u);
    EXPECT_EQ(panelForm->pairLevelCount, 2);
    EXPECT_EQ(panelForm->collectionLevelCount, 1);
    // The levels are numbered through both kinds: two pair levels and one collection level make 3
    // the highest choice.
    EXPECT_EQ(panelForm->UDPoziom->Max(), 3);
    EXPECT_FALSE(Inside(*window).TimerSec->Enabled());

    // The inventory check ran once: everything but kot's picture and sound is missing.
    const std::vector<std::string> lines = log.Lines();
    const auto head = std::find(lines.begin(), lines.end(), Pl("Lista brakujących zasobów:"));
    ASSERT_NE(head, lines.end());
    // Takes everything after the heading up to the end of the log, so the size check also fails if
    // other lines follow the report.
    const std::vector<std::string> report(head + 1, lines.end());
    // Nine words need a picture and a sound each, which makes 18 files. Two of them exist, so 16
    // are reported.
    EXPECT_EQ(report.size(), 2u * 9 - 2);
    EXPECT_EQ(std::count(report.begin(), report.end(), "Poziom: 1\t1:\tpic\\kos.jpg"), 1);
    // The collection level appears as level 3 because it is counted after the two pair levels.
    EXPECT_EQ(std::count(report.begin(), report.end(), "Poziom: 3\t1:\twav\\lod.wav"), 1);
    EXPECT_EQ(std::count(report.begin(), report.end(), "Poziom: 1\t1:\tpic\\kot.jpg"), 0);
}

// Checks both directions between the engine and the panel: the defaults are read into the
// settings, and a new level is written back.
TEST_F(WindowTest, TheEngineReadsTheRealSettingsPanel) {
    archive.Write(SmallMaterial());
    Create();
    Inside(*window).engine.SetPropertiesFormForm();
    const std::vector<std::string> lines = log.LinesStartingWith(Pl("Właściwości: "));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Pl("Właściwości: ") +
                            "Poziom=1;CzasTreningu=30;CzasReakcji=1380;Podpisy=1;PonownaPrez=1;Opoznienie=10;"
                            "Zestawy=0;RodzajMat=0;PoziomMat=1;Analiza=0;");
    EXPECT_EQ(Inside(*window).engine.settings.tempo, 2);
    EXPECT_EQ(Inside(*window).engine.settings.maxPlays, 2);

    // A level change is written back into the panel.
    Inside(*window).engine.settings.levelPosition = 0;
    Inside(*window).engine.settings.tempo = 3;
    // Five right answers out of five give the engine a reason to move up a level.
    for (int i = 0; i < 5; ++i) {
        CWyniki a;
        a.isCorrect = true;
        Inside(*window).engine.answers.push_back(a);
    }
    EXPECT_EQ(Inside(*window).engine.ChooseNextLevel(0, true), 1);
    EXPECT_EQ(panelForm->EPoziom->Text(), "2");
    EXPECT_EQ(panelForm->UDPoziom->Position(), 2);
    // The tempo counts from 1 and the list from 0, so the tempo of 3 set above selects item 2.
    EXPECT_EQ(panelForm->CBSzybkosc->ItemIndex(), 2);
}

TEST_F(WindowTest, TheRandomGeneratorIsSeededFromTheClock) {
    Create();
    const uint32_t first = RandState();
    app.AdvanceSeconds(5);
    // A second window is created just to seed the generator again, five seconds after the first.
    // The difference is taken on unsigned values, so it stays 5 even if the seed wraps around.
    TTolvamirMainForm* second = nullptr;
    app.app->CreateForm(second);
    EXPECT_EQ(RandState() - first, 5u);  // the seed counts the clock's seconds
}

TEST_F(WindowTest, TheEndOfTheTrainingShowsItsMessageOverTheHiddenCentrePanel) {
    Create();
    // The label is filled first, since clearing an already empty one would prove nothing.
    Inside(*window).LSecInfo->SetCaption("x");
    window->ShowTrainingEnd("KONIEC TRENINGU");
    EXPECT_EQ(Inside(*window).LInfo->Caption(), "KONIEC TRENINGU");
    EXPECT_EQ(Inside(*window).LSecInfo->Caption(), "");
    EXPECT_FALSE(Inside(*window).CenterPanel->Visible());
}

using hostcallback::calls;
using hostcallback::Receive;
using hostcallback::received;

// Closes the window on a finished set of answers and checks three things: what the host receives,
// what remains in the engine, and the line written to the log.
TEST_F(WindowTest, ClosingLogsTheClosingLineAndHandsTheResultsToTheHost) {
    archive.Write(SmallMaterial());
    Create();
    window->SetHostCallback(Receive);
    // The start has to come before the 90 seconds are added below, because the working time in the
    // closing line, 00:01:30, is counted from it.
    Inside(*window).engine.StartTraining();
    ResetResults(Inside(*window).engine.results);
    // A value of the host's own, which must come back unchanged with the results.
    Inside(*window).engine.results.hostValue1 = 9;
    for (int i = 0; i < 3; ++i) {
        CWyniki a;
        // The first answer is wrong and the other two are right.
        a.isCorrect = i > 0;
        a.levelNumber = 1;
        Inside(*window).engine.answers.push_back(a);
    }
    Inside(*window).userBreak = true;
    app.AdvanceSeconds(90);
    // The counter is shared by the tests, so it is cleared right before closing to count this
    // hand-off alone.
    calls = 0;

    window->Close();

    ASSERT_EQ(calls, 1);
    EXPECT_EQ(received.hostValue1, 9);
    EXPECT_EQ(received.total, 3);
    EXPECT_DOUBLE_EQ(received.percent, 99.0);  // three answers reach the minimum
    EXPECT_EQ(received.userBreak, 1);
    // The engine's results are cleared by the time Close returns, while the host's copy still
    // holds the three answers.
    EXPECT_EQ(Inside(*window).engine.results.total, 0);

    const std::vector<std::string> lines = log.LinesStartingWith(Pl("Zamknięcie: "));
    ASSERT_EQ(lines.size(), 1u);
    // The log writes the settings text without the module prefix and without the blanks.
    EXPECT_EQ(lines[0].rfind(Pl("Zamknięcie: ") + "Ekranow=3;CzasPracy=00:01:30;Percent=99;UsrBreak=1;Props="
                                                  "CBInfoPanel=poziom;CBSzybkosc=normalne;",
                             0),
              0u)
        << lines[0];
    // The expected ending is 26 characters long. If the text changes, the number must change with
    // it, and a line shorter than that would make substr throw.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 26), "UDPoziomWyzszy=80;Script=;");
}

}  // namespace
