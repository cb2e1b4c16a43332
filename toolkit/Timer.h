#pragma once
#include <cstdint>

#include "toolkit/Controls.h"

class TApplication;

// Calls OnTimer every Interval milliseconds while Enabled. The timer registers with the
// application that exists when it is created and leaves it when destroyed; the application's
// message loop fires it. Becoming enabled, or a new interval while enabled, schedules the next
// tick at the backend's tick count + Interval; a tick that fires schedules the following one from
// the time it fired, so ticks missed while the thread was blocked come once, late.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return interval_; }  // milliseconds
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);

    TNotifyEvent OnTimer;

    // For the application: enabled with a positive interval.
    bool IsArmed() const { return enabled_ && interval_ > 0; }
    int64_t NextDue() const { return due_; }
    // Schedules the next tick at now + Interval, then calls OnTimer.
    void Fire(int64_t nowTick);
    // The application is being destroyed before the timer: forget it.
    void ApplicationGone() { app_ = nullptr; }

private:
    void Schedule();

    TApplication* app_ = nullptr;
    int interval_ = 1000;
    bool enabled_ = true;
    int64_t due_ = 0;
};
