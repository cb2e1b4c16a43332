// Whole trainings on the headless backend, with the archive that lies beside the program and a
// patient who answers two tasks of three right (between the thresholds of 60 and 80 percent, so
// the level stays and the training runs its whole length). Usage:
//   module_training_bench [benchmark flags]  a 30-minute training (the settings form's default
//       length) on the sample archive; prints "headless_30min_ms value=X", the wall milliseconds
//       of one training.
//   module_training_bench rss  one training, then "headless_peak_rss_mb value=X", the process's
//       peak resident memory (bench/run.sh gives it an archive of about 100 MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench/ModuleBench.h"
#include "toolkit/Testing.h"

namespace {

// The training's length in virtual milliseconds; 0 when the archive could not be loaded.
int64_t RunOneTraining() {
    HeadlessApp world;
    TTolvamirPanelForm* panel = nullptr;
    TTolvamirMainForm* window = nullptr;
    if (CreateModuleForms(world.app, world.screen, panel, window) != 0) return 0;
    const int64_t start = world.backend.TickMs();
    int answers = 0;
    // The patient looks every 50 ms; a training still open after 31 minutes is stopped with Esc.
    std::function<void()> poll = [&] {
        TTolvamirMainForm& w = *window;
        TolvamirWindowProbe inside(w);
        if (!w.Visible()) return;
        if (world.backend.TickMs() - start > 31 * 60 * 1000) {
            PressKey(w, vkEscape);
            PressKey(w, vkEscape);
        } else if (inside.engine.exercise.state == TaskState::Waiting) {
            const CCwiczenie& x = inside.engine.exercise;
            int tile = x.target;
            if (answers % 3 == 2 && x.count > 1) tile = (x.target + 1) % x.count;
            if (tile >= 0 && tile < 6 && inside.Image[static_cast<size_t>(tile)]->Showing()) {
                Click(*inside.Image[static_cast<size_t>(tile)]);
                ++answers;
            }
        }
        world.After(50, poll);
    };
    world.After(0, poll);
    world.backend.SetTimeLimit(start + 3 * 3600 * 1000);
    RunTraining(window, 1, 2);
    const int64_t length = world.backend.TickMs() - start;
    DestroyModuleForms(panel, window);
    return length;
}

double g_trainingMs = 0;

void Training30Min(benchmark::State& state) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double t0 = tvxbench::WallMs();
        const int64_t virtualMs = RunOneTraining();
        if (virtualMs == 0) {
            state.SkipWithError("the archive beside the program could not be loaded");
            break;
        }
        total += tvxbench::WallMs() - t0;
        ++runs;
        state.counters["virtual_s"] = static_cast<double>(virtualMs) / 1000.0;
    }
    if (runs > 0) g_trainingMs = total / runs;
}
BENCHMARK(Training30Min)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "rss") == 0) {
        const int64_t virtualMs = RunOneTraining();
        if (virtualMs == 0) {
            std::fprintf(stderr, "module_training_bench: the archive beside the program could not be loaded\n");
            return 1;
        }
        std::fprintf(stderr, "training of %.0f s of virtual time\n", static_cast<double>(virtualMs) / 1000.0);
        std::printf("headless_peak_rss_mb value=%.1f\n", tvxbench::PeakRssMb());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_trainingMs <= 0) return 1;
    std::printf("headless_30min_ms value=%.1f\n", g_trainingMs);
    return 0;
}
