// A patient's identity apart from the results, removal, purge and the trail, the same on every
// engine; and what each engine leaves of a purged patient in its own files and tables.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "StoreEngines.h"
#include "StoreTestSupport.h"
#include "store/Goal.h"
#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "store/Schema.h"
#include "store/Trail.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeTraining;

// A name no other text of a store holds, in two words, so that its parts can be looked for too.
constexpr const char* kName = "Zofia Wrzosek-Kalinowska";

// Each test here runs once per engine on a store at a fresh address. Members are destroyed in
// reverse order of declaration, so the store closes its connection before the folder object that
// its file lives in goes away.
class Identity : public ::testing::TestWithParam<tvxtest::StoreEngine> {
protected:
    void SetUp() override {
        std::string skip;
        // An empty address means the engine cannot run here, and skip then says why. GTEST_SKIP in
        // SetUp keeps the test body from running, so no test dereferences a null store.
        address = GetParam().freshAddress(folder, skip);
        if (address.empty()) GTEST_SKIP() << skip;
        store = OpenStore(address);
    }
    // rfind with position 0 can match at the very start only, which makes it a prefix test.
    bool IsSqlite() const { return address.rfind("sqlite:", 0) == 0; }

    // Every place of the store's own where the text could be: the embedded engine's file and its
    // write-ahead log, byte by byte; every row of every table on the server.
    std::string WhereTheStoreHolds(const std::string& text) {
        std::string found;
        if (IsSqlite()) {
            // The seven characters of "sqlite:" are dropped, so "sqlite:/tmp/a.db" becomes the
            // path "/tmp/a.db".
            const std::string file = address.substr(7);
            for (const std::string& f : {file, file + "-wal", file + "-journal"})
                if (tvxtest::ReadBytes(f).find(text) != std::string::npos) found += " " + f;
            return found;
        }
        // The search opens a connection of its own, so it still works after a test has closed the
        // store.
        PgConnection db(address);
        PgResult tables = db.Exec("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()");
        for (int i = 0; i < tables.Rows(); ++i) {
            const std::string table = tables.Text(i, 0);
            // A table name cannot be a bound parameter, so it is joined into the statement; it
            // comes from the server's own catalogue. Casting the row t to text searches its
            // columns at once without naming them, and strpos counts from 1, with 0 for no match.
            PgResult hits =
                db.Exec("SELECT count(*) FROM " + table + " t WHERE strpos(t::text, $1) > 0", {PgParam(text)});
            if (hits.Int(0, 0) > 0) found += " " + table;
        }
        return found;
    }

    tvxtest::TempDir folder{"tvx_identity"};
    std::string address;
    std::unique_ptr<ResultsStore> store;
};

// Pads the number to at least four digits and never cuts a longer one: 7 gives "P-0007" and 12345
// gives "P-12345". The cast makes the argument fit %lld whatever type int64_t is on the platform.
std::string Code(int64_t id) {
    char code[32];
    std::snprintf(code, sizeof code, "P-%04lld", static_cast<long long>(id));
    return code;
}

TEST_P(Identity, EveryPatientGetsAStableCodeThatFindsThemAsTheNameDoes) {
    Patient a = store->AddPatient("Anna Nowak");
    Patient b = store->AddPatient("Ewa Kos");
    EXPECT_EQ(a.code, Code(a.id));
    EXPECT_EQ(b.code, Code(b.id));
    EXPECT_NE(a.code, b.code);
    struct Case {
        const char* typed;
        int64_t id;
    };
    // The start of a code without its number, and an empty text, must find nobody rather than the
    // first patient that fits. An id of 0 stands for not found.
    const Case cases[] = {{"Anna Nowak", a.id}, {"p-", 0}, {"", 0}};
    for (const Case& c : cases) {
        std::optional<Patient> found = store->FindPatient(c.typed);
        EXPECT_EQ(found ? found->id : 0, c.id) << c.typed;
    }
    // A code is found as printed, with spaces around it and with a small p: for patient 2 these
    // are "P-0002", " P-0002 " and "p-0002".
    for (const std::string& typed : {b.code, " " + b.code + " ", "p" + b.code.substr(1)}) {
        ASSERT_TRUE(store->FindPatient(typed)) << typed;
        EXPECT_EQ(store->FindPatient(typed)->id, b.id) << typed;
    }
    // A rename keeps the code; another engine's connection reads the same.
    store->RenamePatient(b.id, "Ewa Kosińska");
    EXPECT_EQ(OpenStore(address)->PatientById(b.id)->code, b.code);
    EXPECT_EQ(store->Patients()[1].code, b.code);
}

TEST_P(Identity, ARemovedPatientLeavesEveryListAndSearchAndKeepsWhoRemovedThemWhenAndWhy) {
    Patient gone = store->AddPatient(kName);
    Patient stays = store->AddPatient("Anna Nowak");
    TrainingRecord r = MakeTraining(gone.id, 1798200000000);
    store->AddTraining(r);
    // Two spaces count as no reason, so a check for an empty string alone would not be enough.
    EXPECT_THROW(store->RemovePatient(gone.id, "  "), StoreError) << "a removal needs a reason";
    // The sum of both ids plus 100 is larger than either, so it belongs to no patient: ids 1 and 2
    // give 103.
    EXPECT_THROW(store->RemovePatient(gone.id + stays.id + 100, "x"), StoreError);
    {
        // The same refusals, told to a Polish user by either engine.
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        // Gives back the message of the refusal. If the removal went through, the result is empty
        // and the comparison below fails, so a missing exception cannot pass unnoticed.
        const auto refusal = [&](int64_t id, const char* reason) -> std::string {
            try {
                store->RemovePatient(id, reason);
            } catch (const StoreError& e) {
                return e.what();
            }
            return "";
        };
        EXPECT_EQ(refusal(gone.id, "  "), "usunięcie wymaga podania powodu");
        const int64_t none = gone.id + stays.id + 100;
        EXPECT_EQ(refusal(none, "x"), "nie ma pacjenta numer " + std::to_string(none));
    }

    // The reason holds the full name with its first word in capitals, and later the first name
    // alone in small letters, so that replacing only exact matches would leave part of the
    // identity behind.
    store->RemovePatient(gone.id, "na prośbę pacjentki (ZOFIA Wrzosek-Kalinowska, mail z 2.01); zofia dzwoniła");
    // Asked with archived patients included as well, because a removed patient must not show up as
    // a merely archived one.
    for (bool archived : {false, true}) {
        ASSERT_EQ(store->Patients("", archived).size(), 1u);
        EXPECT_EQ(store->Patients("", archived)[0].id, stays.id);
    }
    EXPECT_TRUE(store->Patients("Zofia", true).empty());
    EXPECT_FALSE(store->FindPatient(kName));
    EXPECT_FALSE(store->FindPatient(gone.code));

    std::vector<Patient> removed = store->RemovedPatients();
    ASSERT_EQ(removed.size(), 1u);
    ASSERT_TRUE(removed[0].removal);
    const Removal& why = *removed[0].removal;
    EXPECT_EQ(why.osUser, LocalUser());
    // The embedded engine has no database roles, so the field stays empty there; the test server
    // is used as postgres.
    EXPECT_EQ(why.dbRole, IsSqlite() ? "" : "postgres");
    EXPECT_GT(why.atUnixMs, gone.createdUnixMs - 1);
    // The reason outlives the patient in the trail: the name, and each part of it, become the code.
    const std::string reason = "na prośbę pacjentki (" + gone.code + ", mail z 2.01); " + gone.code + " dzwoniła";
    // The whole name becomes one code, not one for each word, and the lone first name becomes the
    // same code: for P-0001 the text reads "(P-0001, mail z 2.01); P-0001 dzwoniła".
    EXPECT_EQ(why.reason, reason);
    // Looking up by number still finds a removed patient, unlike the lists and the searches by
    // name or code above.
    ASSERT_TRUE(store->PatientById(gone.id));
    EXPECT_TRUE(store->PatientById(gone.id)->removal);

    // The name stays taken until the patient is purged, and a second removal is refused.
    try {
        // The small letters show that the clash is found on the folded name, not on the spelling.
        store->AddPatient("zofia wrzosek-kalinowska");
        ADD_FAILURE() << "a removed patient's name was given again";
    } catch (const StoreError& e) {
        // The message must point to the holder of the name by code, so that the user can tell
        // which removed patient is in the way.
        EXPECT_NE(std::string(e.what()).find(gone.code), std::string::npos) << e.what();
    }
    EXPECT_THROW(store->RemovePatient(gone.id, "again"), StoreError);

    std::vector<TrailEntry> trail = store->Trail();
    // Five removals were refused in this test and one went through; only that one left an entry.
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0].action, kTrailRemove);
    EXPECT_EQ(trail[0].patientCode, gone.code);
    EXPECT_EQ(trail[0].detail, reason);
    EXPECT_EQ(trail[0].osUser, LocalUser());
    EXPECT_EQ(trail[0].workstation, LocalHostName());
    // The patient's row and the trail carry the same moment, so the two can be matched exactly.
    EXPECT_EQ(trail[0].atUnixMs, why.atUnixMs);
}

TEST_P(Identity, APurgeIsRefusedUnlessRemovedAndThenLeavesNothingOfThePatientButTheTrail) {
    Patient gone = store->AddPatient(kName);
    Patient stays = store->AddPatient("Anna Nowak");
    for (int i = 0; i < 3; ++i) {
        TrainingRecord mine = MakeTraining(gone.id, 1798200000000 + i * 60000, i);
        // The name is handed over with the training too, so the search at the end also shows that
        // no training row kept it.
        mine.patientName = kName;
        store->AddTraining(mine);
        store->AddAnswer(tvxtest::MakeAnswer(mine.idempotencyKey, 1, true));
    }
    TrainingRecord theirs = MakeTraining(stays.id, 1798200000000);
    store->AddTraining(theirs);
    store->AddAnswer(tvxtest::MakeAnswer(theirs.idempotencyKey, 1, false));
    Goal goal;
    goal.key = "goal|gabinet-1|1";
    goal.patientId = gone.id;
    goal.threshold = 80;
    store->AddGoal(goal);
    // A note is what a therapist typed: it may name the patient.
    TrainingNote note;
    note.key = "note|gabinet-1|1";
    note.trainingKey = "gabinet-1|1798200000000|1|1";
    note.patientId = gone.id;
    note.text = "Zofia Wrzosek-Kalinowska była dziś zmęczona";
    store->AddNote(note);
    store->SaveSettings(gone.id, "TolvamirEPoziom=3; ", 0, "gabinet-1");
    store->SaveSettings(stays.id, "TolvamirEPoziom=2; ", 0, "gabinet-1");
    // After these two calls the current name is the first one again, so an earlier name left
    // anywhere would be found only by searching the files and tables.
    store->RenamePatient(gone.id, "Zofia Wrzosek");  // an earlier name must go as well
    store->RenamePatient(gone.id, kName);

    EXPECT_THROW(store->PurgePatient(gone.id), StoreError) << "not removed yet";
    EXPECT_THROW(store->PurgePatient(gone.id + stays.id + 100), StoreError);
    // The refused purge must not have deleted anything before it threw: all three trainings are
    // still there.
    EXPECT_EQ(store->History(gone.id).size(), 3u);
    store->RemovePatient(gone.id, "na prośbę Zofia Wrzosek-Kalinowska");
    PurgeOutcome purged = store->PurgePatient(gone.id);
    EXPECT_EQ(purged.trainings, 3u);
    EXPECT_TRUE(purged.settings);
    EXPECT_FALSE(purged.tracesLeft);

    EXPECT_FALSE(store->PatientById(gone.id));
    EXPECT_TRUE(store->History(gone.id).empty());
    EXPECT_TRUE(store->Answers(gone.id).empty());
    EXPECT_FALSE(store->LoadSettings(gone.id));
    EXPECT_TRUE(store->Goals(gone.id, true).empty());
    EXPECT_TRUE(store->Notes(gone.id).empty());
    EXPECT_TRUE(store->RemovedPatients().empty());
    // The patient's row is gone after the purge, so a second purge is refused like one of an
    // unknown number.
    EXPECT_THROW(store->PurgePatient(gone.id), StoreError);
    // The other patient is untouched.
    EXPECT_EQ(store->History(stays.id).size(), 1u);
    EXPECT_EQ(store->Answers(stays.id).size(), 1u);
    EXPECT_EQ(store->LoadSettings(stays.id)->text, "TolvamirEPoziom=2; ");

    std::vector<TrailEntry> trail = store->Trail();
    // The two refused purges and the two renames added nothing: the trail has the removal and the
    // one purge.
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].action, kTrailRemove);
    EXPECT_EQ(trail[1].action, kTrailPurge);
    EXPECT_EQ(trail[1].patientCode, gone.code);
    // The purge entry repeats the reason of the removal, since the row that held it is deleted,
    // and it does so with the code in place of the name.
    EXPECT_NE(trail[1].detail.find("na prośbę " + gone.code), std::string::npos) << trail[1].detail;
    EXPECT_NE(trail[1].detail.find("3 trainings"), std::string::npos) << trail[1].detail;
    EXPECT_GE(trail[1].atUnixMs, trail[0].atUnixMs);

    // SQLite folds its write-ahead log into the main file when the last connection closes, so the
    // search sees what stays on disk, not a log still in use.
    store.reset();  // every connection closed, as after the command that purged
    // The folded form is looked for because it is stored beside the name, and the single word
    // would also reveal the shorter name given in between.
    for (const std::string& text : {std::string(kName), FoldPatientName(kName), std::string("Wrzosek")})
        EXPECT_EQ(WhereTheStoreHolds(text), "") << text;
    // Without this check a search that never finds anything would pass the three above.
    EXPECT_NE(WhereTheStoreHolds("Anna Nowak"), "") << "the search finds what is there";
}

TEST_P(Identity, TheTrailIsKeptInOrderAndNoOneChangesOrDeletesItsEntries) {
    // The trail takes the code as plain text: no patient was added in this test, and the second
    // entry names none.
    store->AppendTrail(kTrailExport, "P-0001", "csv, 3 trainings");
    store->AppendTrail(kTrailStoreCopy, "", "to postgresql://serwer/tevuno");
    std::vector<TrailEntry> trail = OpenStore(address)->Trail();
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].action, kTrailExport);
    EXPECT_EQ(trail[0].patientCode, "P-0001");
    EXPECT_EQ(trail[0].detail, "csv, 3 trainings");
    EXPECT_EQ(trail[1].patientCode, "");
    EXPECT_LT(trail[0].id, trail[1].id);
    EXPECT_GT(trail[0].atUnixMs, 1700000000000);

    // Even the database's owner, with SQL of its own, is refused.
    const char* const changes[] = {"UPDATE trail SET detail = 'x'", "DELETE FROM trail", "TRUNCATE trail"};
    // The two entries written above matter here, as a guard that works row by row would have
    // nothing to refuse in an empty table.
    for (const char* sql : changes) {
        if (IsSqlite()) {
            if (std::string(sql).rfind("TRUNCATE", 0) == 0) continue;  // no such statement
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(address.substr(7).c_str(), &db), SQLITE_OK);
            // The statement goes through a raw connection, past the store's own code, so the
            // refusal has to come from the database itself. The message is read before the
            // connection is closed, because it belongs to it.
            EXPECT_NE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
            EXPECT_NE(std::string(sqlite3_errmsg(db)).find("append-only"), std::string::npos) << sqlite3_errmsg(db);
            sqlite3_close(db);
        } else {
            PgConnection db(address);
            try {
                // The next line is reached only if the server accepted the statement, and then the
                // test fails.
                db.Exec(sql);
                ADD_FAILURE() << sql << " changed the trail";
            } catch (const PgError& e) {
                EXPECT_NE(std::string(e.what()).find("append-only"), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_EQ(store->Trail().size(), 2u);
}

// Runs every test above for each engine listed in kEngines, with the engine's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, Identity, ::testing::ValuesIn(tvxtest::kEngines), tvxtest::EngineName);

}  // namespace
