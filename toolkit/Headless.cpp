/*
 * Drives timers, scheduled actions, painting and message boxes from a tick counter instead of real
 * time. Waiting means moving that counter to the next due tick and running the actions due by
 * then. Painting happens on request: a form gets a frame at its first UpdateFrame, and until then
 * invalidating it only raises a counter. What UpdateForm paints in between is kept aside until
 * UpdateFrame collects it.
 */
#include "toolkit/Headless.h"

#include <algorithm>

#include "toolkit/Exception.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

HeadlessBackend::HeadlessBackend() : start_(EncodeDate(2026, 12, 22) + EncodeTime(9, 0, 0, 0)), sound_(*this) {}

// A date-time counts days, so ticks are divided by the milliseconds in a day: tick 43200000 adds
// 0.5, twelve hours.
double HeadlessBackend::Now() {
    return start_ + static_cast<double>(tick_) / 86400000.0;
}

// Moves the clock without running what falls due meanwhile; that waits for the next dispatch. The
// time limit is not checked here.
void HeadlessBackend::Block(int64_t ms) {
    if (ms > 0) tick_ += ms;
}

// The clock never goes back, and a tick past the limit throws before the clock has moved. Reaching
// the limit exactly is allowed.
void HeadlessBackend::MoveClockTo(int64_t tick) {
    if (tick <= tick_) return;
    if (tick > limit_)
        throw Exception("The virtual clock reached its limit: the loop would wait past " + IntToStr(limit_) + " ms");
    tick_ = tick;
}

void HeadlessBackend::Schedule(int64_t atTick, std::function<void()> action) {
    // The sequence number keeps actions of the same tick in the order they were scheduled.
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
        // The search starts afresh after each action, since an action may add others; one added
        // for the current tick still runs in this call.
        auto it = std::min_element(actions_.begin(), actions_.end(), [](const Action& a, const Action& b) {
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        if (it == actions_.end() || it->at > tick_) return ran;
        // Taken out of the list before it is called: the action may schedule more, which can move
        // the list's storage, or enter a loop that comes back here and would run it a second time.
        std::function<void()> run = std::move(it->run);
        actions_.erase(it);
        ran = true;
        run();
    }
}

void HeadlessBackend::DispatchPending() {
    RunDueActions();
}

// A negative dueMs means no timer is waiting. With dueMs 500 and an action at 300 the clock goes
// to 300. Timers are not fired here; false means there was nothing to wait for.
bool HeadlessBackend::WaitAndDispatch(int64_t dueMs) {
    int64_t next = NextActionTick();
    int64_t target = -1;
    if (dueMs >= 0) target = dueMs;
    if (next >= 0 && (target < 0 || next < target)) target = next;
    if (target < 0) return false;
    MoveClockTo(target);
    RunDueActions();
    return true;
}

void HeadlessBackend::AdvanceMs(int64_t ms) {
    int64_t end = tick_ + (ms > 0 ? ms : 0);
    for (;;) {
        RunDueActions();
        if (Application) Application->FireDueTimers();
        int64_t due = Application ? Application->NextTimerDue() : -1;
        int64_t next = NextActionTick();
        if (next >= 0 && (due < 0 || next < due)) due = next;
        if (due < 0 || due > end) break;
        // Already due, perhaps because an action moved the clock: go round again and run it
        // without waiting.
        if (due <= tick_) continue;
        MoveClockTo(due);
    }
    // Does nothing if an action has already taken the clock past the end.
    MoveClockTo(end);
    RunDueActions();
    if (Application) Application->FireDueTimers();
}

void HeadlessBackend::Invalidate(TForm& form, const TRect& area) {
    ++invalidations_;
    if (auto it = frames_.find(&form); it != frames_.end()) it->second->Invalidate(area);
}

std::vector<TRect> HeadlessBackend::UpdateFrame(TForm& form) {
    std::unique_ptr<FormFrame>& frame = frames_[&form];
    if (!frame) frame = std::make_unique<FormFrame>();
    std::vector<TRect> changed = frame->Update(form);
    if (auto shown = shownChanges_.find(&form); shown != shownChanges_.end()) {
        // The earlier changes go in front, so the answer follows the order of painting, and they
        // are dropped once answered.
        changed.insert(changed.begin(), shown->second.begin(), shown->second.end());
        shownChanges_.erase(shown);
    }
    return changed;
}

void HeadlessBackend::UpdateForm(TForm& form) {
    auto it = frames_.find(&form);
    // Skips a form nobody watches, one with nothing to paint, and one in the middle of painting,
    // which must not be entered again.
    if (it == frames_.end() || it->second->Painting() || !it->second->Dirty()) return;
    const std::vector<TRect> changed = it->second->Update(form);
    std::vector<TRect>& shown = shownChanges_[&form];
    shown.insert(shown.end(), changed.begin(), changed.end());
}

bool HeadlessBackend::Unpainted(const TForm& form) const {
    auto it = frames_.find(&form);
    return it != frames_.end() && it->second->Dirty();
}

const Raster& HeadlessBackend::Frame(TForm& form) {
    // The changed rectangles are discarded here, so a later UpdateFrame will not report them.
    UpdateFrame(form);
    return frames_[&form]->Pixels();
}

std::vector<TRect> HeadlessBackend::LastPainted(const TForm& form) const {
    auto it = frames_.find(&form);
    return it == frames_.end() ? std::vector<TRect>() : it->second->LastPainted();
}

void HeadlessBackend::FormShown(TForm& form) {
    if (auto it = frames_.find(&form); it != frames_.end()) it->second->InvalidateAll();
    if (std::find(shown_.begin(), shown_.end(), &form) == shown_.end()) shown_.push_back(&form);
    if (OnFormShown) OnFormShown(form);
}

void HeadlessBackend::FormHidden(TForm& form) {
    shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
}

void HeadlessBackend::FormDestroyed(TForm& form) {
    // The maps are keyed by address: an entry left behind would be taken over by a later form
    // created at the same place.
    FormHidden(form);
    frames_.erase(&form);
    shownChanges_.erase(&form);
}

bool HeadlessBackend::AnswerMessageBox(BoxKind kind, const std::string& caption, const std::string& text, int buttons,
                                       int& result) {
    if (holdNextBoxMs_ > 0) {
        const int64_t ms = holdNextBoxMs_;
        // Reset before time advances, because an action run meanwhile may open a box of its own,
        // which must not be held too. Such an inner box also takes the first queued answer and is
        // recorded before this one.
        holdNextBoxMs_ = 0;
        AdvanceMs(ms);
    }
    if (!answers_.empty()) {
        result = answers_.front();
        answers_.erase(answers_.begin());
    } else {
        // Stays the answer when none of the listed buttons is present. No with Cancel also gives
        // mrCancel, as Cancel comes earlier in the order.
        result = mrCancel;
        const std::pair<unsigned, int> order[] = {{mbOK, mrOk},        {mbYes, mrYes},     {mbCancel, mrCancel},
                                                  {mbNo, mrNo},        {mbAbort, mrAbort}, {mbRetry, mrRetry},
                                                  {mbIgnore, mrIgnore}};
        for (auto [button, answer] : order)
            if (static_cast<unsigned>(buttons) & button) {
                result = answer;
                break;
            }
    }
    boxes_.push_back({kind, caption, text, buttons, result});
    return true;
}
