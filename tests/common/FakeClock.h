#pragma once
// Backends for tests that need the toolkit's clock but no real windows, input or sound.
#include <cstdint>

#include "toolkit/Backend.h"
#include "toolkit/Exception.h"

namespace tvxtest {

// A backend without windows or input: the form notifications do nothing, no input is ever
// pending, and the screen is 1024 x 768. A test derives from it and supplies the clock and the
// sound device.
class WindowlessBackend : public Backend {
public:
    void DispatchPending() override {}
    void FormShown(TForm&) override {}
    void FormHidden(TForm&) override {}
    void FormDestroyed(TForm&) override {}
    void Invalidate(TForm&, const TRect&) override {}
    void SetCursorHidden(bool) override {}
    int ScreenWidth() override { return 1024; }
    int ScreenHeight() override { return 768; }
};

// A backend that is only a settable clock: Now() answers `now` (days since 30 December 1899), the
// tick count stays at 0, asking for the sound device throws, and a waiting loop is told that
// nothing can wake it.
class FakeClock : public WindowlessBackend {
public:
    double now = 0;

    double Now() override { return now; }
    int64_t TickMs() override { return 0; }
    void Block(int64_t) override {}
    SoundDevice& Sound() override { throw Exception("no sound device in this test"); }
    bool WaitAndDispatch(int64_t) override { return false; }
};

}  // namespace tvxtest
