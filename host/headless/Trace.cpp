/*
 * Writes a training's course as time-stamped lines by comparing snapshots. Each Observe first
 * writes the answers queued since the last one, then fetches the module's state and compares it
 * with the remembered fields, which it updates as it writes. The order inside Observe matters,
 * because the check for a new target needs the state of the previous round. Alongside the text it
 * gathers the level points and task counts, also when there is no output file.
 */
#include "headless/Trace.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <iterator>

#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"

// Numbers without a case, such as 13 or 20, give "unknown". The results are string literals, so
// the caller may keep the pointer and must not free it.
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

// A zero-terminated text field of a record.
template <size_t N>
std::string Text(const char (&field)[N]) {
    // strnlen stops at the field's size, so a field filled to its last byte without a terminating
    // zero is not read past its end.
    return std::string(field, strnlen(field, N));
}

// Record texts are CP1250 while the trace is UTF-8. The quotes make an empty text visible as "".
std::string Quoted(const std::string& cp1250) {
    return "\"" + Cp1250ToUtf8(cp1250) + "\"";
}

std::string Seconds3(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", seconds);
    return buf;
}

}  // namespace

// Splits the virtual tick count: 3725042 ms becomes 01:02:05.042. The hours are not wrapped at 24.
std::string TrainingObserver::Time() const {
    const int64_t ms = clock_.TickMs();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64, ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return buf;
}

// Without an output file the line is dropped here, so callers need not check for one.
void TrainingObserver::Write(const std::string& line) {
    if (out_) std::fprintf(out_, "%s %s\n", Time().c_str(), line.c_str());
}

// Each line of a longer text gets its own time stamp. A newline at the end adds no empty line and
// an empty text writes nothing, but an empty line in the middle is kept as a bare stamp.
void TrainingObserver::Line(const std::string& utf8) {
    size_t start = 0;
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        Write(utf8.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? utf8.size() : end + 1;
    }
}

// Resets only what Observe compares against, to values that make the next snapshot count as new.
// The level points and tasks per level are kept, so they add up over the trainings watched by one
// observer.
void TrainingObserver::Begin() {
    pendingAnswers_.clear();
    seenAny_ = false;
    state_ = -1;
    info_.clear();
    bar_.clear();
    taskNo_ = -2;
    count_ = -1;
    target_ = -2;
    elements_.fill(-1);
    answers_ = 0;
    taskStart_ = -1;
}

void TrainingObserver::Observe() {
    // Answers first: they are what the last input or tick produced.
    std::vector<TRN_ANSWER> answers;
    // The swap empties the queue for the next round, while the local list stays available to the
    // level check further down.
    answers.swap(pendingAnswers_);
    for (const TRN_ANSWER& a : answers) {
        const int tile = a.chosenTile;
        // Tiles are 0-based in the record and 1-based in the trace. A chosenTile outside the tiles
        // gets no word; -1 would read "tile 0".
        std::string line = "answer tile " + std::to_string(tile + 1);
        if (tile >= 0 && tile < TRN_ANSWER_TILES) line += ":" + Cp1250ToUtf8(Text(a.tileWords[tile]));
        line += a.correct ? " right" : " wrong";
        if (a.timedOut) line += ", timed out";
        // reactionTime is a fraction of a day, hence the factor 86400: 0.00003 becomes 2.592 s.
        line += ", reaction " + Seconds3(a.reactionTime * 86400.0) + " (" + std::to_string(a.reactionMs) +
                " ms from the end of the word), level " + std::to_string(a.levelPosition);
        if (a.replays) line += ", replays " + std::to_string(a.replays);
        Write(line);
    }

    TRN_STATE st{};
    st.size = sizeof st;
    // A missing or failing state function, a record smaller than expected, or nothing shown ends
    // the round here. The answers are already written by then, and the remembered fields stay as
    // they were, so the next good snapshot is compared with the last good one.
    if (!describe_ || describe_(&st) != 0 || st.size < sizeof st || !st.shown) return;
    levelCount_ = st.levelCount;
    // One entry more than there are levels, because the index is the 1-based level. The table only
    // grows, and the counts in it survive the resize.
    if (tasksPerLevel_.size() < static_cast<size_t>(levelCount_) + 1)
        tasksPerLevel_.resize(static_cast<size_t>(levelCount_) + 1, 0);

    // A negative count would turn into a huge number in the cast and hide a fall in the comparison
    // below.
    const size_t segmentAnswers = static_cast<size_t>(std::max(0, st.segmentAnswers));
    // A fall in the count, say from 5 to 0, in a round that brought no answer is what marks the
    // judgement.
    if (answers.empty() && segmentAnswers < answers_) {
        // The segment was judged: its answers went into a segment record.
        const char decision = static_cast<char>(st.levelDecision);
        const char* what = decision == 'N'   ? "harder"
                           : decision == 'P' ? "easier"
                           : decision == 'C' ? "same level"
                                             : "none";
        // A decision of zero is written as "-", since a zero character would cut the line short
        // when it is printed as a C string.
        Write(std::string("level decision ") + (decision ? decision : '-') + " (" + what + "), level now " +
              std::to_string(st.levelPosition));
    }
    answers_ = segmentAnswers;

    // The task on screen and its target.
    // A task is new when the window shows one (it notes the moment); its tiles may also change
    // within a task when found pictures are replaced.
    const bool shownNow = st.taskShownTime != taskStart_;
    const bool newTask = shownNow || st.setId != taskNo_ || st.tileCount != count_ ||
                         !std::equal(elements_.begin(), elements_.end(), std::begin(st.tileElements));
    // Every entry into the waiting state (except from a pause) presents a target, maybe the same.
    const bool presented = st.state == 0 && state_ != 0 && state_ != 1;
    // The remembered task is updated only inside this block. A task that appears in another state,
    // such as the start-up instruction, therefore still counts as new once the window waits for an
    // answer. Going from state 9 to 0 with the same target writes a target line, going from 1 to 0
    // does not.
    if (st.tileCount > 0 && st.state == 0 && (newTask || st.targetTile != target_ || presented)) {
        const int level = st.levelPosition;
        auto word = [&st](int k) { return Cp1250ToUtf8(Text(st.tileWords[k])); };
        std::string line;
        if (newTask) {
            line = "task level " + std::to_string(level) + " set " +
                   (st.setId >= 0 ? std::to_string(st.setId) : std::string("-")) + " tiles";
            for (int k = 0; k < st.tileCount && k < TRN_STATE_TILES; ++k)
                line += " " + std::to_string(k + 1) + ":" + word(k);
            line += " target ";
            // Only a task the window has just shown counts for the summary. Tiles replaced within
            // a task also write a task line, but add no level point and no task.
            if (shownNow) {
                levels_.push_back({static_cast<double>(clock_.TickMs()) / 1000.0, level});
                // A level outside 1 to levelCount_ keeps its point but is not counted; the table
                // was sized above to hold index levelCount_.
                if (level >= 1 && level <= levelCount_) ++tasksPerLevel_[static_cast<size_t>(level)];
            }
        } else {
            line = "target ";
        }
        if (st.targetTile >= 0 && st.targetTile < TRN_STATE_TILES)
            line += std::to_string(st.targetTile + 1) + ":" + word(st.targetTile);
        Write(line);
        taskNo_ = st.setId;
        count_ = st.tileCount;
        target_ = st.targetTile;
        taskStart_ = st.taskShownTime;
        // This copy goes by the length of the record's array, the comparison above by that of
        // elements_, so the two arrays must keep the same size.
        std::copy(std::begin(st.tileElements), std::end(st.tileElements), elements_.begin());
    }

    // The state, the centre text and the bar message.
    const std::string info = Text(st.infoText);
    const std::string bar = Text(st.barText);
    // The countdown is not compared: it is written as it stands when something else changes, but
    // its ticking alone gives no line.
    if (!seenAny_ || st.state != state_ || info != info_ || bar != bar_) {
        std::string line = "state " + std::to_string(st.state) + " (" + StateName(st.state) + ") countdown " +
                           std::to_string(st.countdown);
        if (!seenAny_ || info != info_) line += " | info " + Quoted(info);
        if (!seenAny_ || bar != bar_) line += " | bar " + Quoted(bar);
        Write(line);
        // Set only now, because the target check above needs the state of the previous round.
        state_ = st.state;
        info_ = info;
        bar_ = bar;
        seenAny_ = true;
    }
}
