// tevuno-host export --answers, called as the program calls it, on a real store file: the tidy
// table and its description read back by a script of their own (Python's csv and json modules),
// the CSV and JSON forms, and what the command refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "cli/HistoryCommand.h"
#include "report/AnswerExport.h"
#include "session/ExitCodes.h"
#include "store/OpenStore.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tvxtest::CommandOutput;
using tvxtest::ReadBytes;
using tvxtest::TempDir;

// Each test gets a store file of its own in a new temporary folder, so the counts and the
// participant number P-0001 that the tests expect do not depend on the order they run in.
class AnswerExport : public ::testing::Test {
protected:
    // The store is a local here and is closed when SetUp returns, before a test runs the command,
    // which gets only the address and opens the file itself.
    void SetUp() override {
        address = "sqlite:" + (dir / "results.db").string();
        std::unique_ptr<ResultsStore> store = OpenStore(address);
        patient = store->AddPatient("Ala Nowak");
        // A finished training of three answers, then one its host never finished, of two.
        TrainingRecord first = tvxtest::MakeTraining(patient.id, 1798200000000, 1);
        // The training goes in before its answers, which refer to it by its idempotency key.
        store->AddTraining(first);
        for (int n = 1; n <= 3; ++n) {
            // Answer 2 is the wrong one: its target is tile 2 and it chooses tile 3.
            AnswerRecord a = tvxtest::MakeAnswer(first.idempotencyKey, n, n != 2);
            // Answer 3 is correct, so this word must appear as both the target and the chosen
            // word.
            if (n == 3) a.tileWords[static_cast<size_t>(a.targetTile)] = "=SUMA(A1)";  // a formula as a word
            // A tab inside a word would split the cell of a tab-separated table; the table is
            // expected to hold a space in its place.
            if (n == 2) a.tileWords[0] = "dwa\tsłowa";
            store->AddAnswer(a);
        }
        // MakeBegun keeps the key and the host's fields but sets finished to 0, so the rows of
        // this training must show 0 under training_finished.
        TrainingRecord second = tvxtest::MakeBegun(tvxtest::MakeTraining(patient.id, 1798290000000, 2));
        store->AddTraining(second);
        for (int n = 1; n <= 2; ++n) {
            AnswerRecord a = tvxtest::MakeAnswer(second.idempotencyKey, n, true);
            // No tile was chosen: the table must say n/a and the JSON null. Only the tile changes,
            // so `correct` stays 1 in the expected row.
            if (n == 2) a.chosenTile = -1;
            store->AddAnswer(a);
        }
    }

    using Outcome = tvxtest::CommandRun;
    // Puts the store, the patient and --answers before the test's own arguments, so a test names
    // only what it varies. The result holds the exit code and both output texts.
    Outcome Export(std::vector<std::string> args) {
        args.insert(args.begin(), {"--store", address, "--patient", "Ala Nowak", "--answers"});
        return tvxtest::RunSubcommand(RunExportCommand, args);
    }

    TempDir dir{"tvx_answer_export"};
    std::string address;
    Patient patient;
};

TEST_F(AnswerExport, TheTidyTableAndItsDescriptionAsAScriptReadsThem) {
    const std::string table = (dir / "sub-P0001_task-words_beh.tsv").string();
    const Outcome o = Export({"-o", table});
    ASSERT_EQ(o.code, kExitOk) << o.err;
    const std::string description = (dir / "sub-P0001_task-words_beh.json").string();
    // One -o gives two files: the description lands beside the table under the same name with
    // .json.
    ASSERT_TRUE(fs::exists(description));
    // Read as a data set's user reads it: Python's csv module with tabs, its json module.
    const std::string script =
        "import csv, json, sys\n"
        "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter='\\t'))\n"
        "described = json.load(open(sys.argv[2], encoding='utf-8'))\n"
        "assert list(described) == list(rows[0].keys()), 'the description names other columns'\n"
        "for name, column in described.items():\n"
        "    assert column['Description'], name\n"
        "print(len(rows))\n"
        "for r in rows:\n"
        "    print('|'.join([r['participant_id'], r['training'], r['training_finished'], r['answer'],\n"
        "                    r['target_word'], r['chosen_word'], r['correct'], r['reaction_ms'], r['input'],\n"
        "                    r['tile_1'], r['tile_5']]))\n"
        "print(described['reaction_ms']['Units'], described['input']['Levels']['touch'][:7])\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(dir / "read.py") << script;
    // 2>&1 brings a Python traceback or a failed assert into `read`, where the comparison below
    // shows it.
    const std::string read =
        CommandOutput("python3 '" + (dir / "read.py").string() + "' '" + table + "' '" + description + "' 2>&1");
    // Answer n: tile i shows word (i + n) % 4 of "żaba", "źrebię", "łódź", "Ćma", the target is tile
    // n % 4, a wrong answer chooses the next tile; 700 + 13 n ms; mouse, touch, keyboard in turn.
    EXPECT_EQ(read,
              "5\n"
              "P-0001|1|1|1|łódź|łódź|1|713|touch|źrebię|n/a\n"
              "P-0001|1|1|2|żaba|źrebię|0|726|keyboard|dwa słowa|n/a\n"
              "P-0001|1|1|3|'=SUMA(A1)|'=SUMA(A1)|1|739|mouse|Ćma|n/a\n"
              "P-0001|2|0|1|łódź|łódź|1|713|touch|źrebię|n/a\n"
              "P-0001|2|0|2|żaba|n/a|1|726|keyboard|łódź|n/a\n"
              "ms a touch\n");
}

TEST_F(AnswerExport, TheSameRowsAsCsvAndAsJson) {
    const Outcome csv = Export({"--format", "csv"});
    ASSERT_EQ(csv.code, kExitOk) << csv.err;
    std::istringstream lines(csv.out);
    std::string header, line;
    std::getline(lines, header);
    EXPECT_EQ(header.rfind("participant_id,training,training_started,", 0), 0u) << header;
    // getline removes only the line feed, so a carriage return left at the end proves the CRLF.
    EXPECT_EQ(header.back(), '\r');  // CRLF rows
    int rows = 0;
    while (std::getline(lines, line)) ++rows;
    // Three answers and two; the header has been read already. Counting lines works because no
    // word here holds a line break.
    EXPECT_EQ(rows, 5);
    // The apostrophe before the equals sign makes a spreadsheet take the cell as text.
    EXPECT_NE(csv.out.find(",\"'=SUMA(A1)\","), std::string::npos) << "a formula is kept a text";

    // The trainings start on 2026-12-25 at 12:00 and 2026-12-26 at 13:00 UTC, so this period
    // leaves out the first and its three answers.
    const Outcome js = Export({"--format", "json", "--from", "2026-12-26"});
    ASSERT_EQ(js.code, kExitOk) << js.err;
    const json j = json::parse(js.out);
    EXPECT_EQ(j["participant_id"], "P-0001");
    // Stops the test on a wrong count, since indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(j["answers"].size(), 2u) << "only the training of the period";
    EXPECT_EQ(j["answers"][1]["chosen_tile"], nullptr);
    EXPECT_EQ(j["answers"][1]["reaction_ms"], 726);
    EXPECT_EQ(j["answers"][0]["target_word"], "łódź");
    EXPECT_EQ(j["answers"][1]["target_word"], "żaba");
    EXPECT_EQ(j["columns"].size(), AnswerColumns().size());
}

TEST_F(AnswerExport, WhatTheCommandRefuses) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The tidy table needs a real file name because its description is written beside it, so no -o
    // and "-" are both refused. For answers.json the table and the description would share one
    // path.
    const Case cases[] = {
        {{}, "needs -o FILE"},
        {{"-o", "-"}, "needs -o FILE"},
        {{"--format", "xlsx", "-o", (dir / "x.xlsx").string()}, "--format is tsv|csv|json"},
        {{"-o", (dir / "answers.json").string()}, "would be its own description"},
    };
    for (const Case& c : cases) {
        const Outcome o = Export(c.args);
        EXPECT_EQ(o.code, kExitUsage) << c.says;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    // The refusal must come before anything is written.
    EXPECT_FALSE(fs::exists(dir / "answers.json"));
}

TEST(AnswerColumns, EveryColumnIsDescribedOnceUnderItsName) {
    std::set<std::string> names;
    for (const AnswerColumn& c : AnswerColumns()) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
        EXPECT_GT(std::string(c.description).size(), 10u) << c.name;
    }
    const json d = json::parse(AnswerDescriptionJson());
    // Compared before the lookups below: `d` is not const, so operator[] would add a missing name
    // and change the size.
    EXPECT_EQ(d.size(), names.size());
    EXPECT_EQ(d["reaction_ms"]["Units"], "ms");
    EXPECT_NE(d["reaction_ms"]["Description"].get<std::string>().find("end of the last presentation of the word"),
              std::string::npos);
    EXPECT_EQ(d["correct"]["Levels"]["0"], "wrong");
    // The folder has a dot too: only the extension of the file name may be replaced, and a name
    // without one gets .json added.
    EXPECT_EQ(DescriptionFileFor("/a.b/sub-1_beh.tsv"), "/a.b/sub-1_beh.json");
    EXPECT_EQ(DescriptionFileFor("/a.b/answers"), "/a.b/answers.json");
}

}  // namespace
