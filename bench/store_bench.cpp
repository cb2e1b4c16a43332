// The results store's costs where a therapist waits for them: storing one training inside the
// module's callback (one transaction, synced to the disk), the fallback append, reading a long
// history, and writing the report.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "StoreTraining.h"
#include "report/Report.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "toolkit/Cp1250.h"

namespace {

// A private folder under the temporary folder, removed at the end.
struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvx_bench_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

void BM_StoreOneTraining(benchmark::State& state) {
    Folder folder;
    std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + folder.path + "/results.db");
    int64_t patient = store->AddPatient("Anna Nowak").id;
    int64_t n = 0;
    for (auto _ : state) {
        TrainingRecord r = BenchTraining(patient, n++);
        benchmark::DoNotOptimize(store->AddTraining(r));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreOneTraining)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FallbackAppend(benchmark::State& state) {
    Folder folder;
    FallbackJournal journal(folder.path + "/results.db.fallback.jsonl", {});
    int64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(journal.Append(BenchTraining(1, n++)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FallbackAppend)->Unit(benchmark::kMillisecond)->UseRealTime();

// A store with `count` trainings of one patient, filled in one go.
struct Filled {
    Folder folder;
    std::unique_ptr<ResultsStore> store;
    Patient patient;
    explicit Filled(int64_t count) {
        store = OpenStore("sqlite:" + folder.path + "/results.db");
        patient = store->AddPatient("Anna Nowak");
        for (int64_t n = 0; n < count; ++n) {
            TrainingRecord r = BenchTraining(patient.id, n);
            store->AddTraining(r);
        }
    }
};

void BM_History(benchmark::State& state) {
    Filled filled(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(filled.store->History(filled.patient.id).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_History)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReportPdf(benchmark::State& state) {
    Filled filled(state.range(0));
    ReportInput in;
    in.patient = filled.patient;
    in.history = filled.store->History(filled.patient.id);
    std::string file = filled.folder.path + "/raport.pdf";
    for (auto _ : state) benchmark::DoNotOptimize(WriteReportPdf(file, in));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_ReportPdf)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
