#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Backend.h"
#include "toolkit/Graphics.h"

struct SDL_Window;
union SDL_Event;
class TControl;
class SdlSoundDevice;

// The real screen through SDL2: one window per shown form, painted with the same rasters as the
// headless pictures, the real mouse and keyboard, the real clock and the real audio device.
//
// Only one SdlBackend may exist at a time (SDL's video state is global), and it must outlive the
// application and every form: destroy the application first. Everything runs on the thread that
// created it.
//
// Painting: every window keeps its form's picture (a FormFrame). Only the parts of the form that
// were invalidated are painted again, before the loop sleeps again, and only the parts whose
// pixels changed are sent to the window (SDL_UpdateWindowSurfaceRects). A loop with nothing
// happening never paints and never sends anything.
//
// Waiting: WaitAndDispatch sleeps in SDL_WaitEventTimeout until input arrives or the timer falls
// due, so an idle program uses next to no processor time. It also wakes when the sound device may
// close its audio device after a sound, so no audio thread runs while nothing plays.
class SdlBackend : public Backend {
public:
    // Full screen: the screen is the desktop of the first display; a maximized form covers it.
    SdlBackend();
    // A screen area of width x height at the desktop's top-left corner, for tests: ScreenWidth and
    // ScreenHeight answer that size and a maximized form fills it.
    SdlBackend(int width, int height);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    double Now() override;
    int64_t TickMs() override;
    // Real time passes by itself while a sound plays.
    void Block(int64_t ms) override {}
    SoundDevice& Sound() override;
    bool WaitAndDispatch(int64_t dueMs) override;
    void DispatchPending() override;
    void FormShown(TForm& form) override;
    void FormHidden(TForm& form) override;
    void FormDestroyed(TForm& form) override;
    void Invalidate(TForm& form, const TRect& area) override;
    void UpdateForm(TForm& form) override;
    void SetCursorHidden(bool hidden) override;
    int ScreenWidth() override { return screenWidth_; }
    int ScreenHeight() override { return screenHeight_; }
    int PixelsPerInch() override { return 96; }
    // The desktop's clipboard; characters the code page lacks arrive as '?'.
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& cp1250) override;

    // For tests and tools: the window showing a form (null when it has none), what that window
    // shows now (the form's painting with the hint on top; empty when it has shown nothing yet),
    // how many times a form was painted (a part of it or all), how many times a window was sent
    // pixels, and the rectangles the last sending covered.
    SDL_Window* WindowOf(const TForm& form) const;
    Raster Presented(const TForm& form) const;
    int RenderCount() const { return renderCount_; }
    int PresentCount() const { return presentCount_; }
    const std::vector<TRect>& LastPresented() const { return lastPresented_; }
    // The hint text shown now (CP1250; empty when none is shown).
    std::string ShownHint() const { return hint_.shown ? hint_.text : std::string(); }

    // How long the mouse must rest over a control before its hint appears.
    static constexpr int64_t kHintDelayMs = 800;

    // The window system went away while the program ran (the X server ended, or dropped the
    // program's connection). From then on nothing is shown: every shown form is asked to close the
    // normal way, as on SDL_QUIT (and so is a form shown afterwards), message boxes answer at once as their Cancel, No
    // or only button would, forms shown later get no window, and waiting sleeps in steps (a signal still arrives). The
    // program tells the user on its terminal.
    bool DisplayLost() const { return displayLost_; }

private:
    struct Window;

    void Init();
    Window* Find(const TForm& form) const;
    Window* FindById(uint32_t id) const;
    Window* Topmost() const;
    // Repaints what needs it: invalidated parts are painted, changed parts sent to the windows.
    void Refresh();
    // Paints what is invalid of the window and presents what changed.
    void RefreshWindow(Window& w);
    void Sync(Window& w);
    void Present(Window& w);
    Raster Compose(const Window& w) const;
    void Dispatch(const SDL_Event& e);
    void DispatchWindowEvent(const SDL_Event& e);
    // The date and time at which an input event with SDL's time stamp happened; an event older
    // than kOldestEventMs, or without a stamp, counts as happening now.
    double EventTime(uint32_t timestamp);
    static constexpr uint32_t kOldestEventMs = 60000;
    // The X server dates every input event itself, when it happens; SDL stamps it only when it
    // takes it from the connection, which is late by as long as this thread was busy (a word
    // played to its end, a picture decoded). The window system's own message about an event
    // (which SDL hands over just before the event) gives its date: NoteSystemEvent keeps it and
    // learns how the server's clock maps onto SDL's, and InputStamp answers the SDL time stamp the
    // event would have had if it had been taken at once (SDL's own when the server's is unknown).
    void NoteSystemEvent(const SDL_Event& e);
    uint32_t InputStamp(uint32_t timestamp);
    struct ServerTime {
        bool known = false;
        uint32_t serverMs = 0;  // the server's date of the last input event it told of
        uint32_t stamp = 0;     // SDL's stamp of that message
    } serverTime_;              // known until the event it dates takes it
    // SDL's milliseconds less the server's: the least difference seen, that of an event taken at
    // once (every other one was taken later than it happened).
    bool serverOffsetKnown_ = false;
    uint32_t serverOffset_ = 0;
    // The device of a mouse event: SDL's pseudo mouse of the touch screen, or a mouse.
    static InputDevice PointerDevice(uint32_t which);
    // The form that receives keys and text arriving in a window: the modal form while one is open.
    TForm* KeyTarget(uint32_t windowId) const;
    void RaiseModal();
    // Asks every shown form to close, the last shown first (SDL_QUIT). With `below` set: the modal
    // forms shown after it, then `below` itself (a close request to a window under a modal form).
    void CloseShownForms(TForm* below);
    // The next step of that closing; answers whether a form was asked.
    bool ContinueClosing();
    void FocusTopmost();
    // After the loss of the display: asks the shown forms to close, when no closing is under way.
    void NoticeDisplayLoss();
    bool AnswerMessageBox(BoxKind kind, const std::string& caption, const std::string& text, int buttons,
                          int& result) override;

    // Hints.
    void HintMoved(uint32_t windowId, int x, int y);
    void HintCancel();
    void HintDue();
    void DrawHint(Raster& target) const;

    int screenWidth_ = 0, screenHeight_ = 0;
    bool fullScreen_ = true;
    bool watchingDisplay_ = false;
    bool displayLost_ = false;  // set from inside Xlib, when it finds the connection gone
    bool dispatched_ = false;   // DispatchPending dispatched an event since the loop last waited
    std::unique_ptr<SdlSoundDevice> sound_;
    std::vector<std::unique_ptr<Window>> windows_;  // in the order the forms were last shown
    int renderCount_ = 0;
    int presentCount_ = 0;
    std::vector<TRect> lastPresented_;

    struct Closing {
        bool active = false;
        TForm* below = nullptr;
        TForm* waitingFor = nullptr;  // a modal form asked to close whose loop has not ended yet
        bool wake = false;            // a form was asked: the next wait returns at once
        std::vector<TForm*> asked;
    } closing_;

    struct Hint {
        bool armed = false;  // the mouse moved; at `due` the control under it gets its hint shown
        bool shown = false;
        uint32_t windowId = 0;
        int x = 0, y = 0;  // the pointer, in the window
        int64_t due = 0;
        std::string text;  // CP1250
    } hint_;
};

// The toolkit key code of an SDL key (keypad keys by their position, letters and digits as their
// upper-case ASCII code); 0 for keys the toolkit has no code for.
uint16_t SdlKeyToVirtualKey(int sdlKeycode, int sdlScancode);
