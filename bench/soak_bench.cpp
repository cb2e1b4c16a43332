// Soak: 24 hours of virtual training in the headless backend, the module's own window driven by a
// patient who answers two tasks right and one wrong (which keeps the level at every judgement, so
// no training ends for want of levels) and stops each training with Esc after an hour, one
// training after the other. The clock is virtual, so the day passes in seconds of real time.
//
// What it measures is memory: the resident set after the first training and after the last, and
// the growth per virtual hour in between. A module that keeps nothing per task stays flat; a
// growth that scales with the hours (a record of every sound played, say) shows in
// growth_KB_per_hour.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "records/ScriptTypes.h"
#include "settings/Panelcont.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestJpeg.h"
#include "tests/common/TestWave.h"
#include "tests/window/WindowProbe.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;
constexpr int kPollMs = 50;

// Kilobytes of the process's resident set.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

std::string Bytes(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Two pairs levels of six sets each (enough answers per judgement for the patient's share of two
// thirds to keep the level), a picture and a 300 ms recording per word, and the fixed sounds.
std::vector<ArchiveEntryIn> Material() {
    const std::vector<std::string> words = {"kot", "kos", "dom", "tom", "pies", "bies", "lis", "las"};
    std::string pairs;
    for (const char* level : {"1   ", "2   "})
        for (size_t i = 0; i < 6; ++i) pairs += level + words[i] + " " + words[i + 2] + "\n";
    std::vector<ArchiveEntryIn> e = {
        {"tolvamir1.txt", pairs, 255},
        {"tolvamir2.txt", "1   kot kos dom tom\n", 255},
        {"not_found (default).jpg", Bytes(tvxtest::SolidJpeg(8, 8, 255, 0, 255)), 255},
    };
    const auto wave = [](int ms, uint8_t v) {
        return Bytes(tvxtest::PcmWave(1, 1, 8000, 8, std::vector<uint8_t>(static_cast<size_t>(8 * ms), v)));
    };
    for (const char* fixed :
         {"wav\\_ping_dobrze.wav", "wav\\_ping_zle.wav", "std\\wav\\_saytimeexp.wav", "not_found.wav"})
        e.push_back({fixed, wave(100, 1), 255});
    e.push_back({Pl("std\\wav\\proszę wskazać właściwy obrazek.wav"), wave(2000, 2), 255});
    uint8_t v = 40;
    for (const std::string& w : words) {
        e.push_back({"pic\\" + w + ".jpg", Bytes(tvxtest::SolidJpeg(64, 64, v, 100, 200)), 255});
        e.push_back({"wav\\" + w + ".wav", wave(300, v), 255});
        ++v;
    }
    return e;
}

int delivered = 0;
void Received(TRN_RESULTS&) {
    ++delivered;
}

// The patient: checks every 50 ms of virtual time; whenever the window waits for an answer,
// answers it, two right and one wrong; an hour after the training started, stops it.
class Patient {
public:
    Patient(HeadlessApp& app, TTolvamirMainForm& window) : app_(app), window_(window) {}
    void Start() {
        app_.After(kPollMs, [this] { Poll(); });
    }
    // The training that starts now ends an hour later.
    void NewTraining() { stopAtMs_ = app_.backend.TickMs() + kTrainingMs; }
    int answers = 0;

private:
    static constexpr int64_t kTrainingMs = 3600 * 1000;

    void Poll() {
        const CCwiczenie& x = Inside(window_).engine.exercise;
        if (window_.Visible() && app_.backend.TickMs() >= stopAtMs_ && x.state == TaskState::Waiting) {
            PressKey(window_, vkEscape);
            PressKey(window_, vkEscape);
        } else if (window_.Visible() && x.state == TaskState::Waiting && x.count > 0 && x.target >= 0) {
            const int tile = ++answers % 3 == 0 ? (x.target + 1) % x.count : x.target;
            TImage& image = *Inside(window_).Image[static_cast<size_t>(tile)];
            // A tile that is not on screen cannot be pointed at; the next poll tries again.
            if (image.Showing()) Click(image);
        }
        app_.After(kPollMs, [this] { Poll(); });
    }
    HeadlessApp& app_;
    TTolvamirMainForm& window_;
    int64_t stopAtMs_ = 0;
};

void BM_SoakDayOfTraining(benchmark::State& state) {
    for (auto _ : state) {
        tvxtest::TempDir appData("tvx_soak");
        tvxtest::AppDataAt log(appData.Path());
        const std::string archive = ProgramDirectory() + "/tvx_Tolvamir.dat";
        WriteArchiveFile(archive, Material());

        HeadlessApp app;
        app.backend.SetTimeLimit(kDayMs + 2 * 3600 * 1000);
        TTolvamirPanelForm* panel = nullptr;
        TTolvamirMainForm* window = nullptr;
        app.app->CreateForm(panel);
        app.app->CreateForm(window);
        window->SetHostCallback(&Received);

        Patient patient(app, *window);
        patient.Start();
        delivered = 0;
        long firstKb = 0, lastKb = 0;
        int64_t firstEndMs = 0, lastEndMs = 0;
        int trainings = 0;
        while (app.backend.TickMs() < kDayMs) {
            patient.NewTraining();
            if (RunTraining(window, 1, 2) != 0) {
                const std::string why =
                    "training " + std::to_string(trainings + 1) + " failed: " + Cp1250ToUtf8(app.LastMessage());
                state.SkipWithError(why.c_str());
                break;
            }
            ++trainings;
            lastKb = ResidentKb();
            lastEndMs = app.backend.TickMs();
            if (trainings == 1) {
                firstKb = lastKb;
                firstEndMs = lastEndMs;
            }
        }
        std::remove(archive.c_str());

        const double hours = static_cast<double>(lastEndMs - firstEndMs) / 3600000.0;
        state.counters["virtual_hours"] = static_cast<double>(app.backend.TickMs()) / 3600000.0;
        state.counters["trainings"] = trainings;
        state.counters["answers"] = patient.answers;
        state.counters["results_delivered"] = delivered;
        state.counters["rss_after_first_training_MB"] = firstKb / 1024.0;
        state.counters["rss_after_last_training_MB"] = lastKb / 1024.0;
        state.counters["growth_KB_per_hour"] = hours > 0 ? static_cast<double>(lastKb - firstKb) / hours : 0.0;
        state.counters["sound_events_kept"] = static_cast<double>(app.Sound().Events().size());
    }
}
BENCHMARK(BM_SoakDayOfTraining)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
