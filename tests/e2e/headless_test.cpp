// End to end without a screen: the host program runs whole trainings with --headless over the
// sample archive beside it, with a simulated or scripted patient, and what it prints, the records
// it appends and the module's own log must tell the same story.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../common/Languages.h"
#include "../common/TempDir.h"
#include "store/TrainingRecord.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Graphics.h"
#include "toolkit/Png.h"

namespace {

// The sample material has seven levels: four of pairs, three of collections.
constexpr int kSampleLevels = 7;

// The outcome of one host process. A status of -1 means there is no exit code to report: either
// the pipe could not be opened or the process did not end by exiting, so a test that expects 0, 2
// or 4 fails in both cases.
struct HostRun {
    int status = -1;
    std::string out;  // standard output and standard error
};

// Runs the host with its own APPDATA (the module's log) inside `dir`; `env` may set more.
HostRun RunHost(const tvxtest::TempDir& dir, const std::string& args, const std::string& env = "") {
    // Existing folders are accepted here, so a test may run the host several times in the same
    // `dir`; the log files of those runs then gather under one APPDATA.
    std::filesystem::create_directories(dir / "Quendel/Tevuno");
    // A shell parses this line. The assignments in front of the program hold for that one process
    // and leave the test's own environment alone. `args` is inserted as it stands, so callers must
    // quote paths with spaces and settings with semicolons themselves. The closing 2>&1 puts error
    // messages into the same text as the trace.
    const std::string command =
        env + " APPDATA='" + dir.Path() + "' '" TVX_BINARY_DIR "/tevuno-host' --headless " + args + " 2>&1";
    HostRun run;
    FILE* p = popen(command.c_str(), "r");
    // The run keeps status -1 and empty output here, which the callers' status checks report as a
    // failure.
    if (!p) return run;
    char buf[4096];
    // The pipe is read to its end before pclose. A long trace could otherwise fill the pipe, and
    // the host would block on writing or lose its reader.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    const int status = pclose(p);
    // pclose returns a wait status, not an exit code, so it has to be unpacked first: an exit with
    // 2 becomes 2, and an end by a signal becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads one record per line of a --results file. A file that cannot be opened gives an empty
// vector, so callers assert the size before they index. A line that does not parse fails the test
// with the parser's message and is left out, while the lines after it are still read.
std::vector<TrainingRecord> ReadRecords(const std::string& path) {
    std::vector<TrainingRecord> records;
    std::ifstream in(path);
    std::string line, error;
    while (std::getline(in, line)) {
        auto r = FromJsonLine(line, &error);
        EXPECT_TRUE(r) << error;
        if (r) records.push_back(*r);
    }
    return records;
}

// Picks the lines of `text` that contain the given words, in their original order and without line
// ends. The tests use the size of the result as a count of events, so the words have to be
// specific enough to match one kind of trace line; hence the spaces around " task level ".
std::vector<std::string> Lines(const std::string& text, const std::string& containing) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(containing) != std::string::npos) lines.push_back(line);
    return lines;
}

// The levels at which tasks were shown, in trace order.
std::vector<int> TaskLevels(const std::string& trace) {
    // A line that has the words but no number between spaces after them is skipped, so the result
    // can be shorter than the count of " task level " lines.
    std::vector<int> levels;
    static const std::regex task(" task level ([0-9]+) ");
    for (const std::string& line : Lines(trace, " task level ")) {
        std::smatch m;
        if (std::regex_search(line, m, task)) levels.push_back(std::stoi(m[1]));
    }
    return levels;
}

// The last centre text the trace shows.
std::string LastInfo(const std::string& trace) {
    // Stays empty when the trace shows no centre text at all, so a comparison with an expected
    // text then fails.
    std::string info;
    for (const std::string& line : Lines(trace, "| info \"")) {
        // The 8 is the length of the searched mark, from the bar to the opening quote. For | info
        // "KONIEC TRENINGU" the text starts right after that quote and is cut at the next one,
        // which gives KONIEC TRENINGU. Each match overwrites the one before, so the last one
        // remains.
        const size_t from = line.find("| info \"") + 8;
        info = line.substr(from, line.find('"', from) - from);
    }
    return info;
}

// With accuracy=1 the trace has to climb from level 1 to 7 and end because the material is used
// up. The levels are taken from the trace and then compared with the one record the run appended.
TEST(HeadlessHost, APatientWhoIsAlwaysRightClimbsEveryLevelToTheEndOfTheTraining) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    HostRun run = RunHost(dir, "--simulate accuracy=1 --seed 3 --trace --results '" + results + "'");
    ASSERT_EQ(run.status, 0) << run.out;

    std::vector<int> levels = TaskLevels(run.out);
    // Must stop the test when empty: an empty vector counts as sorted, so the next check would
    // pass without having seen a task.
    ASSERT_FALSE(levels.empty()) << run.out;
    // Several tasks on one level are fine, since equal neighbours still count as sorted: 1, 1, 2,
    // 3 passes and 1, 2, 1 does not.
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end())) << "the level never goes down";
    for (int level = 1; level <= kSampleLevels; ++level)
        EXPECT_NE(std::find(levels.begin(), levels.end(), level), levels.end()) << "no task on level " << level;
    EXPECT_EQ(LastInfo(run.out), "KONIEC TRENINGU");
    EXPECT_TRUE(Lines(run.out, "wrong").empty());

    std::vector<TrainingRecord> records = ReadRecords(results);
    // An assertion rather than an expectation, because records[0] is read below and must exist.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].levelStart, 1);
    EXPECT_EQ(records[0].levelStop, kSampleLevels);
    EXPECT_GT(records[0].total, 0);
    EXPECT_EQ(records[0].correct, records[0].total);
    EXPECT_EQ(records[0].userBreak, 0);
    EXPECT_FLOAT_EQ(records[0].score, 100.0f);
    EXPECT_EQ(records[0].startLevel, 1);
    EXPECT_EQ(records[0].endReason, "material");
}

// The simulated patient misses at the first try and hits at the second. That makes half of the
// answers right, which is too few to stay, and from level 1 there is no lower level to go to, so
// the training itself ends with the reason "lowest".
TEST(HeadlessHost, WrongFirstAndRightSecondStaysBelowSixtyPercentAndEndsAtTheFirstLevel) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    HostRun run = RunHost(dir, "--simulate accuracy=0,second=1 --seed 4 --trace --results '" + results + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<int> levels = TaskLevels(run.out);
    ASSERT_FALSE(levels.empty());
    // Together with the level record below this shows that the training stayed on level 1
    // throughout, not merely that it ended there.
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 1);
    EXPECT_EQ(LastInfo(run.out), "KONIEC TRENINGU");
    EXPECT_FALSE(Lines(run.out, "level decision P").empty()) << "the training ends by going below the first level";

    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 1u);
    const TrainingRecord& r = records[0];
    EXPECT_EQ(r.levelStart, 1);
    EXPECT_EQ(r.levelStop, 1);
    // Guards the division in the next check.
    ASSERT_GT(r.total, 0);
    // 100.0 makes this a floating-point division. With as many right as wrong answers, for example
    // 6 right of 12, the result is 50, under the limit of 60.
    EXPECT_LT(100.0 * r.correct / r.total, 60.0);
    EXPECT_EQ(r.correct, r.incorrect) << "every wrong answer is followed by a right one";
    EXPECT_EQ(r.userBreak, 0);
    EXPECT_EQ(r.endReason, "lowest");
}

// Neither try succeeds here, so the set is not left and the run depends on --stop-after: after 5
// minutes the therapist's Esc ends it. The record must therefore show a user break with the reason
// "esc", unlike the trainings that end by themselves.
TEST(HeadlessHost, APatientWhoIsAlwaysWrongNeverLeavesTheFirstSetUntilTheTherapistStops) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    HostRun run =
        RunHost(dir, "--simulate accuracy=0,second=0 --seed 5 --trace --stop-after 5m --results '" + results + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Lines(run.out, " task level ").size(), 1u) << "a wrong answer keeps the set";
    EXPECT_EQ(Lines(run.out, "therapist presses Esc").size(), 1u);
    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].correct, 0);
    // Many wrong answers against the single task line counted above show that the same set went on
    // being asked, and that the run did not just stall after its first task.
    EXPECT_GT(records[0].incorrect, 10);
    EXPECT_EQ(records[0].userBreak, 1);
    EXPECT_EQ(records[0].endReason, "esc");
}

// Collections with disappearing pictures: four to six tiles, a new target after each found one,
// and the training time checked at the end of every task.
TEST(HeadlessHost, ThePatientFindsEveryPictureAmongManyTilesUntilTheTrainingTimeIsOver) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    // The settings stand in double quotes because the shell would take their semicolons as ends of
    // commands. The trace of both runs arrives in one output, so the counts below cover the two
    // trainings together.
    HostRun run = RunHost(dir,
                          "--simulate accuracy=1 --settings \"CkZestawy=1;RBKolekcje=1;ECzasTreningu=5\" "
                          "--seed 2 --runs 2 --trace --results '" +
                              results + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    // Each found picture brings a new target within the same task, so there must be more than two
    // targets per task on average over both runs.
    EXPECT_GT(Lines(run.out, " target ").size(), 2 * Lines(run.out, " task level ").size());
    EXPECT_EQ(Lines(run.out, "| info \"MINĄŁ CZAS TRENINGU\"").size(), 2u);
    EXPECT_NE(run.out.find("minął czas treningu: 2 z 2"), std::string::npos) << run.out;
    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 2u);
    for (const TrainingRecord& r : records) {
        EXPECT_GT(r.total, 10);
        EXPECT_EQ(r.correct, r.total) << "the patient recognises the right picture among all tiles";
        // workTime is a fraction of a day, so times 24 and 60 gives minutes: 5 minutes are about
        // 0.00347. The value may lie above 5 because the time is checked at the end of a task, not
        // in the middle of one.
        EXPECT_GE(r.workTime * 24 * 60, 5.0);
        EXPECT_EQ(r.userBreak, 0);
        EXPECT_EQ(r.endReason, "time");
    }
}

// late=1 makes the patient let each chance pass, and the reaction window is switched on with 15
// seconds. No answer can end this training early, so --stop-after closes it after 2 minutes.
TEST(HeadlessHost, ALatePatientLetsTheWindowTimeOutOnEveryTarget) {
    tvxtest::TempDir dir("tvx_headless");
    HostRun run = RunHost(dir,
                          "--simulate accuracy=1,late=1 --settings \"CkCzasReakcji=1;ECzasReakcji=15\" "
                          "--stop-after 2m --trace");
    ASSERT_EQ(run.status, 0) << run.out;
    const size_t timeOuts = Lines(run.out, "(reaction time out) countdown 2").size();
    EXPECT_GE(timeOuts, 3u) << run.out;
    // Every target times out; the therapist's Esc may come while the last one is still waiting.
    const size_t late = Lines(run.out, "lets the time run out").size();
    // If the Esc comes while the patient is still waiting, that target has its "lets the time run
    // out" line but no time-out line yet: 7 of the first against 6 of the second is fine, 8
    // against 6 is not.
    EXPECT_TRUE(late == timeOuts || late == timeOuts + 1) << run.out;
    EXPECT_TRUE(Lines(run.out, "patient clicks").empty());
}

// The module's closing line: "Zamknięcie: Ekranow=N;CzasPracy=hh:mm:ss;Percent=P;UsrBreak=B;Props=...".
TEST(HeadlessHost, TheJsonRecordAgreesWithTheClosingLineOfTheModuleLog) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    HostRun run = RunHost(dir,
                          "--simulate accuracy=0.8,second=0.9,replays=0.2 --seed 11 --settings \"ECzasTreningu=5\" "
                          "--results '" +
                              results + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 1u);
    const TrainingRecord& r = records[0];

    std::string log;
    // The search goes through subfolders too, since the log files lie in a folder below Log. All
    // of them are joined, so the single closing line is found whichever file holds it.
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir / "Quendel/Tevuno/Log"))
        if (f.is_regular_file()) log += tvxtest::ReadBytes(f.path().string());
    // The log is in CP1250 while this source is in UTF-8, so the log is converted first; otherwise
    // the ę in the searched word would not match.
    const std::vector<std::string> closing = Lines(Cp1250ToUtf8(log), "Zamknięcie: ");
    ASSERT_EQ(closing.size(), 1u) << log;
    std::smatch m;
    // The five groups are the number of answers, the working time, the percentage, the break flag
    // and the settings text. closing[0] outlives `m`, which only points into it.
    ASSERT_TRUE(std::regex_search(closing[0], m,
                                  std::regex("Ekranow=([0-9]+);CzasPracy=([0-9:]+);Percent=([0-9]+);UsrBreak=([01]);"
                                             "Props=(.*);Script=")))
        << closing[0];
    EXPECT_EQ(std::stoi(m[1]), r.total);
    // The log writes whole seconds of the time rounded to milliseconds, as the clock decodes it.
    const long work = std::lround(r.workTime * 86400000.0) / 1000;
    // Rounding to milliseconds comes before the cut to seconds. A stored 305.9999 s rounds to
    // 306000 ms and so to 306 s, printed as 00:05:06; cutting at once would give 305 and disagree
    // with the log by a second.
    char hms[40];
    std::snprintf(hms, sizeof hms, "%02ld:%02ld:%02ld", work / 3600, work / 60 % 60, work % 60);
    EXPECT_EQ(m[2].str(), hms);
    // The cast drops the fraction, so 87.9 is expected as 87 in the log.
    EXPECT_EQ(std::stoi(m[3]), static_cast<int>(r.percent));
    EXPECT_EQ(std::stoi(m[4]), r.userBreak);
    // The log writes the settings text without the module's name and with ";" for "; ".
    std::string props = std::regex_replace(r.props, std::regex("Tolvamir"), "");
    props = std::regex_replace(props, std::regex("; "), ";");
    // The pattern takes the semicolon before Script= for itself, so the log's text lacks its last
    // one and gets it back here. A record text of "TolvamirA=1; TolvamirB=2; " becomes "A=1;B=2;",
    // and the log's group is "A=1;B=2".
    EXPECT_EQ(m[5].str() + ";", props);
    EXPECT_NE(r.props.find("TolvamirECzasTreningu=5; "), std::string::npos);
    EXPECT_GT(r.repetUsed, 0) << "the patient asked for replays";
}

// Without a patient the host values are the number of the training within the run, 1 and then 2,
// and the seed, which is 8 for both.
TEST(HeadlessHost, TwoTrainingsInARowReportTheirOwnHostValues) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    HostRun run = RunHost(dir, "--simulate accuracy=1 --seed 8 --trainings 2 --results '" + results + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].hostValue1, 1);
    EXPECT_EQ(records[1].hostValue1, 2);
    EXPECT_EQ(records[0].hostValue2, 8);
    EXPECT_EQ(records[1].hostValue2, 8);
    // The first training wrote its last level back into the panel, so the second starts there.
    EXPECT_EQ(records[1].levelStart, records[0].levelStop);
    // Starting on the level where the first training stopped leaves fewer levels to climb, so a
    // patient who is right throughout needs fewer answers.
    EXPECT_LT(records[1].total, records[0].total);
}

// Two runs with one seed must print the same bytes, even though the patient's accuracy, delays,
// replays and lateness all depend on chance. The third run with another seed shows that the seed
// has an effect at all.
TEST(HeadlessHost, TheSameSeedGivesTheSameTraceByteForByte) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string patient =
        "--simulate accuracy=0.7,second=0.8,reaction=3s,jitter=1.5s,replays=0.1,late=0.1 --trace ";
    HostRun a = RunHost(dir, patient + "--seed 21");
    HostRun b = RunHost(dir, patient + "--seed 21");
    HostRun c = RunHost(dir, patient + "--seed 22");
    ASSERT_EQ(a.status, 0) << a.out;
    // Ensures that the comparison covers a training of some length and not two equally short
    // outputs.
    EXPECT_GT(Lines(a.out, " task level ").size(), 5u);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
}

// The patient's every click is told with its delay after the word; the module's answer record
// (the answer lines' milliseconds) must say the same, with replays asked for and the time left to
// run out now and then, and the answers must add up to the training's record.
TEST(HeadlessHost, EveryAnswersMillisecondsAreThePatientsOwnDelayAfterTheWord) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    HostRun run = RunHost(dir,
                          "--simulate accuracy=0.7,second=0.8,reaction=3s,jitter=1.5s,replays=0.2,late=0.1 --seed 8 "
                          "--settings \"CkCzasReakcji=1;ECzasReakcji=20\" --trace --results '" +
                              results + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    // Seconds and milliseconds are separate groups, so the delay can be put together in whole
    // numbers without floating-point rounding.
    static const std::regex click("patient clicks tile [0-9]+ ([0-9]+)\\.([0-9]{3}) s after the word");
    // Group 1 is the verdict, 2 the time-out mark, 3 the whole seconds of the reaction, 4 the
    // milliseconds with a possible minus, and 6 the number of replays. Groups 2 and 6 are
    // optional, so the loop tests `matched` before it uses them.
    static const std::regex answer(
        " answer tile [0-9]+:[^ ]+ (right|wrong)(, timed out)?, reaction ([0-9]+)\\.[0-9]{3} s "
        "\\((-?[0-9]+) ms from the end of the word\\), level [0-9]+(, replays ([0-9]+))?$");
    // clickedMs holds the delay of the click that still waits for its answer line. -1 means that
    // there was no click, and it is also the value the module is expected to report for an answer
    // that timed out.
    int clickedMs = -1, answers = 0, right = 0, timedOut = 0, replays = 0;
    // Starting values outside what can occur: the reaction window is 20 seconds, so the first
    // answer in time replaces the 60.
    int minimum = 60, maximum = 0;
    std::vector<int> tracedMs;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, click)) {
            // For "3.045 s" the groups are 3 and 045, which gives 3 * 1000 + 45 = 3045 ms.
            clickedMs = std::stoi(m[1]) * 1000 + std::stoi(m[2]);
        } else if (line.find(" answer tile ") != std::string::npos) {
            // An answer line in another form stops the test here. Skipping it would let the totals
            // below drift without telling which line was the cause.
            ASSERT_TRUE(std::regex_search(line, m, answer)) << line;
            EXPECT_EQ(std::stoi(m[4]), clickedMs) << line;
            tracedMs.push_back(clickedMs);
            // The delay is used up. Without this reset a following time-out would be compared with
            // the click of the previous answer.
            clickedMs = -1;
            ++answers;
            right += m[1] == "right";
            timedOut += m[2].matched;
            if (m[6].matched) replays += std::stoi(m[6]);
            // Timed-out answers stay out of the shortest and longest reaction. Both are kept in
            // whole seconds with the fraction dropped, so 3.9 s counts as 3, as in the record.
            if (!m[2].matched) {
                minimum = std::min(minimum, std::stoi(m[3]));
                maximum = std::max(maximum, std::stoi(m[3]));
            }
        }
    }
    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 1u);
    // These three checks make sure that the chosen seed really produced clicks, time-outs and
    // replays; with none of them the equalities below would prove little.
    EXPECT_GT(answers, 20);
    EXPECT_GT(timedOut, 0);
    EXPECT_GT(replays, 0);
    EXPECT_EQ(answers, records[0].total);
    EXPECT_EQ(right, records[0].correct);
    EXPECT_EQ(timedOut, records[0].timeExp);
    EXPECT_EQ(replays, records[0].repetUsed);
    EXPECT_EQ(minimum, records[0].minReaction);
    EXPECT_EQ(maximum, records[0].maxReaction);

    // The --results line carries the same answers, in order, adding up to its record.
    std::ifstream lines(results);
    std::string first;
    std::getline(lines, first);
    const nlohmann::json j = nlohmann::json::parse(first);
    // Equal sizes keep tracedMs[i] within range in the loop, as one delay was stored for each
    // answer line.
    ASSERT_EQ(j["answers"].size(), static_cast<size_t>(answers));
    int lineRight = 0, lineTimedOut = 0, lineReplays = 0;
    for (size_t i = 0; i < j["answers"].size(); ++i) {
        const nlohmann::json& a = j["answers"][i];
        // Answers are numbered from 1 while the array counts from 0, so the entry at index 0 must
        // carry number 1.
        EXPECT_EQ(a["answerNumber"], static_cast<int>(i) + 1);
        EXPECT_EQ(a["reactionMs"], tracedMs[i]) << i;
        lineRight += a["correct"].get<int>();
        lineTimedOut += a["timedOut"].get<int>();
        lineReplays += a["replays"].get<int>();
    }
    EXPECT_EQ(lineRight, records[0].correct);
    EXPECT_EQ(lineTimedOut, records[0].timeExp);
    EXPECT_EQ(lineReplays, records[0].repetUsed);
}

TEST(HeadlessHost, AScriptAnswersThroughTheWindowAndEscStopsTheTraining) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string script = dir.Write("script.txt",
                                         "# answer the first task, then stop\n"
                                         "wait 8s\nclick 1\nat 20s\nesc\nwait 2s\nesc\n");
    const std::string results = (dir / "results.jsonl").string();
    // The name contains a space on purpose, so the quoting and the split of "7s:path" at the colon
    // are tried as well. The picture is taken at 7 seconds, before the script's first click at 8.
    const std::string snapshot = (dir / "first task.png").string();
    HostRun run = RunHost(dir, "--script '" + script + "' --trace --screen 800x600 --snapshot '7s:" + snapshot +
                                   "' --results '" + results + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Lines(run.out, "script click 1").size(), 1u);
    EXPECT_EQ(Lines(run.out, " answer tile 1:").size(), 1u) << run.out;
    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 1u);
    // The one scripted click is the only answer; the Esc at 20 seconds then ends the training as a
    // user break.
    EXPECT_EQ(records[0].total, 1);
    EXPECT_EQ(records[0].userBreak, 1);
    Raster png;
    ASSERT_TRUE(LoadPng(snapshot, png));
    EXPECT_EQ(png.Width(), 800);
    EXPECT_EQ(png.Height(), 600);
}

TEST(HeadlessHost, RunsPrintASummaryAndPlotTheLevels) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string plot = (dir / "levels.png").string();
    HostRun run = RunHost(dir, "--simulate accuracy=0.9,second=0.9 --seed 1 --runs 4 --plot '" + plot + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Symulacja: 4 treningi, "), std::string::npos) << run.out;
    // The row of level 1 in the summary: 4 of the 4 runs reached it, which is 100 percent.
    EXPECT_NE(run.out.find("    1   4 z 4 (100 %)"), std::string::npos) << "every run starts on the first level";
    EXPECT_NE(run.out.find("Cały materiał ukończyło: "), std::string::npos);
    Raster png;
    ASSERT_TRUE(LoadPng(plot, png));
    EXPECT_GT(png.Width(), 0);
}

TEST(HeadlessHost, OneRunAskedForStillPrintsItsSummary) {
    tvxtest::TempDir dir("tvx_headless");
    HostRun run = RunHost(dir, "--simulate accuracy=0.9,second=0.9 --seed 1 --runs 1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Symulacja: 1 trening, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Cały materiał ukończyło: "), std::string::npos) << run.out;
}

TEST(HeadlessHost, AnotherArchiveIsTrainedOnAsTheOneBesideTheProgram) {
    tvxtest::TempDir dir("tvx_headless");
    // The copy has a space and Polish letters in its name, so the material option and the record's
    // materialName are both tried with them.
    std::filesystem::copy_file(TVX_BINARY_DIR "/tvx_Tolvamir.dat", dir / "własny materiał.dat");
    const std::string results = (dir / "results.jsonl").string();
    const std::string patient = "--simulate accuracy=0.8 --seed 6 --trace ";
    HostRun beside = RunHost(dir, patient);
    HostRun own = RunHost(
        dir, patient + "--material '" + (dir / "własny materiał.dat").string() + "' --results '" + results + "'");
    ASSERT_EQ(own.status, 0) << own.out;
    EXPECT_EQ(own.out, beside.out) << "the same bytes train the same way";
    std::vector<TrainingRecord> records = ReadRecords(results);
    // The run on the archive beside the program had no --results, so the file holds the one record
    // of the second run.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].materialName, "własny materiał.dat");
    // A SHA-256 digest has 256 bits, which makes 64 hexadecimal digits.
    EXPECT_EQ(records[0].materialSha256.size(), 64u);

    // A missing archive is named, its name escaped.
    HostRun missing = RunHost(dir, "--material '" + (dir / "none\x1b[2J.dat").string() + "'");
    EXPECT_EQ(missing.status, 4) << "a missing archive ends as in the window host";
    EXPECT_NE(missing.out.find("cannot read the material archive " + (dir / "none\\x1B[2J.dat").string()),
              std::string::npos)
        << missing.out;
    // The raw escape byte must not reach the terminal, where it would act as a control sequence;
    // the check above wants its written form \x1B instead.
    EXPECT_EQ(missing.out.find('\x1b'), std::string::npos) << missing.out;

    // A material folder not built yet is named as one, with what to do.
    std::filesystem::create_directories(dir / "folder");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // host starts.
    std::ofstream((dir / "folder").string() + "/material.tsv") << "pary\t1\tkot\tkos\n";
    HostRun folder = RunHost(dir, "--material '" + (dir / "folder").string() + "'");
    EXPECT_EQ(folder.status, 4);
    EXPECT_NE(folder.out.find("is a material folder, not an archive: build it into one first"), std::string::npos)
        << folder.out;
}

TEST(HeadlessHost, APatientsTrainingsGoIntoTheHistoryAndTheNextStartsFromTheStoredSettings) {
    tvxtest::TempDir dir("tvx_headless");
    const std::string results = (dir / "results.jsonl").string();
    // Both runs use the same arguments and the same store, so a difference between their records
    // can come only from what the first one left behind.
    const std::string args =
        "--simulate accuracy=1 --patient 'Jan Próba' --store 'sqlite:" + (dir / "results.db").string() +
        "' --results '" + results + "'";
    ASSERT_EQ(RunHost(dir, args).status, 0);
    HostRun second = RunHost(dir, args);
    ASSERT_EQ(second.status, 0) << second.out;
    std::vector<TrainingRecord> records = ReadRecords(results);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].patientName, "Jan Próba");
    EXPECT_GT(records[0].patientId, 0);
    // The window's host values: the patient's id and the number of the training among the patient's.
    EXPECT_EQ(records[0].hostValue1, records[0].patientId);
    EXPECT_EQ(records[1].hostValue1, records[0].patientId);
    EXPECT_EQ(records[0].hostValue2, 1);
    EXPECT_EQ(records[1].hostValue2, 2);
    EXPECT_EQ(records[1].levelStart, records[0].levelStop) << "the second training starts where the first ended";

    // export is a command of its own and does not go with the --headless that RunHost puts in, so
    // the program is started directly here. Its error output is not captured.
    const std::string command = "'" TVX_BINARY_DIR
                                "/tevuno-host' export --patient 'Jan Próba' --format json --store 'sqlite:" +
                                (dir / "results.db").string() + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string history;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) history.append(buf, n);
    // pclose gives the raw wait status; 0 means a normal exit with code 0.
    EXPECT_EQ(pclose(p), 0) << history;
    EXPECT_NE(history.find(records[1].idempotencyKey), std::string::npos) << history;
}

TEST(HeadlessHost, AnAcceptedSettingTakesEffectAndOneThePanelCannotTakeIsRefused) {
    struct Case {
        const char* settings;
        int firstLevel;       // of the first task, when the settings are taken
        const char* refusal;  // else what the host says
    };
    // Accepted rows carry the expected first level and no refusal, refused rows the message. In
    // the collections row the level is counted after the four of pairs: 4 + 2 = 6.
    const Case cases[] = {
        {"UDPoziom=5", 5, nullptr},
        {"TolvamirUDPoziom=2", 2, nullptr},
        // The field only shows its spin's position: it is set through the spin's arrows.
        {"EPoziom=3", 3, nullptr},
        // The sets mode starts at the chosen kind's level: the second collections level is the sixth.
        {"CkZestawy=1;RBKolekcje=1;UDPoziomMaterial=2", 6, nullptr},
        {"CkZestawy=1;UDPoziom=5", 0, "--settings UDPoziom=5: the spin is not enabled now"},
        {"UDPoziom=9", 0, "--settings UDPoziom=9: outside the range 1 - 7"},
        {"EPoziom=trzy", 0, "--settings EPoziom=trzy: takes a whole number"},
        // Checking the level box leaves the sets mode: the first setting does not hold.
        {"CkZestawy=1;CkPoziom=1", 0, "--settings CkZestawy=1 does not hold: the panel's rules made it 0"},
    };
    tvxtest::TempDir dir("tvx_headless");
    for (const Case& c : cases) {
        HostRun run =
            RunHost(dir, std::string("--simulate accuracy=0.9 --seed 4 --trace --settings '") + c.settings + "'");
        if (c.refusal) {
            EXPECT_EQ(run.status, 2) << c.settings << "\n" << run.out;
            EXPECT_NE(run.out.find(c.refusal), std::string::npos) << c.settings << "\n" << run.out;
            continue;
        }
        ASSERT_EQ(run.status, 0) << c.settings << "\n" << run.out;
        const std::vector<int> levels = TaskLevels(run.out);
        ASSERT_FALSE(levels.empty()) << run.out;
        // Just the first task is compared, since with an accuracy of 0.9 the level may move
        // afterwards.
        EXPECT_EQ(levels.front(), c.firstLevel) << c.settings;
    }
}

TEST(HeadlessHost, SimulatedTrainingsNeverGoIntoTheWorkstationsOwnStore) {
    tvxtest::TempDir dir("tvx_headless");
    // These variables move the workstation's data and configuration folders into the temporary
    // one, so the host looks for its own store here and the real one of the machine is not
    // involved.
    const std::string env =
        "XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" + (dir / "config").string() + "'";
    const std::string own = (dir / "data/tevuno/results.db").string();
    // The second path reaches the same file by way of "..", so comparing the two spellings as text
    // would not be enough to refuse it.
    for (const std::string& store : {own, (dir / "data/tevuno/../tevuno/results.db").string()}) {
        HostRun run = RunHost(dir, "--simulate accuracy=1 --patient Jan --store 'sqlite:" + store + "'", env);
        EXPECT_EQ(run.status, 2) << store << "\n" << run.out;
        EXPECT_NE(run.out.find("is the workstation's own store: simulated trainings never go into it"),
                  std::string::npos)
            << run.out;
    }
    // The refusal must come before the store is opened, because opening could already create the
    // file.
    EXPECT_FALSE(std::filesystem::exists(own)) << "nothing was written into it";

    // A clinic's workstation whose setting names its store: that one is refused too.
    const std::string clinic = (dir / "clinic.db").string();
    std::filesystem::create_directories(dir / "config/tevuno");
    std::ofstream((dir / "config/tevuno/store").string()) << "sqlite:" << clinic << "\n";
    HostRun run = RunHost(dir, "--simulate accuracy=1 --patient Jan --store 'sqlite:" + clinic + "'", env);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_FALSE(std::filesystem::exists(clinic));
}

TEST(HeadlessHost, WrongOptionsAndRefusedSettingsEndWithAClearMessage) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The table serves both loops: the first looks for the message, the second runs the same
    // arguments in a Polish locale and accepts no English words in the output.
    const Case cases[] = {
        {"--simulate accuracy=2", "is not a probability from 0 to 1"},
        {"--simulate speed=1", "unknown name \"speed\""},
        {"--settings \"ECzasTreningu=0\"", "Wartość poza zakresem: 0."},
        {"--settings \"NoSuchControl=1\"", "the panel has no control named NoSuchControl"},
        {"--settings \"No\x1b[2JControl=1\"", "the panel has no control named No\\x1B[2JControl"},
        {"--screen 10x10", "--screen takes WIDTHxHEIGHT"},
        {"--script /nonexistent/script.txt", "cannot read the script"},
        {"--script '/nonexistent/\x1b[2J.txt'", "cannot read the script /nonexistent/\\x1B[2J.txt"},
        {"--snapshot later.png", "--snapshot takes TIME:FILE.png"},
        {"--simulate accuracy=1 --script x.txt", "--simulate and --script exclude each other"},
        {"--patient Jan --runs 2", "--patient takes one run"},
        {"--patient Jan", "--patient needs --store STORE: simulated trainings never go into the workstation's own"},
    };
    tvxtest::TempDir dir("tvx_headless");
    for (const Case& c : cases) {
        HostRun run = RunHost(dir, c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    }
    // A Polish user reads each of them in Polish alone.
    for (const Case& c : cases) {
        HostRun run = RunHost(dir, c.args, "LC_ALL=pl_PL.UTF-8");
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_EQ(tvxtest::EnglishWordsIn(run.out), std::vector<std::string>{}) << c.args << "\n" << run.out;
    }
}

}  // namespace
