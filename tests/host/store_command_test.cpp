// `tevuno-host store migrate|check|copy`, called as the program calls it: a workstation's file
// copied onto the clinic server arrives whole, a second copy stores nothing twice, and a store that
// cannot be used is a clear error with its exit code.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "PgTestServer.h"
#include "StoreTestSupport.h"
#include "cli/StoreCommand.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/Schema.h"
#include "tests/common/Languages.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeTraining;

struct Outcome {
    int code;
    std::string out, err;
};

std::string Drain(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

Outcome Store(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int code = RunStoreCommand(args, out, err);
    return {code, Drain(out), Drain(err)};
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(StoreCommand, AWrongCommandLineIsNamedWithExitCode2) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "store needs a command"},
        {{"vacuum"}, "no command \"vacuum\""},
        {{"check", "--to", "sqlite:x.db"}, "unknown option --to"},
        {{"check", "--t\x07"}, "unknown option --t\\x07"},
        {{"vac\x1b[2Juum"}, "no command \"vac\\x1B[2Juum\""},
        {{"copy", "--from", "sqlite:x.db"}, "needs --to"},
        {{"copy", "--to"}, "--to needs a store"},
        {{"migrate", "--store"}, "--store needs a store"},
    };
    for (const Case& c : cases) {
        Outcome r = Store(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_TRUE(Has(r.err, "usage: tevuno-host store")) << r.err;
    }
    Outcome help = Store({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(Has(help.out, "store copy [--from STORE] --to STORE")) << help.out;
    // Told to a Polish user: Polish through and through, the usage after it too.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    for (const Case& c : cases) {
        Outcome r = Store(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_TRUE(Has(r.err, "użycie: tevuno-host store migrate [--store BAZA]")) << r.err;
        EXPECT_EQ(tvxtest::EnglishWordsIn(r.err), std::vector<std::string>{}) << r.err;
    }
}

// The trainings a file of its own holds, opened read-only as a person would open a copied file.
int64_t TrainingsIn(const std::string& file) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM trainings", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// Copying results.db while a host has it open misses what is still in its write-ahead log; the
// backup holds every committed training, nothing of a transaction under way, and stands alone.
TEST(StoreCommand, ABackupHoldsEveryCommittedTrainingWhileAHostWrites) {
    tvxtest::TempDir folder{"tvx_backup"};
    const std::string db = (folder / "results.db").string();
    std::unique_ptr<ResultsStore> host = OpenStore(db);
    const Patient a = host->AddPatient("Anna Nowak");
    for (int i = 0; i < 5; ++i) {
        TrainingRecord r = MakeTraining(a.id, 1798200000000 + i * 60000, i);
        host->AddTraining(r);
    }
    // Another host in the middle of storing a training: its transaction is not the backup's.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE patients SET archived = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // What a plain copy of the file gets while the host runs.
    std::filesystem::copy_file(db, folder / "copied.db");
    EXPECT_NE(TrainingsIn((folder / "copied.db").string()), 5);

    const std::string backup = (folder / "kopia.db").string();
    Outcome made = Store({"backup", backup, "--store", db});
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_TRUE(Has(made.out, "backed up sqlite:" + db + " into " + backup + ": schema version " +
                                  std::to_string(kStoreSchemaVersion) + ", patients: 1, trainings: 5"))
        << made.out;
    EXPECT_TRUE(Has(made.out, "checked")) << made.out;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(std::filesystem::exists(backup + "-wal"));
    EXPECT_EQ(TrainingsIn(backup), 5);
    // A file of its own: a rollback journal (header bytes 18 and 19 are 1), no log needed beside it.
    const std::string header = tvxtest::ReadBytes(backup).substr(0, 20);
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    std::unique_ptr<ResultsStore> restored = OpenStore(backup);
    ASSERT_TRUE(restored->FindPatient("Anna Nowak"));
    EXPECT_FALSE(restored->FindPatient("Anna Nowak")->archived);
    EXPECT_EQ(restored->History(a.id), host->History(a.id));
    // The next backup replaces the earlier one; nothing but a backup or an empty file is replaced.
    TrainingRecord later = MakeTraining(a.id, 1798300000000, 9);
    host->AddTraining(later);
    restored.reset();
    ASSERT_EQ(Store({"backup", backup, "--store", db}).code, 0);
    EXPECT_EQ(TrainingsIn(backup), 6);

    struct Refused {
        std::string file;
        const char* says;
    };
    const Refused refused[] = {
        {folder.Write("notatki.txt", "ważne notatki"), "is there already and is no results database"},
        {db, "would overwrite the database's own file"},
        {db + "-wal", "would overwrite the database's own file"},
        {(folder / "no/such/folder/kopia.db").string(), "of the backup does not exist"},
    };
    for (const Refused& r : refused) {
        Outcome o = Store({"backup", r.file, "--store", db});
        EXPECT_EQ(o.code, 6) << r.file;
        EXPECT_TRUE(Has(o.err, r.says)) << o.err;
    }
    EXPECT_EQ(tvxtest::ReadBytes(refused[0].file), "ważne notatki");
    EXPECT_EQ(TrainingsIn(db), 6);
    Outcome missing = Store({"backup", backup, "--store", (folder / "wyniik.db").string()});
    EXPECT_EQ(missing.code, 6);
    EXPECT_TRUE(Has(missing.err, "there is no results database")) << missing.err;
    Outcome noFile = Store({"backup"});
    EXPECT_EQ(noFile.code, 2);
    EXPECT_TRUE(Has(noFile.err, "store backup needs FILE")) << noFile.err;
}

// A start checks what it reads (the patients, their settings), not the whole history, which grows
// with every training; store check reads all of it and says what to do about damage found there.
TEST(StoreCommand, CheckFindsDamageInTheHistoryThatAStartDoesNotRead) {
    tvxtest::TempDir folder{"tvx_check"};
    const std::string db = (folder / "results.db").string();
    {
        std::unique_ptr<ResultsStore> store = OpenStore(db);
        const Patient a = store->AddPatient("Anna Nowak");
        for (int i = 0; i < 300; ++i) {
            TrainingRecord r = MakeTraining(a.id, 1798200000000 + i * 60000, i);
            store->AddTraining(r);
        }
    }
    ASSERT_EQ(Store({"check", "--store", db}).code, 0);
    // The last pages of the file hold the latest trainings.
    std::string bytes = tvxtest::ReadBytes(db);
    ASSERT_GT(bytes.size(), 40 * 4096u);
    for (size_t i = bytes.size() - 3 * 4096; i < bytes.size() - 4096; ++i) bytes[i] = static_cast<char>(0x5a);
    std::filesystem::remove(db);
    folder.Write("results.db", bytes);

    std::unique_ptr<ResultsStore> opened = OpenStore(db);
    EXPECT_TRUE(opened->FindPatient("Anna Nowak"));
    opened.reset();
    Outcome check = Store({"check", "--store", db});
    EXPECT_EQ(check.code, 6);
    // Said as the check's findings, or as the library's refusal to read a page it cannot make out.
    EXPECT_TRUE(Has(check.err, "is damaged (its integrity check found") || Has(check.err, "the file is damaged"))
        << check.err;
    EXPECT_TRUE(Has(check.err, "made with tevuno-host store backup FILE")) << check.err;
    // Reading the history there meets the damage and says the same.
    try {
        OpenStore(db)->History(1);
        ADD_FAILURE() << "a damaged history read without a word";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("tevuno-host store backup"), std::string::npos) << e.what();
    }
}

TEST(StoreCommand, AStoreThatCannotBeOpenedIsAClearErrorWithExitCode6) {
    tvxtest::TempDir folder{"tvx_storecmd"};
    Outcome noKind = Store({"check", "--store", "mysql://x/y"});
    EXPECT_EQ(noKind.code, 6);
    EXPECT_TRUE(Has(noKind.err, "is of no known kind")) << noKind.err;
    // A socket folder without a server behind it: refused at once, nothing else is contacted.
    Outcome noServer = Store({"check", "--store", pgtest::Address(folder.Path(), "tevuno")});
    EXPECT_EQ(noServer.code, 6);
    EXPECT_TRUE(Has(noServer.err, "cannot connect to the database server")) << noServer.err;
    // Checking a store and copying from one only read: a mistyped path makes nothing.
    const std::string typo = (folder / "wyniik/results.db").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", "--store", "sqlite:" + typo},
          std::vector<std::string>{"copy", "--from", typo, "--to", "sqlite:" + (folder / "to.db").string()}}) {
        Outcome r = Store(args);
        EXPECT_EQ(r.code, 6) << r.err;
        EXPECT_TRUE(Has(r.err, "there is no results database " + typo)) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "wyniik"));
    std::string file = (folder / "same.db").string();
    OpenStore(file);
    Outcome same = Store({"copy", "--from", "sqlite:" + file, "--to", "sqlite:" + file});
    EXPECT_EQ(same.code, 6);
    EXPECT_TRUE(Has(same.err, "name the same store")) << same.err;
}

class StoreCommandOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto dir = pgtest::SharedServer(why);
        if (!dir) GTEST_SKIP() << why;
        server = pgtest::FreshDatabase(*dir);
        workstation = "sqlite:" + (folder / "results.db").string();
    }
    tvxtest::TempDir folder{"tvx_storecmd"};
    std::string server, workstation;
};

TEST_F(StoreCommandOnServer, ABackupOfTheServerIsLeftToItsOwnTools) {
    OpenStore(server);
    Outcome backup = Store({"backup", (folder / "kopia.db").string(), "--store", server});
    EXPECT_EQ(backup.code, 2);
    EXPECT_TRUE(Has(backup.err, "which its own tools back up (pg_dump")) << backup.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "kopia.db"));
}

TEST_F(StoreCommandOnServer, CheckingADatabaseWithoutAStoreMakesNoTables) {
    Outcome check = Store({"check", "--store", server});
    EXPECT_EQ(check.code, 6);
    EXPECT_TRUE(Has(check.err, "holds no results store yet; tevuno-host store migrate makes its tables")) << check.err;
    EXPECT_FALSE(PgConnection(server).Exec("SELECT to_regclass('schema_migrations') IS NOT NULL").Bool(0, 0));
}

TEST_F(StoreCommandOnServer, MigrateAndCheckSayWhatTheStoreIs) {
    Outcome migrate = Store({"migrate", "--store", server});
    EXPECT_EQ(migrate.code, 0) << migrate.err;
    EXPECT_TRUE(Has(migrate.out, "schema version " + std::to_string(kStoreSchemaVersion))) << migrate.out;
    {
        auto store = OpenStore(server);
        Patient a = store->AddPatient("Anna Nowak");
        store->SetArchived(store->AddPatient("Ewa Kos").id, true);
        store->SaveSettings(a.id, "TolvamirEPoziom=2; ", 0, "gabinet-1");
        for (int i = 0; i < 3; ++i) {
            TrainingRecord r = MakeTraining(a.id, 1798200000000 + i, i);
            store->AddTraining(r);
        }
    }
    Outcome check = Store({"check", "--store", server});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_TRUE(Has(check.out, "patients: 2 (archived: 1), with settings: 1, trainings: 3")) << check.out;
    EXPECT_FALSE(Has(check.out, "wait")) << check.out;

    // A training kept on this workstation while the server was away is reported as waiting.
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    TrainingRecord kept = MakeTraining(1, 1798300000000);
    FallbackJournal::ForStore(server).Append(kept);
    check = Store({"check", "--store", server});
    EXPECT_TRUE(Has(check.out, "1 training waits in this workstation's fallback file")) << check.out;
    EXPECT_TRUE(Has(check.out, (folder / "data").string())) << check.out;

    PgConnection(server).Exec("INSERT INTO schema_migrations VALUES ($1, 'a newer host', 0)",
                              {int64_t{kStoreSchemaVersion + 1}});
    Outcome newer = Store({"check", "--store", server});
    EXPECT_EQ(newer.code, 6);
    EXPECT_TRUE(Has(newer.err, "newer than this host knows")) << newer.err;
}

// A workstation's file may hold a name stored before names were checked (here bytes typed in an
// ISO-8859-2 terminal), which the server cannot keep: that patient is named and left, every other
// one is copied, and the exit code says that not all went.
TEST_F(StoreCommandOnServer, APatientTheServerCannotKeepIsNamedAndTheOthersAreCopied) {
    int64_t bad = 0;
    {
        auto local = OpenStore(workstation);
        bad = local->AddPatient("Anna Nowak").id;
        Patient good = local->AddPatient("Ewa Kos");
        for (int64_t id : {bad, good.id}) {
            TrainingRecord r = MakeTraining(id, 1798200000000 + id * 60000, static_cast<int>(id));
            local->AddTraining(r);
        }
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(SqlitePathOf(workstation).c_str(), &db), SQLITE_OK);
        const std::string sql =
            "UPDATE patients SET name = CAST(X'416E6E6120B37563' AS TEXT), name_folded = 'x' "
            "WHERE id = " +
            std::to_string(bad);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    for (int run = 0; run < 2; ++run) {
        Outcome copy = Store({"copy", "--from", workstation, "--to", server});
        EXPECT_EQ(copy.code, 6) << copy.err;
        EXPECT_TRUE(Has(
            copy.err, "store copy: the patient \"Anna \xEF\xBF\xBDuc\" (number " + std::to_string(bad) + " in sqlite:"))
            << copy.err;
        EXPECT_TRUE(Has(copy.err, "was not copied: the patient's name is not UTF-8")) << copy.err;
        EXPECT_TRUE(Has(copy.err, "1 patient was not copied")) << copy.err;
        EXPECT_TRUE(Has(copy.out, run == 0 ? "1 trainings stored, 0 were there already"
                                           : "0 trainings stored, 1 were there already"))
            << copy.out;
    }
    auto clinic = OpenStore(server);
    ASSERT_EQ(clinic->Patients().size(), 1u);
    EXPECT_EQ(clinic->Patients()[0].name, "Ewa Kos");
    EXPECT_EQ(clinic->CountTrainings(clinic->Patients()[0].id), 1);
}

TEST_F(StoreCommandOnServer, AWorkstationsHistoryIsCopiedWholeAndASecondCopyStoresNothingTwice) {
    std::vector<TrainingRecord> written;
    {
        auto local = OpenStore(workstation);
        Patient a = local->AddPatient("Zoë Łęcka");
        Patient b = local->AddPatient("Bartosz Żak");
        local->SetArchived(b.id, true);
        local->SaveSettings(a.id, "TolvamirEPoziom=3; ", 0, "gabinet-1");
        for (int i = 0; i < 4; ++i) {
            TrainingRecord r = MakeTraining(i % 2 ? b.id : a.id, 1798200000000 + i * 60000, i);
            local->AddTraining(r);
            written.push_back(r);
        }
        // A goal of each patient, Bartosz's removed, and a note of Zoë's first training.
        for (const Patient* p : {&a, &b}) {
            Goal g;
            g.key = "goal|gabinet-1|" + std::to_string(p->id);
            g.patientId = p->id;
            g.threshold = 80;
            g.level = 3;
            local->AddGoal(g);
            if (p == &b) local->RemoveGoal(g.key);
        }
        TrainingNote n;
        n.key = "note|gabinet-1|1";
        n.trainingKey = written[0].idempotencyKey;
        n.patientId = a.id;
        n.text = "Dobrze.";
        local->AddNote(n);
    }
    // The server already knows one patient under another spelling, with settings of its own, and
    // holds one of the trainings (sent from the fallback file earlier).
    {
        auto clinic = OpenStore(server);
        Patient a = clinic->AddPatient("ZOË ŁĘCKA");
        clinic->SaveSettings(a.id, "TolvamirEPoziom=5; ", 0, "gabinet-2");
        TrainingRecord r = written[0];
        r.patientId = a.id;
        clinic->AddTraining(r);
    }

    Outcome first = Store({"copy", "--from", workstation, "--to", server});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_TRUE(Has(first.out, "3 trainings stored, 1 were there already; 1 new patients")) << first.out;
    EXPECT_TRUE(Has(first.out, "kept the settings")) << first.out;
    EXPECT_TRUE(Has(first.out, "2 goals and 1 notes stored")) << first.out;

    auto clinic = OpenStore(server);
    std::optional<Patient> a = clinic->FindPatient("Zoë Łęcka");
    std::optional<Patient> b = clinic->FindPatient("Bartosz Żak");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(b->archived);
    EXPECT_EQ(clinic->LoadSettings(a->id)->text, "TolvamirEPoziom=5; ");
    EXPECT_FALSE(clinic->LoadSettings(b->id));
    std::vector<TrainingRecord> arrived = clinic->History(a->id);
    for (const TrainingRecord& r : clinic->History(b->id)) arrived.push_back(r);
    ASSERT_EQ(arrived.size(), written.size());
    for (const TrainingRecord& w : written) {
        auto found = std::find_if(arrived.begin(), arrived.end(),
                                  [&](const TrainingRecord& r) { return r.idempotencyKey == w.idempotencyKey; });
        ASSERT_NE(found, arrived.end());
        TrainingRecord expected = w;
        expected.id = found->id;
        expected.trainingNumber = found->trainingNumber;  // the server numbers what it takes
        expected.patientId = found->patientId;
        expected.patientName = w.patientId == written[0].patientId ? a->name : b->name;  // as the server calls them
        EXPECT_EQ(*found, expected) << "every field arrives as the workstation stored it";
        EXPECT_EQ(found->patientId, w.patientId == written[0].patientId ? a->id : b->id);
    }

    ASSERT_EQ(clinic->Goals(a->id).size(), 1u);
    EXPECT_TRUE(clinic->Goals(b->id).empty());
    ASSERT_EQ(clinic->Goals(b->id, true).size(), 1u);
    ASSERT_EQ(clinic->Notes(a->id).size(), 1u);
    EXPECT_EQ(clinic->Notes(a->id)[0].trainingKey, written[0].idempotencyKey);

    Outcome second = Store({"copy", "--from", workstation, "--to", server});
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_TRUE(Has(second.out, "0 trainings stored, 4 were there already; 0 new patients")) << second.out;
    EXPECT_TRUE(Has(second.out, "0 goals and 0 notes stored")) << second.out;
    EXPECT_EQ(clinic->Goals(a->id, true).size() + clinic->Notes(a->id).size(), 2u);
    EXPECT_EQ(clinic->History(a->id).size() + clinic->History(b->id).size(), written.size());
}

TEST_F(StoreCommandOnServer, CheckAndCopyIncludeWhatWaitsInTheJournals) {
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    int64_t local = 0, remote = 0;
    {
        auto workstationStore = OpenStore(workstation);
        local = workstationStore->AddPatient("Anna Nowak").id;
        remote = OpenStore(server)->AddPatient("Anna Nowak").id;
    }
    // One training the workstation's own file did not take, one the server did not take, and a
    // settings change made while the server was away.
    auto training = [](int64_t patient, int64_t start, int n) {
        TrainingRecord r = MakeTraining(patient, start, n);
        r.patientName = "Anna Nowak";
        return r;
    };
    FallbackJournal forWorkstation = FallbackJournal::ForStore(workstation);
    forWorkstation.Append(training(local, 1798200000000, 1));
    // And a training killed after two answers, a goal and a note, none taken by the file yet.
    BegunTraining begun{training(local, 1798200030000, 2)};
    begun.training.finished = 0;
    begun.training.correct = begun.training.incorrect = begun.training.total = 0;
    forWorkstation.Append(begun);
    for (int n = 1; n <= 2; ++n) forWorkstation.Append(tvxtest::MakeAnswer(begun.training.idempotencyKey, n, n == 1));
    GoalChange goal;
    goal.goal.key = MakeEntryKey("goal", "gabinet-1");
    goal.goal.patientId = local;
    goal.goal.patientName = "Anna Nowak";
    goal.goal.threshold = 80;
    goal.goal.workstation = "gabinet-1";
    goal.key = goal.goal.key;
    forWorkstation.Append(goal);
    TrainingNote note;
    note.key = MakeEntryKey("note", "gabinet-1");
    note.trainingKey = begun.training.idempotencyKey;
    note.patientId = local;
    note.patientName = "Anna Nowak";
    note.text = "Zmęczona.";
    note.workstation = "gabinet-1";
    forWorkstation.Append(note);
    FallbackJournal forServer = FallbackJournal::ForStore(server);
    forServer.Append(training(remote, 1798200060000, 2));
    SettingsChange change;
    change.key = MakeSettingsChangeKey("gabinet-1");
    change.patientId = remote;
    change.patientName = "Anna Nowak";
    change.text = "TolvamirEPoziom=4; ";
    change.workstation = "gabinet-1";
    forServer.Append(change);

    Outcome check = Store({"check", "--store", server});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_TRUE(Has(check.out, "1 training and 1 settings change wait in this workstation's fallback file"))
        << check.out;
    EXPECT_TRUE(Has(check.out, "  settings of Anna Nowak changed on gabinet-1")) << check.out;
    Outcome checkLocal = Store({"check", "--store", workstation});
    EXPECT_EQ(checkLocal.code, 0) << checkLocal.err;
    EXPECT_TRUE(Has(checkLocal.out,
                    "1 training, 1 training's start, 2 answers, 1 goal change and 1 note wait in "
                    "this workstation's fallback file"))
        << checkLocal.out;
    for (const char* line : {"  training of Anna Nowak begun ", "  goal of Anna Nowak set on gabinet-1",
                             "  note of Anna Nowak written on gabinet-1"})
        EXPECT_TRUE(Has(checkLocal.out, line)) << line << "\n" << checkLocal.out;
    {
        // In Polish, each count in the form its number takes.
        tvxtest::InLanguage polish(MessageLanguage::Polish);
        Outcome told = Store({"check", "--store", workstation});
        EXPECT_TRUE(Has(told.out,
                        "w pliku zapasowym tego stanowiska czeka na nią: 1 trening, 1 początek treningu, 2 odpowiedzi, "
                        "1 zmiana celu i 1 notatka"))
            << told.out;
        EXPECT_TRUE(Has(told.out, "  notatka pacjenta Anna Nowak zapisana na gabinet-1")) << told.out;
        EXPECT_EQ(tvxtest::EnglishWordsIn(told.out.substr(told.out.find('\n'))), std::vector<std::string>{})
            << told.out;
    }

    // A store that cannot be opened: what waits for it is still told.
    const std::string gone = pgtest::Address(folder.Path(), "tevuno");
    FallbackJournal::ForStore(gone).Append(MakeTraining(remote, 1798200120000, 3));
    Outcome unreachable = Store({"check", "--store", gone});
    EXPECT_EQ(unreachable.code, 6);
    EXPECT_TRUE(Has(unreachable.out, "1 training waits in this workstation's fallback file")) << unreachable.out;

    Outcome copy = Store({"copy", "--from", workstation, "--to", server});
    EXPECT_EQ(copy.code, 0) << copy.err;
    EXPECT_TRUE(Has(copy.out, "2 trainings stored, 0 were there already")) << copy.out;
    EXPECT_TRUE(Has(copy.out, "1 goals and 1 notes stored")) << copy.out;
    EXPECT_TRUE(Has(copy.out, "2 of the trainings stored and 2 answers waited in this workstation's fallback file"))
        << copy.out;
    EXPECT_TRUE(Has(copy.out, "1 trainings stored, 0 were there already, 1 settings changes")) << copy.out;
    auto clinic = OpenStore(server);
    const std::vector<TrainingRecord> history = clinic->History(remote);
    ASSERT_EQ(history.size(), 3u);
    const auto killed = std::find_if(history.begin(), history.end(), [&](const TrainingRecord& r) {
        return r.idempotencyKey == begun.training.idempotencyKey;
    });
    ASSERT_NE(killed, history.end());
    EXPECT_EQ(killed->finished, 0);
    EXPECT_EQ(killed->total, 2) << "its answers reached it";
    EXPECT_EQ(clinic->Answers(remote, {}).size(), 2u);
    ASSERT_EQ(clinic->Goals(remote, false).size(), 1u);
    EXPECT_EQ(clinic->Goals(remote, false)[0].threshold, 80);
    ASSERT_EQ(clinic->Notes(remote).size(), 1u);
    EXPECT_EQ(clinic->Notes(remote)[0].text, "Zmęczona.");
    EXPECT_EQ(clinic->LoadSettings(remote)->text, "TolvamirEPoziom=4; ");
    EXPECT_TRUE(forServer.Pending().empty());
    // The workstation's own file still waits for its training: the copy does not take it away.
    EXPECT_EQ(FallbackJournal::ForStore(workstation).Waiting().size(), 1u);
    EXPECT_EQ(FallbackJournal::ForStore(workstation).Pending().size(), 6u);
}

}  // namespace
