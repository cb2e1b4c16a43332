// The exports for people opened by a real spreadsheet: LibreOffice reads the workbook and the
// Polish CSV (as a Polish spreadsheet would: ";" and a decimal comma), and writes every sheet back
// as CSV with each text cell quoted, so a cell's kind can be told from its quotes. Both files are
// converted by one start of LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "cli/HistoryCommand.h"
#include "report/HistoryColumns.h"
#include "report/TrainingSettings.h"
#include "store/OpenStore.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/TempDir.h"
#include "toolkit/SysUtils.h"

namespace {

namespace fs = std::filesystem;
using tvxtest::CommandOutput;
using tvxtest::ReadBytes;
using tvxtest::TempDir;

struct Cell {
    std::string text;
    bool quoted = false;  // a text cell; unquoted ones are numbers and dates
    bool operator==(const Cell&) const = default;
};
using Rows = std::vector<std::vector<Cell>>;

void PrintTo(const Cell& c, std::ostream* os) {
    *os << (c.quoted ? "text \"" + c.text + "\"" : "value " + c.text);
}

// RFC 4180 as LibreOffice writes it (comma, quotes doubled, LF or CRLF line ends).
Rows ParseCsv(const std::string& text) {
    Rows rows(1, std::vector<Cell>(1));
    bool inQuotes = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        Cell& cell = rows.back().back();
        if (inQuotes) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.text += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                cell.text += c;
            }
        } else if (c == '"') {
            inQuotes = cell.quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            rows.emplace_back(1);
        } else if (c != '\r') {
            cell.text += c;
        }
    }
    if (rows.back().size() == 1 && rows.back()[0].text.empty()) rows.pop_back();
    return rows;
}

// The panel's defaults but a 20-minute training.
const char* kSettings =
    "TolvamirCBInfoPanel=poziom; TolvamirCBSzybkosc=normalne; TolvamirCkCzasReakcji=0; TolvamirCkCzasTreningu=1; "
    "TolvamirCkEkran=0; TolvamirCkInformacjaSluchowa=0; TolvamirCkInformacjaWzrokowa=1; "
    "TolvamirCkInformacjaZmianyPoziomu=0; TolvamirCkKlawiatura=1; TolvamirCkLiczbaPowtPrez=1; TolvamirCkMysz=1; "
    "TolvamirCkPanel=0; TolvamirCkPodpis=1; TolvamirCkPojedyncza=0; TolvamirCkPonownaPrez=1; TolvamirCkPoziom=1; "
    "TolvamirCkZestawy=0; TolvamirECzasReakcji=30; TolvamirECzasTreningu=20; TolvamirELiczbaPowtPrez=2; "
    "TolvamirEOpoznienie=10; TolvamirEPoziom=3; TolvamirEPoziomMaterial=1; TolvamirEPoziomNizszy=60; "
    "TolvamirEPoziomWyzszy=80; TolvamirRBAnaliza=0; TolvamirRBDetekcja=1; TolvamirRBKolekcje=0; TolvamirRBPary=1; "
    "TolvamirRBUzupelnianie=0; TolvamirRBZnikanie=1; ";

class SheetExport : public ::testing::Test {
protected:
    void SetUp() override {
        if (CommandOutput("command -v soffice").empty())
            GTEST_SKIP() << "LibreOffice (soffice, Debian's libreoffice-calc-nogui) is not installed: the "
                            "exports are not opened in a spreadsheet";
        address = "sqlite:" + (dir / "results.db").string();
        std::unique_ptr<ResultsStore> store = OpenStore(address);
        patient = store->AddPatient("=1+1 Kowalska");
        // Started at 3, fell to 2, ended on 5: 12 min 05 s with 1 min 10 s of pauses.
        TrainingRecord a = tvxtest::MakeTraining(patient.id, 1798200000000, 1);
        a.date = EncodeDate(2026, 12, 24) + EncodeTime(10, 0, 0, 0);
        a.workTime = 725.0 / 86400;
        a.pauseTime = 70.0 / 86400;
        a.startLevel = 3;
        a.levelStart = 2;
        a.levelStop = 5;
        a.total = 20;
        a.correct = 15;
        a.incorrect = 5;
        a.timeExp = 1;
        a.score = 40.04f;
        a.meanReaction = 3.2f;
        a.minReaction = 1;
        a.maxReaction = 9;
        a.props = kSettings;
        a.userBreak = 0;
        a.endReason = "time";
        // No answer; names a spreadsheet would take for formulas.
        TrainingRecord b = tvxtest::MakeTraining(patient.id, 1798300000000, 2);
        tvxtest::MakeUnanswered(b);
        b.date = EncodeDate(2026, 12, 27) + EncodeTime(11, 30, 0, 0);
        b.workstation = "=1+1";
        b.materialName = "=HYPERLINK(\"http://example.com\";\"kliknij\")";
        b.props = kSettings;
        b.userBreak = 1;
        b.endReason = "esc";
        // Only wrong answers: no mean reaction.
        TrainingRecord c = tvxtest::MakeTraining(patient.id, 1798400000000, 3);
        c.date = EncodeDate(2027, 1, 2) + EncodeTime(9, 15, 0, 0);
        c.total = c.incorrect = 5;
        c.correct = c.timeExp = 0;
        c.minReaction = 4;
        c.maxReaction = 12;
        c.meanReaction = 0;
        c.props = kSettings;
        for (TrainingRecord* r : {&a, &b, &c}) store->AddTraining(*r);
    }

    int Export(const std::string& format, const std::string& file) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = RunExportCommand(
            {"--store", address, "--patient", patient.name, "--format", format, "-o", (dir / file).string()}, out, err);
        std::fclose(out);
        std::fclose(err);
        return code;
    }

    // Every sheet of the files, as LibreOffice writes them: "FILE-SHEET.csv" by the file's stem
    // and the sheet's name.
    std::map<std::string, Rows> OpenInLibreOffice(const std::vector<std::string>& files) {
        fs::create_directories(dir / "read");
        std::string command = "cd '" + dir.Path() + "' && soffice -env:UserInstallation=file://" + dir.Path() +
                              "/profile --headless --infilter='CSV:59,34,76,1,,1045' --convert-to "
                              "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1' "
                              "--outdir read";
        for (const std::string& f : files) command += " '" + f + "'";
        CommandOutput(command + " 2>&1");
        std::map<std::string, Rows> sheets;
        for (const auto& entry : fs::directory_iterator(dir / "read"))
            sheets[entry.path().stem().string()] = ParseCsv(ReadBytes(entry.path().string()));
        return sheets;
    }

    TempDir dir{"tvx_sheets"};
    std::string address;
    Patient patient;
};

std::map<std::string, Cell> ByHeading(const Rows& rows, size_t row) {
    std::map<std::string, Cell> cells;
    for (size_t c = 0; c < rows[0].size() && c < rows[row].size(); ++c) cells[rows[0][c].text] = rows[row][c];
    return cells;
}

Cell Text(const std::string& t) {
    return {t, true};
}
Cell Value(const std::string& t) {
    return {t, false};
}

TEST_F(SheetExport, LibreOfficeReadsRealDatesNumbersAndTextsFromBothFiles) {
    ASSERT_EQ(Export("xlsx", "historia.xlsx"), 0);
    ASSERT_EQ(Export("csv-pl", "historia-pl.csv"), 0);
    const std::string raw = ReadBytes((dir / "historia-pl.csv").string());
    ASSERT_EQ(raw.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with a byte order mark";
    EXPECT_NE(raw.find("\"Lp.\";\"Data\";"), std::string::npos);

    std::map<std::string, Rows> sheets = OpenInLibreOffice({"historia.xlsx", "historia-pl.csv"});
    ASSERT_TRUE(sheets.count("historia-Treningi")) << "LibreOffice did not read the workbook";
    ASSERT_TRUE(sheets.count("historia-Ustawienia"));
    ASSERT_TRUE(sheets.count("historia-Objaśnienia"));
    ASSERT_TRUE(sheets.count("historia-pl-historia-pl")) << "LibreOffice did not read the CSV";
    const Rows& trainings = sheets["historia-Treningi"];
    ASSERT_EQ(trainings.size(), 4u);

    // The headings are the column table's, in its order.
    std::vector<std::string> headings;
    for (const HistoryColumn* c : HistoryColumnsFor(kHistorySheet)) headings.push_back(SheetHeading(*c));
    std::vector<std::string> read;
    for (const Cell& c : trainings[0]) read.push_back(c.text);
    EXPECT_EQ(read, headings);

    // A date and time, minutes and figures as numbers, rounded; texts as texts.
    std::map<std::string, Cell> a = ByHeading(trainings, 1);
    EXPECT_EQ(a["Lp."], Value("1"));
    EXPECT_EQ(a["Data"], Value("12/24/2026 10:00:00"));
    EXPECT_EQ(a["Czas [min]"], Value("12.1"));
    EXPECT_EQ(a["Przerwy [min]"], Value("1.2"));
    EXPECT_EQ(a["Materiał"], Text("tvx_Tolvamir.dat (pary i kolekcje)"));
    EXPECT_EQ(a["Poziom początkowy"], Value("3"));
    EXPECT_EQ(a["Poziom najniższy"], Value("2"));
    EXPECT_EQ(a["Poziom końcowy"], Value("5"));
    EXPECT_EQ(a["Odpowiedzi"], Value("20"));
    EXPECT_EQ(a["Dobre"], Value("15"));
    EXPECT_EQ(a["Wynik"], Value("40"));
    EXPECT_EQ(a["Śr. reakcja [s]"], Value("3.2"));
    EXPECT_EQ(a["Najdłuższa reakcja [s]"], Value("9"));
    EXPECT_EQ(a["Koniec"], Text("czas minął"));
    // Without answers the figures are empty; the formulas stay texts.
    std::map<std::string, Cell> b = ByHeading(trainings, 2);
    EXPECT_EQ(b["Wynik"], Value(""));
    EXPECT_EQ(b["Poziom końcowy"], Value(""));
    EXPECT_EQ(b["Stanowisko"], Text("=1+1"));
    EXPECT_EQ(b["Materiał"], Text("=HYPERLINK(\"http://example.com\";\"kliknij\")"));
    EXPECT_EQ(b["Koniec"], Text("Esc"));
    // Only wrong answers: no mean, but the reactions' range.
    std::map<std::string, Cell> c = ByHeading(trainings, 3);
    EXPECT_EQ(c["Śr. reakcja [s]"], Value(""));
    EXPECT_EQ(c["Najkrótsza reakcja [s]"], Value("4"));

    // The settings, a row per training beside its number and date.
    const Rows& settings = sheets["historia-Ustawienia"];
    ASSERT_EQ(settings.size(), 4u);
    std::map<std::string, Cell> s = ByHeading(settings, 1);
    EXPECT_EQ(s["Data"], Value("12/24/2026 10:00:00"));
    EXPECT_EQ(s["Czas treningu [min]"], Value("20"));
    EXPECT_EQ(s["Tempo zadania"], Text("normalne"));
    EXPECT_EQ(s["Czas reakcji [s]"], Text("bez limitu"));
    EXPECT_EQ(settings[0].size(), 2 + SettingNames().size());

    // The notes name the patient exactly, as a text.
    const Rows& notes = sheets["historia-Objaśnienia"];
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0][0], Text("Pacjent"));
    EXPECT_EQ(notes[0][1], Text("=1+1 Kowalska"));

    // The Polish CSV reads as the same cells (a formula's text with its apostrophe), then the settings.
    const Rows& polish = sheets["historia-pl-historia-pl"];
    ASSERT_EQ(polish.size(), trainings.size());
    for (size_t row = 0; row < polish.size(); ++row) {
        ASSERT_EQ(polish[row].size(), trainings[row].size() + SettingNames().size()) << row;
        for (size_t col = 0; col < trainings[row].size(); ++col) {
            Cell expected = trainings[row][col];
            if (expected.quoted && !expected.text.empty() && expected.text[0] == '=')
                expected.text = "'" + expected.text;
            EXPECT_EQ(polish[row][col], expected) << "row " << row << ", " << trainings[0][col].text;
        }
        for (size_t k = 0; k < SettingNames().size(); ++k)
            EXPECT_EQ(polish[row][trainings[row].size() + k], settings[row][2 + k])
                << "row " << row << " setting " << k;
    }
}

// A spreadsheet keeps a row one line high unless the file says otherwise: each wrapped meaning on
// the explanations' sheet has a row high enough for its lines even at a dense 130 characters a
// line, and the sheet prints across the page, one page wide.
TEST_F(SheetExport, TheExplanationsRowsAreHighEnoughForTheirWrappedTexts) {
    ASSERT_EQ(Export("xlsx", "historia.xlsx"), 0);
    const std::string script =
        "import re, sys, zipfile\n"
        "book = zipfile.ZipFile(sys.argv[1])\n"
        "names = re.findall(r'<sheet name=\"([^\"]*)\"', book.read('xl/workbook.xml').decode())\n"
        "sheet = book.read('xl/worksheets/sheet%d.xml' % (names.index('Objaśnienia') + 1)).decode()\n"
        "strings = [re.sub(r'<[^>]*>', '', s) for s in\n"
        "           re.findall(r'<si>(.*?)</si>', book.read('xl/sharedStrings.xml').decode(), re.S)]\n"
        "print('landscape' if 'orientation=\"landscape\"' in sheet else 'portrait',\n"
        "      'fit' if 'fitToPage=\"1\"' in sheet else 'no fit')\n"
        "for row in re.findall(r'<row [^>]*>.*?</row>', sheet, re.S):\n"
        "    cell = re.search(r'<c r=\"B\\d+\"[^>]*t=\"s\"[^>]*><v>(\\d+)</v>', row)\n"
        "    if not cell: continue\n"
        "    height = re.search(r' ht=\"([0-9.]+)\"', row)\n"
        "    print(height.group(1) if height else 15, len(strings[int(cell.group(1))]))\n";
    std::ofstream(dir / "rows.py") << script;
    const std::string read =
        CommandOutput("python3 '" + (dir / "rows.py").string() + "' '" + (dir / "historia.xlsx").string() + "' 2>&1");
    std::istringstream lines(read);
    std::string layout;
    std::getline(lines, layout);
    EXPECT_EQ(layout, "landscape fit") << read;
    int rows = 0, wrapped = 0;
    double height = 0;
    size_t characters = 0;
    while (lines >> height >> characters) {
        ++rows;
        const double needed = 15.0 * std::ceil(static_cast<double>(characters) / 130);
        if (needed > 15) ++wrapped;
        EXPECT_GE(height, needed) << "row " << rows << ": " << characters << " characters";
    }
    EXPECT_GT(wrapped, 0) << read;  // the explanations do have texts longer than a line
}

}  // namespace
