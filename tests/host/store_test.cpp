// The results store's behaviour, the same on every engine: one fixture, run once per engine in
// kEngines. Engine-specific failures (a damaged file, a locked database) are in store_sqlite_test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

#include "PgTestServer.h"
#include "StoreTestSupport.h"
#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "store/Schema.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeTraining;

struct StoreEngine {
    const char* name;
    // The address of a new, empty store for one test, kept in `folder` where the engine keeps files.
    // Empty with a reason in `skip` when the engine cannot run on this machine.
    std::function<std::string(const tvxtest::TempDir& folder, std::string& skip)> freshAddress;
    // Runs statements on the store's database past the store, as an older host's tables would be.
    std::function<void(const std::string& address, const std::string& sql)> runSql;
};

void PrintTo(const StoreEngine& e, std::ostream* os) {
    *os << e.name;
}

const StoreEngine kEngines[] = {
    {"sqlite",
     [](const tvxtest::TempDir& folder, std::string&) { return "sqlite:" + (folder / "results.db").string(); },
     [](const std::string& address, const std::string& sql) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(address.substr(7).c_str(), &db), SQLITE_OK);
         char* error = nullptr;
         EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
         sqlite3_free(error);
         sqlite3_close(db);
     }},
    // A database of its own on the test run's server (scripts/pg_test_server.sh).
    {"postgresql",
     [](const tvxtest::TempDir&, std::string& skip) {
         auto dir = pgtest::SharedServer(skip);
         return dir ? pgtest::FreshDatabase(*dir) : std::string();
     },
     [](const std::string& address, const std::string& sql) { PgConnection(address).ExecScript(sql); }},
};

class Store : public ::testing::TestWithParam<StoreEngine> {
protected:
    void SetUp() override {
        std::string skip;
        address = GetParam().freshAddress(folder, skip);
        if (address.empty()) GTEST_SKIP() << skip;
        StoreOptions options;
        options.busyTimeoutMs = 2000;
        store = OpenStore(address, options);
    }
    // A second connection to the same store, as a second host would have.
    std::unique_ptr<ResultsStore> Second() { return OpenStore(address); }

    tvxtest::TempDir folder{"tvx_store"};
    std::string address;
    std::unique_ptr<ResultsStore> store;
};

std::vector<std::string> Names(const std::vector<Patient>& patients) {
    std::vector<std::string> names;
    for (const Patient& p : patients) names.push_back(p.name);
    return names;
}

TEST_P(Store, ANewStoreHasTheCurrentSchemaAndOpeningAgainKeepsIt) {
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    Patient p = store->AddPatient("Anna Nowak");
    store.reset();
    store = OpenStore(address);
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    ASSERT_TRUE(store->PatientById(p.id));
    EXPECT_EQ(store->PatientById(p.id)->name, "Anna Nowak");
}

// A database an older host made, with trainings in it, takes the columns added in schema step 3;
// what those trainings did not record reads as not known.
TEST_P(Store, TrainingsStoredBeforeTheStartAndEndStepReadBackWithThemNotKnown) {
    Patient p = store->AddPatient("Anna Nowak");
    TrainingRecord r = MakeTraining(p.id, 1798200000123, 4);
    store->AddTraining(r);
    store.reset();
    GetParam().runSql(address,
                      "ALTER TABLE trainings DROP COLUMN start_level; ALTER TABLE trainings DROP COLUMN end_reason; "
                      "DELETE FROM schema_migrations WHERE version >= 3;");
    store = OpenStore(address);
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    std::vector<TrainingRecord> history = store->History(p.id);
    ASSERT_EQ(history.size(), 1u);
    r.startLevel = 0;
    r.endReason = "";
    EXPECT_EQ(history[0], r);
    TrainingRecord later = MakeTraining(p.id, 1798200999000, 5);
    store->AddTraining(later);
    EXPECT_EQ(store->History(p.id).back(), later);
}

TEST_P(Store, PatientsAreListedByNameAndFoundIgnoringCase) {
    store->AddPatient("  Zoë   Łęcka ");
    store->AddPatient("anna nowak");
    Patient b = store->AddPatient("Bartosz Żak");
    EXPECT_EQ(Names(store->Patients()), (std::vector<std::string>{"anna nowak", "Bartosz Żak", "Zoë Łęcka"}));
    EXPECT_EQ(Names(store->Patients("ŁĘC")), (std::vector<std::string>{"Zoë Łęcka"}));
    EXPECT_EQ(Names(store->Patients("ak")), (std::vector<std::string>{"anna nowak", "Bartosz Żak"}));
    EXPECT_TRUE(store->Patients("nobody").empty());
    ASSERT_TRUE(store->FindPatient("BARTOSZ ŻAK"));
    EXPECT_EQ(store->FindPatient("BARTOSZ ŻAK")->id, b.id);
    EXPECT_FALSE(store->FindPatient("Bartosz"));
    EXPECT_FALSE(store->PatientById(b.id + 100));
    EXPECT_GT(b.createdUnixMs, 1700000000000);
}

TEST_P(Store, APatientNeedsANameNoOtherPatientHasIgnoringCase) {
    Patient a = store->AddPatient("Anna Nowak");
    Patient b = store->AddPatient("Ewa Kos");
    struct Case {
        const char* name;
        bool rename;  // rename Ewa Kos instead of adding
    };
    const Case refused[] = {{"", false},          {"   ", false}, {"ANNA NOWAK", false}, {"anna  nowak", false},
                            {"Anna Nowak", true}, {"", true}};
    for (const Case& c : refused) {
        if (c.rename) {
            EXPECT_THROW(store->RenamePatient(b.id, c.name), StoreError) << c.name;
        } else {
            EXPECT_THROW(store->AddPatient(c.name), StoreError) << c.name;
        }
    }
    EXPECT_EQ(Names(store->Patients()), (std::vector<std::string>{"Anna Nowak", "Ewa Kos"}));
    store->RenamePatient(b.id, "Ewa Kosińska");
    store->RenamePatient(a.id, "anna nowak");  // its own name in other letters is no clash
    EXPECT_EQ(Names(store->Patients()), (std::vector<std::string>{"anna nowak", "Ewa Kosińska"}));
    EXPECT_THROW(store->RenamePatient(b.id + a.id + 100, "Ktoś"), StoreError);
}

TEST_P(Store, AnArchivedPatientLeavesTheListButKeepsItsNameAndHistory) {
    Patient a = store->AddPatient("Anna Nowak");
    store->AddPatient("Ewa Kos");
    TrainingRecord r = MakeTraining(a.id, 1798200000000);
    store->AddTraining(r);
    store->SetArchived(a.id, true);
    EXPECT_EQ(Names(store->Patients()), (std::vector<std::string>{"Ewa Kos"}));
    EXPECT_EQ(Names(store->Patients("", true)), (std::vector<std::string>{"Anna Nowak", "Ewa Kos"}));
    EXPECT_TRUE(store->PatientById(a.id)->archived);
    EXPECT_THROW(store->AddPatient("anna nowak"), StoreError);
    EXPECT_EQ(store->History(a.id).size(), 1u);
    store->SetArchived(a.id, false);
    EXPECT_EQ(Names(store->Patients()), (std::vector<std::string>{"Anna Nowak", "Ewa Kos"}));
    EXPECT_THROW(store->SetArchived(a.id + 100, true), StoreError);
}

TEST_P(Store, SettingsGrowAVersionAndALateWriterIsToldWhatItReplaced) {
    Patient a = store->AddPatient("Anna Nowak");
    EXPECT_FALSE(store->LoadSettings(a.id));
    SettingsWrite first = store->SaveSettings(a.id, "TolvamirEPoziom=2; ", 0, "gabinet-1");
    EXPECT_EQ(first.version, 1);
    EXPECT_FALSE(first.overwritten);

    // Two rooms read version 1; the first to write wins quietly, the second replaces it and is told.
    std::unique_ptr<ResultsStore> other = Second();
    ASSERT_EQ(other->LoadSettings(a.id)->version, 1);
    SettingsWrite mine = store->SaveSettings(a.id, "TolvamirEPoziom=3; ", 1, "gabinet-1");
    EXPECT_EQ(mine.version, 2);
    EXPECT_FALSE(mine.overwritten);
    SettingsWrite theirs = other->SaveSettings(a.id, "TolvamirEPoziom=5; ", 1, "gabinet-2");
    EXPECT_EQ(theirs.version, 3);
    ASSERT_TRUE(theirs.overwritten);
    EXPECT_EQ(theirs.overwritten->text, "TolvamirEPoziom=3; ");
    EXPECT_EQ(theirs.overwritten->workstation, "gabinet-1");
    EXPECT_EQ(theirs.overwritten->version, 2);

    std::optional<StoredSettings> now = store->LoadSettings(a.id);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text, "TolvamirEPoziom=5; ");
    EXPECT_EQ(now->version, 3);
    EXPECT_EQ(now->workstation, "gabinet-2");
    EXPECT_THROW(store->SaveSettings(a.id + 100, "x", 0, "gabinet-1"), StoreError);
}

// A change as a workstation makes it, with a key of its own.
SettingsChange Change(int64_t patient, const std::string& text, int64_t readVersion, const std::string& workstation) {
    SettingsChange c;
    c.key = MakeSettingsChangeKey(workstation);
    c.patientId = patient;
    c.text = text;
    c.readVersion = readVersion;
    c.workstation = workstation;
    c.madeUnixMs = 1798200000000;
    return c;
}

TEST_P(Store, AChangeOfferedAgainIsAppliedOnceAndAReplacedRoomIsToldOnce) {
    Patient a = store->AddPatient("Anna Nowak");
    const SettingsChange first = Change(a.id, "TolvamirEPoziom=2; ", 0, "gabinet-1");
    EXPECT_EQ(store->WriteSettings(first, SettingsPolicy::LastWriteWins).version, 1);
    // The answer was lost with the connection and the change comes again, from the journal.
    SettingsWrite again = store->WriteSettings(first, SettingsPolicy::KeepNewer);
    EXPECT_TRUE(again.repeated);
    EXPECT_TRUE(again.applied);
    EXPECT_EQ(again.version, 1);
    EXPECT_EQ(store->LoadSettings(a.id)->version, 1);

    // Room 2 saves over version 1 without having read it: it is told, and room 1 is to be told.
    SettingsWrite theirs =
        store->WriteSettings(Change(a.id, "TolvamirEPoziom=5; ", 0, "gabinet-2"), SettingsPolicy::LastWriteWins);
    ASSERT_TRUE(theirs.overwritten);
    EXPECT_EQ(theirs.overwritten->workstation, "gabinet-1");
    EXPECT_TRUE(store->SettingsNotices(a.id, "gabinet-2").empty());
    std::vector<SettingsNotice> told = Second()->SettingsNotices(a.id, "gabinet-1");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, SettingsNotice::Kind::Replaced);
    EXPECT_EQ(told[0].text, "TolvamirEPoziom=5; ");
    EXPECT_EQ(told[0].otherWorkstation, "gabinet-2");
    store->MarkNoticeSeen(told[0].id);
    EXPECT_TRUE(store->SettingsNotices(a.id, "gabinet-1").empty());

    // A room's own earlier change is never another's to protect: saving over it tells nobody.
    SettingsWrite own =
        store->WriteSettings(Change(a.id, "TolvamirEPoziom=6; ", 0, "gabinet-2"), SettingsPolicy::KeepNewer);
    EXPECT_TRUE(own.applied);
    EXPECT_FALSE(own.overwritten);
    EXPECT_EQ(own.version, 3);
}

TEST_P(Store, AChangeMadeOfflineThatMeetsNewerSettingsIsKeptAsideAndItsRoomTold) {
    Patient a = store->AddPatient("Anna Nowak");
    store->SaveSettings(a.id, "TolvamirECzasTreningu=25; ", 0, "gabinet-1");
    // Room 2 worked offline from version 1; meanwhile room 1 stored version 2.
    const SettingsChange offline = Change(a.id, "TolvamirECzasTreningu=40; ", 1, "gabinet-2");
    store->SaveSettings(a.id, "TolvamirECzasTreningu=20; ", 1, "gabinet-1");

    SettingsWrite w = store->WriteSettings(offline, SettingsPolicy::KeepNewer);
    EXPECT_FALSE(w.applied);
    ASSERT_TRUE(w.newer);
    EXPECT_EQ(w.newer->text, "TolvamirECzasTreningu=20; ");
    EXPECT_EQ(w.newer->workstation, "gabinet-1");
    EXPECT_EQ(store->LoadSettings(a.id)->text, "TolvamirECzasTreningu=20; ");
    // Offered again, it stays aside and is not kept twice.
    SettingsWrite again = store->WriteSettings(offline, SettingsPolicy::KeepNewer);
    EXPECT_TRUE(again.repeated);
    EXPECT_FALSE(again.applied);

    EXPECT_TRUE(store->SettingsNotices(a.id, "gabinet-1").empty());
    std::vector<SettingsNotice> told = store->SettingsNotices(a.id, "gabinet-2");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, SettingsNotice::Kind::NotApplied);
    EXPECT_EQ(told[0].text, "TolvamirECzasTreningu=40; ");
    EXPECT_EQ(told[0].otherWorkstation, "gabinet-1");
    EXPECT_THROW(store->WriteSettings(Change(a.id + 100, "x", 0, "gabinet-2"), SettingsPolicy::KeepNewer), StoreError);
}

TEST_P(Store, ATrainingComesBackWithEveryFieldAndItsBytes) {
    Patient a = store->AddPatient("Zoë Łęcka");
    TrainingRecord r = MakeTraining(a.id, 1798200000123, 5);
    r.importedFrom = "results.db.fallback.jsonl";
    EXPECT_EQ(store->AddTraining(r), AddOutcome::Stored);
    EXPECT_GT(r.id, 0);
    // Through a second connection: what was committed is what another host reads.
    std::vector<TrainingRecord> history = Second()->History(a.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], r);
    EXPECT_EQ(history[0].propsRaw.substr(history[0].propsRaw.size() - 4),
              "\x81\x98"
              "5;");
}

TEST_P(Store, ATrainingOfferedAgainIsStoredOnce) {
    Patient a = store->AddPatient("Anna Nowak");
    TrainingRecord r = MakeTraining(a.id, 1798200000000);
    ASSERT_EQ(store->AddTraining(r), AddOutcome::Stored);
    TrainingRecord again = MakeTraining(a.id, 1798200000000);
    EXPECT_EQ(Second()->AddTraining(again), AddOutcome::AlreadyStored);
    EXPECT_EQ(again.id, r.id);
    // Same start, other host values or other workstation: another training.
    TrainingRecord otherRoom = MakeTraining(a.id, 1798200000000, 1, "gabinet-2");
    TrainingRecord otherValues = MakeTraining(a.id, 1798200000000, 2);
    EXPECT_EQ(store->AddTraining(otherRoom), AddOutcome::Stored);
    EXPECT_EQ(store->AddTraining(otherValues), AddOutcome::Stored);
    EXPECT_EQ(store->History(a.id).size(), 3u);
}

TEST_P(Store, HistoryIsOnePatientsOldestFirstWithinTheDates) {
    Patient a = store->AddPatient("Anna Nowak");
    Patient b = store->AddPatient("Ewa Kos");
    const int64_t day = 86400000;
    const int64_t t0 = 1798200000000;
    for (int64_t start : {t0 + 2 * day, t0, t0 + day, t0 + 3 * day}) {
        TrainingRecord r = MakeTraining(a.id, start);
        store->AddTraining(r);
    }
    TrainingRecord theirs = MakeTraining(b.id, t0 + day);
    store->AddTraining(theirs);

    struct Case {
        int64_t from, to;
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        {INT64_MIN, INT64_MAX, {t0, t0 + day, t0 + 2 * day, t0 + 3 * day}},
        {t0 + day, t0 + 3 * day, {t0 + day, t0 + 2 * day}},  // from inclusive, to exclusive
        {t0 + day + 1, INT64_MAX, {t0 + 2 * day, t0 + 3 * day}},
        {t0 + 4 * day, INT64_MAX, {}},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> starts;
        for (const TrainingRecord& r : store->History(a.id, {c.from, c.to})) {
            EXPECT_EQ(r.patientId, a.id);
            starts.push_back(r.startedUnixMs);
        }
        EXPECT_EQ(starts, c.starts) << c.from << ".." << c.to;
    }
    EXPECT_EQ(store->History(b.id).size(), 1u);
}

TEST_P(Store, ATrainingOfNoKnownPatientIsRefusedAndNothingIsStored) {
    Patient a = store->AddPatient("Anna Nowak");
    TrainingRecord r = MakeTraining(a.id + 100, 1798200000000);
    EXPECT_THROW(store->AddTraining(r), StoreError);
    EXPECT_EQ(r.id, 0);
    // The key is free: the same training for a patient that exists is stored.
    r.patientId = a.id;
    EXPECT_EQ(store->AddTraining(r), AddOutcome::Stored);
    EXPECT_EQ(store->History(a.id).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, Store, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<StoreEngine>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
