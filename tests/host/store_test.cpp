// The results store's behaviour, the same on every engine: one fixture, run once per engine in
// kEngines. Engine-specific failures (a damaged file, a locked database) are in store_sqlite_test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "PgTestServer.h"
#include "StoreTestSupport.h"
#include "store/OpenStore.h"
#include "store/PatientName.h"
#include "store/PgConnection.h"
#include "store/PostgresSchema.h"
#include "store/Schema.h"
#include "store/SqliteSchema.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeAnswer;
using tvxtest::MakeBegun;
using tvxtest::MakeTraining;

struct StoreEngine {
    const char* name;
    // The address of a new, empty store for one test, kept in `folder` where the engine keeps files.
    // Empty with a reason in `skip` when the engine cannot run on this machine.
    std::function<std::string(const tvxtest::TempDir& folder, std::string& skip)> freshAddress;
    // Runs statements on the store's database past the store, as an older host's tables would be.
    std::function<void(const std::string& address, const std::string& sql)> runSql;
    // A literal of the engine's byte type holding `bytes`.
    std::function<std::string(const std::string& bytes)> bytesLiteral;
    const std::vector<SchemaStep>& (*steps)();
};

std::string Hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

void PrintTo(const StoreEngine& e, std::ostream* os) {
    *os << e.name;
}

const StoreEngine kEngines[] = {
    {"sqlite",
     [](const tvxtest::TempDir& folder, std::string&) { return "sqlite:" + (folder / "results.db").string(); },
     [](const std::string& address, const std::string& sql) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(SqlitePathOf(address).c_str(), &db), SQLITE_OK);
         char* error = nullptr;
         EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
         sqlite3_free(error);
         sqlite3_close(db);
     },
     [](const std::string& bytes) { return "X'" + Hex(bytes) + "'"; }, &SqliteMigrations},
    // A database of its own on the test run's server (scripts/pg_test_server.sh).
    {"postgresql",
     [](const tvxtest::TempDir&, std::string& skip) {
         auto dir = pgtest::SharedServer(skip);
         return dir ? pgtest::FreshDatabase(*dir) : std::string();
     },
     [](const std::string& address, const std::string& sql) { PgConnection(address).ExecScript(sql); },
     [](const std::string& bytes) { return "'\\x" + Hex(bytes) + "'::bytea"; }, &PostgresMigrations},
};

// A string literal of standard SQL.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The columns of `trainings` that later schema steps added to the first schema's.
bool AddedAfterTheFirstSchema(const std::string& column) {
    return column == "start_level" || column == "end_reason" || column == "finished";
}

// The statement a host of an older schema (one that added no column to `trainings` since the first)
// stored `r` with, every value written out.
std::string FirstSchemaInsert(const TrainingRecord& r, const StoreEngine& engine) {
    // The first schema kept the patient's name in every training row; a later step took it out.
    std::string columns = "patient_name, ", values = Quoted(r.patientName) + ", ";
    VisitTrainingColumns(r, [&](const char* name, const char*, const auto& field) {
        if (AddedAfterTheFirstSchema(name)) return;
        using Field = std::decay_t<decltype(field)>;
        columns += std::string(name) + ", ";
        if constexpr (std::is_same_v<Field, std::string>) {
            values += Quoted(field);
        } else if constexpr (std::is_floating_point_v<Field>) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", static_cast<double>(field));
            values += number;
        } else {
            values += std::to_string(field);
        }
        values += ", ";
    });
    return "INSERT INTO trainings (" + columns + "script_raw, props_raw, stored_unix_ms) VALUES (" + values +
           engine.bytesLiteral(r.scriptRaw) + ", " + engine.bytesLiteral(r.propsRaw) + ", 0);\n";
}

// The statements that make the database an older host of schema `version` left, with the patients
// Anna Nowak (1) and Ewa Kos (2): every step up to that one, as the engine's own list has them.
std::string OlderDatabase(const StoreEngine& engine, int version) {
    std::string sql =
        "CREATE TABLE schema_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
        "applied_unix_ms BIGINT NOT NULL);\n";
    for (const SchemaStep& step : engine.steps()) {
        if (step.version > version) break;
        sql += std::string(step.sql) + "INSERT INTO schema_migrations VALUES (" + std::to_string(step.version) + ", " +
               Quoted(step.description) + ", 0);\n";
    }
    return sql +
           "INSERT INTO patients (name, name_folded, archived, created_unix_ms) VALUES ('Anna Nowak', 'anna nowak', "
           "0, 0), ('Ewa Kos', 'ewa kos', 0, 0);\n";
}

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
    tvxtest::TempDir older{"tvx_store_v2"};
    std::string skip;
    const std::string v2 = GetParam().freshAddress(older, skip);
    TrainingRecord r = MakeTraining(1, 1798200000123, 4);
    GetParam().runSql(v2, OlderDatabase(GetParam(), 2) + FirstSchemaInsert(r, GetParam()));
    store = OpenStore(v2);
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    std::vector<TrainingRecord> history = store->History(1);
    ASSERT_EQ(history.size(), 1u);
    r.id = history[0].id;
    r.trainingNumber = 1;
    r.startLevel = 0;
    r.endReason = "";
    r.patientName = "Anna Nowak";  // the stored patient's name, not the record's
    EXPECT_EQ(history[0], r);
    TrainingRecord later = MakeTraining(1, 1798200999000, 5);
    later.patientName = "Anna Nowak";
    store->AddTraining(later);
    EXPECT_EQ(store->History(1).back(), later);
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

// The store itself refuses a name some part of the system could not show (every way in checks it
// first with its own words, and nothing gets past).
TEST_P(Store, ANameThatCannotBeShownEverywhereIsRefusedByTheStoreItself) {
    Patient a = store->AddPatient("Anna Nowak");
    for (const std::string& name : {std::string("Olga Коваль"), std::string("Anna \xE2\x80\x8BNowak"),
                                    std::string("Anna \xE2\x80\xAEkawoN"), std::string("Anna \xB3ucja")}) {
        try {
            store->AddPatient(name);
            ADD_FAILURE() << "added " << name;
        } catch (const StoreError& e) {
            EXPECT_EQ(std::string(e.what()), NameFaultText(CheckPatientName(name)));
        }
        EXPECT_THROW(store->RenamePatient(a.id, name), StoreError) << name;
    }
    EXPECT_EQ(Names(store->Patients("", true)), std::vector<std::string>{"Anna Nowak"});
    // Composed and with a plain space, a name pasted from elsewhere is the one typed by hand.
    EXPECT_THROW(store->AddPatient("Anna\xC2\xA0Nowak"), StoreError);
    Patient z = store->AddPatient("Zos\xCC\x81ka Nowak");
    EXPECT_EQ(z.name, "Zośka Nowak");
    ASSERT_TRUE(store->FindPatient("Zos\xCC\x81ka\xC2\xA0Nowak"));
    EXPECT_EQ(store->FindPatient("Zos\xCC\x81ka\xC2\xA0Nowak")->id, z.id);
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

// A training gets its row when it starts; its answers join it one by one and count into it while it
// runs; its results complete the same row, number and id kept. Offers of either again change nothing.
TEST_P(Store, ATrainingStartedIsStoredUnfinishedAndItsResultsCompleteThatRow) {
    Patient a = store->AddPatient("Zoë Łęcka");  // the name the records carry
    const TrainingRecord finished = MakeTraining(a.id, 1798200000000, 3);
    TrainingRecord begun = MakeBegun(finished);
    ASSERT_EQ(store->AddTraining(begun), AddOutcome::Stored);
    EXPECT_EQ(begun.trainingNumber, 1);
    EXPECT_EQ(store->NextTrainingNumber(a.id), 2);
    TrainingRecord begunAgain = MakeBegun(finished);
    EXPECT_EQ(Second()->AddTraining(begunAgain), AddOutcome::AlreadyStored);
    EXPECT_EQ(begunAgain.id, begun.id);

    const bool rights[] = {true, false, true, true, false};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(store->AddAnswer(MakeAnswer(finished.idempotencyKey, n, rights[n - 1], 1 + n % 3)),
                  AddOutcome::Stored);
    std::vector<TrainingRecord> history = Second()->History(a.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].finished, 0);
    EXPECT_EQ(history[0].trainingNumber, 1);
    EXPECT_EQ(history[0].total, 5);
    EXPECT_EQ(history[0].correct, 3);
    EXPECT_EQ(history[0].incorrect, 2);
    EXPECT_EQ(history[0].timeExp, 1);    // answer 5
    EXPECT_EQ(history[0].repetUsed, 3);  // answers 1, 3, 5
    EXPECT_EQ(history[0].pausesUsed, 0);
    EXPECT_EQ(history[0].correctionUsed, 2);
    EXPECT_EQ(history[0].levelStart, 1);  // positions 2, 3, 1, 2, 3
    EXPECT_EQ(history[0].levelStop, 3);

    TrainingRecord done = finished;
    ASSERT_EQ(store->AddTraining(done), AddOutcome::Stored);
    EXPECT_EQ(done.id, begun.id);
    EXPECT_EQ(done.trainingNumber, 1);
    history = store->History(a.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], done);  // the module's counts, not the answers' sums
    EXPECT_EQ(store->NextTrainingNumber(a.id), 2);

    // Offered again, and its start offered late: nothing changes.
    TrainingRecord doneAgain = finished, late = MakeBegun(finished);
    EXPECT_EQ(Second()->AddTraining(doneAgain), AddOutcome::AlreadyStored);
    EXPECT_EQ(store->AddTraining(late), AddOutcome::AlreadyStored);
    // An answer that arrives after the results is kept, and the module's counts stand.
    EXPECT_EQ(store->AddAnswer(MakeAnswer(finished.idempotencyKey, 6, true)), AddOutcome::Stored);
    history = store->History(a.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], done);
    EXPECT_EQ(store->Answers(a.id).size(), 6u);
}

TEST_P(Store, EveryAnswerComesBackOnceWithEveryFieldUnderItsTraining) {
    Patient a = store->AddPatient("Anna Nowak");
    TrainingRecord begun = MakeBegun(MakeTraining(a.id, 1798200000000));
    store->AddTraining(begun);
    std::vector<AnswerRecord> given;
    for (int n = 1; n <= 4; ++n) {
        given.push_back(MakeAnswer(begun.idempotencyKey, n, n != 2));
        given.back().wordsCut = n == 4;
        if (n == 3) given.back().chosenTile = -1;
        ASSERT_EQ(store->AddAnswer(given.back()), AddOutcome::Stored);
    }
    // Offered again through another connection (a retry, the journal): stored once.
    EXPECT_EQ(Second()->AddAnswer(given[1]), AddOutcome::AlreadyStored);
    EXPECT_EQ(store->History(a.id)[0].total, 4);

    std::vector<AnswerRecord> back = Second()->Answers(a.id);
    ASSERT_EQ(back.size(), given.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_GT(back[i].id, 0);
        EXPECT_EQ(back[i].trainingId, begun.id);
        EXPECT_EQ(back[i].trainingNumber, 1);
        AnswerRecord expected = given[i];
        expected.id = back[i].id;
        expected.trainingId = begun.id;
        expected.trainingNumber = 1;
        expected.patientId = a.id;
        EXPECT_EQ(back[i], expected) << i;
    }
    EXPECT_EQ(back[0].TargetWord(), "łódź");    // tile 1 of "źrebię", "łódź", "Ćma", "żaba"
    EXPECT_EQ(back[1].ChosenWord(), "źrebię");  // tile 3 of "łódź", "Ćma", "żaba", "źrebię"
    EXPECT_EQ(back[2].ChosenWord(), "");

    // An answer of a training the store does not hold: refused, nothing stored.
    EXPECT_THROW(store->AddAnswer(MakeAnswer("gabinet-9|1|1|1", 1, true)), TrainingNotStored);
    EXPECT_EQ(store->Answers(a.id).size(), 4u);
}

TEST_P(Store, TheAnswersOfAPeriodAreThoseOfItsTrainingsInTheirOrder) {
    Patient a = store->AddPatient("Anna Nowak");
    Patient b = store->AddPatient("Ewa Kos");
    const int64_t t0 = 1798200000000, day = 86400000;
    // Stored out of the order of their starts; Ewa's training between them.
    for (int d : {2, 0, 1}) {
        TrainingRecord r = MakeTraining(a.id, t0 + d * day, d + 1);
        store->AddTraining(r);
        for (int n = 1; n <= d + 1; ++n) store->AddAnswer(MakeAnswer(r.idempotencyKey, n, true));
        TrainingRecord theirs = MakeTraining(b.id, t0 + d * day + 5, d + 1);
        store->AddTraining(theirs);
        store->AddAnswer(MakeAnswer(theirs.idempotencyKey, 1, false));
    }
    struct Case {
        HistoryFilter filter;
        std::vector<std::pair<int64_t, int>> startsAndNumbers;
    };
    const Case cases[] = {
        {{}, {{t0, 1}, {t0 + day, 1}, {t0 + day, 2}, {t0 + 2 * day, 1}, {t0 + 2 * day, 2}, {t0 + 2 * day, 3}}},
        {{INT64_MIN, INT64_MAX, 2, 1}, {{t0 + 2 * day, 1}, {t0 + 2 * day, 2}, {t0 + 2 * day, 3}}},  // the last
        {{INT64_MIN, INT64_MAX, 1, -1},
         {{t0 + day, 1}, {t0 + day, 2}, {t0 + 2 * day, 1}, {t0 + 2 * day, 2}, {t0 + 2 * day, 3}}},
        {{t0, t0 + day}, {{t0, 1}}},
    };
    const std::vector<TrainingRecord> history = store->History(a.id);
    for (const Case& c : cases) {
        std::vector<std::pair<int64_t, int>> got;
        store->EachAnswer(a.id, c.filter, [&](AnswerRecord& x) {
            for (const TrainingRecord& t : history)
                if (t.id == x.trainingId) got.emplace_back(t.startedUnixMs, x.answerNumber);
        });
        EXPECT_EQ(got, c.startsAndNumbers) << c.filter.offset << " " << c.filter.limit;
    }
    EXPECT_EQ(store->Answers(b.id).size(), 3u);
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

TEST_P(Store, EachTrainingIsNumberedByTheStoreAmongItsPatientsOnesWhoeverStoresIt) {
    Patient a = store->AddPatient("Anna Nowak");
    Patient b = store->AddPatient("Ewa Kos");
    std::unique_ptr<ResultsStore> otherRoom = Second();
    EXPECT_EQ(store->NextTrainingNumber(a.id), 1);
    EXPECT_EQ(otherRoom->NextTrainingNumber(a.id), 1);
    // Both rooms started a training of Anna before either was stored, so both modules were given 1.
    TrainingRecord first = MakeTraining(a.id, 1798200000000, 1, "gabinet-1");
    TrainingRecord second = MakeTraining(a.id, 1798200005000, 1, "gabinet-2");
    ASSERT_EQ(first.hostValue2, 1);
    ASSERT_EQ(second.hostValue2, 1);
    ASSERT_EQ(store->AddTraining(first), AddOutcome::Stored);
    ASSERT_EQ(otherRoom->AddTraining(second), AddOutcome::Stored);
    EXPECT_EQ(first.trainingNumber, 1);
    EXPECT_EQ(second.trainingNumber, 2);
    // Offered again, a training keeps its number and takes no other.
    TrainingRecord again = MakeTraining(a.id, 1798200000000, 1, "gabinet-1");
    EXPECT_EQ(otherRoom->AddTraining(again), AddOutcome::AlreadyStored);
    EXPECT_EQ(again.trainingNumber, 1);
    EXPECT_EQ(store->NextTrainingNumber(a.id), 3);
    // Every patient counts their own.
    TrainingRecord theirs = MakeTraining(b.id, 1798200001000, 7);
    store->AddTraining(theirs);
    EXPECT_EQ(theirs.trainingNumber, 1);
    EXPECT_EQ(store->NextTrainingNumber(b.id), 2);
    EXPECT_THROW(store->NextTrainingNumber(b.id + 100), StoreError);

    std::vector<TrainingRecord> history = otherRoom->History(a.id);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].trainingNumber, 1);
    EXPECT_EQ(history[1].trainingNumber, 2);
    // The record keeps what the module was given.
    EXPECT_EQ(history[1].hostValue2, 1);
}

TEST_P(Store, CountsAndPagesOfAHistoryComeFromTheStore) {
    Patient a = store->AddPatient("Anna Nowak");
    const int64_t t0 = 1798200000000;
    for (int i = 0; i < 12; ++i) {
        TrainingRecord r = MakeTraining(a.id, t0 + (11 - i) * 60000, i);  // stored newest first
        store->AddTraining(r);
    }
    EXPECT_EQ(store->CountTrainings(a.id), 12);
    EXPECT_EQ(store->CountTrainings(a.id, {t0 + 60000, t0 + 4 * 60000}), 3);
    EXPECT_EQ(store->CountTrainings(a.id + 100), 0);

    struct Case {
        HistoryFilter filter;
        std::vector<int> minutes;  // the starts of the page, in minutes after t0
    };
    const Case cases[] = {
        {{INT64_MIN, INT64_MAX, 10, -1}, {10, 11}},   // the last two
        {{INT64_MIN, INT64_MAX, 2, 3}, {2, 3, 4}},    // a page inside
        {{t0 + 5 * 60000, INT64_MAX, 1, 2}, {6, 7}},  // a page of the dates' trainings
        {{INT64_MIN, INT64_MAX, 12, 5}, {}},          // past the end
        {{INT64_MIN, INT64_MAX, 0, 0}, {}},           // nothing asked for
    };
    for (const Case& c : cases) {
        std::vector<int> minutes;
        store->EachTraining(a.id, c.filter, [&](TrainingRecord& r) {
            minutes.push_back(static_cast<int>((r.startedUnixMs - t0) / 60000));
        });
        EXPECT_EQ(minutes, c.minutes) << c.filter.offset << "+" << c.filter.limit;
    }
    // The newest few, oldest first, also when fewer are there.
    std::vector<int> latest;
    for (const TrainingRecord& r : store->Latest(a.id, {}, 3))
        latest.push_back(static_cast<int>((r.startedUnixMs - t0) / 60000));
    EXPECT_EQ(latest, (std::vector<int>{9, 10, 11}));
    EXPECT_EQ(store->Latest(a.id, {t0, t0 + 2 * 60000}, 5).size(), 2u);
}

TEST_P(Store, AHostOlderThanTheDatabaseRefusesEveryWriteAndSaysSo) {
    Patient a = store->AddPatient("Anna Nowak");
    // A newer host takes the schema one step further while this one keeps running.
    const std::string newer = std::to_string(kStoreSchemaVersion + 1);
    GetParam().runSql(address, "INSERT INTO schema_migrations (version, description, applied_unix_ms) VALUES (" +
                                   newer + ", 'a step of a newer host', 0)");

    TrainingRecord r = MakeTraining(a.id, 1798200000000);
    try {
        store->AddTraining(r);
        FAIL() << "the running host wrote into a newer schema";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("brought to schema version " + newer + " by a newer host"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(r.id, 0);
    EXPECT_THROW(store->SaveSettings(a.id, "x", 0, "gabinet-1"), StoreError);
    EXPECT_THROW(store->AddPatient("Ewa Kos"), StoreError);
    EXPECT_THROW(store->RenamePatient(a.id, "Ewa Kos"), StoreError);
    EXPECT_THROW(store->SetArchived(a.id, true), StoreError);
    try {
        OpenStore(address);
        FAIL() << "an older host opened a newer schema";
    } catch (const StoreError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("schema version " + newer), std::string::npos) << what;
        EXPECT_NE(what.find("newer than this host knows"), std::string::npos) << what;
    }
    // Nothing of the refused writes is there.
    GetParam().runSql(address, "DELETE FROM schema_migrations WHERE version = " + newer);
    store = OpenStore(address);
    EXPECT_EQ(Names(store->Patients("", true)), std::vector<std::string>{"Anna Nowak"});
    EXPECT_FALSE(store->PatientById(a.id)->archived);
    EXPECT_FALSE(store->LoadSettings(a.id));
    EXPECT_EQ(store->CountTrainings(a.id), 0);
    EXPECT_EQ(store->NextTrainingNumber(a.id), 1);
}

// A database a host of the first schema left: trainings whose host values repeat, as two rooms
// gave them. Opening it numbers every patient's trainings in the order they were started.
TEST_P(Store, ADatabaseOfTheFirstSchemaIsBroughtUpWithItsTrainingsNumberedByTheirStart) {
    tvxtest::TempDir older{"tvx_store_v1"};
    std::string skip;
    const std::string v1 = GetParam().freshAddress(older, skip);
    const int64_t t0 = 1798200000000, day = 86400000;
    std::string sql = OlderDatabase(GetParam(), 1);
    // Anna's (patient 1) stored out of order of their starts, all given the same host value 1.
    std::vector<TrainingRecord> anna;
    for (int64_t start : {t0 + 2 * day, t0, t0 + day}) {
        anna.push_back(MakeTraining(1, start, 1));
        sql += FirstSchemaInsert(anna.back(), GetParam());
    }
    TrainingRecord ewa = MakeTraining(2, t0 + day, 1);
    sql += FirstSchemaInsert(ewa, GetParam());
    GetParam().runSql(v1, sql);

    std::unique_ptr<ResultsStore> upgraded = OpenStore(v1);
    EXPECT_EQ(upgraded->SchemaVersion(), kStoreSchemaVersion);
    std::vector<TrainingRecord> history = upgraded->History(1);
    ASSERT_EQ(history.size(), 3u);
    const TrainingRecord* byStart[] = {&anna[1], &anna[2], &anna[0]};
    for (int i = 0; i < 3; ++i) {
        TrainingRecord expected = *byStart[i];
        expected.id = history[i].id;
        expected.trainingNumber = i + 1;
        expected.startLevel = 0;  // not recorded by the first schema
        expected.endReason = "";
        expected.patientName = "Anna Nowak";  // the stored patient's name, not the record's
        EXPECT_EQ(history[i], expected) << i;
    }
    ASSERT_EQ(upgraded->History(2).size(), 1u);
    EXPECT_EQ(upgraded->History(2)[0].trainingNumber, 1);
    EXPECT_EQ(upgraded->NextTrainingNumber(1), 4);
    TrainingRecord next = MakeTraining(1, t0 + 3 * day, 1);
    upgraded->AddTraining(next);
    EXPECT_EQ(next.trainingNumber, 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, Store, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<StoreEngine>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
