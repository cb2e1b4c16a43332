// Per-patient settings through the real module: the host's reading of the module's settings panel
// gives the module's own settings text, a stored text comes back into the controls by their names
// (and is then what the module itself reports), and what no longer fits is named and left alone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "records/ScriptTypes.h"
#include "session/ModuleBinding.h"
#include "session/PanelSettings.h"
#include "store/OpenStore.h"
#include "tests/common/TempDir.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"

namespace {

std::string g_delivered;  // the settings text of the last results record (UTF-8)

void Receive(TRN_RESULTS& r) {
    g_delivered = Cp1250ToUtf8(r.props.str());
}

std::map<std::string, std::string> AsMap(const std::string& text) {
    std::map<std::string, std::string> m;
    for (const auto& [name, value] : ParseSettingsText(text)) m[name] = value;
    return m;
}

class PanelSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module is loaded once and never unloaded, as a host keeps it.
        static ModuleBinding module;
        static std::string error;
        static const bool loaded = LoadModule(TVX_MODULE_PATH, module, error);
        ASSERT_TRUE(loaded) << error;
        m = &module;
        setenv("APPDATA", log.Path().c_str(), 1);
        std::filesystem::create_directories(log.Path() + "/Quendel/Tevuno");
        // Without an archive beside the test program the module still builds its panel, and a
        // training closes at once, delivering the panel's settings text.
        m->initialize(app.app, app.screen);
        m->setCallback(&Receive);
        panel = m->getPanel();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        if (m) m->finalize();
    }
    // The settings text as the module itself writes it into a results record.
    std::string ModuleText() {
        g_delivered.clear();
        m->showExerForm(1, 1);
        return g_delivered;
    }

    ModuleBinding* m = nullptr;
    HeadlessApp app;
    tvxtest::TempDir log;
    TPanel* panel = nullptr;
};

}  // namespace

TEST_F(PanelSettingsTest, TheHostReadsThePanelAsTheModuleWritesIt) {
    const std::string text = PanelSettingsText(panel);
    EXPECT_EQ(text.rfind("TolvamirCBInfoPanel=poziom; TolvamirCBSzybkosc=normalne; ", 0), 0u) << text;
    EXPECT_EQ(text, ModuleText());
}

TEST_F(PanelSettingsTest, AStoredTextRestoresTheControlsByNameAndNamesWhatDoesNotFit) {
    std::string stored = PanelSettingsText(panel);
    auto set = [&](const std::string& name, const std::string& value) {
        const size_t at = stored.find(name + "=");
        ASSERT_NE(at, std::string::npos) << name;
        stored.replace(at, stored.find("; ", at) - at, name + "=" + value);
    };
    set("TolvamirUDCzasTreningu", "45");
    set("TolvamirCBSzybkosc", "wolne");
    set("TolvamirCkPodpis", "0");
    set("TolvamirRBUzupelnianie", "1");
    set("TolvamirRBZnikanie", "0");
    set("TolvamirUDOpoznienie", "999");       // out of the spin's range
    set("TolvamirCBInfoPanel", "wszędzie");   // not in the list
    stored += "TolvamirCkDawnoUsuniety=1; ";  // a control the module no longer has

    // A patient's text through the real store and back.
    tvxtest::TempDir dir;
    std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + dir.Path() + "/results.db");
    const Patient p = store->AddPatient("Ewa Lis");
    store->SaveSettings(p.id, stored, 0, "stanowisko");
    const std::optional<StoredSettings> loaded = store->LoadSettings(p.id);
    ASSERT_TRUE(loaded);

    const RestoreReport report = RestorePanelSettings(panel, loaded->text);
    std::string all;
    for (const std::string& s : report.skipped) all += s + "\n";
    // Without material the module has no levels at all, so the stored levels do not fit either.
    ASSERT_EQ(report.skipped.size(), 5u) << all;
    EXPECT_EQ(report.skipped[0], "TolvamirCkDawnoUsuniety=1: nie ma takiego ustawienia");
    EXPECT_NE(all.find("TolvamirCBInfoPanel=wszędzie: nie ma takiej pozycji na liście"), std::string::npos) << all;
    EXPECT_NE(all.find("TolvamirUDOpoznienie=999: poza zakresem 5 - 30"), std::string::npos) << all;
    EXPECT_NE(all.find("TolvamirUDPoziom=1: poza zakresem 1 - 0"), std::string::npos) << all;
    EXPECT_NE(all.find("TolvamirUDPoziomMaterial=1: poza zakresem 1 - 0"), std::string::npos) << all;

    // The module reports what was restored; the edit of a spin follows its spin; what did not
    // fit keeps its value.
    const std::map<std::string, std::string> after = AsMap(ModuleText());
    EXPECT_EQ(after.at("TolvamirUDCzasTreningu"), "45");
    EXPECT_EQ(after.at("TolvamirECzasTreningu"), "45");
    EXPECT_EQ(after.at("TolvamirCBSzybkosc"), "wolne");
    EXPECT_EQ(after.at("TolvamirCkPodpis"), "0");
    EXPECT_EQ(after.at("TolvamirRBUzupelnianie"), "1");
    EXPECT_EQ(after.at("TolvamirRBZnikanie"), "0");
    EXPECT_EQ(after.at("TolvamirUDOpoznienie"), "10");
    EXPECT_EQ(after.at("TolvamirCBInfoPanel"), "poziom");
}

TEST_F(PanelSettingsTest, ANameFindsItsSettingWithOrWithoutThePrefixAndAnEditAloneSetsItsSpin) {
    TControl* full = FindSettingControl(panel, "TolvamirEPoziom");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(FindSettingControl(panel, "EPoziom"), full);
    EXPECT_EQ(FindSettingControl(panel, "LPoziom"), nullptr) << "a label is no setting";
    EXPECT_EQ(FindSettingControl(panel, "Poziom"), nullptr);
    EXPECT_NE(SpinOfEdit(panel, full), nullptr);

    // Written by a person (no blank after the separator, blanks around the sign), with the edit
    // of a spin named alone.
    const RestoreReport report = RestorePanelSettings(panel, "ECzasTreningu = 45;CBSzybkosc=wolne;nonsense");
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0], "nonsense: oczekiwano NAZWA=WARTOŚĆ");
    const std::map<std::string, std::string> after = AsMap(ModuleText());
    EXPECT_EQ(after.at("TolvamirUDCzasTreningu"), "45");
    EXPECT_EQ(after.at("TolvamirECzasTreningu"), "45");
    EXPECT_EQ(after.at("TolvamirCBSzybkosc"), "wolne");
}

// A stored text another program or a hand wrote may hold what the module's code page cannot: it is
// named (its bytes made readable) and left out, and the rest of the text still comes in.
TEST_F(PanelSettingsTest, AValueOrNameTheCodePageCannotHoldIsSkippedAndTheRestComesIn) {
    const RestoreReport report = RestorePanelSettings(
        panel, "TolvamirEPary=\x81\x98; TolvamirCBSzybkosc=\xd0\x9a\xd0\xbe; \xd0\x9a=1; TolvamirECzasTreningu=45");
    EXPECT_EQ(report.restored, 1);
    ASSERT_EQ(report.skipped.size(), 3u);
    for (const std::string& line : report.skipped) {
        EXPECT_TRUE(IsUtf8(line)) << line;
        EXPECT_NE(line.find("?"), std::string::npos) << line;
    }
    EXPECT_EQ(report.skipped[0].rfind("TolvamirEPary=", 0), 0u) << report.skipped[0];
    EXPECT_EQ(AsMap(ModuleText()).at("TolvamirECzasTreningu"), "45");
}

TEST(SettingsText, OneGrammarForTheModulesTextAndForWhatAPersonWrites) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* text;
        Pairs pairs;
        std::vector<std::string> malformed;
    };
    const Case cases[] = {
        {"TolvamirA=1; TolvamirB=x; ", {{"TolvamirA", "1"}, {"TolvamirB", "x"}}, {}},
        {"A=1;B=x", {{"A", "1"}, {"B", "x"}}, {}},
        {"  A = 1 ;; B=\tx y ; ", {{"A", "1"}, {"B", "x y"}}, {}},
        {"A", {}, {"A"}},
        {"=3; B=", {{"B", ""}}, {"=3"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> malformed;
        EXPECT_EQ(ParseSettingsText(c.text, &malformed), c.pairs) << c.text;
        EXPECT_EQ(malformed, c.malformed) << c.text;
    }
}

TEST(SettingsText, SplitsAtTheSeparatorAndSkipsPiecesWithoutAName) {
    const auto pairs = ParseSettingsText("A=1; B=x y; =3; C; D=; ");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"A", "1"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"B", "x y"}));
    EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"D", ""}));
}
