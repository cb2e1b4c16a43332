#include "headless/Trace.h"

#include <cinttypes>
#include <cmath>

#include "controlbar/Untcontrolpanel.h"
#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "window/Tolvamirprobe.h"

const char* StateName(int state) {
    switch (state) {
        case 0:
            return "waiting for an answer";
        case 1:
            return "paused";
        case 2:
            return "feedback";
        case 3:
            return "feedback, analysis";
        case 4:
            return "end of task";
        case 5:
            return "answer chosen";
        case 6:
            return "showing the right answer";
        case 7:
            return "reaction time out";
        case 8:
            return "stopping";
        case 9:
            return "after a right answer";
        case 10:
            return "after the time out";
        case 11:
            return "start-up instruction";
        case 12:
            return "training time over";
        case 15:
            return "level-change message";
        case 21:
            return "after a wrong answer";
        case 22:
            return "after a wrong answer, analysis";
        default:
            return "unknown";
    }
}

namespace {

// The exercise window behind the module's form pointer: the module's own class, read with the
// header it was built from.
TolvamirWindowProbe Window(TForm* form) {
    return TolvamirWindowProbe(*static_cast<TTolvamirMainForm*>(form));
}

int PositionOfLevel(const CTolvamir& engine, int level) {
    const auto& mapping = engine.material.mapping;
    for (size_t i = 0; i < mapping.size(); ++i)
        if (mapping[i].level == level) return static_cast<int>(i);
    return 0;
}

std::string Quoted(const std::string& cp1250) {
    return "\"" + Cp1250ToUtf8(cp1250) + "\"";
}

std::string Seconds3(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", seconds);
    return buf;
}

}  // namespace

std::string TrainingObserver::Time() const {
    const int64_t ms = clock_.TickMs();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64, ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return buf;
}

void TrainingObserver::Write(const std::string& line) {
    if (out_) std::fprintf(out_, "%s %s\n", Time().c_str(), line.c_str());
}

void TrainingObserver::Line(const std::string& utf8) {
    size_t start = 0;
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        Write(utf8.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? utf8.size() : end + 1;
    }
}

void TrainingObserver::Begin(TForm* window) {
    window_ = window;
    seenAny_ = false;
    state_ = -1;
    info_.clear();
    bar_.clear();
    taskNo_ = -2;
    count_ = -1;
    target_ = -2;
    elements_.fill(-1);
    answers_ = 0;
    lastDecision_ = 0;
    taskStart_ = -1;
}

TrainingEnd TrainingObserver::End() const {
    const std::string info = Cp1250ToUtf8(info_);
    if (info == "KONIEC TRENINGU") {
        if (lastDecision_ == 'N') return TrainingEnd::MaterialFinished;
        if (lastDecision_ == 'P') return TrainingEnd::LowestLevel;
    }
    if (info == "MINĄŁ CZAS TRENINGU") return TrainingEnd::TimeOver;
    return TrainingEnd::Stopped;
}

void TrainingObserver::Observe() {
    if (!window_ || !window_->Visible()) return;
    const TolvamirWindowProbe w = Window(window_);
    const CTolvamir& engine = w.engine;
    const CCwiczenie& x = engine.exercise;
    levelCount_ = static_cast<int>(engine.material.mapping.size());
    if (tasksPerLevel_.size() < static_cast<size_t>(levelCount_) + 1)
        tasksPerLevel_.resize(static_cast<size_t>(levelCount_) + 1, 0);

    // Answers first: they are what the last input or tick produced.
    if (engine.answers.size() > answers_) {
        for (size_t i = answers_; i < engine.answers.size(); ++i) {
            const CWyniki& a = engine.answers[i];
            // The tile the answer was taken from, and what the record says of it.
            const int tile = x.cursorCol;
            std::string line = "answer tile " + std::to_string(tile + 1);
            if (tile >= 0 && tile < 6) line += ":" + Cp1250ToUtf8(x.captions[static_cast<size_t>(tile)]);
            line += a.isCorrect ? " right" : " wrong";
            if (a.timedOut) line += ", timed out";
            line += ", reaction " + Seconds3(a.reactionTime * 86400.0) + ", level " + std::to_string(a.levelNumber);
            if (a.plays) line += ", replays " + std::to_string(a.plays);
            Write(line);
        }
    } else if (engine.answers.size() < answers_) {
        // The segment was judged: its answers went into a segment record.
        lastDecision_ = static_cast<char>(engine.levelChange);
        const char* what = lastDecision_ == 'N'   ? "harder"
                           : lastDecision_ == 'P' ? "easier"
                           : lastDecision_ == 'C' ? "same level"
                                                  : "none";
        Write(std::string("level decision ") + (lastDecision_ ? lastDecision_ : '-') + " (" + what + "), level now " +
              std::to_string(PositionOfLevel(engine, engine.settings.level) + 1));
    }
    answers_ = engine.answers.size();

    // The task on screen and its target.
    // A task is new when the window shows one (it notes the moment); its tiles may also change
    // within a task when found pictures are replaced.
    const bool shownNow = w.taskStartTime != taskStart_;
    const bool newTask = shownNow || x.taskNo != taskNo_ || x.count != count_ ||
                         !std::equal(elements_.begin(), elements_.end(), x.elements.begin());
    // Every entry into the waiting state (except from a pause) presents a target, maybe the same.
    const int state = static_cast<int>(x.state);
    const bool presented = state == 0 && state_ != 0 && state_ != 1;
    if (x.count > 0 && state == 0 && (newTask || x.target != target_ || presented)) {
        const int level = PositionOfLevel(engine, engine.settings.level) + 1;
        std::string line;
        if (newTask) {
            line = "task level " + std::to_string(level) + " set " +
                   (x.taskNo >= 0 ? std::to_string(x.taskNo) : std::string("-")) + " tiles";
            for (int k = 0; k < x.count; ++k)
                line += " " + std::to_string(k + 1) + ":" + Cp1250ToUtf8(x.captions[static_cast<size_t>(k)]);
            line += " target ";
            if (shownNow) {
                levels_.push_back({static_cast<double>(clock_.TickMs()) / 1000.0, level});
                if (level >= 1 && level <= levelCount_) ++tasksPerLevel_[static_cast<size_t>(level)];
            }
        } else {
            line = "target ";
        }
        if (x.target >= 0 && x.target < 6)
            line += std::to_string(x.target + 1) + ":" + Cp1250ToUtf8(x.captions[static_cast<size_t>(x.target)]);
        Write(line);
        taskNo_ = x.taskNo;
        count_ = x.count;
        target_ = x.target;
        taskStart_ = w.taskStartTime;
        std::copy(x.elements.begin(), x.elements.end(), elements_.begin());
    }

    // The state, the centre text and the bar message.
    const std::string info = w.LInfo ? w.LInfo->Caption() : std::string();
    std::string bar;
    if (w.controlPanel && w.controlPanel->messageLabel && w.controlPanel->messageLabel->Visible())
        bar = w.controlPanel->messageLabel->Caption();
    if (!seenAny_ || state != state_ || info != info_ || bar != bar_) {
        std::string line =
            "state " + std::to_string(state) + " (" + StateName(state) + ") countdown " + std::to_string(x.countdown);
        if (!seenAny_ || info != info_) line += " | info " + Quoted(info);
        if (!seenAny_ || bar != bar_) line += " | bar " + Quoted(bar);
        Write(line);
        state_ = state;
        info_ = info;
        bar_ = bar;
        seenAny_ = true;
    }
}
