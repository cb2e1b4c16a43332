#pragma once
// What the headless host sees of a training: it looks at the exercise window after every event
// and writes one line per change of the task state, of the centre text and of the bar message,
// one per task and per new target, one per recorded answer and per level decision. It only reads
// the window and its records; it never changes them. The same input and seed give the same lines.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Backend;
class TForm;

// How a training ended, as the window showed it.
enum class TrainingEnd { Running, MaterialFinished, LowestLevel, TimeOver, Stopped };

class TrainingObserver {
public:
    // out: where the trace goes (null: nothing is written, the summary data is still kept).
    TrainingObserver(Backend& clock, std::FILE* out) : clock_(clock), out_(out) {}

    // A new training in this window starts: everything seen so far is forgotten.
    void Begin(TForm* exerciseWindow);
    // Compares the window with what was seen last and writes the differences.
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
    TrainingEnd End() const;

private:
    std::string Time() const;
    void Write(const std::string& line);

    Backend& clock_;
    std::FILE* out_;
    TForm* window_ = nullptr;

    bool seenAny_ = false;
    int state_ = -1;
    std::string info_, bar_;
    int taskNo_ = -2, count_ = -1, target_ = -2;
    std::array<int, 6> elements_{};
    double taskStart_ = -1;  // the window's moment of showing the task seen last
    size_t answers_ = 0;
    char lastDecision_ = 0;

    std::vector<LevelPoint> levels_;
    std::vector<int> tasksPerLevel_;
    int levelCount_ = 0;
};

const char* StateName(int state);
