// A new task in a real window: the processor time from drawing the task to the window showing it
// (picture loading and scaling, layout, painting, presenting), against libjpeg-turbo decoding the
// same pictures at the same DCT scale. Usage: module_task_bench TILES WIDTHxHEIGHT [benchmark flags]
// with TILES 2 (pairs, level 1) or 6 (collections, level 3 of the sample). Needs the sample archive
// beside the program and an X display (bench/run.sh gives it both). Prints the figures after the
// benchmark's own table:
//   new_task_<tiles>_<width>x<height> ratio=X        every picture decoded anew (the archive's
//                                                    remembered pictures forgotten before each task)
//   new_task_<tiles>_<width>x<height>_known ratio=X  as a training goes: pictures shown lately are
//                                                    handed out again without decoding
//   new_task_<tiles>_<width>x<height>_best ratio=X   every picture decoded anew, against the least
//                                                    work that shows its pictures: each decoded at
//                                                    the DCT scale whose decode plus scaling to its
//                                                    tile is fastest (of the scales that cover the
//                                                    tile) and scaled by the toolkit
//   full_frame_<width>x<height> ratio=X              the whole window painted anew (what every
//                                                    frame cost before only changed parts were
//                                                    painted) against a memcpy of the frame
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/ModuleBench.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/Testing.h"

namespace {

TTolvamirMainForm* g_window = nullptr;
struct Figure {
    double taskMs = 0, decodeMs = 0, bestMs = 0;
    int tasks = 0;
};
Figure g_figures[2];  // [0] every picture decoded anew, [1] pictures shown lately remembered
Figure g_fullFrame;   // taskMs: the painting, decodeMs: the memcpy

void NewTask(benchmark::State& state) {
    TTolvamirMainForm& w = *g_window;
    TolvamirWindowProbe inside(w);
    const bool remember = state.range(0) != 0;
    if (!remember) inside.engine.archive.ForgetDecodedPictures();
    std::vector<uint8_t> pixels;
    Raster scaled;
    // The fastest scale of each picture at its size, found once.
    std::map<std::pair<std::vector<uint8_t>, std::pair<int, int>>, int> fastest;
    double taskMs = 0, decodeMs = 0, bestMs = 0;
    int tasks = 0;
    int skipped = 0;
    for (auto _ : state) {
        const double t0 = tvxbench::ThreadCpuMs();
        w.ShowNewTask();
        Application->ProcessMessages();  // the backend paints and presents what changed
        const double t1 = tvxbench::ThreadCpuMs();
        state.PauseTiming();
        // Without answers the engine runs out of the set now and then and draws no task: the
        // window leaves its tiles hidden. That call is no new task and is not counted; the task
        // after it, the first of a new set, shows the whole centre again and is.
        if (inside.engine.exercise.state != TaskState::Waiting) {
            ++skipped;
            if (!remember) inside.engine.archive.ForgetDecodedPictures();
            state.ResumeTiming();
            continue;
        }
        const auto pictures = tvxbench::ShownPictures(w);
        const double d0 = tvxbench::ThreadCpuMs();
        for (const tvxbench::ShownPicture& p : pictures) tvxbench::DecodeAtScale(p.bytes, p.scaleNum, pixels);
        const double d1 = tvxbench::ThreadCpuMs();
        std::vector<int> best;
        for (const tvxbench::ShownPicture& p : pictures) {
            auto key = std::make_pair(p.bytes, std::make_pair(p.width, p.height));
            auto known = fastest.find(key);
            if (known == fastest.end())
                known = fastest.emplace(key, tvxbench::FastestScale(p.bytes, p.width, p.height)).first;
            best.push_back(known->second);
        }
        const double b0 = tvxbench::ThreadCpuMs();
        for (size_t i = 0; i < pictures.size(); ++i)
            tvxbench::DecodeAndScale(pictures[i].bytes, best[i], pictures[i].width, pictures[i].height, pixels, scaled);
        const double b1 = tvxbench::ThreadCpuMs();
        if (!remember) inside.engine.archive.ForgetDecodedPictures();
        state.ResumeTiming();
        taskMs += t1 - t0;
        decodeMs += d1 - d0;
        bestMs += b1 - b0;
        ++tasks;
    }
    state.counters["skipped"] = skipped;
    state.counters["task_ms"] = taskMs / tasks;
    state.counters["decode_ms"] = decodeMs / tasks;
    state.counters["best_ms"] = bestMs / tasks;
    state.counters["ratio"] = taskMs / decodeMs;
    g_figures[remember ? 1 : 0] = {taskMs, decodeMs, bestMs, tasks};
}

// The whole window painted into a frame of its own, as the first painting after the window shows
// paints it, against copying a frame of that size.
void FullFrame(benchmark::State& state) {
    TTolvamirMainForm& w = *g_window;
    TolvamirWindowProbe inside(w);
    FormFrame frame;
    frame.Update(w);
    const std::vector<uint32_t>& pixels = frame.Pixels().Pixels();
    std::vector<uint32_t> copy(pixels.size());
    double paintMs = 0, copyMs = 0;
    int frames = 0;
    for (auto _ : state) {
        const double t0 = tvxbench::ThreadCpuMs();
        frame.InvalidateAll();
        frame.Update(w);
        const double t1 = tvxbench::ThreadCpuMs();
        std::memcpy(copy.data(), pixels.data(), pixels.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const double t2 = tvxbench::ThreadCpuMs();
        paintMs += t1 - t0;
        copyMs += t2 - t1;
        ++frames;
    }
    state.counters["paint_ms"] = paintMs / frames;
    state.counters["memcpy_ms"] = copyMs / frames;
    state.counters["ratio"] = paintMs / copyMs;
    g_fullFrame = {paintMs, copyMs, 0, frames};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: module_task_bench TILES WIDTHxHEIGHT [benchmark flags]\n");
        return 2;
    }
    const int tiles = std::atoi(argv[1]);
    int width = 0, height = 0;
    if ((tiles != 2 && tiles != 6) || std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "module_task_bench: TILES is 2 or 6, the size WIDTHxHEIGHT\n");
        return 2;
    }
    int rest = argc - 2;
    argv[2] = argv[0];
    benchmark::Initialize(&rest, argv + 2);
    try {
        SdlBackend backend(width, height);
        SetCurrentBackend(&backend);
        auto* app = new TApplication(&backend);
        auto* screen = new TScreen(nullptr);
        TTolvamirPanelForm* panel = nullptr;
        if (CreateModuleForms(app, screen, panel, g_window) != 0) {
            std::fprintf(stderr, "module_task_bench: the sample archive beside the program could not be loaded\n");
            return 1;
        }
        tvxbench::SetsMode(*panel, tiles == 6 ? 1 : 0, tiles == 6 ? 3 : 1);

        // Once the first task waits for its answer, the benchmark runs inside the training's own
        // loop, with the window's one-second timer stopped so nothing else happens meanwhile.
        bool ran = false;
        auto* start = new TTimer(g_window);
        start->SetInterval(20);
        start->OnTimer = [&](TObject*) {
            TTolvamirMainForm& w = *g_window;
            TolvamirWindowProbe inside(w);
            if (ran || !w.Visible() || inside.engine.exercise.state != TaskState::Waiting) return;
            ran = true;
            start->SetEnabled(false);
            inside.TimerSec->SetEnabled(false);
            benchmark::RegisterBenchmark(("NewTask/" + std::to_string(tiles)).c_str(), NewTask)
                ->Arg(0)
                ->Arg(1)
                ->ArgName("remembered")
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("FullFrame/" + std::to_string(tiles)).c_str(), FullFrame)
                ->Iterations(50)
                ->Unit(benchmark::kMillisecond);
            benchmark::RunSpecifiedBenchmarks();
            inside.TimerSec->SetEnabled(true);
            PressKey(w, vkEscape);
            PressKey(w, vkEscape);
        };
        RunTraining(g_window, 1, 2);
        DestroyModuleForms(panel, g_window);
        delete app;
        delete screen;
        Application = nullptr;
        Screen = nullptr;
        if (!ran || g_figures[0].tasks == 0 || g_figures[1].tasks == 0 || g_fullFrame.tasks == 0) {
            std::fprintf(stderr, "module_task_bench: the training never waited for an answer\n");
            return 1;
        }
        for (int k = 0; k < 2; ++k) {
            const Figure& f = g_figures[k];
            std::fprintf(stderr, "new task%s: %.2f ms of processor time, the decode of its pictures %.2f ms\n",
                         k ? " (pictures remembered)" : "", f.taskMs / f.tasks, f.decodeMs / f.tasks);
            std::printf("new_task_%d_%dx%d%s ratio=%.2f\n", tiles, width, height, k ? "_known" : "",
                        f.taskMs / f.decodeMs);
        }
        const Figure& anew = g_figures[0];
        std::fprintf(stderr, "new task: the fastest decode and scaling of its pictures %.2f ms\n",
                     anew.bestMs / anew.tasks);
        std::printf("new_task_%d_%dx%d_best ratio=%.2f\n", tiles, width, height, anew.taskMs / anew.bestMs);
        std::fprintf(stderr, "full frame: painting %.2f ms, a memcpy of it %.3f ms\n",
                     g_fullFrame.taskMs / g_fullFrame.tasks, g_fullFrame.decodeMs / g_fullFrame.tasks);
        std::printf("full_frame_%dx%d ratio=%.2f\n", width, height, g_fullFrame.taskMs / g_fullFrame.decodeMs);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "module_task_bench: %s\n", Cp1250ToUtf8(e.what()).c_str());
        return 1;
    }
}
