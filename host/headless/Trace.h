#pragma once
// What the headless host sees of a training: it looks at where the training stands after every
// event and writes one line per change of the task state, of the centre text and of the bar
// message, one per task and per new target, one per answer and per level decision. It reads only
// what the module publishes: its state (GetTrainingState) and its answers (the answer callback).
// The same input and seed give the same lines.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "records/Trnanswer.h"
#include "records/Trnstate.h"

class Backend;

class TrainingObserver {
public:
    // out: where the trace goes (null: nothing is written, the summary data is still kept).
    // state: the module's GetTrainingState (null: the module publishes none, and only answers,
    // results and the host's own lines are written).
    TrainingObserver(Backend& clock, std::FILE* out, GetTrainingStateFn state)
        : clock_(clock), out_(out), describe_(state) {}

    // A new training starts: everything seen so far is forgotten.
    void Begin();
    // An answer from the module's answer callback; its line is written at the next Observe, where
    // the state shows it.
    void Answer(const TRN_ANSWER& answer) { pendingAnswers_.push_back(answer); }
    // Compares the training with what was seen last and writes the differences.
    void Observe();
    // One line of its own at the current virtual time (the patient's decisions, the results).
    void Line(const std::string& utf8);

    struct LevelPoint {
        double seconds;  // virtual time since the run started
        int level;       // 1-based progression position
    };
    const std::vector<LevelPoint>& Levels() const { return levels_; }
    // Tasks shown per 1-based level (index 0 unused).
    const std::vector<int>& TasksPerLevel() const { return tasksPerLevel_; }

private:
    std::string Time() const;
    void Write(const std::string& line);

    Backend& clock_;
    std::FILE* out_;
    GetTrainingStateFn describe_;
    std::vector<TRN_ANSWER> pendingAnswers_;

    bool seenAny_ = false;
    int state_ = -1;
    std::string info_, bar_;
    int taskNo_ = -2, count_ = -1, target_ = -2;
    std::array<int, 6> elements_{};
    double taskStart_ = -1;  // the window's moment of showing the task seen last
    size_t answers_ = 0;

    std::vector<LevelPoint> levels_;
    std::vector<int> tasksPerLevel_;
    int levelCount_ = 0;
};

const char* StateName(int state);
