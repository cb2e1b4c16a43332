/*
 * Registers a timer with the application for its lifetime and keeps its due tick current,
 * restarting the countdown when it is enabled or retimed.
 */
#include "toolkit/Timer.h"

#include "toolkit/Forms.h"

// ---------------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner), app_(Application) {
    if (app_) app_->RegisterTimer(this);
    Schedule();
}

TTimer::~TTimer() {
    if (app_) app_->UnregisterTimer(this);
}

void TTimer::Schedule() {
    Backend* b = app_ ? &app_->GetBackend() : CurrentBackendOrNull();
    due_ = (b ? b->TickMs() : 0) + interval_;
}

void TTimer::SetInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    if (enabled_) Schedule();
}

void TTimer::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (e) Schedule();
}

void TTimer::Fire(int64_t nowTick) {
    // Set before the handler runs, so a SetInterval or SetEnabled inside OnTimer can still replace
    // it.
    due_ = nowTick + interval_;
    if (OnTimer) OnTimer(this);
}
