// The clinic server's store under load: how long one training takes to be kept (the journal
// synced, the server's transaction, the journal's mark) when 1, 10 or 50 workstations store at
// once, each its own patient, as p50 and p99 of every training's time. The server is a private
// one (scripts/pg_test_server.sh: a Unix socket, its data on the temporary folder's disk, no
// fsync); without Debian's postgresql package the benchmark says so and skips.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/ScriptTypes.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "toolkit/Cp1250.h"

namespace {

namespace fs = std::filesystem;

// The private server, started once for the program.
struct Server {
    fs::path state;
    std::string socketDir, why;
    Server() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tvx-benchpg.XXXXXX";
        state = mkdtemp(pattern);
        Script("start");
        std::ifstream in(state / "socket_dir");
        // The outcome of the start is read from the files in the state folder, not from the
        // script's exit status. Without a line in socket_dir, socketDir stays empty, which the
        // benchmark takes as "no server", and why gets the first line of the reason.
        if (!std::getline(in, socketDir)) {
            std::ifstream reason(state / "unavailable");
            std::getline(reason, why);
        }
    }
    // The server is stopped before its state folder is deleted. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~Server() {
        Script("stop");
        std::error_code ignored;
        fs::remove_all(state, ignored);
    }
    void Script(const char* command) const {
        const std::string line = "bash '" TVX_SOURCE_DIR "/scripts/pg_test_server.sh' " + std::string(command) + " '" +
                                 state.string() + "' >/dev/null";
        if (std::system(line.c_str()) != 0) std::fprintf(stderr, "%s failed\n", line.c_str());
    }
    std::string FreshDatabase(int n) const {
        const std::string name = "bench" + std::to_string(n);
        // The connection goes to the postgres database because PostgreSQL cannot drop the database
        // a session is connected to. Each statement has its own Exec, since neither may run inside
        // a transaction block.
        PgConnection admin("postgresql:///postgres?host=" + socketDir + "&user=postgres");
        admin.Exec("DROP DATABASE IF EXISTS " + name);
        admin.Exec("CREATE DATABASE " + name);
        return "postgresql:///" + name + "?host=" + socketDir + "&user=postgres";
    }
};

Server& TheServer() {
    // Started at the first call and stopped at program exit, so the runs with 1, 10 and 50 writers
    // share one server.
    static Server server;
    return server;
}

TrainingRecord Training(int64_t patient, const std::string& workstation, int64_t n) {
    TRN_RESULTS in;
    in.date = 46380.0 + n;
    in.workTime = 0.0104;
    in.levelStart = 1 + n % 5;
    in.levelStop = 2 + n % 5;
    in.total = in.correct = 20;
    in.score = 55.5f;
    in.props = AnsiString(Pl("TolvamirCBSzybkosc=normalne; TolvamirEPoziom=2; ") + std::string(900, 'x'));
    TrainingRecord r;
    r.patientId = patient;
    r.patientName = "Pacjent " + workstation;
    r.workstation = workstation;
    r.startedUnixMs = 1798200000000 + n * 1000;
    r.endedUnixMs = r.startedUnixMs + 900000;
    CopyResults(in, r);
    // The key is made from the record, so this comes after the fields are filled in.
    r.idempotencyKey = MakeIdempotencyKey(r);
    return r;
}

// Takes a copy, so sorting leaves the caller's order alone. With 40 values, p = 0.99 gives index
// 39, the largest, and p = 0.5 gives index 20; the min keeps p = 1 inside the vector.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// `writers` workstations store `perWriter` trainings each, all at once.
void BM_ServerTrainingLatency(benchmark::State& state) {
    Server& server = TheServer();
    if (server.socketDir.empty()) {
        state.SkipWithError(("no PostgreSQL server: " + server.why).c_str());
        return;
    }
    const int writers = static_cast<int>(state.range(0));
    constexpr int kPerWriter = 40;
    // Static because the function runs again for every writer count: the number goes on rising,
    // and no run reuses another's database or journal folder.
    static int round = 0;
    std::vector<double> all;
    for (auto _ : state) {
        const std::string address = server.FreshDatabase(++round);
        const fs::path journals = server.state / ("journals" + std::to_string(round));
        fs::create_directories(journals);
        // Sized before the threads start and not resized while they run; each thread appends only
        // to its own element, so no lock is needed.
        std::vector<std::vector<double>> times(writers);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            threads.emplace_back([&, w] {
                const std::string workstation = "gabinet-" + std::to_string(w + 1);
                std::unique_ptr<ResultsStore> store = OpenStore(address);
                const int64_t patient = store->AddPatient("Pacjent " + workstation).id;
                FallbackJournal journal((journals / (workstation + ".fallback.jsonl")).string(), {});
                for (int n = 0; n < kPerWriter; ++n) {
                    TrainingRecord r = Training(patient, workstation, n);
                    // Opening the store, adding the patient and building the record stay outside
                    // the measured time.
                    const auto start = std::chrono::steady_clock::now();
                    KeepTraining(store.get(), journal, r);
                    times[w].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
            });
        }
        for (std::thread& t : threads) t.join();
        for (const auto& t : times) all.insert(all.end(), t.begin(), t.end());
    }
    state.counters["p50_ms"] = Percentile(all, 0.50);
    state.counters["p99_ms"] = Percentile(all, 0.99);
    state.counters["trainings"] = static_cast<double>(all.size());
}
// One iteration yields 40 times per writer, so 40, 400 and 2000 samples. The benchmark's own time
// also covers creating the database and connecting; the latencies are in the counters.
BENCHMARK(BM_ServerTrainingLatency)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
