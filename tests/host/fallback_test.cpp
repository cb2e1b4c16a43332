// The fallback journal on its own: lines written and read back, what an import stores, renames and
// counts, and lines spoilt by a crash.
#include "store/Fallback.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "StoreTestSupport.h"
#include "store/OpenStore.h"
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
}

}  // namespace
