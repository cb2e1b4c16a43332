// tevuno-host goal and note, called as the program calls them, on a store holding a clinic's
// history of 40 trainings; the goals and notes read back by goal list, the exports and the
// report's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ClinicHistory.h"
#include "StoreTestSupport.h"
#include "cli/HistoryCommand.h"
#include "cli/PlanCommand.h"
#include "store/OpenStore.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"
#include "toolkit/SysUtils.h"

namespace {

using nlohmann::json;
using tvxtest::CommandOutput;

using Outcome = tvxtest::CommandRun;

// The clinic's history (tests/host/ClinicHistory.h): one training a day from 1 December 2026, 20
// answers each, the running level rising a step every four trainings (pairs 1-4, collections
// 1-3 as 5-7), right answers 10 + (7 i mod 10) in training i (from 0), the sixth without answers.
class PlanCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A database file, not one in memory, because every command opens the store anew by this
        // address.
        address = "sqlite:" + (dir / "results.db").string();
        // The store is local and closes with SetUp; the commands under test read only what reached
        // the file.
        std::unique_ptr<ResultsStore> store = OpenStore(address);
        patient = store->AddPatient("Ala Kot");
        tvxtest::StoreClinicHistory(*store, patient, 40);
    }
    // Takes args by value so that it can append the store's address. A wrong command line thus
    // also carries a valid --store at its end, and the message must name the fault that the test
    // put in.
    Outcome Call(int (*command)(const std::vector<std::string>&, std::FILE*, std::FILE*),
                 std::vector<std::string> args) {
        args.insert(args.end(), {"--store", address});
        return tvxtest::RunSubcommand(command, args);
    }
    Outcome Goal(std::vector<std::string> args) { return Call(RunGoalCommand, std::move(args)); }

    tvxtest::TempDir dir{"tvx_plan"};
    std::string address;
    Patient patient;
};

TEST_F(PlanCommand, GoalsAreListedWithTheDayEachWasMet) {
    // At level 3 or higher (training 8 on) 16 of 20 right: trainings 8, 11, 14, 17 and 18; the
    // first two in a row are 17 and 18, on 19 December.
    Outcome a = Goal(
        {"add", "--patient", "ala kot", "--right", "80", "--level", "3", "--in-a-row", "2", "--from", "2026-12-01"});
    // The name was typed as "ala kot" and the patient is stored as "Ala Kot": letter case must not
    // matter.
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(
        a.out,
        "1. co najmniej 80 % dobrych odpowiedzi na poziomie 3 lub wyższym, w 2 treningach z rzędu; od 01.12.2026; "
        "osiągnięty 19.12.2026\n");
    // Collections level 2 is running level 6 (trainings 20-23, each ending on 7): training 21 has
    // 17 right, on 22 December, after the target day.
    Outcome b = Goal({"add", "--patient", "Ala Kot", "--right", "80", "--level", "2", "--kind", "kolekcje", "--from",
                      "01.12.2026", "--target", "20.12.2026"});
    ASSERT_EQ(b.code, 0) << b.err;
    // The module's mean reaction of these trainings is above 3.2 s: never met.
    Outcome c = Goal(
        {"add", "--patient", "Ala Kot", "--reaction", "3", "--level", "1", "--in-a-row", "3", "--from", "2026-12-01"});
    ASSERT_EQ(c.code, 0) << c.err;

    // The list numbers the goals in the order they were added. Goal 2 shows that a target day does
    // not end the counting: its term is 20 December, and being met on the 22nd is still reported.
    // Only goal 2 was given --kind, and only its line names one.
    Outcome list = Goal({"list", "--patient", "Ala Kot"});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(
        list.out,
        "1. co najmniej 80 % dobrych odpowiedzi na poziomie 3 lub wyższym, w 2 treningach z rzędu; od 01.12.2026; "
        "osiągnięty 19.12.2026\n"
        "2. co najmniej 80 % dobrych odpowiedzi na poziomie 2 lub wyższym (kolekcje), w jednym treningu; od "
        "01.12.2026, termin 20.12.2026; osiągnięty 22.12.2026\n"
        "3. mediana czasu reakcji najwyżej 3 s na poziomie 1 lub wyższym, w 3 treningach z rzędu; od 01.12.2026; "
        "nie osiągnięty\n");

    // The number is the goal's place in the list, not a lasting id, and the answer repeats the
    // goal that went.
    Outcome removed = Goal({"remove", "--patient", "Ala Kot", "--goal", "1"});
    ASSERT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(removed.out.substr(0, 3), "1. ");
    list = Goal({"list", "--patient", "Ala Kot"});
    // These 50 characters would fit the removed goal as well; "(kolekcje)" tells that the former
    // goal 2 has moved up to 1, and the line after it that the former goal 3 is now 2.
    EXPECT_EQ(list.out.substr(0, 50), "1. co najmniej 80 % dobrych odpowiedzi na poziomie");
    EXPECT_NE(list.out.find("(kolekcje)"), std::string::npos);
    EXPECT_NE(list.out.find("\n2. mediana"), std::string::npos);
    // The removed goal keeps its row in the store.
    EXPECT_EQ(OpenStore(address)->Goals(patient.id, true).size(), 3u);

    // Without --from a goal counts from the day the store took it: today, after every training here.
    Outcome later = Goal({"add", "--patient", "Ala Kot", "--right", "50", "--level", "1"});
    ASSERT_EQ(later.code, 0) << later.err;
    // Only the presence of a starting day is checked, because the day itself changes with the date
    // of the run.
    EXPECT_NE(later.out.find("; od "), std::string::npos) << later.out;
}

// A training from level 1 to 3 whose record alone meets no goal at level 3 (its lowest level is 1,
// its mean reaction above 3 s), with its answers stored: ten wrong on level 1, then ten right on
// level 3, each 0.7 to 1 s after the word. With the answers the goals count level 3 alone.
TEST_F(PlanCommand, StoredAnswersLetAGoalCountTheAnswersOnItsLevelsAndTheirMedian) {
    std::unique_ptr<ResultsStore> store = OpenStore(address);
    const Patient ola = store->AddPatient("Ola Lis");
    // Read as Unix milliseconds, 1796461200000 is 09:00 UTC on 5 December 2026, that is 10:00 in
    // Central European winter time, the same moment as the local date set below. Keep the two in
    // step when changing either.
    TrainingRecord r = tvxtest::MakeTraining(ola.id, 1796461200000, 1);
    r.date = EncodeDate(2026, 12, 5) + EncodeTime(10, 0, 0, 0);
    r.levelStart = 1;
    r.levelStop = 3;
    // The record's totals agree with the answers added below: n from 1 to 10 wrong, from 11 to 20
    // right.
    r.total = 20;
    r.correct = 10;
    r.incorrect = 10;
    r.timeExp = 0;
    store->AddTraining(r);
    for (int n = 1; n <= 20; ++n) {
        // The training's idempotency key ties each answer to its training.
        AnswerRecord a = tvxtest::MakeAnswer(r.idempotencyKey, n, n > 10, n > 10 ? 3 : 1);
        a.timedOut = 0;
        store->AddAnswer(a);
    }
    // On level 3 alone 10 of 10 are right, which is over 90 %; over the whole training it would be
    // 10 of 20, and the goal would not be met.
    Outcome share = Goal({"add", "--patient", "Ola Lis", "--right", "90", "--level", "3", "--from", "2026-12-01"});
    ASSERT_EQ(share.code, 0) << share.err;
    EXPECT_NE(share.out.find("; osiągnięty 05.12.2026"), std::string::npos) << share.out;
    // No answer on level 3 took longer than 1 s, so their median is within the goal, though the
    // record's own mean is above 3 s.
    Outcome quick = Goal({"add", "--patient", "Ola Lis", "--reaction", "1", "--level", "3", "--from", "2026-12-01"});
    EXPECT_NE(quick.out.find("; osiągnięty 05.12.2026"), std::string::npos) << quick.out;
    // Seconds may be typed with a decimal comma. The quickest answers, at 0.7 s, are under this
    // limit and the median is not, so a goal that looked at the fastest answer would wrongly count
    // as met.
    Outcome slow = Goal({"add", "--patient", "Ola Lis", "--reaction", "0,8", "--level", "3", "--from", "2026-12-01"});
    EXPECT_NE(slow.out.find("; nie osiągnięty"), std::string::npos) << slow.out;
    // All levels from 1: half of the answers right.
    Outcome all = Goal({"add", "--patient", "Ola Lis", "--right", "60", "--level", "1", "--from", "2026-12-01"});
    // 10 of 20 is 50 %, short of the 60 asked for.
    EXPECT_NE(all.out.find("; nie osiągnięty"), std::string::npos) << all.out;
}

TEST_F(PlanCommand, AWrongGoalOrNoteCommandLineIsNamed) {
    struct Case {
        std::vector<std::string> args;
        // Compared as a prefix: the usage may follow it, and the message about an unknown patient
        // stops at "sqlite:" because the path after it differs from run to run.
        const char* message;  // the first line on standard error
        int code;
    };
    // Each row is wrong in one way, so that only one message can be the right one. --goal is
    // refused by add although remove takes it, and an escape character in an option must come back
    // as the visible text \x1B, not reach the terminal raw. The last row counts 0 goals, which
    // also shows that no row before it stored one.
    const Case goals[] = {
        {{"set", "--patient", "Ala Kot"}, "tevuno-host goal has no command \"set\"; use add, list or remove", 2},
        {{"add", "--right", "80", "--level", "2"}, "tevuno-host goal add needs --patient NAME", 2},
        {{"add", "--patient", "Ala Kot", "--level", "2"},
         "tevuno-host goal add needs one of --right P and --reaction T",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "80", "--reaction", "3", "--level", "2"},
         "tevuno-host goal add needs one of --right P and --reaction T",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "180", "--level", "2"},
         "tevuno-host goal add: --right is a percent above 0 and at most 100, not \"180\"",
         2},
        {{"add", "--patient", "Ala Kot", "--reaction", "szybko", "--level", "2"},
         "tevuno-host goal add: --reaction is a number of seconds above 0 and at most 600, not \"szybko\"",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "80"}, "tevuno-host goal add needs --level L", 2},
        {{"add", "--patient", "Ala Kot", "--right", "80", "--level", "0"},
         "tevuno-host goal add: --level is a level number from 1 to 99, not \"0\"",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "80", "--level", "2", "--kind", "trojki"},
         "tevuno-host goal add: --kind is pary or kolekcje, not \"trojki\"",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "80", "--level", "2", "--in-a-row", "dwa"},
         "tevuno-host goal add: --in-a-row is a number of trainings from 1 to 99, not \"dwa\"",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "80", "--level", "2", "--from", "31.02.2027"},
         "tevuno-host goal add: --from takes a date as YYYY-MM-DD or DD.MM.YYYY, not \"31.02.2027\"",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "80", "--level", "2", "--from", "2027-02-01", "--target",
          "2027-01-31"},
         "tevuno-host goal add: --target 31.01.2027 is before --from 01.02.2027",
         2},
        {{"add", "--patient", "Ala Kot", "--right", "80", "--level", "2", "--goal", "1"},
         "tevuno-host goal add: unknown option --goal",
         2},
        {{"add", "--patient", "Ala Kot", "--g\x1b[1m"}, "tevuno-host goal add: unknown option --g\\x1B[1m", 2},
        {{"add", "--patient", "Nikt", "--right", "80", "--level", "2"},
         "tevuno-host goal: there is no patient called \"Nikt\" in sqlite:",
         2},
        {{"remove", "--patient", "Ala Kot"}, "tevuno-host goal remove needs --goal N (its number in goal list)", 2},
        {{"remove", "--patient", "Ala Kot", "--goal", "4"},
         "tevuno-host goal remove: Ala Kot has 0 goals, there is no goal 4",
         2},
    };
    for (const Case& c : goals) {
        SCOPED_TRACE(c.message);
        Outcome run = Goal(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.err.substr(0, std::string(c.message).size()), c.message) << run.err;
        // A refusal goes to standard error alone, so a script reading standard output gets nothing
        // to mistake for a result.
        EXPECT_EQ(run.out, "");
    }
    // The history has 40 trainings, so 41 is the first number past the end.
    const Case notes[] = {
        {{"--patient", "Ala Kot", "tekst"}, "tevuno-host note needs --training N (or last)", 2},
        {{"--patient", "Ala Kot", "--training", "pierwszy", "tekst"},
         "tevuno-host note: --training is a training's number or \"last\", not \"pierwszy\"",
         2},
        {{"--patient", "Ala Kot", "--training", "3"},
         "tevuno-host note needs the note's TEXT, one argument (in quotes)",
         2},
        {{"--patient", "Ala Kot", "--training", "41", "tekst"}, "tevuno-host note: Ala Kot has no training 41", 2},
    };
    for (const Case& c : notes) {
        SCOPED_TRACE(c.message);
        Outcome run = Call(RunNoteCommand, c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.err.substr(0, std::string(c.message).size()), c.message) << run.err;
    }
    // Told to a Polish user, each is Polish through and through, the usage shown after it too.
    {
        // Runs the same tables again under Polish. The exit codes must not change with the
        // language; the English message serves here only to label a failure.
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        for (const Case& c : goals) {
            SCOPED_TRACE(c.message);
            Outcome run = Goal(c.args);
            EXPECT_EQ(run.code, c.code);
            // Compared with an empty list rather than by empty(), so that a failure prints the
            // English words found.
            EXPECT_EQ(tvxtest::EnglishWordsIn(run.err), std::vector<std::string>{}) << run.err;
        }
        for (const Case& c : notes) {
            SCOPED_TRACE(c.message);
            Outcome run = Call(RunNoteCommand, c.args);
            EXPECT_EQ(run.code, c.code);
            EXPECT_EQ(tvxtest::EnglishWordsIn(run.err), std::vector<std::string>{}) << run.err;
        }
        // The loops above only prove that English is absent; this pins one message and the start
        // of the usage word for word. rfind with position 0 gives 0 only when the text starts with
        // the words.
        const Outcome unknown = Goal({"set", "--patient", "Ala Kot"});
        EXPECT_EQ(unknown.err.rfind("tevuno-host goal nie ma polecenia \"set\"; użyj add, list albo remove\n"
                                    "użycie: tevuno-host goal add --patient IMIĘ",
                                    0),
                  0u)
            << unknown.err;
    }
    // The refused note commands, run in both languages, must have left no note behind.
    EXPECT_TRUE(OpenStore(address)->Notes(patient.id).empty());
}

// Follows one note and two goals through every way out of the store: JSON, CSV, then the PDF
// report. The steps build on each other, since the exports and the report read what the commands
// at the top have stored.
TEST_F(PlanCommand, ANoteIsInTheExportsAndTheReportWithTheGoalsAndTheFamilyPage) {
    const std::string text = "Zmęczona po 10 minutach; mylone „kot” i „kos”.";
    Outcome note = Call(RunNoteCommand, {"--patient", "Ala Kot", "--training", "3", text});
    ASSERT_EQ(note.code, 0) << note.err;
    // Trainings are numbered from 1 here, one a day from 1 December, so number 3 is 3 December.
    EXPECT_EQ(note.out, "Zapisano notatkę do treningu 3 (03.12.2026 10:00).\n");
    // A note is written to the last training only to be taken away again: an empty TEXT removes
    // the note instead of storing an empty one. Training 40 is 39 days after 1 December, hence 9
    // January.
    Outcome last = Call(RunNoteCommand, {"--patient", "Ala Kot", "--training", "last", "do usunięcia"});
    ASSERT_EQ(last.code, 0) << last.err;
    Outcome cleared = Call(RunNoteCommand, {"--patient", "Ala Kot", "--training", "last", ""});
    EXPECT_EQ(cleared.out, "Usunięto notatkę do treningu 40 (09.01.2027 10:00).\n");
    // Becomes goal 1, the number that goalsMet refers to in the export.
    ASSERT_EQ(Goal({"add", "--patient", "Ala Kot", "--right", "80", "--level", "3", "--in-a-row", "2", "--from",
                    "2026-12-01"})
                  .code,
              0);
    // No training has all 20 right.
    ASSERT_EQ(Goal({"add", "--patient", "Ala Kot", "--right", "100", "--level", "6", "--from", "2026-12-01", "--target",
                    "2027-01-31"})
                  .code,
              0);

    Outcome js = Call(RunExportCommand, {"--patient", "Ala Kot", "--format", "json"});
    ASSERT_EQ(js.code, 0) << js.err;
    // parse throws on anything that is not JSON, so the command may print nothing else to standard
    // output.
    const json doc = json::parse(js.out);
    // Must stop the test when it fails: doc is const, and indexing a const json array past its end
    // is undefined.
    ASSERT_EQ(doc["trainings"].size(), 40u);
    EXPECT_EQ(doc["trainings"][2]["note"], text);
    // Index 39 is training 40, whose note was cleared: null, not an empty string.
    EXPECT_TRUE(doc["trainings"][39]["note"].is_null());
    // Index 18 is 19 December. The day before had 19 of 20 right and this one 16, both enough for
    // 80 %, but the goal asks for two in a row, so only the training that completes the pair
    // carries it and index 17 stays empty.
    EXPECT_EQ(doc["trainings"][18]["goalsMet"], json::array({1}));
    EXPECT_EQ(doc["trainings"][17]["goalsMet"], json::array());
    ASSERT_EQ(doc["goals"].size(), 2u);
    // metDay is an ISO date for programs, while state holds the words that goal list shows.
    EXPECT_EQ(doc["goals"][0]["metDay"], "2026-12-19");
    EXPECT_EQ(doc["goals"][0]["state"], "osiągnięty 19.12.2026");
    EXPECT_TRUE(doc["goals"][1]["metDay"].is_null());
    EXPECT_EQ(doc["goals"][1]["targetDay"], "2027-01-31");

    Outcome csv = Call(RunExportCommand, {"--patient", "Ala Kot", "--format", "csv"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    // The two columns close the header line, and rows end in CR LF.
    EXPECT_NE(csv.out.find(",\"note\",\"goalsMet\"\r\n"), std::string::npos);
    // The row of training 3 ends with its note and an empty goalsMet. The Polish quotation marks
    // inside the note are not the CSV quote character, so they pass through without doubling.
    EXPECT_NE(csv.out.find(",\"Zmęczona po 10 minutach; mylone „kot” i „kos”.\",\"\"\r\n"), std::string::npos);

    // Placed after the exports, so these are checked even where the PDF cannot be read. The
    // shell's command -v prints nothing when the program is not found.
    if (CommandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils are not installed";
    // The period: from the first training met by goal 1 to the one before the last.
    const std::string pdf = (dir / "raport.pdf").string();
    // The period leaves out the first training (1 December) and the last (9 January), so 38 of the
    // 40 remain and the report's own numbering starts a day later than the history's.
    Outcome report =
        Call(RunReportCommand, {"--patient", "Ala Kot", "-o", pdf, "--from", "2026-12-02", "--to", "2027-01-08"});
    ASSERT_EQ(report.code, 0) << report.err;
    // The text with its line breaks as spaces: a sentence may wrap.
    std::string all;
    // The lone "-" sends the text to standard output. A line break becomes a space and repeated
    // spaces become one, so "a \nb" is searched as "a b".
    for (char ch : CommandOutput("pdftotext '" + pdf + "' -")) {
        const char c = ch == '\n' ? ' ' : ch;
        if (!(c == ' ' && !all.empty() && all.back() == ' ')) all += c;
    }
    // Lp. counts within the period: training 3 is Lp. 2, and the training of 19 December, the 19th
    // of all, is Lp. 18. From 2 December to 8 January the days touch ISO weeks 49 to 53 of 2026
    // and week 1 of 2027, six in all. The family page restates the goal of 100 % as 10 out of 10
    // pictures and writes its dates out in words.
    for (const char* words : {"Cele, obecność i notatki",
                              "osiągnięty 19.12.2026 (Lp. 18)",
                              "nie osiągnięty",
                              "co najmniej 100 % dobrych odpowiedzi na poziomie 6 lub wyższym, w jednym treningu",
                              "31.01.2027",
                              "Notatki do treningów",
                              "Lp. 2, 03.12.2026 10:00:",
                              "Zmęczona po 10 minutach; mylone „kot” i „kos”.",
                              "38 treningów",
                              "w 6 tygodniach",
                              "2026-W49",
                              "W53",
                              "2027-W01",
                              "Jak idą ćwiczenia",
                              "Co ćwiczymy",
                              "Jak często",
                              "Co idzie lepiej",
                              "Następny cel",
                              "Od 2 grudnia 2026 do 8 stycznia 2027 roku.",
                              "Było 38 treningów.",
                              "Wskazać dobrze co najmniej 10 na 10 obrazków na poziomie 6 lub trudniejszym.",
                              "Chcemy to osiągnąć do 31 stycznia 2027 roku.",
                              "Dobre odpowiedzi na każde 10"})
        EXPECT_NE(all.find(words), std::string::npos) << words;
    EXPECT_EQ(all.find("do usunięcia"), std::string::npos);
}

}  // namespace
