// tevuno-host export and report, called as the program calls them, on a real store file; the
// exports parsed back, the report's PDF read back with poppler's tools and its pages rendered.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "ClinicHistory.h"
#include "cli/HistoryCommand.h"
#include "report/HistoryExport.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/Schema.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tvxtest::CommandOutput;
using tvxtest::ReadBytes;
using tvxtest::TempDir;

using Outcome = tvxtest::CommandRun;

// GoogleTest builds a new fixture object for each test, so what one test adds to the store or to
// the folder is not seen by the next. The expected indexes, counts and dates below all rest on the
// 40 trainings stored here.
class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override {
        address = "sqlite:" + (dir / "results.db").string();
        // The store object lives only until the end of SetUp. The commands open the same file for
        // themselves through the address, as they would in a separate run of the program.
        std::unique_ptr<ResultsStore> store = OpenStore(address);
        // The comma and the quotes in this name force quoting and doubled quotes in the CSV, and
        // the Ł lies outside ASCII, so a lookup that ignores case for A-Z only would miss it.
        patient = store->AddPatient("Kowalska, \"Ala\" Łucja");
        history = tvxtest::StoreClinicHistory(*store, patient, 40);
        // The records are read back because the tests compare whole records, and the day-range
        // test compares ids, which exist only once the store has given them.
        history = store->History(patient.id);  // with the ids the store gave
    }

    // The command comes in as a function pointer, so export and report run through the same path.
    // The arguments are taken by value because the store option is put in front of them.
    Outcome Call(int (*command)(const std::vector<std::string>&, std::FILE*, std::FILE*),
                 std::vector<std::string> args) {
        args.insert(args.begin(), {"--store", address});  // a --store of the case comes later and wins
        return tvxtest::RunSubcommand(command, args);
    }

    TempDir dir{"tvx_history"};
    std::string address;
    Patient patient;
    std::vector<TrainingRecord> history;
};

// RFC 4180 rows: quoted cells with doubled quotes, CRLF line ends.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // Parsing starts with one row holding one empty cell, so rows.back().back() is valid from the
    // first character on. A comma adds a cell, and a CRLF adds a row that again holds one empty
    // cell.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote, and the second is skipped so
            // that it does not close the cell. The text "Kowalska, ""Ala"" Łucja" becomes the one
            // cell Kowalska, "Ala" Łucja, as the comma is plain text here too.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only the pair CR LF outside quotes ends a row. A lone CR or LF falls to the last
            // branch and stays in the cell, so a wrong line end shows up as a wrong cell or row
            // count.
            rows.emplace_back(1);
            ++i;
        } else {
            rows.back().back() += c;
        }
    }
    // The CRLF after the last record has already opened a row with one empty cell, which is no
    // record and is dropped. Empty text gives no rows at all for the same reason.
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

TEST_F(HistoryCommand, TheCsvExportReadsBackToTheStoredRecords) {
    // The name is typed in another case than the stored one, Ł included, so this run also proves
    // that the lookup ignores case.
    Outcome run = Call(RunExportCommand, {"--patient", "KOWALSKA, \"ala\" łucja", "--format", "csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::vector<std::string>> rows = ParseCsv(run.out);
    // One row more than the records, for the header. Row i + 1 therefore belongs to history[i].
    ASSERT_EQ(rows.size(), history.size() + 1);
    // The exact match also shows that nothing, such as a byte order mark, stands before the header
    // in this format, since ParseCsv would have kept it in the first cell.
    ASSERT_EQ(rows[0][0], "start");
    // Each cell back into the JSON type the record's line gives that field.
    json types = json::parse(ToJsonLine(TrainingRecord{}));
    for (size_t i = 0; i < history.size(); ++i) {
        // Rows of equal length keep the indexing by header column below within range.
        ASSERT_EQ(rows[i + 1].size(), rows[0].size()) << i;
        json j = json::object();
        // Column 0 is the readable start time, already checked by its header and compared by value
        // after the loop, so the rebuilding of the record begins at column 1.
        for (size_t c = 1; c < rows[0].size(); ++c) {
            const std::string& key = rows[0][c];
            if (!types.contains(key)) continue;  // the note and the goals met stand beside the record
            // A text cell is taken as it stands, because bare text is not valid JSON. Numbers and
            // booleans are parsed, so a cell 15 becomes the number 15 and not the string "15"; a
            // cell that does not parse throws and fails the test.
            j[key] = types[key].is_string() ? json(rows[i + 1][c]) : json::parse(rows[i + 1][c]);
        }
        // Going back through the program's own reader lets whole records be compared, so a field
        // that the CSV loses or rounds makes the comparison fail.
        std::optional<TrainingRecord> back = FromJsonLine(j.dump());
        ASSERT_TRUE(back) << i;
        EXPECT_EQ(*back, history[i]) << i;
    }
    // The trainings lie one day apart: the first is on 1 December 2026, and the fortieth 39 days
    // later, on 9 January 2027.
    EXPECT_EQ(rows[1][0], "2026-12-01 10:00:00");
    EXPECT_EQ(rows[40][0], "2027-01-09 10:00:00");
}

TEST_F(HistoryCommand, TheJsonExportReadsBackToTheStoredRecords) {
    std::string file = (dir / "historia.json").string();
    Outcome run = Call(RunExportCommand, {"--patient", patient.name, "--format", "json", "-o", file});
    ASSERT_EQ(run.code, 0) << run.err;
    // With -o the document goes to the file and standard output stays empty.
    EXPECT_EQ(run.out, "");
    json doc = json::parse(ReadBytes(file));
    EXPECT_EQ(doc["patient"]["name"], patient.name);
    EXPECT_EQ(doc["patient"]["id"], patient.id);
    // Without --from the start of the range is null in the document, not an empty string or the
    // date of the first training.
    EXPECT_TRUE(doc["from"].is_null());
    EXPECT_EQ(doc["waiting"], 0);
    ASSERT_EQ(doc["trainings"].size(), history.size());
    for (size_t i = 0; i < history.size(); ++i) {
        std::optional<TrainingRecord> back = FromJsonLine(doc["trainings"][i].dump());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, history[i]) << i;
    }
    // Index 5 is the sixth training, five days after 1 December. It is one that ended by Esc
    // without an answer, so its summary covers both of those phrases.
    EXPECT_EQ(doc["trainings"][5]["summary"],
              "Trening 06.12.2026 10:00, 15 min 03 s, przerwy 26 s, tvx_Tolvamir.dat: brak odpowiedzi; przerwany "
              "klawiszem Esc.");
}

// Texts a spreadsheet would take for formulas: each CSV cell starts with an apostrophe and stays
// text, while JSON keeps the text exactly.
TEST_F(HistoryCommand, ANameLikeAFormulaIsTextInTheCsvAndExactInTheJson) {
    const std::string names[] = {
        "=1+1", "+48 600", "-Ola", "@SUMA(A1)", "\tTab", "\rPowrót", "=HYPERLINK(\"http://x\";\"a\")"};
    std::unique_ptr<ResultsStore> store = OpenStore(address);
    int i = 0;
    for (const std::string& name : names) {
        // A patient's name is tidied at its ends when stored (the tab and the carriage return go), and
        // the export names the patient as stored; the workstation keeps what it was given.
        const bool tidy = TidyPatientName(name) == name;
        // Names that tidying would change cannot be checked as patient names, so those rounds use
        // a plain name made unique by the counter: "Pacjent 4" for the tab and "Pacjent 5" for the
        // carriage return.
        const Patient p = store->AddPatient(tidy ? name : "Pacjent " + std::to_string(i));
        ++i;
        TrainingRecord r = tvxtest::MakeTraining(p.id, 1798200000000);
        // The workstation field carries the raw text in all rounds, so the leading tab and
        // carriage return are tested here even where the patient's name could not hold them.
        r.workstation = name;
        store->AddTraining(r);
        Outcome csv = Call(RunExportCommand, {"--patient", p.name, "--format", "csv"});
        ASSERT_EQ(csv.code, 0) << csv.err;
        std::vector<std::vector<std::string>> rows = ParseCsv(csv.out);
        // One header and one training: the trainings of the earlier rounds belong to other
        // patients. The carriage return in the last field but one of the list must not split a row
        // either.
        ASSERT_EQ(rows.size(), 2u);
        // Finds a cell by its header, so the checks do not depend on the order of the columns. The
        // key has to be one of the header's cells.
        const auto cell = [&](const std::string& key) {
            return rows[1][std::find(rows[0].begin(), rows[0].end(), key) - rows[0].begin()];
        };
        EXPECT_EQ(cell("patientName"), tidy ? "'" + name : p.name);
        EXPECT_EQ(cell("workstation"), "'" + name);
        Outcome js = Call(RunExportCommand, {"--patient", p.name, "--format", "json"});
        ASSERT_EQ(js.code, 0) << js.err;
        const json doc = json::parse(js.out);
        EXPECT_EQ(doc["trainings"][0]["patientName"], p.name);
        EXPECT_EQ(doc["patient"]["name"], p.name);
    }
}

// Both ends of a range are inclusive. As history[k] lies k days after 1 December, --from 10
// December begins at index 9 and leaves 40 - 9 = 31 trainings, while --to the same day takes
// indexes 0 to 9, which is 10. January begins at index 31 and leaves 9.
TEST_F(HistoryCommand, FromAndToChooseWholeLocalDays) {
    struct Case {
        std::vector<std::string> range;
        size_t first, count;  // index into the history, number of trainings
    };
    const Case cases[] = {
        {{"--from", "2026-12-10"}, 9, 31},
        {{"--to", "2026-12-10"}, 0, 10},
        {{"--from", "10.12.2026", "--to", "10.12.2026"}, 9, 1},
        {{"--from", "2027-01-01", "--to", "2027-12-31"}, 31, 9},
        {{"--from", "2025-01-01", "--to", "2025-12-31"}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--patient", patient.name, "--format", "json"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        Outcome run = Call(RunExportCommand, args);
        // A range without trainings is still a success: the 2025 case expects code 0 and an empty
        // list, not an error.
        ASSERT_EQ(run.code, 0) << run.err;
        json doc = json::parse(run.out);
        ASSERT_EQ(doc["trainings"].size(), c.count) << c.range[1];
        // An empty result has no first training to compare, so the case's index is not used then.
        if (c.count) {
            EXPECT_EQ(doc["trainings"][0]["id"], history[c.first].id) << c.range[1];
        }
    }
}

TEST_F(HistoryCommand, AWrongCommandLineOrAMissingPatientOrStoreIsAClearError) {
    std::string damaged = (dir / "damaged.db").string();
    // The text is long enough to be read as a file but does not begin with SQLite's header. The
    // temporary stream closes at the end of the statement, so the bytes are on disk before a
    // command opens the file.
    std::ofstream(damaged) << std::string(5000, 'x');
    fs::create_directories(dir / "ro");
    // A path is named whole, however deep it lies.
    const std::string deep = (dir / std::string(150, 'd') / "x.csv").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // The exit code tells the kinds of failure apart: 2 for a wrong command line or an unknown
    // patient, 6 for a store that cannot be used, 1 for an output file that cannot be written. The
    // option with control characters must come back with them spelled out as \x1B and \x07.
    const Case cases[] = {
        {{"--format", "csv"}, 2, "export needs --patient NAME"},
        {{"--patient", "Ala", "--format", "xml"}, 2, "export: --format is csv|json|xlsx|csv-pl, not \"xml\""},
        {{"--patient", "Ala", "--from", "31.02.2026"},
         2,
         "export: --from takes a date as YYYY-MM-DD or DD.MM.YYYY, not \"31.02.2026\""},
        {{"--patient", "Ala", "--to", "wczoraj"},
         2,
         "export: --to takes a date as YYYY-MM-DD or DD.MM.YYYY, not \"wczoraj\""},
        {{"--patient", "Ala", "--from", "2026-12-10", "--to", "2026-12-01"},
         2,
         "export: --from 2026-12-10 is after --to 2026-12-01"},
        {{"--patient", "Ala", "--colour"}, 2, "export: unknown option --colour"},
        {{"--patient", "Ala", "--c\x1b]0;x\x07"}, 2, "export: unknown option --c\\x1B]0;x\\x07"},
        {{"--patient"}, 2, "export: --patient needs a value"},
        {{"--patient", "Ala"}, 2, "there is no patient called \"Ala\" in sqlite:"},
        {{"--patient", "Ala", "--store", "sqlite:" + damaged}, 6, "the file is damaged or is no results database"},
        {{"--patient", patient.name, "-o", (dir / "no/such/folder/x.csv").string()}, 1, "cannot write"},
        {{"--patient", patient.name, "-o", deep}, 1, "cannot write " + deep + ": "},
    };
    for (const Case& c : cases) {
        // A case that names no store runs against the fixture's good one, so its error comes from
        // its own arguments and not from the store.
        Outcome run = Call(RunExportCommand, c.args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The usage line names every format there is.
    for (const ExportFormat& f : ExportFormats())
        EXPECT_NE(std::string(kExportCommandSynopsis).find(f.name), std::string::npos) << f.name;
    // The patient exists and the store is good here, so the missing -o alone causes the error.
    Outcome report = Call(RunReportCommand, {"--patient", patient.name});
    EXPECT_EQ(report.code, 2);
    EXPECT_NE(report.err.find("report needs -o FILE.pdf"), std::string::npos) << report.err;
}

// The same mistakes told to a Polish user: Polish through and through, the usage line too.
TEST_F(HistoryCommand, TheMistakesOfTheCommandLineAreToldInPolish) {
    struct Case {
        int (*command)(const std::vector<std::string>&, std::FILE*, std::FILE*);
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {RunExportCommand, {"--format", "csv"}, "export potrzebuje --patient IMIĘ"},
        {RunExportCommand, {"--patient", "Ala", "--format", "xml"}, "export: --format to csv|json|xlsx|csv-pl, nie"},
        {RunExportCommand, {"--patient", "Ala", "--from", "31.02.2026"}, "export: --from przyjmuje datę"},
        {RunExportCommand,
         {"--patient", "Ala", "--from", "2026-12-10", "--to", "2026-12-01"},
         "export: --from 2026-12-10 jest później niż --to 2026-12-01"},
        {RunExportCommand, {"--patient", "Ala", "--colour"}, "export: nieznana opcja --colour"},
        {RunExportCommand, {"--patient"}, "export: --patient potrzebuje wartości"},
        {RunExportCommand, {"--patient", "Ala"}, "nie ma pacjenta \"Ala\" w sqlite:"},
        {RunReportCommand, {"--patient", patient.name}, "report potrzebuje -o PLIK.pdf"},
    };
    // The language is switched before the loop, so that all the runs below print in Polish.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    for (const Case& c : cases) {
        Outcome run = Call(c.command, c.args);
        // The table holds no exit codes because all its cases are mistakes of the command line or
        // an unknown patient, which give 2 in either language.
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Comparing with an empty list, instead of asking whether it is empty, makes a failure
        // print the English words that were found.
        EXPECT_EQ(tvxtest::EnglishWordsIn(run.err), std::vector<std::string>{}) << run.err;
    }
}

// What a person typed is echoed escaped and cut short: a terminal is never sent its control
// characters, nor ten kilobytes of a pasted page.
TEST_F(HistoryCommand, ATypedNameIsNeverEchoedRawToTheTerminal) {
    // The control sequences stand in front of the long run of letters, so they survive the
    // shortening and the last check can look for their escaped form.
    const std::string typed = "\x1B]0;x\x07\x1B[2J" + std::string(10000, 'a');
    // The typed text reaches the error message by three ways: as a patient's name, as a stray
    // argument and as part of a store's path.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--patient", typed}, std::vector<std::string>{"--patient", "Ala", typed, "x"},
          std::vector<std::string>{"--patient", "Ala", "--store", "sqlite:" + (dir / typed).string()}}) {
        Outcome run = Call(RunExportCommand, args);
        // The three inputs fail for different reasons, so only failure itself is asked for and not
        // one common code.
        EXPECT_NE(run.code, 0);
        EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err.substr(0, 200);
        EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err.substr(0, 200);
        EXPECT_LT(run.err.size(), 1500u) << run.err.substr(0, 200);
        EXPECT_NE(run.err.find("\\x1B]0;x\\x07\\x1B[2J"), std::string::npos) << run.err.substr(0, 200);
    }
}

// Reading a history makes no store: a mistyped path is named, and nothing is left on the disk.
TEST_F(HistoryCommand, AMistypedStoreIsNamedAndNeverMade) {
    // The folder is missing too, not just the file. A command that created what it could not find
    // would have to make both, which the check on the disk at the end would see.
    const std::string typo = (dir / "wyniik/results.db").string();
    // The store is given both as an address with its scheme and as a bare path; the message names
    // the plain path in both forms.
    for (const std::string& store : {"sqlite:" + typo, typo}) {
        Outcome run = Call(RunExportCommand, {"--patient", patient.name, "--store", store});
        EXPECT_EQ(run.code, 6) << run.err;
        EXPECT_NE(run.err.find("there is no results database " + typo), std::string::npos) << run.err;
        Outcome pdf =
            Call(RunReportCommand, {"--patient", patient.name, "-o", (dir / "r.pdf").string(), "--store", store});
        EXPECT_EQ(pdf.code, 6) << pdf.err;
        EXPECT_NE(pdf.err.find("there is no results database " + typo), std::string::npos) << pdf.err;
    }
    {
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        Outcome run = Call(RunExportCommand, {"--patient", patient.name, "--store", typo});
        EXPECT_EQ(run.code, 6) << run.err;
        EXPECT_NE(run.err.find("nie ma bazy wyników " + typo + " (nigdy nic tam nie zapisano; sprawdź ścieżkę)"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(tvxtest::EnglishWordsIn(run.err), std::vector<std::string>{}) << run.err;
    }
    // Checked after all the runs, so neither export nor report may have left the folder behind,
    // nor a PDF for a store that was not there.
    EXPECT_FALSE(fs::exists(dir / "wyniik"));
    EXPECT_FALSE(fs::exists(dir / "r.pdf"));
}

TEST_F(HistoryCommand, TrainingsWaitingInTheFallbackAreCounted) {
    // The journal is found from the store's address alone, which is how the command can find the
    // same file without being told of it.
    FallbackJournal journal = FallbackJournal::ForStore(address);
    TrainingRecord waiting = tvxtest::MakeTraining(patient.id, 1798200000000, 77);
    waiting.patientName = patient.name;
    std::string file = journal.Append(waiting);
    // Fixes the place of the fallback file: beside the store, with the suffix added to the store's
    // whole file name.
    ASSERT_EQ(file, (dir / "results.db.fallback.jsonl").string());
    Outcome run = Call(RunExportCommand, {"--patient", patient.name, "--format", "json"});
    // A waiting training does not make the export fail. The notice goes to the error stream, so
    // standard output remains a document that can be parsed.
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(json::parse(run.out)["waiting"], 1);
    EXPECT_NE(run.err.find("1 of Kowalska, \"Ala\" Łucja's trainings waits in the fallback file; it comes in"),
              std::string::npos)
        << run.err;
    // In Polish, with the number's form: 1 trening, 2 treningi, 5 treningów.
    struct Case {
        int waiting;
        std::string polish;
    };
    const Case cases[] = {
        {1, "1 trening pacjenta Kowalska, \"Ala\" Łucja czeka w pliku zapasowym"},
        {2, "2 treningi pacjenta Kowalska, \"Ala\" Łucja czekają w pliku zapasowym"},
        {5, "5 treningów pacjenta Kowalska, \"Ala\" Łucja czeka w pliku zapasowym"},
    };
    // One training is already in the journal from the English part above. The loop only tops it up
    // to the number a case wants: none for 1, one more for 2, three more for 5. The cases must
    // therefore stay in ascending order.
    int appended = 1;
    for (const Case& c : cases) {
        for (; appended < c.waiting; ++appended)
            journal.Append(tvxtest::MakeTraining(patient.id, 1798200000000 + appended * 1000, 77));
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        Outcome again = Call(RunExportCommand, {"--patient", patient.name, "--format", "json"});
        EXPECT_EQ(json::parse(again.out)["waiting"], c.waiting);
        EXPECT_NE(again.err.find(c.polish), std::string::npos) << again.err;
        EXPECT_EQ(tvxtest::EnglishWordsIn(again.err), std::vector<std::string>{}) << again.err;
    }
}

TEST_F(HistoryCommand, WithoutStoreTheWorkstationsStoreSettingIsRead) {
    // The workstation's setting names the store; export and report read it as the window does.
    TempDir config{"tvx_history_conf"};
    std::filesystem::create_directories(config / "tevuno");
    config.Write("tevuno/store", address + "\n");
    const char* old = getenv("XDG_CONFIG_HOME");
    // The old value is copied because a later setenv may invalidate the pointer that getenv
    // returned.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Called directly and not through Call, which would add a --store and so hide the setting
    // under test.
    int code = RunExportCommand({"--patient", patient.name, "--format", "json"}, out, err);
    // The streams have to be read before they are closed, since a file from tmpfile disappears on
    // closing.
    std::string printed = tvxtest::StreamText(out), said = tvxtest::StreamText(err);
    std::fclose(out);
    std::fclose(err);
    // The environment is put back before the first ASSERT, which leaves the function on failure
    // and would otherwise pass the changed variable on to later tests. A variable that was unset
    // is removed again, not set to an empty value.
    old ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(code, 0) << said;
    EXPECT_EQ(json::parse(printed)["trainings"].size(), history.size());
}

// Three bytes per pixel in the order red, green, blue. A default picture with width 0 stands for a
// file that could not be read.
struct Picture {
    int width = 0, height = 0;
    std::string rgb;
};

// A binary PPM as pdftoppm writes it.
Picture ReadPpm(const std::string& file) {
    Picture pic;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> pic.width >> pic.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. It is taken with get
    // because skipping whitespace in general could also swallow pixel bytes that happen to look
    // like it.
    in.get();
    // A missing file leaves the magic empty and ends here as well, so the caller's check of the
    // width reports it.
    if (magic != "P6" || maxval != 255) return {};
    // The cast comes first so that the product is computed in size_t and not in int. A page of 585
    // x 414 pixels takes 726570 bytes.
    pic.rgb.resize(static_cast<size_t>(pic.width) * pic.height * 3);
    in.read(pic.rgb.data(), static_cast<std::streamsize>(pic.rgb.size()));
    return pic;
}

// Pixels of the page that are ink (dark) and that are the plot's blue.
struct Ink {
    int dark = 0, blue = 0;
};
Ink Count(const Picture& pic) {
    Ink ink;
    for (size_t i = 0; i + 2 < pic.rgb.size(); i += 3) {
        // Plain char may be signed, in which case a bright channel of 255 would read as -1 and
        // count as dark.
        int r = static_cast<unsigned char>(pic.rgb[i]), g = static_cast<unsigned char>(pic.rgb[i + 1]),
            b = static_cast<unsigned char>(pic.rgb[i + 2]);
        if (r + g + b < 200) ++ink.dark;
        // A pixel of 30, 100, 180 is blue: 180 is over 140, 30 is under 90 and the gap to green is
        // 80. Its sum of 310 keeps it out of the dark count. White fails on red, and grey has no
        // gap between blue and green.
        if (b > 140 && r < 90 && b - g > 40) ++ink.blue;
    }
    return ink;
}

TEST_F(HistoryCommand, TheReportIsAPdfWhosePagesShowTheTableAndThePlot) {
    if (CommandOutput("command -v pdftoppm && command -v pdftotext && command -v pdfinfo").empty())
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdftotext, pdfinfo) are not installed";
    std::string pdf = (dir / "raport.pdf").string();
    Outcome run = Call(RunReportCommand, {"--patient", patient.name, "-o", pdf});
    ASSERT_EQ(run.code, 0) << run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("40 trainings on (\\d+) pages"))) << run.out;
    // The page count comes from the command's own message and is then held against pdfinfo, the
    // page footers and the rendered pages.
    int pages = std::stoi(m[1]);
    EXPECT_GE(pages, 2);

    std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(pages) + "\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Raport z treningów: Kowalska, \"Ala\" Łucja\n"))) << info;
    // 841.89 x 595.28 points is A4 lying on its side, 297 x 210 mm.
    EXPECT_NE(info.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info;

    // The layout mode keeps the cells of a table row on one line, which the patterns for rows and
    // column headings below rely on.
    std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
    // The figures follow from the fixture's history: 35 trainings that ran out of time and 5 ended
    // by Esc make the 40, from 1 December to 9 January.
    for (const std::string& words :
         {std::string("Raport z treningów"), std::string("Pacjent: Kowalska, \"Ala\" Łucja"),
          std::string("Okres: 01.12.2026 - 09.01.2027;"), std::string("40 treningów, w tym bez odpowiedzi: 1."),
          std::string("Zakończenie: czas minął 35, Esc 5."), std::string("Ostatni trening: 09.01.2027 10:00"),
          std::string("brak odpowiedzi"), std::string("Śr. reakcja"), std::string("Powt."), std::string("przerwany"),
          std::string("7 (kolekcje, poziom 3)"), std::string("strona 1 z " + std::to_string(pages)),
          std::string("strona " + std::to_string(pages) + " z " + std::to_string(pages))})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    // Every training is a row: the last one's number stands at the start of a line.
    EXPECT_TRUE(std::regex_search(text, std::regex("\n\\s*40\\s+09\\.01\\.2027 10:00"))) << text;
    // The page before the last (the family's) explains the columns and names the settings used.
    const std::string notes = CommandOutput("pdftotext -layout -f " + std::to_string(pages - 1) + " -l " +
                                            std::to_string(pages - 1) + " '" + pdf + "' -");
    for (const char* words :
         {"Objaśnienia", "od -100 do 100", "Poziomy materiału", "tvx_Tolvamir.dat: poziomy 1-4 to pary",
          "Ustawienia treningów", "Tempo zadania", "normalne"})
        EXPECT_NE(notes.find(words), std::string::npos) << words << "\n" << notes;

    // At 50 dots per inch the page of 841.89 x 595.28 points comes to 584.7 x 413.4 pixels, which
    // pdftoppm rounds up to the 585 x 414 expected below.
    ASSERT_EQ(std::system(("pdftoppm -r 50 '" + pdf + "' '" + (dir / "page").string() + "'").c_str()), 0);
    for (int p = 1; p <= pages; ++p) {
        // pdftoppm pads page numbers to the width of the last one, so these names with a single
        // digit hold for reports of up to nine pages.
        std::string file = (dir / ("page-" + std::to_string(p) + ".ppm")).string();
        Picture pic = ReadPpm(file);
        ASSERT_EQ(pic.width, 585) << file;
        ASSERT_EQ(pic.height, 414) << file;
        Ink ink = Count(pic);
        // The table's pages (the other pages have text only, in fewer dark pixels).
        const bool table = std::regex_search(CommandOutput("pdftotext -layout -f " + std::to_string(p) + " -l " +
                                                           std::to_string(p) + " '" + pdf + "' -"),
                                             std::regex("Lp\\.\\s+Data\\s+Czas"));
        // A table page must carry more ink than a page of text. The heading pattern decides which
        // limit applies, so the test does not fix how many pages the table takes.
        EXPECT_GT(ink.dark, table ? 400 : 150) << "page " << p << " has too little text";
        // The plot, with its blue score line, is on the first page only.
        if (p == 1) {
            EXPECT_GT(ink.blue, 300) << "no plot on the first page";
        } else {
            // A few bluish pixels are allowed, as smoothed edges can produce them, but far fewer
            // than a plot line leaves.
            EXPECT_LT(ink.blue, 20) << "page " << p;
        }
    }
}

// A training with fewer answers than the panel's minimum (the module gives it percent 0) is in the
// table but not in the headline's mean and best score.
TEST_F(HistoryCommand, TheHeadlineLeavesOutTrainingsShorterThanThePanelsMinimum) {
    std::unique_ptr<ResultsStore> store = OpenStore(address);
    const Patient ewa = store->AddPatient("Ewa Krótka");
    struct Short {
        float score;
        int total;
        double percent;
    };
    // The short training has the highest score, so counting it would show in both figures. Without
    // it the mean is (40 + 20) / 2 = 30 and the best is 40; with it they would be about 53 and
    // 100.
    const Short trainings[] = {{40, 20, 99}, {100, 2, 0}, {20, 10, 99}};
    int n = 0;
    for (const Short& t : trainings) {
        // The starts lie 86400000 ms, one day, apart. The LL suffix keeps the product in 64 bits.
        TrainingRecord r = tvxtest::MakeTraining(ewa.id, 1798200000000 + n * 86400000LL, n);
        ++n;
        r.score = t.score;
        r.total = t.total;
        // The answers are split so that correct and incorrect add up to the total: 10 and 10, 1
        // and 1, 5 and 5.
        r.correct = t.total / 2;
        r.incorrect = t.total - r.correct;
        r.percent = t.percent;
        store->AddTraining(r);
    }
    if (CommandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils are not installed";
    const std::string pdf = (dir / "ewa.pdf").string();
    Outcome run = Call(RunReportCommand, {"--patient", "Ewa Krótka", "-o", pdf});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string text = CommandOutput("pdftotext -f 1 -l 1 '" + pdf + "' -");
    EXPECT_NE(text.find("Średni wynik: 30;"), std::string::npos) << text;
    EXPECT_NE(text.find("najlepszy: 40;"), std::string::npos) << text;
    EXPECT_NE(text.find("bez 1 treningu z mniejszą liczbą odpowiedzi niż minimum panelu"), std::string::npos) << text;
}

// An earlier host stored a name typed in a terminal of another code page, bytes that are no UTF-8:
// the export and the report still work for that patient, named by the patient's code, and show
// the name with a replacement character.
TEST_F(HistoryCommand, APatientWhoseStoredNameIsNoUtf8IsExportedAndReported) {
    {
        // The name is written with SQLite directly, past the store's own tidying of names, and the
        // connection is closed before the commands open the file.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(SqlitePathOf(address).c_str(), &db), SQLITE_OK);
        // The cast stores the bytes as text without checking them. The byte B3 can only continue a
        // UTF-8 sequence and has no lead byte before it, so it is the one that turns into the
        // replacement character EF BF BD in the exports.
        const std::string sql =
            "UPDATE patients SET name = CAST(X'416C6120B37563' AS TEXT) WHERE id = " + std::to_string(patient.id);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // JSON is the stricter of the two formats here: nlohmann's dump throws on invalid UTF-8 by
    // default, so the name must be repaired or replaced on its way out.
    for (const char* format : {"csv", "json"}) {
        Outcome run = Call(RunExportCommand, {"--patient", patient.code, "--format", format});
        ASSERT_EQ(run.code, 0) << format << ": " << run.err;
        EXPECT_NE(run.out.find("Ala \xEF\xBF\xBDuc"), std::string::npos) << format;
    }
    const std::string pdf = (dir / "ala.pdf").string();
    Outcome report = Call(RunReportCommand, {"--patient", patient.code, "-o", pdf});
    ASSERT_EQ(report.code, 0) << report.err;
    EXPECT_NE(report.out.find("40 trainings"), std::string::npos) << report.out;
}

TEST_F(HistoryCommand, AReportWithoutTrainingsSaysSoOnOnePage) {
    // The store is a temporary and is released at the end of this statement, before the report
    // opens the file.
    OpenStore(address)->AddPatient("Jan Nowy");
    std::string pdf = (dir / "pusty.pdf").string();
    Outcome run = Call(RunReportCommand, {"--patient", "Jan Nowy", "-o", pdf});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("0 trainings on 1 page"), std::string::npos) << run.out;
    {
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        // Written to the same path as the first run, so this also shows that an existing PDF does
        // not stop the report.
        Outcome again = Call(RunReportCommand, {"--patient", "Jan Nowy", "-o", pdf});
        EXPECT_NE(again.out.find(": raport pacjenta Jan Nowy, 0 treningów na 1 stronie"), std::string::npos)
            << again.out;
    }
    if (CommandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils are not installed";
    std::string text = CommandOutput("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Brak treningów w wybranym okresie."), std::string::npos) << text;
    EXPECT_NE(text.find("strona 1 z 1"), std::string::npos) << text;
}

}  // namespace
