// What only the clinic server's engine has to show, against the test run's real server: several
// workstations at once lose and double nothing, and a server that goes away loses nothing.
// The behaviour every engine shares is in store_test.cpp, run on this engine too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "PgTestServer.h"
#include "StoreTestSupport.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/Schema.h"
#include "store/SendWaiting.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeTraining;

class PostgresStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto dir = pgtest::SharedServer(why);
        if (!dir) GTEST_SKIP() << why;
        address = pgtest::FreshDatabase(*dir);
    }
    std::string address;
};

TEST_F(PostgresStoreTest, TheAddressReachesTheServerEngineAndNamesNoPassword) {
    auto store = OpenStore(address);
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    EXPECT_EQ(store->Describe().rfind("postgresql:///", 0), 0u) << store->Describe();
    std::string withPassword = address + "&password=geheim";
    EXPECT_EQ(OpenStore(withPassword)->Describe().find("geheim"), std::string::npos);
}

// The server keeps UTF-8 texts only: a training with a name in another encoding is still stored
// (never left to wait for ever), and a text the server would cut short is refused, not cut.
TEST_F(PostgresStoreTest, TextsTheServerCannotKeepAsTheyAreAreStoredReadableOrRefused) {
    auto store = OpenStore(address);
    Patient a = store->AddPatient("Anna Nowak");
    TrainingRecord r = MakeTraining(a.id, 1798200000000);
    r.materialName = "Materia\xb3y \xaf\xf3\xb3w.dat";  // CP1250 bytes, as a USB stick may name a file
    EXPECT_EQ(store->AddTraining(r), AddOutcome::Stored);
    std::vector<TrainingRecord> history = store->History(a.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].materialName, "Materiały Żółw.dat");
    EXPECT_EQ(history[0].propsRaw, r.propsRaw) << "the raw bytes stay exact";

    EXPECT_THROW(store->AddPatient(std::string("Anna\0Kos", 8)), StoreError);
    EXPECT_FALSE(store->FindPatient("Anna"));
}

// The server restarted while the host stood open (overnight, say): its connection is gone, and the
// next call of every kind opens a new one and succeeds, as nothing of it had reached the server.
TEST_F(PostgresStoreTest, EveryCallAfterTheConnectionWasCutOpensANewOneAndSucceeds) {
    auto store = OpenStore(address);
    int64_t patient = store->AddPatient("Anna Nowak").id;
    auto cut = [&] {
        PgConnection(address).Exec(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    };
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"AddPatient", [&] { store->AddPatient("Ewa Kos"); }},
        {"RenamePatient", [&] { store->RenamePatient(patient, "Anna Nowak-Kos"); }},
        {"SetArchived", [&] { store->SetArchived(patient, false); }},
        {"SaveSettings", [&] { store->SaveSettings(patient, "TolvamirEPoziom=2; ", 0, "gabinet-1"); }},
        {"LoadSettings", [&] { EXPECT_TRUE(store->LoadSettings(patient)); }},
        {"AddTraining",
         [&] {
             TrainingRecord r = MakeTraining(patient, 1798200000000);
             EXPECT_EQ(store->AddTraining(r), AddOutcome::Stored);
         }},
        {"History", [&] { EXPECT_EQ(store->History(patient).size(), 1u); }},
        {"Patients", [&] { EXPECT_EQ(store->Patients().size(), 2u); }},
    };
    for (const auto& [name, call] : calls) {
        cut();
        EXPECT_NO_THROW(call()) << name;
    }
}

TEST_F(PostgresStoreTest, HostsOpeningANewDatabaseAtOnceApplyEachStepOnce) {
    std::vector<std::thread> hosts;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        hosts.emplace_back([&] {
            try {
                OpenStore(address);
            } catch (const StoreError&) {
                ++failures;
            }
        });
    }
    for (auto& t : hosts) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(PgConnection(address).Exec("SELECT count(*) FROM schema_migrations").Int(0, 0), kStoreSchemaVersion);
}

TEST_F(PostgresStoreTest, TwoRoomsSavingOnePatientsSettingsAtOnceAreServedInTurn) {
    int64_t patient = OpenStore(address)->AddPatient("Anna Nowak").id;
    constexpr int kWrites = 25;
    std::vector<int64_t> versions[2];
    // A write is told it replaced another's exactly when a write came between its read and it.
    int wronglyTold[2] = {0, 0};
    std::vector<std::thread> rooms;
    for (int room = 0; room < 2; ++room) {
        rooms.emplace_back([&, room] {
            auto store = OpenStore(address);
            std::string workstation = "gabinet-" + std::to_string(room + 1);
            for (int i = 0; i < kWrites; ++i) {
                auto loaded = store->LoadSettings(patient);
                const int64_t read = loaded ? loaded->version : 0;
                SettingsWrite w =
                    store->SaveSettings(patient, workstation + " " + std::to_string(i), read, workstation);
                versions[room].push_back(w.version);
                if (w.overwritten.has_value() != (w.version != read + 1)) ++wronglyTold[room];
            }
        });
    }
    for (auto& t : rooms) t.join();
    EXPECT_EQ(wronglyTold[0] + wronglyTold[1], 0);
    // Every write got a version of its own: none was mixed with or lost behind another.
    std::set<int64_t> all(versions[0].begin(), versions[0].end());
    all.insert(versions[1].begin(), versions[1].end());
    EXPECT_EQ(all.size(), 2u * kWrites);
    EXPECT_EQ(*all.rbegin(), 2 * kWrites);
    auto last = OpenStore(address)->LoadSettings(patient);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->version, 2 * kWrites);
    int winner = std::find(versions[0].begin(), versions[0].end(), last->version) != versions[0].end() ? 0 : 1;
    EXPECT_EQ(last->text, "gabinet-" + std::to_string(winner + 1) + " " + std::to_string(kWrites - 1));
}

// Three workstations store their trainings at once, each also offering the same batch again (as
// a retry after a lost answer or a fallback file sent twice would): every training is there once.
TEST_F(PostgresStoreTest, ThreeProcessesWritingAtOnceLoseAndDoubleNothing) {
    constexpr int kProcesses = 3;
    constexpr int kOwn = 40;
    constexpr int kShared = 15;
    constexpr int64_t t0 = 1798200000000;
    tvxtest::TempDir folder{"tvx_pg3"};

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            try {
                auto store = OpenStore(address);
                // All three may add the patient at once; one wins, the others find it.
                std::optional<Patient> patient;
                try {
                    patient = store->AddPatient("Anna Nowak");
                } catch (const StoreError&) {
                    patient = store->FindPatient("Anna Nowak");
                }
                int stored = 0;
                for (int i = 0; i < kOwn + kShared; ++i) {
                    bool own = i < kOwn;
                    TrainingRecord r = own ? MakeTraining(patient->id, t0 + i * 1000, i, "gabinet-" + std::to_string(p))
                                           : MakeTraining(patient->id, t0 + i * 1000, i, "gabinet-wspolny");
                    if (store->AddTraining(r) == AddOutcome::Stored) ++stored;
                }
                std::ofstream(folder / ("stored." + std::to_string(p))) << stored;
            } catch (const std::exception& e) {
                std::ofstream(folder / ("error." + std::to_string(p))) << e.what();
                code = 1;
            }
            _exit(code);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int storedSum = 0;
    for (int p = 0; p < kProcesses; ++p) {
        EXPECT_FALSE(std::filesystem::exists(folder / ("error." + std::to_string(p))))
            << tvxtest::ReadBytes((folder / ("error." + std::to_string(p))).string());
        int stored = 0;
        std::ifstream(folder / ("stored." + std::to_string(p))) >> stored;
        storedSum += stored;
    }

    auto store = OpenStore(address);
    ASSERT_EQ(store->Patients().size(), 1u);
    std::vector<TrainingRecord> history = store->History(store->Patients()[0].id);
    EXPECT_EQ(history.size(), size_t{kProcesses * kOwn + kShared});
    EXPECT_EQ(storedSum, kProcesses * kOwn + kShared) << "each training answered Stored exactly once";
    std::set<std::string> keys;
    std::set<int32_t> numbers;
    for (const TrainingRecord& r : history) {
        keys.insert(r.idempotencyKey);
        numbers.insert(r.trainingNumber);
    }
    EXPECT_EQ(keys.size(), history.size());
    // The store numbered the patient's trainings itself: 1 to the count, none twice, whichever
    // room stored them.
    ASSERT_EQ(numbers.size(), history.size());
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), static_cast<int32_t>(history.size()));
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kOwn; ++i) {
            TrainingRecord expected =
                MakeTraining(history[0].patientId, t0 + i * 1000, i, "gabinet-" + std::to_string(p));
            auto found = std::find_if(history.begin(), history.end(), [&](const TrainingRecord& r) {
                return r.idempotencyKey == expected.idempotencyKey;
            });
            ASSERT_NE(found, history.end()) << expected.idempotencyKey;
            expected.id = found->id;
            expected.trainingNumber = found->trainingNumber;
            expected.patientName = "Anna Nowak";  // the stored patient's name, not the record's
            EXPECT_EQ(*found, expected);
        }
    }
}

// A server of the test's own that it stops (as a crash or a power cut in the server room would)
// and starts again, with a journal of the test's own beside it.
class ServerGoesAway : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.SocketDir()) GTEST_SKIP() << server.Why();
        address = pgtest::FreshDatabase(*server.SocketDir());
        options.busyTimeoutMs = 2000;
    }
    void ExpectAllOnceAfterwards(int64_t patient, int count, int64_t t0, std::unique_ptr<ResultsStore>& store) {
        std::vector<TrainingRecord> history = store->History(patient);
        ASSERT_EQ(history.size(), size_t(count));
        // Numbered as they arrived, each number once.
        std::set<int32_t> numbers;
        for (const TrainingRecord& r : history) numbers.insert(r.trainingNumber);
        EXPECT_EQ(numbers.size(), history.size());
        EXPECT_EQ(*numbers.begin(), 1);
        EXPECT_EQ(*numbers.rbegin(), count);
        for (int i = 0; i < count; ++i) {
            TrainingRecord expected = MakeTraining(patient, t0 + i * 1000, i);
            EXPECT_EQ(history[i].idempotencyKey, expected.idempotencyKey);
            expected.id = history[i].id;
            expected.trainingNumber = history[i].trainingNumber;
            expected.importedFrom = history[i].importedFrom;
            expected.patientName = store->PatientById(patient)->name;  // the stored patient's, not the record's
            EXPECT_EQ(history[i], expected) << i;
        }
        EXPECT_TRUE(journal.Waiting().empty());
    }
    pgtest::PrivateServer server;
    tvxtest::TempDir folder{"tvx_pgdown"};
    FallbackJournal journal{(folder / "clinic.fallback.jsonl").string(), {}};
    std::string address;
    StoreOptions options;
};

TEST_F(ServerGoesAway, RecordsWaitWhileTheServerIsDownAndAreAllThereOnceAfterItsRestart) {
    constexpr int64_t t0 = 1798200000000;
    constexpr int kTrainings = 30, kDown = 10, kUp = 20;
    std::unique_ptr<ResultsStore> store = OpenStore(address, options);
    int64_t patient = store->AddPatient("Anna Nowak").id;
    for (int i = 0; i < kTrainings; ++i) {
        if (i == kDown) {
            ASSERT_TRUE(server.Pause());
        }
        if (i == kUp) {
            ASSERT_TRUE(server.Resume());
        }
        TrainingRecord r = MakeTraining(patient, t0 + i * 1000, i);
        KeepOutcome kept = KeepTraining(store.get(), journal, r);
        bool down = i >= kDown && i < kUp;
        EXPECT_EQ(kept.where, down ? KeptIn::Fallback : KeptIn::Store) << i << ": " << kept.storeError;
        if (down) {
            EXPECT_NE(kept.storeError.find("database server"), std::string::npos) << kept.storeError;
            EXPECT_EQ(journal.Waiting().size(), size_t(i - kDown + 1));
        } else {
            // As the host does after every training the store took.
            SendReport sent = SendWaiting(address, options, store, journal);
            EXPECT_EQ(sent.stillWaiting, 0u) << sent.failure;
            if (i == kUp) {
                EXPECT_EQ(sent.import.stored, kUp - kDown);
            }
        }
    }
    ExpectAllOnceAfterwards(patient, kTrainings, t0, store);
    std::vector<TrainingRecord> history = store->History(patient);
    EXPECT_TRUE(history[kDown].importedFrom.find("clinic.fallback.jsonl") != std::string::npos);
    EXPECT_TRUE(history[kUp].importedFrom.empty());
    // The training stored at once when the server was back took the next number; those that had
    // waited got theirs after it, when they arrived.
    EXPECT_EQ(history[kUp].trainingNumber, kDown + 1);
    EXPECT_EQ(history[kDown].trainingNumber, kDown + 2);
    EXPECT_EQ(history[kUp - 1].trainingNumber, kUp + 1);

    // Sending again (another host's timer, a restart) finds nothing to send and doubles nothing.
    SendReport again = SendWaiting(address, options, store, journal);
    EXPECT_EQ(again.import.stored, 0);
    EXPECT_EQ(store->History(patient).size(), size_t(kTrainings));
}

TEST_F(ServerGoesAway, AHostStartedWhileTheServerIsDownKeepsItsRecordsAndSendsThemWhenItComesUp) {
    constexpr int64_t t0 = 1798300000000;
    int64_t patient = OpenStore(address, options)->AddPatient("Anna Nowak").id;
    ASSERT_TRUE(server.Pause());
    std::unique_ptr<ResultsStore> store;
    try {
        store = OpenStore(address, options);
        FAIL() << "opened a store on a stopped server";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect to the database server"), std::string::npos) << e.what();
    }
    for (int i = 0; i < 5; ++i) {
        TrainingRecord r = MakeTraining(patient, t0 + i * 1000, i);
        EXPECT_EQ(KeepTraining(nullptr, journal, r).where, KeptIn::Fallback);
    }
    SendReport stillDown = SendWaiting(address, options, store, journal);
    EXPECT_FALSE(store);
    EXPECT_EQ(stillDown.stillWaiting, 5u);
    EXPECT_NE(stillDown.failure.find("cannot connect"), std::string::npos) << stillDown.failure;

    ASSERT_TRUE(server.Resume());
    SendReport sent = SendWaiting(address, options, store, journal);
    ASSERT_TRUE(store) << sent.failure;
    EXPECT_EQ(sent.import.stored, 5);
    EXPECT_EQ(sent.stillWaiting, 0u);
    ExpectAllOnceAfterwards(patient, 5, t0, store);
}

}  // namespace
