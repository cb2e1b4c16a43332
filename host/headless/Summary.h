#pragma once
// What many simulated trainings of one kind of patient show a therapist: how far patients of this
// skill get in the material, how long they stay on each level, and a picture of the level over
// time for every run.
#include <cstdint>
#include <string>
#include <vector>

#include "headless/Trace.h"

struct RunOutcome {
    uint64_t seed = 0;
    std::vector<TrainingObserver::LevelPoint> levels;  // every task shown
    std::vector<int> tasksPerLevel;                    // index = 1-based level, index 0 unused
    std::string end;     // how it ended: its trainings' endReason, "esc" when any was stopped with Esc
    double seconds = 0;  // virtual length of the training
    int total = 0, correct = 0;
};

// The summary in a therapist's words (Polish, UTF-8), one block of lines. levelCount: the
// material's number of levels.
std::string RunSummary(const std::vector<RunOutcome>& runs, int levelCount, const std::string& patient);

// The level of every run over time, painted with the toolkit's canvas into a PNG file (UTF-8
// path). Throws the toolkit's exception when the file cannot be written.
void PlotLevels(const std::vector<RunOutcome>& runs, int levelCount, const std::string& title,
                const std::string& utf8Path);
