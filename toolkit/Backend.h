#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/Types.h"

class SoundDevice;
class TForm;
struct _FcConfig;

// What the toolkit needs from outside its own tree: a clock, a sound device, windows and input.
// The headless backend drives a virtual clock for tests; the SDL2 backend uses the real clock and a
// real window. Nothing outside a backend reads a clock.
class Backend {
public:
    Backend() = default;
    virtual ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // The local date and time as days since 30 December 1899 (the fraction is the time of day).
    virtual double Now() = 0;
    // A monotonic millisecond count; timers are scheduled on it.
    virtual int64_t TickMs() = 0;
    // The user-interface thread is blocked for ms milliseconds (a synchronous sound). No timer fires
    // meanwhile; ticks that fell due are delivered once, late, afterwards.
    virtual void Block(int64_t ms) = 0;

    // The one sound device of the process.
    virtual SoundDevice& Sound() = 0;

    // Waits until input arrives or the tick count reaches dueMs (-1: no timer is due), then
    // delivers what arrived. Returns false when there is nothing that could ever wake the loop
    // (only the headless backend can know this; it then prevents a hang).
    virtual bool WaitAndDispatch(int64_t dueMs) = 0;
    // Delivers input that has already arrived without waiting.
    virtual void DispatchPending() = 0;

    // Windows: a form became visible, was hidden, or a part of it (form coordinates; it may reach
    // beyond the form) needs painting again.
    virtual void FormShown(TForm& form) = 0;
    virtual void FormHidden(TForm& form) = 0;
    virtual void FormDestroyed(TForm& form) = 0;
    virtual void Invalidate(TForm& form, const TRect& area) = 0;
    // What was invalidated of a shown form painted and on the screen now, before the loop runs
    // again: the thread may block next (a synchronous sound) and the user must see the form as it
    // stands meanwhile. A backend without a screen paints only what a test already watches.
    virtual void UpdateForm(TForm& form) {}
    // The mouse cursor hidden (true) or shown over every window.
    virtual void SetCursorHidden(bool hidden) = 0;

    // Screen metrics the screen object reports.
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    virtual int PixelsPerInch() { return 96; }

    // Message boxes. The headless backend answers them through its test responder; a backend
    // that returns false here lets the toolkit show its own modal dialog form instead.
    enum class BoxKind { Plain, Error, Information, Confirmation };
    virtual bool AnswerMessageBox(BoxKind kind, const std::string& caption, const std::string& text, int buttons,
                                  int& result) {
        return false;
    }

    // The clipboard's text (CP1250). This base keeps it for the process alone (the headless
    // backend, tests); the SDL2 backend uses the desktop's clipboard.
    virtual std::string ClipboardText() { return clipboard_; }
    virtual void SetClipboardText(const std::string& cp1250) { clipboard_ = cp1250; }

    // The input event whose handlers run now: where it came from, and the moment it happened as a
    // date and time on this backend's clock (as Now() answers it). A person's click that waited in
    // the queue while the thread was busy (a word being played) happened before its handlers
    // run: the SDL2 backend gives the event's own time stamp. The headless backend's events
    // happen when they are delivered, on the virtual clock. Outside the delivery of an input
    // event: device None and the time Now().
    enum class InputDevice { None, Mouse, Touch, Keyboard };
    struct InputEvent {
        InputDevice device = InputDevice::None;
        double time = 0.0;
    };
    InputEvent CurrentInput();

    // The fontconfig configuration the first copy of the toolkit to need one while this backend
    // was current loaded (null before). A module's copy of the toolkit adopts a host's backend and
    // takes a reference to this one instead of reading every configuration file and font cache a
    // second time. The backend holds a reference of its own, which it gives back with `release`
    // when it is destroyed (fontconfig's own function: the copy that set it may be unloaded first).
    _FcConfig* FontConfiguration() const { return fontConfiguration_; }
    void SetFontConfiguration(_FcConfig* referenced, void (*release)(_FcConfig*));

private:
    friend class DeliveringInput;
    std::string clipboard_;
    _FcConfig* fontConfiguration_ = nullptr;
    void (*releaseFontConfiguration_)(_FcConfig*) = nullptr;
    bool delivering_ = false;
    InputEvent input_;
};

// While it lives, the backend's CurrentInput answers this event; a delivery nested in it (a
// modal loop opened by a handler) gives the outer event back when it ends. Backends and the test
// helpers that inject input hold one around each delivery.
class DeliveringInput {
public:
    DeliveringInput(Backend& backend, Backend::InputDevice device, double time);
    ~DeliveringInput();
    DeliveringInput(const DeliveringInput&) = delete;
    DeliveringInput& operator=(const DeliveringInput&) = delete;

private:
    Backend& backend_;
    bool savedDelivering_;
    Backend::InputEvent saved_;
};

// The backend of this copy of the toolkit. A module that adopts a host's application adopts the
// host's backend with it.
Backend& CurrentBackend();
Backend* CurrentBackendOrNull();
void SetCurrentBackend(Backend* backend);
