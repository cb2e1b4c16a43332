// Copying the settings panel into the engine when a training starts.
#include <gtest/gtest.h>

#include <string>

#include "engine/Tolvamir.h"
#include "tests/engine/TestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Testing.h"

namespace {

// Joins an engine to a fake panel. A test edits panel.values, calls SetPropertiesFormForm and then
// reads the engine's settings, the log or the message box.
class IntakeTest : public ::testing::Test {
protected:
    IntakeTest() {
        panel.values = DefaultPanelValues();
        engine.AttachPanel(&panel);
        // With 3 pairs levels placed before the 2 collections levels, the first collections level
        // has index 3.
        engine.pairLevelCount = 3;
        engine.collectionLevelCount = 2;
    }

    std::vector<std::string> PropertyLines() const { return log.LinesStartingWith(Pl("Właściwości: ")); }

    HeadlessApp app;
    // Declared before engine, so APPDATA already points at the private folder when the engine is
    // built.
    TempLogFolder log;
    CTolvamir engine{"/nonexistent/tvx_Tolvamir.dat"};
    FakePanel panel;
};

TEST_F(IntakeTest, ThePanelAsBuiltGivesTheseSettingsAndLogLine) {
    engine.SetPropertiesFormForm();

    const CProperties& s = engine.settings;
    // The panel counts levels from 1 and the engine from 0, so the text "1" becomes 0.
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.levelPosition, 0);
    EXPECT_EQ(s.trainingMinutes, 30);
    // The row still holds "30", but an unchecked box makes the engine ignore the text and use
    // 1380.
    EXPECT_EQ(s.reactionSeconds, 1380);  // its check box starts unchecked
    EXPECT_EQ(s.maxCorrections, 0);
    EXPECT_EQ(s.minTasks, 3);  // no row on this panel
    EXPECT_EQ(s.maxPlays, 2);
    EXPECT_EQ(s.upperThreshold, 80);
    EXPECT_EQ(s.lowerThreshold, 60);
    EXPECT_TRUE(engine.showCaptions);
    EXPECT_TRUE(engine.autoRepeat);
    EXPECT_EQ(engine.repeatDelay, 10);
    EXPECT_FALSE(engine.singleAnswer);
    EXPECT_FALSE(engine.replenish);
    EXPECT_FALSE(s.setsMode);
    EXPECT_EQ(s.materialKind, 0);
    EXPECT_EQ(s.materialLevel, 0);
    EXPECT_FALSE(s.analysis);
    // The opposite of analysis: with RBAnaliza set, as in a later test, this turns false.
    EXPECT_TRUE(s.detection);
    EXPECT_TRUE(s.keyboard);
    EXPECT_FALSE(s.bar);
    EXPECT_TRUE(s.mouse);
    EXPECT_FALSE(s.touchScreen);
    EXPECT_TRUE(s.visualFeedback);
    EXPECT_FALSE(s.auditoryFeedback);
    EXPECT_FALSE(s.levelChangeInfo);
    EXPECT_EQ(s.infoMode, 1);
    // The tempo is the list index plus one: CBSzybkosc 1 gives 2.
    EXPECT_EQ(s.tempo, 2);

    const std::vector<std::string> lines = PropertyLines();
    ASSERT_EQ(lines.size(), 1u);
    // The log counts levels from 1 again, so level 0 is written as Poziom=1, and flags appear as 0
    // or 1.
    EXPECT_EQ(lines[0], Pl("Właściwości: ") +
                            "Poziom=1;CzasTreningu=30;CzasReakcji=1380;Podpisy=1;PonownaPrez=1;Opoznienie=10;"
                            "Zestawy=0;RodzajMat=0;PoziomMat=1;Analiza=0;");
}

TEST_F(IntakeTest, SetsModeTakesTheLevelFromTheChosenKind) {
    struct Case {
        bool pairs, collections;
        const char* materialLevel;
        int level, kind, materialLevelIndex;
        const char* logged;  // Poziom, RodzajMat, PoziomMat
    };
    // Collections level "2" has index 1 and follows the 3 pairs levels, so the level is 3 + 1 = 4,
    // logged as 5. With neither kind chosen the level is 0 whatever the material level, and "0"
    // gives index 0, not -1.
    const Case cases[] = {
        {false, true, "2", 4, 1, 1, "Poziom=5;|RodzajMat=1;PoziomMat=2;"},
        {true, false, "2", 1, 0, 1, "Poziom=2;|RodzajMat=0;PoziomMat=2;"},
        {false, false, "2", 0, 0, 1, "Poziom=1;|RodzajMat=0;PoziomMat=2;"},
        {true, false, "0", 0, 0, 0, "Poziom=1;|RodzajMat=0;PoziomMat=1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // Engine and panel are shared by all rounds, so each round sets every value that differs
        // between the cases.
        panel.values.CkZestawy = true;
        panel.values.RBPary = c.pairs;
        panel.values.RBKolekcje = c.collections;
        panel.values.EPoziomMaterial = c.materialLevel;
        engine.SetPropertiesFormForm();
        EXPECT_TRUE(engine.settings.setsMode);
        EXPECT_EQ(engine.settings.level, c.level);
        EXPECT_EQ(engine.settings.levelPosition, c.level);
        EXPECT_EQ(engine.settings.materialKind, c.kind);
        EXPECT_EQ(engine.settings.materialLevel, c.materialLevelIndex);
        // Each round adds a line to the same log; the last one belongs to this case.
        const std::string line = PropertyLines().back();
        const std::string logged = c.logged;
        // Other fields stand between Poziom and RodzajMat in the log line, so the two halves
        // around the bar are searched for separately.
        const size_t bar = logged.find('|');
        EXPECT_NE(line.find(logged.substr(0, bar)), std::string::npos) << line;
        EXPECT_NE(line.find(logged.substr(bar + 1)), std::string::npos) << line;
    }
}

TEST_F(IntakeTest, UncheckedRowsAndDeviceRules) {
    // Unchecked rows keep a usable text, here "3", to show that it is ignored and 0 is taken.
    panel.values.CkLiczbaPowtPrez = false;
    panel.values.ELiczbaPowtPrez = "3";
    panel.values.CkCzasTreningu = false;
    panel.values.CkLiczbaPoprawek = false;
    panel.values.ELiczbaPoprawek = "2";
    panel.values.CkCzasReakcji = true;
    // The touch screen brings the mouse with it: CkMysz is off, yet mouse is expected to be true.
    panel.values.CkEkran = true;
    panel.values.CkMysz = false;
    panel.values.RBAnaliza = true;
    panel.values.CBSzybkosc = 2;
    engine.SetPropertiesFormForm();

    EXPECT_EQ(engine.settings.maxPlays, 0);
    EXPECT_EQ(engine.settings.trainingMinutes, 1380);
    EXPECT_EQ(engine.settings.maxCorrections, 0);
    EXPECT_EQ(engine.settings.reactionSeconds, 30);
    EXPECT_TRUE(engine.settings.touchScreen);
    EXPECT_TRUE(engine.settings.mouse);
    EXPECT_TRUE(engine.settings.analysis);
    EXPECT_FALSE(engine.settings.detection);
    EXPECT_EQ(engine.settings.tempo, 3);
}

TEST_F(IntakeTest, ARefusedNumberStopsTheIntakeWithItsMessage) {
    panel.values.EPoziom = "2";
    panel.values.ECzasTreningu = "45";
    // An empty text is no number. The failure is caught inside the intake and shown as a message,
    // so the call returns normally.
    panel.values.ECzasReakcji = "";
    panel.values.EPoziomWyzszy = "90";
    panel.values.CkPodpis = false;
    panel.values.CBSzybkosc = 2;
    // Set against CkPodpis = false, so that a write after the failure would show. The threshold 90
    // and the tempo index 2 serve the same end.
    engine.showCaptions = true;
    engine.SetPropertiesFormForm();

    EXPECT_EQ(app.MessageCount(), 1);
    EXPECT_EQ(app.LastMessage(), Pl("Błąd w funkcji Tolvamir::SetPropertiesFormForm()."));
    // Taken before the refused number ...
    EXPECT_EQ(engine.settings.level, 1);
    EXPECT_EQ(engine.settings.trainingMinutes, 45);
    // ... and everything after it as it was.
    EXPECT_EQ(engine.settings.upperThreshold, 80);
    EXPECT_EQ(engine.settings.tempo, 1);
    EXPECT_TRUE(engine.showCaptions);
    // The log line comes only after a complete intake.
    EXPECT_TRUE(PropertyLines().empty());
}

TEST_F(IntakeTest, TheDelayAndMaterialLevelAreConvertedOutsideTheProtection) {
    panel.values.EOpoznienie = "x";
    // Unlike a refused reaction time, this error reaches the caller and no message is shown.
    EXPECT_THROW(engine.SetPropertiesFormForm(), EConvertError);
    EXPECT_EQ(app.MessageCount(), 0);
}

TEST_F(IntakeTest, ExtremeNumbersDoNotOverflow) {
    // Taking 1 from the smallest int would overflow. In sets mode the final level comes from the
    // material level instead.
    panel.values.EPoziom = "-2147483648";
    panel.values.CkZestawy = true;
    panel.values.RBKolekcje = true;
    panel.values.RBPary = false;
    panel.values.EPoziomMaterial = "2147483647";
    engine.SetPropertiesFormForm();
    EXPECT_EQ(engine.settings.materialLevel, 2147483646);
    // Index 2147483646 plus the 3 pairs levels would pass the largest int, so the sum stops there.
    EXPECT_EQ(engine.settings.level, 2147483647);  // saturated, still a level no material has
}

}  // namespace
