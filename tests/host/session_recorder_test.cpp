// The way of one training into the store: every field of the delivered record plus the host's,
// stored once; a store that refuses it sends it to the fallback journal, which the next start
// imports; --results gets its JSON line either way.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "records/ScriptTypes.h"
#include "records/Trnanswer.h"
#include "session/Recorder.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "tests/common/TempDir.h"
#include "tests/host/RefusingStore.h"
#include "toolkit/Cp1250.h"

namespace {

TRN_RESULTS Results() {
    TRN_RESULTS r{};
    r.hostValue1 = 1;
    r.hostValue2 = 4;
    r.levelStart = 2;
    r.levelStop = 5;
    r.correct = 9;
    r.incorrect = 3;
    r.total = 12;
    r.score = 50.0f;
    r.props = AnsiString("TolvamirEPoziom=5; ");
    return r;
}

struct Fixture {
    tvxtest::TempDir dir;
    std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + dir.Path() + "/results.db");
    FallbackJournal journal{dir.Path() + "/results.db.fallback.jsonl", {}};
    Patient patient = store->AddPatient("Ala Kot");
    RecorderContext Context(ResultsStore* s) {
        RecorderContext c;
        c.store = s;
        c.journal = &journal;
        c.resultsFile = dir.Path() + "/results.jsonl";
        c.workstation = "gabinet";
        c.moduleDescription = "Kestrivana / Sonvela (Tolvamir)";
        c.materialName = "tvx_Tolvamir.dat";
        c.materialSha256 = "ab12";
        c.pairLevels = 4;
        c.collectionLevels = 3;
        return c;
    }
};

// Answer `number` as the module hands it over: a pair, tile 0 the target, the words in CP1250.
TRN_ANSWER ModuleAnswer(int number, bool right, int ms) {
    TRN_ANSWER a{};
    a.size = sizeof a;
    a.version = TRN_ANSWER_VERSION;
    a.hostValue1 = 1;
    a.hostValue2 = 4;
    a.answerNumber = number;
    a.segment = 1;
    a.reactionMs = ms;
    a.reactionSeconds = ms / 1000 + 1;
    a.levelPosition = 2;
    a.tileCount = 2;
    a.targetTile = 0;
    a.chosenTile = right ? 0 : 1;
    a.correct = right;
    a.replays = number == 2;
    a.input = TRN_INPUT_TOUCH;
    std::snprintf(a.tileWords[0], sizeof a.tileWords[0], "%s", Pl("mąka").c_str());
    std::snprintf(a.tileWords[1], sizeof a.tileWords[1], "%s", Pl("męka").c_str());
    return a;
}

int LineCount(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace

TEST(Recorder, StoresTheDeliveredRecordWithTheHostsFieldsOnce) {
    Fixture f;
    Recorder recorder(f.Context(f.store.get()));
    recorder.Begin(f.patient, 1, 4, 1'800'000'000'000);
    const TRN_RESULTS r = Results();
    const Delivery d = recorder.Receive(r, 1'800'000'600'000);
    ASSERT_EQ(d.where, StoredIn::Store) << d.problem;
    EXPECT_EQ(d.resultsFileProblem, "");

    const std::vector<TrainingRecord> history = f.store->History(f.patient.id);
    ASSERT_EQ(history.size(), 1u);
    const TrainingRecord& s = history[0];
    EXPECT_EQ(s.patientName, "Ala Kot");
    EXPECT_EQ(s.hostValue1, 1);
    EXPECT_EQ(s.hostValue2, 4);
    EXPECT_EQ(s.total, 12);
    EXPECT_EQ(s.levelStop, 5);
    EXPECT_EQ(s.props, "TolvamirEPoziom=5; ");
    EXPECT_EQ(s.pairLevels, 4);
    EXPECT_EQ(s.collectionLevels, 3);
    EXPECT_EQ(s.materialName, "tvx_Tolvamir.dat");
    EXPECT_EQ(s.materialSha256, "ab12");
    EXPECT_EQ(s.startedUnixMs, 1'800'000'000'000);
    EXPECT_EQ(s.endedUnixMs, 1'800'000'600'000);
    EXPECT_EQ(s.idempotencyKey, "gabinet|1800000000000|1|4");
    EXPECT_EQ(LineCount(f.dir.Path() + "/results.jsonl"), 1);

    // The same training delivered again (a retry) is not stored twice.
    EXPECT_EQ(recorder.Receive(r, 1'800'000'600'000).where, StoredIn::StoreAlready);
    EXPECT_EQ(f.store->History(f.patient.id).size(), 1u);
}

// A host killed after the second answer leaves them under a training marked not finished; the
// results, when they come, complete that same training.
// The archive is hashed when the first training begins, not when the host starts; the record of
// every training carries the hash of its bytes.
TEST(Recorder, TheArchiveIsHashedWhenTheFirstTrainingBegins) {
    Fixture f;
    const std::string archive = f.dir.Path() + "/material.dat";
    std::ofstream(archive, std::ios::binary) << "abc";
    RecorderContext c = f.Context(f.store.get());
    c.materialSha256.clear();
    c.materialPath = archive;
    Recorder recorder(std::move(c));
    EXPECT_EQ(recorder.Context().materialSha256, "");
    recorder.Begin(f.patient, 1, 4, 1'800'000'000'000);
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(recorder.Context().materialSha256, abc);
    std::ofstream(archive, std::ios::binary) << "changed";  // hashed once for the host's run
    recorder.Receive(Results(), 1'800'000'600'000);
    recorder.Begin(f.patient, 1, 5, 1'800'000'700'000);
    recorder.Receive(Results(), 1'800'001'300'000);
    const std::vector<TrainingRecord> history = f.store->History(f.patient.id);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].materialSha256, abc);
    EXPECT_EQ(history[1].materialSha256, abc);
}

TEST(Recorder, ATrainingIsKeptFromItsStartAndEachAnswerAsItComes) {
    Fixture f;
    Recorder recorder(f.Context(f.store.get()));
    EXPECT_EQ(recorder.Begin(f.patient, 1, 4, 1'800'000'000'000).where, StoredIn::Store);
    std::vector<TrainingRecord> history = f.store->History(f.patient.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].finished, 0);
    EXPECT_EQ(history[0].idempotencyKey, "gabinet|1800000000000|1|4");
    EXPECT_EQ(history[0].total, 0);

    EXPECT_EQ(recorder.Answer(ModuleAnswer(1, true, 850)).where, StoredIn::Store);
    EXPECT_EQ(recorder.Answer(ModuleAnswer(2, false, 1420)).where, StoredIn::Store);
    history = f.store->History(f.patient.id);
    EXPECT_EQ(history[0].finished, 0);
    EXPECT_EQ(history[0].total, 2);
    EXPECT_EQ(history[0].correct, 1);
    std::vector<AnswerRecord> answers = f.store->Answers(f.patient.id);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].reactionMs, 1420);
    EXPECT_EQ(answers[1].ChosenWord(), "męka");
    EXPECT_EQ(answers[1].input, TRN_INPUT_TOUCH);

    const Delivery d = recorder.Receive(Results(), 1'800'000'600'000);
    EXPECT_EQ(d.where, StoredIn::Store);
    EXPECT_EQ(d.answers.size(), 2u);
    history = f.store->History(f.patient.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].finished, 1);
    EXPECT_EQ(history[0].total, 12);  // the module's own count
    EXPECT_EQ(history[0].trainingNumber, 1);

    // The --results line carries the training's answers.
    std::ifstream in(f.dir.Path() + "/results.jsonl");
    std::string line;
    std::getline(in, line);
    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["total"], 12);
    ASSERT_EQ(j["answers"].size(), 2u);
    EXPECT_EQ(j["answers"][0]["reactionMs"], 850);
    EXPECT_EQ(j["answers"][1]["tile2Word"], "męka");
    EXPECT_EQ(j["answers"][1]["trainingKey"], "gabinet|1800000000000|1|4");
    EXPECT_EQ(FromJsonLine(line)->total, 12);
}

// A host whose server is reached by a worker: the start and the answers are kept in the journal
// (synced) and handed on in order, each with its key and the file it waits in; the store the
// caller's thread has (here one that would refuse them) is not used for them.
TEST(Recorder, WithASenderTheStartAndTheAnswersAreJournalledAndHandedOn) {
    Fixture f;
    std::vector<JournalEntry> handed;
    RefusingStore refusing(*f.store);
    RecorderContext context = f.Context(&refusing);
    context.send = [&](const JournalEntry& e) {
        EXPECT_EQ(f.journal.Pending().size(), handed.size() + 1) << "handed on before the journal had it";
        handed.push_back(e);
    };
    Recorder recorder(context);
    const Kept begun = recorder.Begin(f.patient, 1, 4, 1'800'000'000'000);
    EXPECT_EQ(begun.where, StoredIn::Fallback);
    EXPECT_EQ(begun.problem, "");
    EXPECT_EQ(recorder.Answer(ModuleAnswer(1, true, 900)).problem, "");
    EXPECT_EQ(recorder.Answer(ModuleAnswer(2, true, 700)).problem, "");
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0].key, "begun|gabinet|1800000000000|1|4");
    EXPECT_EQ(handed[2].key, "answer|gabinet|1800000000000|1|4|2");
    for (const JournalEntry& e : handed) EXPECT_EQ(e.file, f.dir.Path() + "/results.db.fallback.jsonl");
    EXPECT_TRUE(f.store->History(f.patient.id).empty());
    // What the worker would do with them.
    EXPECT_EQ(f.journal.ImportInto(*f.store).answers, 3);
    EXPECT_EQ(f.store->Answers(f.patient.id).size(), 2u);
}

TEST(Recorder, ARefusedRecordWaitsInTheFallbackAndTheNextStartStoresIt) {
    Fixture f;
    RefusingStore refusing(*f.store);
    Recorder recorder(f.Context(&refusing));
    recorder.Begin(f.patient, 1, 1, 1'800'000'000'000);
    const Delivery d = recorder.Receive(Results(), 1'800'000'060'000);
    ASSERT_EQ(d.where, StoredIn::Fallback);
    EXPECT_NE(d.problem.find("the disk is full"), std::string::npos) << d.problem;
    EXPECT_EQ(d.problemWords, "dysk jest pełny; trzeba zwolnić na nim miejsce");
    EXPECT_EQ(d.fallbackFile, f.dir.Path() + "/results.db.fallback.jsonl");
    EXPECT_TRUE(f.store->History(f.patient.id).empty());
    EXPECT_EQ(LineCount(f.dir.Path() + "/results.jsonl"), 1);

    const ImportReport imported = f.journal.ImportInto(*f.store);
    EXPECT_EQ(imported.stored, 1);
    const std::vector<TrainingRecord> history = f.store->History(f.patient.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].correct, 9);
}

// The host keeps what the module's record cannot say: the level the bar showed first (from the
// settings the training took) and how the training ended.
TEST(Recorder, TheRecordKeepsTheStartLevelAndHowTheTrainingEnded) {
    struct Case {
        const char* settings;
        int userBreak, lowest, last;
        int start;
        const char* end;
    };
    const Case cases[] = {
        {"TolvamirCkPoziom=1; TolvamirCkZestawy=0; TolvamirEPoziom=3; ", 0, 2, 7, 3, "material"},
        {"TolvamirCkPoziom=1; TolvamirCkZestawy=0; TolvamirEPoziom=3; ", 1, 2, 2, 3, "esc"},
        {"TolvamirCkPoziom=1; TolvamirCkZestawy=0; TolvamirEPoziom=3; ", 0, 1, 1, 3, "lowest"},
        {"TolvamirCkPoziom=0; TolvamirCkZestawy=1; TolvamirRBKolekcje=1; TolvamirRBPary=0; TolvamirEPoziomMaterial=2; ",
         0, 5, 5, 6, "lowest"},
    };
    for (const Case& c : cases) {
        Fixture f;
        Recorder recorder(f.Context(f.store.get()));
        recorder.Begin(f.patient, 1, 4, 1'800'000'000'000, c.settings);
        TRN_RESULTS r = Results();
        r.props = AnsiString(c.settings);
        r.userBreak = static_cast<uint8_t>(c.userBreak);
        r.levelStart = c.lowest;
        r.levelStop = c.last;
        const Delivery d = recorder.Receive(r, 1'800'000'600'000);
        EXPECT_EQ(d.record.startLevel, c.start) << c.settings;
        EXPECT_EQ(d.record.endReason, c.end) << c.settings;
        ASSERT_EQ(f.store->History(f.patient.id).size(), 1u);
        EXPECT_EQ(f.store->History(f.patient.id)[0].endReason, c.end);
    }
}

TEST(ResultsFile, ALineAKilledWriterLeftWithoutItsEndDoesNotSwallowTheNextRecord) {
    struct Case {
        const char* before;  // the file as a previous writer left it; null: no file
        const char* after;
    };
    const Case cases[] = {
        {nullptr, "{\"b\":2}\n"},
        {"", "{\"b\":2}\n"},
        {"{\"a\":1}\n", "{\"a\":1}\n{\"b\":2}\n"},
        // Killed in the middle of its write: the piece stays a line of its own, the record after it too.
        {"{\"a\":1}\n{\"a\":", "{\"a\":1}\n{\"a\":\n{\"b\":2}\n"},
    };
    for (const Case& c : cases) {
        tvxtest::TempDir dir;
        const std::string path = dir.Path() + "/results.jsonl";
        if (c.before) std::ofstream(path, std::ios::binary) << c.before;
        std::string error;
        ASSERT_TRUE(AppendLine(path, "{\"b\":2}", error)) << error;
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after) << (c.before ? c.before : "no file");
    }
}

TEST(ResultsFile, ARecordTheFileCannotTakeIsReportedWithItsReason) {
    std::string error;
    EXPECT_FALSE(AppendLine("/dev/full", "{\"b\":2}", error));
    EXPECT_NE(error.find("cannot write /dev/full: No space left on device"), std::string::npos) << error;
    tvxtest::TempDir dir;
    EXPECT_FALSE(AppendLine(dir.Path() + "/no folder/results.jsonl", "{}", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}
