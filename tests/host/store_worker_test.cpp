// The store worker: the host hands it work and hears back later, without waiting; a server that
// is frozen, killed or away makes the worker offline, never the caller stuck, and what was handed
// over while away reaches the server once it is back, once. The local copy it fills.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "PgTestServer.h"
#include "StoreTestSupport.h"
#include "store/LocalCopy.h"
#include "store/StoreClient.h"
#include "store/StoreWorker.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeTraining;

// A patient as a list of the store shows them.
Patient Listed(int64_t id, const std::string& name, bool archived, int64_t createdUnixMs) {
    Patient p;
    p.id = id;
    p.name = name;
    p.archived = archived;
    p.createdUnixMs = createdUnixMs;
    return p;
}

// Delivers answers until `done` holds, for at most about 20 seconds.
template <class Done>
bool DeliverUntil(StoreWorker& worker, Done&& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
        if (worker.WaitIdle(50)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        worker.Deliver();
    }
    return done();
}

JournalEntry EntryOf(FallbackJournal& journal, const TrainingRecord& r) {
    JournalEntry e{journal.Append(r), r.idempotencyKey, r};
    return e;
}

TEST(StoreWorker, AnswersComeAtDeliverAndAnEntryItStoresIsMarkedSent) {
    tvxtest::TempDir folder("tvx_worker");
    const std::string address = "sqlite:" + (folder / "results.db").string();
    const int64_t patient = OpenStore(address)->AddPatient("Anna Nowak").id;
    FallbackJournal journal((folder / "results.db.fallback.jsonl").string(), {});
    LocalCopy copy((folder / "results.db.copy.json").string());
    StoreWorker::Setup setup;
    setup.address = address;
    setup.journal = &journal;
    setup.copy = &copy;
    StoreWorker worker(setup);

    std::optional<StoreWorker::Answer<size_t>> count;
    worker.Ask<size_t>([&](ResultsStore& s) { return s.Patients().size(); },
                       [&](StoreWorker::Answer<size_t> a) { count = std::move(a); });
    std::optional<StoreWorker::Sent> sent;
    const TrainingRecord r = MakeTraining(patient, 1798200000000);
    worker.Send(EntryOf(journal, r), [&](const StoreWorker::Sent& s) { sent = s; });
    ASSERT_TRUE(DeliverUntil(worker, [&] { return count && sent; }));
    EXPECT_EQ(count->value, std::optional<size_t>(1));
    EXPECT_TRUE(sent->stored) << sent->error;
    EXPECT_TRUE(journal.Pending().empty());
    EXPECT_EQ(OpenStore(address)->History(patient).size(), 1u);
    EXPECT_EQ(worker.CurrentState().link, StoreWorker::Link::Online);
    // Opening the store filled the copy with its patients.
    EXPECT_EQ(copy.Patients("", true).size(), 1u);
}

// A server of the test's own that it freezes, kills and brings back.
class WorkerServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.SocketDir()) GTEST_SKIP() << server.Why();
        address = pgtest::FreshDatabase(*server.SocketDir()) + "&connect_timeout=2";
        patient = OpenStore(address)->AddPatient("Anna Nowak").id;
    }
    void TearDown() override {
        if (server.SocketDir()) server.Thaw();
    }
    std::unique_ptr<StoreWorker> Start() {
        StoreWorker::Setup setup;
        setup.address = address;
        setup.options.statementTimeoutMs = 1000;
        setup.journal = &journal;
        setup.firstRetryMs = 100;
        setup.lastRetryMs = 400;
        auto worker = std::make_unique<StoreWorker>(setup);
        worker->onState = [this](const StoreWorker::State& s) { links.push_back(s.link); };
        worker->onImported = [this](const ImportReport& r) { imported += r.stored; };
        return worker;
    }
    size_t StoredOnce() {
        PgConnection db(address);
        PgResult r = db.Exec("SELECT count(*), count(DISTINCT idempotency_key) FROM trainings");
        EXPECT_EQ(r.Int(0, 0), r.Int(0, 1));
        return static_cast<size_t>(r.Int(0, 0));
    }

    pgtest::PrivateServer server;
    tvxtest::TempDir folder{"tvx_worker"};
    FallbackJournal journal{(folder / "clinic.fallback.jsonl").string(), {}};
    std::string address;
    int64_t patient = 0;
    std::vector<StoreWorker::Link> links;
    int imported = 0;
};

TEST_F(WorkerServer, AFrozenServerHoldsTheWorkerNotTheCallerAndWhatWaitedArrivesWhenItGoesOn) {
    std::unique_ptr<StoreWorker> worker = Start();
    ASSERT_TRUE(DeliverUntil(*worker, [&] { return !links.empty(); }));
    EXPECT_EQ(links.back(), StoreWorker::Link::Online);
    ASSERT_TRUE(server.Freeze());

    // The training is handed over and the caller goes on: the worker is still waiting for the
    // server, nothing has been answered.
    std::optional<StoreWorker::Sent> sent;
    const TrainingRecord r = MakeTraining(patient, 1798200000000);
    worker->Send(EntryOf(journal, r), [&](const StoreWorker::Sent& s) { sent = s; });
    EXPECT_FALSE(worker->WaitIdle(100));
    EXPECT_EQ(worker->Deliver(), 0);
    ASSERT_TRUE(DeliverUntil(*worker, [&] { return sent.has_value(); }));
    EXPECT_FALSE(sent->stored);
    EXPECT_TRUE(sent->offline) << sent->error;
    EXPECT_EQ(links.back(), StoreWorker::Link::Offline);
    EXPECT_EQ(journal.Waiting().size(), 1u);

    // Offline, work fails at once instead of trying the server again.
    std::optional<StoreWorker::Answer<int>> answer;
    worker->Ask<int>([](ResultsStore& s) { return s.SchemaVersion(); },
                     [&](StoreWorker::Answer<int> a) { answer = std::move(a); });
    ASSERT_TRUE(worker->WaitIdle(1000));
    worker->Deliver();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->offline);

    ASSERT_TRUE(server.Thaw());
    ASSERT_TRUE(DeliverUntil(*worker, [&] { return imported == 1; }));
    EXPECT_EQ(links.back(), StoreWorker::Link::Online);
    EXPECT_TRUE(journal.Pending().empty());
    EXPECT_EQ(StoredOnce(), 1u);
}

TEST_F(WorkerServer, AKilledServerIsWaitedForAndStoppingEndsAWaitAtOnceKeepingTheRecord) {
    std::unique_ptr<StoreWorker> worker = Start();
    ASSERT_TRUE(DeliverUntil(*worker, [&] { return !links.empty(); }));
    ASSERT_TRUE(server.Kill());
    const TrainingRecord first = MakeTraining(patient, 1798200000000, 1);
    worker->Send(EntryOf(journal, first), nullptr);
    ASSERT_TRUE(DeliverUntil(*worker, [&] { return links.back() == StoreWorker::Link::Offline; }));
    ASSERT_TRUE(server.Resume());
    ASSERT_TRUE(DeliverUntil(*worker, [&] { return imported == 1; }));

    // A record handed over while the server is frozen, and the host ends: Stop does not wait
    // for the server, and the record stays in the journal for the next start.
    ASSERT_TRUE(server.Freeze());
    const TrainingRecord second = MakeTraining(patient, 1798200000000, 2);
    worker->Send(EntryOf(journal, second), nullptr);
    worker->Stop(200);
    EXPECT_EQ(journal.Waiting().size(), 1u);
    ASSERT_TRUE(server.Thaw());
    // The training travels as one statement, which the thawed server may still carry out: the
    // import then finds it stored. Either way it is there once.
    const ImportReport report = journal.ImportInto(*OpenStore(address));
    EXPECT_EQ(report.stored + report.alreadyStored, 1);
    EXPECT_EQ(StoredOnce(), 2u);
}

TEST(StoreClient, APatientsSettingsAreTheWaitingChangeElseWhatTheStoreSaidLastElseUnknown) {
    tvxtest::TempDir folder("tvx_client");
    const std::string address = "sqlite:" + (folder / "results.db").string();
    std::unique_ptr<ResultsStore> store = OpenStore(address);
    const Patient anna = store->AddPatient("Anna Nowak");
    const Patient ewa = store->AddPatient("Ewa Kos");
    store->SaveSettings(anna.id, "TolvamirEPoziom=3; ", 0, "gabinet-1");
    StoreClient::Setup setup;
    setup.address = address;
    setup.workstation = "gabinet-2";
    setup.journalFile = (folder / "results.db.fallback.jsonl").string();
    setup.copyFile = (folder / "results.db.copy.json").string();
    StoreClient client(setup);
    using From = StoreClient::KnownSettings::From;
    EXPECT_EQ(client.Known(anna.id).from, From::Unknown);

    int answered = 0;
    for (const Patient& p : {anna, ewa})
        client.AskPatient(p.id, [&](StoreClient::PatientNews news) { answered += news.read; });
    ASSERT_TRUE(DeliverUntil(client.Worker(), [&] { return answered == 2; }));
    StoreClient::KnownSettings known = client.Known(anna.id);
    EXPECT_EQ(known.from, From::Copy);
    EXPECT_EQ(known.text, std::optional<std::string>("TolvamirEPoziom=3; "));
    EXPECT_EQ(known.readVersion, 1);
    EXPECT_EQ(client.Known(ewa.id).from, From::Copy);
    EXPECT_FALSE(client.Known(ewa.id).text);

    // A change made here that has not reached the store yet is what the panel shows.
    SettingsChange change;
    change.key = MakeSettingsChangeKey("gabinet-2");
    change.patientId = anna.id;
    change.text = "TolvamirEPoziom=4; ";
    change.readVersion = 1;
    change.workstation = "gabinet-2";
    client.Journal().Append(change);
    known = client.Known(anna.id);
    EXPECT_EQ(known.from, From::Journal);
    EXPECT_EQ(known.text, std::optional<std::string>("TolvamirEPoziom=4; "));
    EXPECT_EQ(known.readVersion, 1);
}

TEST(LocalCopy, KeepsWhatTheStoreSaidAcrossARestartAndTellsUnknownFromNone) {
    tvxtest::TempDir folder("tvx_copy");
    const std::string file = (folder / "clinic.copy.json").string();
    {
        LocalCopy copy(file);
        EXPECT_TRUE(copy.Empty());
        copy.RememberPatients(
            {Listed(2, "Łucja Żak", false, 10), Listed(1, "anna Nowak", false, 11), Listed(3, "Ewa Kos", true, 12)});
        copy.RememberSettings(1, StoredSettings{"TolvamirEPoziom=3; ", 5, "gabinet-1", 20});
        copy.RememberSettings(3, std::nullopt);
        copy.RememberTrainingCount(1, 7);
        copy.Save();
    }
    LocalCopy copy(file);
    auto names = [](const std::vector<Patient>& ps) {
        std::vector<std::string> out;
        for (const Patient& p : ps) out.push_back(p.name);
        return out;
    };
    EXPECT_EQ(names(copy.Patients("", false)), (std::vector<std::string>{"anna Nowak", "Łucja Żak"}));
    EXPECT_EQ(names(copy.Patients("ŁUC", true)), (std::vector<std::string>{"Łucja Żak"}));
    EXPECT_EQ(names(copy.Patients("", true)).size(), 3u);
    ASSERT_TRUE(copy.Settings(1) && *copy.Settings(1));
    EXPECT_EQ((*copy.Settings(1))->version, 5);
    ASSERT_TRUE(copy.Settings(3));  // known: the store held none
    EXPECT_FALSE(*copy.Settings(3));
    EXPECT_FALSE(copy.Settings(2));  // never read
    EXPECT_EQ(copy.TrainingCount(1), std::optional<int64_t>(7));
    EXPECT_EQ(copy.FindPatient("ANNA NOWAK")->id, 1);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A new list keeps what was known of the patients still on it.
    copy.RememberPatients({Listed(1, "Anna Nowak", false, 11)});
    EXPECT_EQ((*copy.Settings(1))->version, 5);
    EXPECT_FALSE(copy.Settings(3));

    folder.Write("clinic.copy.json", "{\"patients\": [{\"id\": 1, \"na");
    EXPECT_TRUE(LocalCopy(file).Empty());
}

}  // namespace
