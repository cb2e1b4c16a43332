// Start-up with a large material: InitializeScriptForms's work (the settings form, the exercise
// window, the material loaded from the archive and its resources checked) and the forms destroyed
// again, against opening the archive's directory alone. Runs on the headless backend with the
// archive that lies beside the program (bench/run.sh packs one of 10,000 sets). Prints
// "startup_10k_sets_ms value=X" (wall milliseconds of one start-up) after the benchmark's table.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/ModuleBench.h"
#include "toolkit/Testing.h"

namespace {

double g_startupMs = 0;

void Startup(benchmark::State& state) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double t0 = tvxbench::WallMs();
        HeadlessApp world;
        TTolvamirPanelForm* panel = nullptr;
        TTolvamirMainForm* window = nullptr;
        if (CreateModuleForms(world.app, world.screen, panel, window) != 0) {
            state.SkipWithError("the archive beside the program could not be loaded");
            break;
        }
        state.counters["levels"] = static_cast<double>(Inside(*window).engine.material.levels.size());
        DestroyModuleForms(panel, window);
        total += tvxbench::WallMs() - t0;
        ++runs;
    }
    if (runs > 0) g_startupMs = total / runs;
}
BENCHMARK(Startup)->Unit(benchmark::kMillisecond)->UseRealTime();

void DirectoryOpen(benchmark::State& state) {
    for (auto _ : state) {
        RESDATFILE archive(EngineArchivePath());
        benchmark::DoNotOptimize(archive.entries.size());
        state.counters["entries"] = static_cast<double>(archive.entries.size());
    }
}
BENCHMARK(DirectoryOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_startupMs <= 0) return 1;
    std::printf("startup_10k_sets_ms value=%.2f\n", g_startupMs);
    return 0;
}
