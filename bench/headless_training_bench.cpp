// Wall time of a whole 30-minute training in the headless host, as a user runs it: the host
// program started as its own process, the module loaded, the simulated patient answering until the
// therapist stops the training at 30 minutes of virtual time. The patient's skill keeps it between
// the thresholds, so it trains the full half hour (about 190 answers on the sample material).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "toolkit/SysUtils.h"

extern char** environ;

namespace {

// Runs the host with the arguments; its output goes to /dev/null. Answers the exit status.
int RunHost(const std::vector<std::string>& args, const std::string& appdata) {
    const std::string host = ProgramDirectory() + "/../tevuno-host";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 8) != "APPDATA=") env.emplace_back(*e);
    env.push_back("APPDATA=" + appdata);
    std::vector<char*> argv{const_cast<char*>(host.c_str())}, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The virtual minutes of the last record in the file (workTime is in days), -1 without one.
double RecordedMinutes(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    std::smatch m;
    if (!std::regex_search(last, m, std::regex("\"workTime\":([0-9.eE+-]+)"))) return -1;
    return std::stod(m[1]) * 24 * 60;
}

void ThirtyMinuteTraining(benchmark::State& state, bool trace) {
    char pattern[] = "/tmp/tvx_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::string dir = pattern, results = dir + "/results.jsonl";
    std::filesystem::create_directories(dir + "/Quendel/Tevuno");
    std::vector<std::string> args{"--headless", "--simulate", "accuracy=0.72,second=0.8",
                                  "--seed",     "1",          "--stop-after",
                                  "30m",        "--results",  results};
    if (trace) args.push_back("--trace");
    for (auto _ : state) {
        if (RunHost(args, dir) != 0) {
            state.SkipWithError("the host failed");
            break;
        }
    }
    const double minutes = RecordedMinutes(results);
    if (minutes < 29.5) state.SkipWithError("the training did not last 30 minutes");
    state.counters["virtual_min"] = minutes;
    std::filesystem::remove_all(dir);
}

void BM_HeadlessThirtyMinuteTraining(benchmark::State& state) {
    ThirtyMinuteTraining(state, false);
}
void BM_HeadlessThirtyMinuteTrainingTraced(benchmark::State& state) {
    ThirtyMinuteTraining(state, true);
}

}  // namespace

BENCHMARK(BM_HeadlessThirtyMinuteTraining)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeadlessThirtyMinuteTrainingTraced)->Unit(benchmark::kMillisecond)->UseRealTime();
