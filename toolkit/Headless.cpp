/*
 * Runs toolkit loops against a millisecond counter, tick_, which moves by explicit calls instead
 * of real time. Scheduled actions wait in an unsorted list, and RunDueActions picks the earliest
 * whose tick has come. WaitAndDispatch jumps to the nearest due point and runs the actions due
 * there, while AdvanceMs steps through the due points up to a fixed end and fires the Application
 * timers as well. Message boxes are answered at once and recorded.
 */
#include "toolkit/Headless.h"

#include <algorithm>

#include "toolkit/Exception.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

HeadlessBackend::HeadlessBackend() : start_(EncodeDate(2026, 12, 22) + EncodeTime(9, 0, 0, 0)), sound_(*this) {}

double HeadlessBackend::Now() { return start_ + static_cast<double>(tick_) / 86400000.0; }

// Spends time without running anything; actions passed over wait for the next dispatch.
void HeadlessBackend::Block(int64_t ms) {
    if (ms > 0) tick_ += ms;
}

void HeadlessBackend::MoveClockTo(int64_t tick) {
    if (tick <= tick_) return;
    if (tick > limit_)
        throw Exception("The virtual clock reached its limit: the loop would wait past " + IntToStr(limit_) + " ms");
    tick_ = tick;
}

void HeadlessBackend::Schedule(int64_t atTick, std::function<void()> action) {
    actions_.push_back({atTick, seq_++, std::move(action)});
}

int64_t HeadlessBackend::NextActionTick() const {
    int64_t best = -1;
    for (const Action& a : actions_)
        if (best < 0 || a.at < best) best = a.at;
    return best;
}

bool HeadlessBackend::RunDueActions() {
    bool ran = false;
    for (;;) {
        auto it = std::min_element(actions_.begin(), actions_.end(), [](const Action& a, const Action& b) {
            // The sequence number keeps actions for the same tick in the order they were
            // scheduled.
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        if (it == actions_.end() || it->at > tick_) return ran;
        // Taken out of the list before the call, because the action may call Schedule, which can
        // reallocate actions_ and invalidate the iterator.
        std::function<void()> run = std::move(it->run);
        actions_.erase(it);
        ran = true;
        run();
    }
}

void HeadlessBackend::DispatchPending() { RunDueActions(); }

bool HeadlessBackend::WaitAndDispatch(int64_t dueMs) {
    int64_t next = NextActionTick();
    // Minus one means nothing is due; if it stays so, the clock does not move and the caller gets
    // false.
    int64_t target = -1;
    if (dueMs >= 0) target = dueMs;
    if (next >= 0 && (target < 0 || next < target)) target = next;
    if (target < 0) return false;
    MoveClockTo(target);
    RunDueActions();
    return true;
}

void HeadlessBackend::AdvanceMs(int64_t ms) {
    // From tick 100, 50 ms with an action at 120 and a timer at 130 stops at 120, 130 and 150.
    int64_t end = tick_ + (ms > 0 ? ms : 0);
    for (;;) {
        RunDueActions();
        if (Application) Application->FireDueTimers();
        int64_t due = Application ? Application->NextTimerDue() : -1;
        int64_t next = NextActionTick();
        if (next >= 0 && (due < 0 || next < due)) due = next;
        if (due < 0 || due > end) break;
        // Something fell due while the handlers ran, so go round again at the same tick.
        if (due <= tick_) continue;
        MoveClockTo(due);
    }
    MoveClockTo(end);
    RunDueActions();
    if (Application) Application->FireDueTimers();
}

void HeadlessBackend::FormShown(TForm& form) {
    if (std::find(shown_.begin(), shown_.end(), &form) == shown_.end()) shown_.push_back(&form);
    if (OnFormShown) OnFormShown(form);
}

void HeadlessBackend::FormHidden(TForm& form) { shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end()); }

void HeadlessBackend::FormDestroyed(TForm& form) { FormHidden(form); }

bool HeadlessBackend::AnswerMessageBox(BoxKind kind, const std::string& caption, const std::string& text, int buttons,
                                       int& result) {
    if (!answers_.empty()) {
        result = answers_.front();
        answers_.erase(answers_.begin());
    } else {
        result = mrCancel;
        const std::pair<unsigned, int> order[] = {{mbOK, mrOk},       {mbYes, mrYes},     {mbCancel, mrCancel}, {mbNo, mrNo},
                                                  {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore}};
        // Yes and No together give mrYes; with none of these buttons mrCancel stands.
        for (auto [button, answer] : order)
            if (static_cast<unsigned>(buttons) & button) {
                result = answer;
                break;
            }
    }
    boxes_.push_back({kind, caption, text, buttons, result});
    return true;
}
