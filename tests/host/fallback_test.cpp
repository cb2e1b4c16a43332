// The journal on its own: lines written and read back, what an import stores, renames and counts,
// lines spoilt by a crash, a record kept before the store sees it, settings changes waiting.
#include "store/Fallback.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RefusingStore.h"
#include "StoreTestSupport.h"
#include "store/OpenStore.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tvxtest::MakeTraining;
using tvxtest::ReadBytes;
using tvxtest::TempDir;

class Fallback : public ::testing::Test {
protected:
    std::string Address() const { return "sqlite:" + (folder / "results.db").string(); }
    FallbackJournal Journal() const { return FallbackJournal(FallbackFileFor(Address()), {(state / "").string()}); }
    std::string Primary() const { return FallbackFileFor(Address()); }

    TempDir folder{"tvx_fallback"};
    TempDir state{"tvx_state"};
};

TEST_F(Fallback, LinesAreAppendedBesideTheDatabaseAndReadBackWhole) {
    FallbackJournal journal = Journal();
    TrainingRecord a = MakeTraining(3, 1798200000000, 1);
    TrainingRecord b = MakeTraining(3, 1798200900000, 2);
    EXPECT_EQ(journal.Append(a), folder.Path() + "/results.db.fallback.jsonl");
    EXPECT_EQ(journal.Append(b), folder.Path() + "/results.db.fallback.jsonl");
    EXPECT_EQ(ReadBytes(Primary()), ToJsonLine(a) + "\n" + ToJsonLine(b) + "\n");
    int unreadable = -1;
    std::vector<TrainingRecord> waiting = journal.Waiting(&unreadable);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0], a);
    EXPECT_EQ(waiting[1], b);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(fs::status(Primary()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Fallback, AnImportStoresEachRecordOnceAndRenamesTheFile) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient p = store->AddPatient("Zoë Łęcka");
    FallbackJournal journal = Journal();
    TrainingRecord stored = MakeTraining(p.id, 1798200000000, 1);
    store->AddTraining(stored);
    // A host that stored a record but stopped before the journal knew: the line is offered again.
    journal.Append(MakeTraining(p.id, 1798200000000, 1));
    journal.Append(MakeTraining(p.id, 1798200900000, 2));
    journal.Append(MakeTraining(p.id, 1798201800000, 3));

    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.stored, 2);
    EXPECT_EQ(report.alreadyStored, 1);
    EXPECT_EQ(report.unreadable, 0);
    EXPECT_EQ(report.failure, "");
    ASSERT_EQ(report.importedFiles,
              (std::vector<std::string>{folder.Path() + "/results.db.fallback.imported-1.jsonl"}));
    EXPECT_FALSE(fs::exists(Primary()));
    EXPECT_TRUE(journal.Waiting().empty());

    std::vector<TrainingRecord> history = store->History(p.id);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].importedFrom, "");
    EXPECT_EQ(history[1].importedFrom, Primary());
    TrainingRecord expected = MakeTraining(p.id, 1798200900000, 2);
    expected.id = history[1].id;
    expected.trainingNumber = 2;  // numbered when it arrived, after the one stored at once
    expected.importedFrom = Primary();
    EXPECT_EQ(history[1], expected);

    // Nothing waits: a second import does nothing; a later line makes the next imported file.
    report = journal.ImportInto(*store);
    EXPECT_EQ(report.stored + report.alreadyStored, 0);
    journal.Append(MakeTraining(p.id, 1798202700000, 4));
    report = journal.ImportInto(*store);
    EXPECT_EQ(report.stored, 1);
    EXPECT_EQ(report.importedFiles,
              (std::vector<std::string>{folder.Path() + "/results.db.fallback.imported-2.jsonl"}));
    EXPECT_EQ(store->History(p.id).size(), 4u);
}

// Trainings kept while the store could not be reached were all given the number the host knew
// last: each is numbered apart when it arrives, and keeps the number its module was given.
TEST_F(Fallback, TrainingsThatWaitedUnderOneNumberAreNumberedApartWhenTheyArrive) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient p = store->AddPatient("Ewa Kos");
    TrainingRecord first = MakeTraining(p.id, 1798200000000, 1);
    store->AddTraining(first);
    FallbackJournal journal = Journal();
    for (int i = 1; i <= 3; ++i) journal.Append(MakeTraining(p.id, 1798200000000 + i * 900000, 2));
    EXPECT_EQ(journal.ImportInto(*store).stored, 3);
    std::vector<std::pair<int64_t, int64_t>> numbers;  // the store's number, the module's
    for (const TrainingRecord& r : store->History(p.id)) numbers.emplace_back(r.trainingNumber, r.hostValue2);
    EXPECT_EQ(numbers, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {2, 2}, {3, 2}, {4, 2}}));
}

TEST_F(Fallback, ALineCutShortByACrashSpoilsNoOtherAndIsKept) {
    FallbackJournal journal = Journal();
    TrainingRecord a = MakeTraining(1, 1798200000000, 1);
    TrainingRecord b = MakeTraining(1, 1798200900000, 2);
    std::string cut = ToJsonLine(b).substr(0, 200);
    folder.Write("results.db.fallback.jsonl", ToJsonLine(a) + "\n" + cut);
    journal.Append(b);  // starts on a line of its own
    int unreadable = 0;
    std::vector<TrainingRecord> waiting = journal.Waiting(&unreadable);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[1], b);
    EXPECT_EQ(unreadable, 1);

    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.stored, 2);
    EXPECT_EQ(report.unreadable, 1);
    ASSERT_EQ(report.importedFiles.size(), 1u);
    EXPECT_NE(ReadBytes(report.importedFiles[0]).find(cut + "\n"), std::string::npos);
}

TEST_F(Fallback, AnImportedRecordFindsItsPatientByNumberElseByNameElseMakesThePatient) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient anna = store->AddPatient("Anna Nowak");
    Patient ewa = store->AddPatient("Ewa Kos");
    struct Case {
        int64_t patientId;
        const char* name;
        const char* storedUnder;
    };
    const Case cases[] = {
        {ewa.id, "Ewa Kos przed zmianą nazwiska", "Ewa Kos"},  // the number wins: a rename since
        {ewa.id + anna.id + 100, "ANNA NOWAK", "Anna Nowak"},  // another store's number: by name
        {0, "Jan Żak", "Jan Żak"},                             // no number, unknown name: added
    };
    FallbackJournal journal = Journal();
    int n = 0;
    for (const Case& c : cases) {
        TrainingRecord r = MakeTraining(c.patientId, 1798200000000 + n * 1000, n);
        r.patientName = c.name;
        journal.Append(r);
        ++n;
    }
    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.stored, 3);
    for (const Case& c : cases) {
        std::optional<Patient> p = store->FindPatient(c.storedUnder);
        ASSERT_TRUE(p) << c.storedUnder;
        EXPECT_EQ(store->History(p->id).size(), 1u) << c.storedUnder;
    }
}

// Lines a hand or another program may leave: a number no field can hold (it is never converted out
// of range) spoils its own line, which is counted and kept; a mark of the wrong type is no mark.
// Nothing else is lost, and reading never throws.
TEST_F(Fallback, ANumberNoFieldCanHoldSpoilsOnlyItsLine) {
    FallbackJournal journal = Journal();
    journal.Append(MakeTraining(1, 1798200000000, 1));
    {
        std::ofstream f(Primary(), std::ios::app);
        f << R"({"kind":"settings","key":"s1","patientId":1e300,"text":"","readVersion":0,"workstation":"w"})"
             "\n"
          << R"({"kind":"settings","key":"s2","patientId":1,"text":"","readVersion":1e20,"workstation":"w"})"
             "\n"
          << R"({"kind":"note","key":"n1","trainingKey":"t","patientId":-1e19,"patientName":"A","text":"x",)"
             R"("workstation":"w","madeUnixMs":0})"
             "\n"
          << R"({"idempotencyKey":"w|1|1|2","patientId":1,"total":5000000000})"
             "\n"
          << R"({"kind":"sent","key":"nothing","late":"yes"})"
             "\n";
    }
    int unreadable = -1;
    const std::vector<JournalEntry> pending = journal.Pending(&unreadable);
    EXPECT_EQ(unreadable, 4);
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<TrainingRecord>(pending[0].record));
    EXPECT_EQ(std::get<TrainingRecord>(pending[0].record).startedUnixMs, 1798200000000);
}

TEST_F(Fallback, WhenTheStoreRefusesTheFileStaysAndTheNextImportGoesOn) {
    std::string path = (folder / "results.db").string();
    std::unique_ptr<ResultsStore> store = OpenStore(Address(), {100});
    Patient p = store->AddPatient("Anna Nowak");
    FallbackJournal journal = Journal();
    for (int n = 0; n < 3; ++n) journal.Append(MakeTraining(p.id, 1798200000000 + n, n));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ImportReport refused = journal.ImportInto(*store);
    EXPECT_NE(refused.failure, "");
    EXPECT_TRUE(refused.importedFiles.empty());
    EXPECT_TRUE(fs::exists(Primary()));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.failure, "");
    EXPECT_EQ(report.stored + report.alreadyStored, 3);
    EXPECT_EQ(store->History(p.id).size(), 3u);
}

TEST_F(Fallback, WhenTheDatabasesFolderTakesNothingTheLineGoesToTheAlternateFolder) {
    // A file where the folder should be: nothing can be made beside the database, even by root.
    TempDir blocked("tvx_blocked");
    std::string notAFolder = blocked.Write("results", "");
    FallbackJournal journal(notAFolder + "/results.db.fallback.jsonl", {state.Path(), state.Path() + "/second"});
    std::vector<std::string> places = journal.Places();
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(fs::path(places[1]).parent_path(), state.Path());
    EXPECT_NE(places[1], places[2]);
    EXPECT_EQ(fs::path(places[1]).filename().string().substr(16), "-results.db.fallback.jsonl");

    TrainingRecord r = MakeTraining(1, 1798200000000);
    EXPECT_EQ(journal.Append(r), places[1]);
    ASSERT_EQ(journal.Waiting().size(), 1u);

    FallbackJournal nowhere(notAFolder + "/results.db.fallback.jsonl", {notAFolder + "/state"});
    try {
        nowhere.Append(r);
        ADD_FAILURE() << "appended where nothing can be written";
    } catch (const StoreError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("could not be kept in any fallback file"), std::string::npos) << what;
        EXPECT_NE(what.find(notAFolder + "/state"), std::string::npos) << what;
    }
    // Told to a Polish user, every reason in it is Polish, the system's own included.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    try {
        nowhere.Append(r);
        ADD_FAILURE() << "appended where nothing can be written";
    } catch (const StoreError& e) {
        std::string what = e.what();
        EXPECT_EQ(what.rfind("rekordu nie udało się zachować w żadnym pliku zapasowym: ", 0), 0u) << what;
        EXPECT_EQ(tvxtest::EnglishWordsIn(what), std::vector<std::string>{}) << what;
    }
}

// A store that looks into the journal whenever it is given a training.
class WatchingStore : public RefusingStore {
public:
    WatchingStore(ResultsStore& real, FallbackJournal& journal) : RefusingStore(real), real_(real), journal_(journal) {}
    AddOutcome AddTraining(TrainingRecord& r) override {
        for (const TrainingRecord& w : journal_.Waiting()) seenWaiting.push_back(w.idempotencyKey);
        return real_.AddTraining(r);
    }
    std::vector<std::string> seenWaiting;

private:
    ResultsStore& real_;
    FallbackJournal& journal_;
};

TEST_F(Fallback, ATrainingIsInTheJournalBeforeTheStoreSeesItAndGoneWhenTheStoreHasIt) {
    std::unique_ptr<ResultsStore> real = OpenStore(Address());
    Patient p = real->AddPatient("Anna Nowak");
    FallbackJournal journal = Journal();
    WatchingStore store(*real, journal);
    TrainingRecord r = MakeTraining(p.id, 1798200000000);
    KeepOutcome kept = KeepTraining(&store, journal, r);
    EXPECT_EQ(kept.where, KeptIn::Store);
    EXPECT_EQ(store.seenWaiting, std::vector<std::string>{r.idempotencyKey});
    // Everything went straight to the store: no file is left, none renamed.
    EXPECT_TRUE(journal.Pending().empty());
    for (const auto& f : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(f.path().string().find(".fallback"), std::string::npos) << f.path();
    EXPECT_EQ(real->History(p.id).size(), 1u);
}

TEST_F(Fallback, AnEntryTheStoreTookButTheJournalNeverMarkedIsStoredOnce) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient p = store->AddPatient("Anna Nowak");
    FallbackJournal journal = Journal();
    // A host ended (SIGKILL) after the store's commit and before the mark.
    TrainingRecord r = MakeTraining(p.id, 1798200000000);
    journal.Append(r);
    store->AddTraining(r);
    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.stored, 0);
    EXPECT_EQ(report.alreadyStored, 1);
    EXPECT_EQ(report.importedFiles.size(), 1u);
    EXPECT_TRUE(journal.Pending().empty());
    EXPECT_EQ(store->History(p.id).size(), 1u);
}

TEST_F(Fallback, OnlyTheLatestSettingsChangeOfAPatientWaitsAndItArrivesWithTheVersionCheck) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient anna = store->AddPatient("Anna Nowak");
    Patient ewa = store->AddPatient("Ewa Kos");
    store->SaveSettings(anna.id, "TolvamirEPoziom=3; ", 0, "gabinet-1");
    store->SaveSettings(ewa.id, "TolvamirEPoziom=1; ", 0, "gabinet-1");
    FallbackJournal journal = Journal();
    auto change = [&](const Patient& p, const std::string& text) {
        SettingsChange c;
        c.key = MakeSettingsChangeKey("gabinet-2");
        c.patientId = p.id;
        c.patientName = p.name;
        c.text = text;
        c.readVersion = 1;  // what the room had seen before the server went away
        c.workstation = "gabinet-2";
        return c;
    };
    // Room 2 offline: Anna's panel changed twice, Ewa's once; a training waits beside them.
    journal.Append(change(anna, "TolvamirEPoziom=4; "));
    journal.Append(MakeTraining(anna.id, 1798200000000, 1, "gabinet-2"));
    const SettingsChange annaLast = change(anna, "TolvamirEPoziom=5; ");
    journal.Append(annaLast);
    const SettingsChange ewaChange = change(ewa, "TolvamirEPoziom=2; ");
    journal.Append(ewaChange);
    std::vector<JournalEntry> pending = journal.Pending();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(std::get<SettingsChange>(pending[1].record), annaLast);
    EXPECT_EQ(std::get<SettingsChange>(pending[2].record), ewaChange);
    EXPECT_EQ(journal.Waiting().size(), 1u);

    // Meanwhile room 1 changed Ewa's settings on the server.
    store->SaveSettings(ewa.id, "TolvamirEPoziom=6; ", 1, "gabinet-1");
    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.failure, "");
    EXPECT_EQ(report.stored, 1);
    ASSERT_EQ(report.settings.size(), 2u);
    EXPECT_TRUE(report.settings[0].second.applied);
    EXPECT_FALSE(report.settings[1].second.applied);
    EXPECT_EQ(store->LoadSettings(anna.id)->text, "TolvamirEPoziom=5; ");
    EXPECT_EQ(store->LoadSettings(ewa.id)->text, "TolvamirEPoziom=6; ");
    // Ewa's change from room 2 is not lost: it is kept on the store, and room 2 is to be told.
    std::vector<SettingsNotice> notices = store->SettingsNotices(ewa.id, "gabinet-2");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "TolvamirEPoziom=2; ");
    EXPECT_TRUE(journal.Pending().empty());
}

TEST_F(Fallback, AFileWhoseEntriesWentStraightToTheStoreGoesUnlessALineInItIsNoEntry) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient p = store->AddPatient("Anna Nowak");
    FallbackJournal journal = Journal();
    struct Case {
        const char* what;
        std::string before;  // what the file held before the entry
        bool kept;
    };
    const Case cases[] = {
        {"nothing", "", false},
        {"a line a crash cut short", "{\"id\":0,\"patie", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (!c.before.empty()) folder.Write("results.db.fallback.jsonl", c.before);
        TrainingRecord r = MakeTraining(p.id, 1798200000000 + ++n);
        const std::string file = journal.Append(r);
        ASSERT_EQ(store->AddTraining(r), AddOutcome::Stored);
        const std::string renamed = journal.MarkSent(file, {r.idempotencyKey}, false);
        EXPECT_FALSE(fs::exists(Primary())) << c.what;
        EXPECT_EQ(!renamed.empty(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(ReadBytes(renamed).substr(0, c.before.size() + 1), c.before + "\n") << c.what;
        }
    }
}

}  // namespace

// A training killed in the middle, with the store out of reach throughout: its start and its
// answers wait in the journal (a last line cut short by the kill), and arrive once each, under a
// training that stays marked not finished.
TEST_F(Fallback, ATrainingsStartAndAnswersWaitInTheJournalAndArriveOnceEach) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient p = store->AddPatient("Anna Nowak");
    FallbackJournal journal = Journal();
    const TrainingRecord begun = tvxtest::MakeBegun(MakeTraining(p.id, 1798200000000));
    journal.Append(BegunTraining{begun});
    std::vector<AnswerRecord> answers;
    for (int n = 1; n <= 3; ++n) {
        answers.push_back(tvxtest::MakeAnswer(begun.idempotencyKey, n, n != 2));
        journal.Append(answers.back());
    }
    const std::string fourth = ToJson(tvxtest::MakeAnswer(begun.idempotencyKey, 4, true));
    {
        std::string bytes = ReadBytes(Primary());
        folder.Write("results.db.fallback.jsonl", bytes + "{\"kind\":\"answer\"," + fourth.substr(1, 90));
    }
    int unreadable = 0;
    std::vector<JournalEntry> pending = journal.Pending(&unreadable);
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(unreadable, 1);
    EXPECT_EQ(std::get<BegunTraining>(pending[0].record).training, begun);
    EXPECT_EQ(pending[0].key, "begun|" + begun.idempotencyKey);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(std::get<AnswerRecord>(pending[n + 1].record), answers[n]);
        EXPECT_EQ(pending[n + 1].key, AnswerKey(answers[n]));
    }
    EXPECT_TRUE(journal.Waiting().empty()) << "a training's start is no finished training";

    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.failure, "");
    EXPECT_EQ(report.answers, 4);
    EXPECT_EQ(report.stored, 0);
    EXPECT_TRUE(journal.Pending().empty());
    // The same lines offered again (a copy of the journal): nothing twice.
    for (const JournalEntry& e : pending) journal.Append(e.record);
    report = journal.ImportInto(*store);
    EXPECT_EQ(report.failure, "");
    std::vector<TrainingRecord> history = store->History(p.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].finished, 0);
    EXPECT_EQ(history[0].total, 3);
    EXPECT_EQ(history[0].correct, 2);
    EXPECT_EQ(history[0].importedFrom, Primary());
    EXPECT_EQ(store->Answers(p.id).size(), 3u);
}

// An answer whose training's start never reached the store waits for it without holding up what
// comes after it; once the training is there, the answer goes too.
TEST_F(Fallback, AnAnswerBeforeItsTrainingWaitsAndHoldsNothingElseUp) {
    std::unique_ptr<ResultsStore> store = OpenStore(Address());
    Patient p = store->AddPatient("Anna Nowak");
    FallbackJournal journal = Journal();
    TrainingRecord finished = MakeTraining(p.id, 1798200000000);
    const AnswerRecord answer = tvxtest::MakeAnswer(finished.idempotencyKey, 1, true);
    journal.Append(answer);
    TrainingRecord other = MakeTraining(p.id, 1798209000000, 2);
    journal.Append(other);
    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.failure, "");
    EXPECT_EQ(report.answersWaiting, 1);
    EXPECT_EQ(report.stored, 1);
    ASSERT_EQ(journal.Pending().size(), 1u);

    journal.Append(finished);
    report = journal.ImportInto(*store);
    EXPECT_EQ(report.answersWaiting, 0);
    EXPECT_EQ(report.answers, 1);
    EXPECT_EQ(report.stored, 1);
    EXPECT_TRUE(journal.Pending().empty());
    EXPECT_EQ(store->Answers(p.id).size(), 1u);
}
