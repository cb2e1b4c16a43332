// tvxpack create's peak memory against the size of the folder it packs. The data is streamed from
// each file into the archive, so the peak resident set must not grow with the input: the counter
// peak_growth_MB stays near the size of the copy buffer whatever input_MB is.
//
//   CreatePeakMemory/<MB>: a folder of eight files of MB / 8 each (incompressible bytes, in a
//   temporary folder), packed with `tvxpack create`; the peak resident set is reset before the run
//   (/proc/self/clear_refs) and read after it (VmHWM).
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tests/common/TempDir.h"
#include "tools/tvxpack/Tvxpack.h"

namespace {

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

// Makes the peak resident set start again from the current one.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

void BM_CreatePeakMemory(benchmark::State& state) {
    const int64_t megabytes = state.range(0);
    tvxtest::TempDir tmp("tvx_pack_bench");
    const std::string src = tmp.Path() + "/src";
    std::filesystem::create_directories(src + "/pic");
    std::mt19937_64 random(42);
    std::string chunk(1 << 20, '\0');
    for (int f = 0; f < 8; ++f) {
        std::ofstream out(src + "/pic/file" + std::to_string(f) + ".jpg", std::ios::binary);
        for (int64_t m = 0; m < megabytes / 8; ++m) {
            for (size_t i = 0; i < chunk.size(); i += 8) {
                const uint64_t r = random();
                chunk.replace(i, 8, reinterpret_cast<const char*>(&r), 8);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    std::string().swap(chunk);
    const std::string archive = tmp.Path() + "/a.dat";
    for (auto _ : state) {
        if (!ResetPeak()) {
            state.SkipWithError("the peak resident set cannot be reset on this system");
            break;
        }
        const long before = StatusKb("VmRSS");
        std::ostringstream out, err;
        if (RunTvxpack({"create", archive, src}, {out, err, false}) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        state.counters["peak_growth_MB"] = static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
    }
    state.counters["input_MB"] = static_cast<double>(megabytes);
    state.SetBytesProcessed(state.iterations() * megabytes * (1 << 20));
}
BENCHMARK(BM_CreatePeakMemory)->Arg(16)->Arg(64)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
