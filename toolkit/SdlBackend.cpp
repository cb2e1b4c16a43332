#include "toolkit/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

#include "toolkit/Controls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Forms.h"
#include "toolkit/SdlDisplayWatch.h"
#include "toolkit/SdlServerTime.h"
#include "toolkit/Sound.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Translate.h"

struct SdlBackend::Window {
    TForm* form = nullptr;
    SDL_Window* window = nullptr;
    uint32_t id = 0;
    FormFrame frame;            // the form's picture, painted again only where it was invalidated
    std::vector<TRect> unsent;  // parts of the frame that changed since they were last sent
    bool sendAll = true;        // the window must be sent its whole picture again
    TRect placed;               // the form bounds the window was last given
    std::string title;          // UTF-8
    bool borderless = false;
    bool fullscreen = false;
};

namespace {

std::string SdlError() {
    std::string out;
    Utf8ToCp1250(SDL_GetError(), out);
    return out;
}

// Input may arrive faster than it is handled; one round handles at most this many events so the
// timers and the painting are not starved.
constexpr int kEventsPerRound = 256;
// Without any window SDL cannot sleep in the window system's queue; the loop then sleeps in steps.
constexpr int64_t kWindowlessStepMs = 100;

TShiftState ShiftOfMods(Uint16 mod) {
    TShiftState s = 0;
    if (mod & KMOD_SHIFT) s |= ssShift;
    if (mod & KMOD_CTRL) s |= ssCtrl;
    if (mod & KMOD_ALT) s |= ssAlt;
    return s;
}

TShiftState ShiftOfButtons(Uint32 state) {
    TShiftState s = 0;
    if (state & SDL_BUTTON_LMASK) s |= ssLeft;
    if (state & SDL_BUTTON_RMASK) s |= ssRight;
    if (state & SDL_BUTTON_MMASK) s |= ssMiddle;
    return s;
}

bool ButtonOf(Uint8 sdlButton, TMouseButton& out) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            out = TMouseButton::mbLeft;
            return true;
        case SDL_BUTTON_RIGHT:
            out = TMouseButton::mbRight;
            return true;
        case SDL_BUTTON_MIDDLE:
            out = TMouseButton::mbMiddle;
            return true;
        default:
            return false;
    }
}

// Full screen is a request to the window manager; without one (a kiosk station, a bare X server)
// nobody grants it and the window would keep its first size while SDL paints for the whole
// display. So the window is first given the display's bounds by itself, which a bare X server
// applies at once, and then asks for full screen, which a window manager applies on top.
void EnterFullScreen(SDL_Window* window) {
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds;
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) display = -1;
    if (display >= 0) {
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool WantsBorderless(const TForm& f) {
    return f.BorderStyle() == TFormBorderStyle::bsNone || f.WindowState() == TWindowState::wsMaximized;
}

// Hints show when the application allows them and the control or one of its parents asks for them.
bool HintAllowed(const TControl* c) {
    if (Application && !Application->ShowHint()) return false;
    for (; c; c = c->Parent())
        if (c->ShowHint()) return true;
    return false;
}

std::vector<std::string> HintLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char ch : text) {
        if (ch == '\n')
            lines.emplace_back();
        else if (ch != '\r')
            lines.back() += ch;
    }
    return lines;
}

}  // namespace

namespace {
struct KeypadKey {
    SDL_Scancode position;
    uint16_t key;
};
// The keypad by position: its keys answer the same code whatever NumLock and the layout say.
constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_0, vkNumpad0},      {SDL_SCANCODE_KP_MULTIPLY, vkMultiply}, {SDL_SCANCODE_KP_PLUS, vkAdd},
    {SDL_SCANCODE_KP_MINUS, vkSubtract}, {SDL_SCANCODE_KP_DIVIDE, vkDivide},     {SDL_SCANCODE_KP_PERIOD, vkDecimal},
    {SDL_SCANCODE_KP_ENTER, vkReturn},
};

struct NamedKey {
    SDL_Keycode sdl;
    uint16_t key;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_ESCAPE, vkEscape}, {SDLK_PAUSE, vkPause},    {SDLK_RETURN, vkReturn}, {SDLK_SPACE, vkSpace},
    {SDLK_TAB, vkTab},       {SDLK_BACKSPACE, vkBack}, {SDLK_INSERT, vkInsert}, {SDLK_DELETE, vkDelete},
    {SDLK_HOME, vkHome},     {SDLK_END, vkEnd},        {SDLK_PAGEUP, vkPrior},  {SDLK_PAGEDOWN, vkNext},
    {SDLK_LEFT, vkLeft},     {SDLK_UP, vkUp},          {SDLK_RIGHT, vkRight},   {SDLK_DOWN, vkDown},
    {SDLK_LSHIFT, vkShift},  {SDLK_RSHIFT, vkShift},   {SDLK_LCTRL, vkControl}, {SDLK_RCTRL, vkControl},
    {SDLK_LALT, vkMenu},     {SDLK_RALT, vkMenu},
};
}  // namespace

uint16_t SdlKeyToVirtualKey(int sdlKeycode, int sdlScancode) {
    const auto sc = static_cast<SDL_Scancode>(sdlScancode);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<uint16_t>(vkNumpad0 + 1 + (sc - SDL_SCANCODE_KP_1));
    for (const KeypadKey& k : kKeypad)
        if (k.position == sc) return k.key;
    const SDL_Keycode k = sdlKeycode;
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint16_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint16_t>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<uint16_t>(vkF1 + (k - SDLK_F1));
    for (const NamedKey& n : kNamedKeys)
        if (n.sdl == k) return n.key;
    // A layout whose letter keys give other characters still names the letter of the position.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<uint16_t>('A' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<uint16_t>('1' + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_0) return '0';
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Construction

SdlBackend::SdlBackend() {
    Init();
}

SdlBackend::SdlBackend(int width, int height) : fullScreen_(false) {
    if (width < 1 || height < 1) throw Exception("Invalid screen size " + IntToStr(width) + " x " + IntToStr(height));
    screenWidth_ = width;
    screenHeight_ = height;
    Init();
}

void SdlBackend::Init() {
    // Ctrl+C and the session's signals end the process as usual, unless the program asked SDL for
    // its handlers before (the host does): then SIGINT and SIGTERM arrive as SDL_QUIT, which closes
    // the open forms the normal way (see Dispatch).
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_DEFAULT);
    // Closing a window is the form's business, not the end of the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A full-screen window stays when a dialog takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Every picture is made in memory already; copying it to the window needs no graphics driver
    // (and no driver threads). SDL_RENDER_DRIVER in the environment overrides this.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // ... and the window's own surface goes straight to the window system (shared memory on a
    // local X server) instead of through an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw Exception(Fmt(Tr("Cannot open the screen: %s"),
                            ForeignText(SdlError(), TrMark("the window system does not answer"))));
    // Without a display SDL falls back to drivers that show nothing and take no input; a program
    // that waits for the user there would wait forever. They serve only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw Exception(Tr("Cannot open the screen: no display found (DISPLAY is not set or not reachable)"));
    }
    if (fullScreen_) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            std::string reason = SdlError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            throw Exception(Fmt(Tr("Cannot read the screen size: %s"),
                                ForeignText(reason, TrMark("the window system does not answer"))));
        }
        screenWidth_ = mode.w;
        screenHeight_ = mode.h;
    }
    SDL_StartTextInput();
    // The window system's messages carry the dates of the input events (see NoteSystemEvent).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    sound_ = CreateSdlSoundDevice([this] { return TickMs(); });
}

SdlBackend::~SdlBackend() {
    if (CurrentBackendOrNull() == this) SetCurrentBackend(nullptr);
    if (displayLost_) {
        // SDL would hide each window first and wait for the X server to say it did, for ever; the
        // windows went with the server. What SDL holds goes with the process.
        windows_.clear();
        sound_.reset();
        return;
    }
    for (auto& w : windows_)
        if (w->window) SDL_DestroyWindow(w->window);
    windows_.clear();
    sound_.reset();
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Only SDL_Quit lets go of the session bus connection the video subsystem opened.
    SDL_Quit();
}

SoundDevice& SdlBackend::Sound() {
    return *sound_;
}

// ---------------------------------------------------------------------------------------------
// Clock

double SdlBackend::Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double localSeconds =
        static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff) + static_cast<double>(ms % 1000) / 1000.0;
    return DateTimeFromUnix(localSeconds);
}

int64_t SdlBackend::TickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// Windows

SdlBackend::Window* SdlBackend::Find(const TForm& form) const {
    for (const auto& w : windows_)
        if (w->form == &form) return w.get();
    return nullptr;
}

SdlBackend::Window* SdlBackend::FindById(uint32_t id) const {
    for (const auto& w : windows_)
        if (w->id == id) return w.get();
    return nullptr;
}

SdlBackend::Window* SdlBackend::Topmost() const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if ((*it)->form->Visible()) return it->get();
    return nullptr;
}

SDL_Window* SdlBackend::WindowOf(const TForm& form) const {
    Window* w = Find(form);
    return w ? w->window : nullptr;
}

void SdlBackend::FormShown(TForm& form) {
    if (displayLost_) return;
    Window* w = Find(form);
    if (!w) {
        auto made = std::make_unique<Window>();
        made->form = &form;
        made->placed = form.BoundsRect();
        made->title = Cp1250ToUtf8(form.Caption());
        made->borderless = WantsBorderless(form);
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (made->borderless) flags |= SDL_WINDOW_BORDERLESS;
        made->window = SDL_CreateWindow(made->title.c_str(), form.Left(), form.Top(), std::max(form.Width(), 1),
                                        std::max(form.Height(), 1), flags);
        if (!made->window) {
            if (displayLost_) return;
            throw Exception(Fmt(Tr("Cannot create a window: %s"),
                                ForeignText(SdlError(), TrMark("the window system does not answer"))));
        }
        if (!watchingDisplay_)
            watchingDisplay_ = WatchDisplayConnection(
                made->window, [](void* backend) { static_cast<SdlBackend*>(backend)->displayLost_ = true; }, this);
        if (fullScreen_ && form.WindowState() == TWindowState::wsMaximized) {
            EnterFullScreen(made->window);
            made->fullscreen = true;
        }
        made->id = SDL_GetWindowID(made->window);
        windows_.push_back(std::move(made));
        w = windows_.back().get();
    } else {
        // The last shown is the topmost.
        auto it = std::find_if(windows_.begin(), windows_.end(), [w](const auto& p) { return p.get() == w; });
        std::rotate(it, it + 1, windows_.end());
        Sync(*w);
    }
    if (form.IsModal()) {
        // Window managers keep a modal dialog above the window it belongs to.
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (it->get() != w && (*it)->form->Visible()) {
                SDL_SetWindowModalFor(w->window, (*it)->window);
                break;
            }
    }
    SDL_ShowWindow(w->window);
    SDL_RaiseWindow(w->window);
    w->frame.InvalidateAll();
    w->sendAll = true;
}

void SdlBackend::FormHidden(TForm& form) {
    Window* w = Find(form);
    if (!w) return;
    if (hint_.windowId == w->id) HintCancel();
    if (displayLost_) return;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    SDL_HideWindow(w->window);
    if (!focus || focus == w->window) FocusTopmost();
}

void SdlBackend::FormDestroyed(TForm& form) {
    if (closing_.waitingFor == &form) closing_.waitingFor = nullptr;
    std::erase(closing_.asked, &form);
    if (closing_.below == &form) closing_ = Closing{};
    Window* w = Find(form);
    if (!w) return;
    if (hint_.windowId == w->id) HintCancel();
    if (!displayLost_) SDL_DestroyWindow(w->window);  // it went with the X server otherwise (see ~SdlBackend)
    windows_.erase(std::find_if(windows_.begin(), windows_.end(), [w](const auto& p) { return p.get() == w; }));
}

void SdlBackend::FocusTopmost() {
    // Without a window manager nobody else hands the keyboard to the window left on top.
    if (Window* top = Topmost()) {
        SDL_RaiseWindow(top->window);
        SDL_SetWindowInputFocus(top->window);
    }
}

void SdlBackend::Invalidate(TForm& form, const TRect& area) {
    if (Window* w = Find(form)) w->frame.Invalidate(area);
}

std::string SdlBackend::ClipboardText() {
    std::string out;
    if (char* utf8 = SDL_GetClipboardText()) {
        Utf8ToCp1250(utf8, out);
        SDL_free(utf8);
    }
    return out;
}

void SdlBackend::SetClipboardText(const std::string& cp1250) {
    SDL_SetClipboardText(Cp1250ToUtf8(cp1250).c_str());
}

void SdlBackend::SetCursorHidden(bool hidden) {
    SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

// Gives the window the form's bounds, border and caption when they changed since last time.
void SdlBackend::Sync(Window& w) {
    const TForm& f = *w.form;
    const bool fullscreen = fullScreen_ && f.WindowState() == TWindowState::wsMaximized;
    if (fullscreen != w.fullscreen) {
        if (fullscreen)
            EnterFullScreen(w.window);
        else
            SDL_SetWindowFullscreen(w.window, 0);
        w.fullscreen = fullscreen;
    }
    const bool borderless = WantsBorderless(f);
    if (borderless != w.borderless) {
        SDL_SetWindowBordered(w.window, borderless ? SDL_FALSE : SDL_TRUE);
        w.borderless = borderless;
    }
    const TRect b = f.BoundsRect();
    if (b.Width() != w.placed.Width() || b.Height() != w.placed.Height())
        SDL_SetWindowSize(w.window, std::max(b.Width(), 1), std::max(b.Height(), 1));
    if (b.Left != w.placed.Left || b.Top != w.placed.Top) SDL_SetWindowPosition(w.window, b.Left, b.Top);
    w.placed = b;
    std::string title = Cp1250ToUtf8(f.Caption());
    if (title != w.title) {
        SDL_SetWindowTitle(w.window, title.c_str());
        w.title = std::move(title);
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

void SdlBackend::Refresh() {
    if (displayLost_) return;
    // By index: painting can add nothing, but a form's painting must not keep an iterator alive.
    for (size_t i = 0; i < windows_.size(); ++i) RefreshWindow(*windows_[i]);
}

void SdlBackend::RefreshWindow(Window& w) {
    // A control that asks for an update while the form paints is painted by that painting.
    if (!w.form->Visible() || w.frame.Painting()) return;
    if (w.frame.Dirty()) {
        Sync(w);
        const std::vector<TRect> changed = w.frame.Update(*w.form);
        ++renderCount_;
        w.unsent.insert(w.unsent.end(), changed.begin(), changed.end());
    }
    if (w.sendAll || !w.unsent.empty()) Present(w);
}

void SdlBackend::UpdateForm(TForm& form) {
    if (displayLost_) return;
    if (Window* w = Find(form)) RefreshWindow(*w);
}

Raster SdlBackend::Compose(const Window& w) const {
    Raster out = w.frame.Pixels();
    if (hint_.shown && hint_.windowId == w.id && !out.Empty()) DrawHint(out);
    return out;
}

Raster SdlBackend::Presented(const TForm& form) const {
    Window* w = Find(form);
    return w ? Compose(*w) : Raster();
}

void SdlBackend::Present(Window& w) {
    const Raster& frame = w.frame.Pixels();
    if (frame.Empty()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface)
        throw Exception(Fmt(Tr("Cannot paint into a window: %s"),
                            ForeignText(SdlError(), TrMark("the window system does not answer"))));
    // The hint lies over the form's picture; while it shows, the window gets the whole picture.
    const bool withHint = hint_.shown && hint_.windowId == w.id;
    const bool all = w.sendAll || withHint;
    Raster composed;
    const Raster& picture = withHint ? (composed = Compose(w)) : frame;
    const TRect bounds = TRect{0, 0, surface->w, surface->h}.Intersect({0, 0, frame.Width(), frame.Height()});
    std::vector<SDL_Rect> rects;
    auto add = [&rects](const TRect& r) {
        if (!r.IsEmpty()) rects.push_back({r.Left, r.Top, r.Width(), r.Height()});
    };
    if (all) {
        // Whatever the window shows beyond the form (a window manager made it larger) is the form's colour.
        if (surface->w > frame.Width() || surface->h > frame.Height()) {
            const uint32_t back = ColorToArgb(w.form->Color());
            SDL_FillRect(surface, nullptr,
                         SDL_MapRGB(surface->format, (back >> 16) & 0xFF, (back >> 8) & 0xFF, back & 0xFF));
        }
        add(bounds);
    } else {
        for (const TRect& r : w.unsent) add(r.Intersect(bounds));
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        throw Exception(Fmt(Tr("Cannot paint into a window: %s"),
                            ForeignText(SdlError(), TrMark("the window system does not answer"))));
    const Uint32 format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    for (const SDL_Rect& r : rects) {
        const uint32_t* from = picture.Row(r.y) + r.x;
        auto* to = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(r.y) * surface->pitch +
                   static_cast<size_t>(r.x) * 4;
        if (direct) {
            // The frame's 0xAARRGGBB pixels are the window's own layout (its top byte unused).
            for (int y = 0; y < r.h; ++y)
                std::memcpy(to + static_cast<size_t>(y) * surface->pitch,
                            from + static_cast<size_t>(y) * picture.Width(), static_cast<size_t>(r.w) * 4);
        } else {
            to = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(r.y) * surface->pitch +
                 static_cast<size_t>(r.x) * surface->format->BytesPerPixel;
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, picture.Width() * 4, format, to,
                              surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    w.unsent.clear();
    w.sendAll = false;
    lastPresented_.clear();
    for (const SDL_Rect& r : rects) lastPresented_.push_back({r.x, r.y, r.x + r.w, r.y + r.h});
    if (rects.empty()) return;
    if (SDL_UpdateWindowSurfaceRects(w.window, rects.data(), static_cast<int>(rects.size())) != 0) {
        if (displayLost_) return;
        throw Exception(Fmt(Tr("Cannot paint into a window: %s"),
                            ForeignText(SdlError(), TrMark("the window system does not answer"))));
    }
    ++presentCount_;
}

// ---------------------------------------------------------------------------------------------
// The loop

void SdlBackend::NoticeDisplayLoss() {
    // Also a form shown after the loss (a dialog opened as a training ended) is asked to close.
    if (!displayLost_ || closing_.active || !Application || Application->VisibleForms().empty()) return;
    HintCancel();
    CloseShownForms(nullptr);
}

bool SdlBackend::AnswerMessageBox(BoxKind, const std::string&, const std::string&, int buttons, int& result) {
    if (!displayLost_) return false;
    // Nobody can see the box: it answers as closing it would.
    result = (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : (buttons & mbOK) ? mrOk : mrCancel;
    return true;
}

void SdlBackend::DispatchPending() {
    NoticeDisplayLoss();
    ContinueClosing();
    SDL_Event e;
    for (int n = 0; n < kEventsPerRound && SDL_PollEvent(&e); ++n) {
        Dispatch(e);
        dispatched_ = true;
    }
    NoticeDisplayLoss();
    if (hint_.armed && TickMs() >= hint_.due) HintDue();
    if (sound_->IdleCloseInMs() == 0) sound_->CloseIfSilent();
    Refresh();
}

bool SdlBackend::WaitAndDispatch(int64_t dueMs) {
    NoticeDisplayLoss();
    ContinueClosing();
    if (std::exchange(closing_.wake, false)) return true;
    Refresh();
    // An event dispatched since the last wait may have ended what the caller waits for (a click
    // read in one round with its press gives a modal form its result): the caller looks first.
    if (std::exchange(dispatched_, false)) return true;
    for (;;) {
        NoticeDisplayLoss();
        if (displayLost_) {
            // Without a display only a quit request (a signal) can still arrive.
            if (std::exchange(closing_.wake, false)) return true;
            const int64_t now = TickMs();
            if (dueMs >= 0 && now >= dueMs) return true;
            SDL_Delay(static_cast<Uint32>(dueMs < 0 ? kWindowlessStepMs
                                                    : std::clamp<int64_t>(dueMs - now, 1, kWindowlessStepMs)));
            SDL_Event e;
            if (SDL_PollEvent(&e)) Dispatch(e);
            return true;
        }
        const int64_t now = TickMs();
        if (dueMs >= 0 && now >= dueMs) return true;
        if (hint_.armed && now >= hint_.due) {
            HintDue();
            Refresh();
            continue;
        }
        const int64_t soundIn = sound_->IdleCloseInMs();
        if (soundIn == 0) {
            sound_->CloseIfSilent();
            continue;
        }
        int64_t wake = dueMs;
        if (hint_.armed && (wake < 0 || hint_.due < wake)) wake = hint_.due;
        if (soundIn > 0 && (wake < 0 || now + soundIn < wake)) wake = now + soundIn;
        SDL_Event e;
        int got;
        if (windows_.empty()) {
            // SDL would poll every millisecond; nothing but a quit request can arrive anyway.
            const int64_t step = wake < 0 ? kWindowlessStepMs : std::min(wake - now, kWindowlessStepMs);
            SDL_Delay(static_cast<Uint32>(std::max<int64_t>(step, 1)));
            got = SDL_PollEvent(&e);
        } else if (wake < 0) {
            got = SDL_WaitEvent(&e);
            if (!got) SDL_Delay(10);  // an error of the event queue must not become a busy loop
        } else {
            got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(wake - now, INT_MAX)));
        }
        if (got) {
            Dispatch(e);
            return true;
        }
    }
}

TForm* SdlBackend::KeyTarget(uint32_t windowId) const {
    // Other windows are disabled while a modal form is open, so the keyboard belongs to it.
    if (TForm* modal = Application ? Application->ModalForm() : nullptr)
        if (modal->Visible() && Find(*modal)) return modal;
    if (Window* w = FindById(windowId))
        if (w->form->Visible()) return w->form;
    Window* top = Topmost();
    return top ? top->form : nullptr;
}

void SdlBackend::RaiseModal() {
    TForm* modal = Application ? Application->ModalForm() : nullptr;
    if (!modal) return;
    if (Window* m = Find(*modal)) {
        SDL_RaiseWindow(m->window);
        SDL_SetWindowInputFocus(m->window);
    }
}

double SdlBackend::EventTime(uint32_t timestamp) {
    // SDL stamps an event with its millisecond count when the event entered the queue. How long
    // ago that was, on the count's own clock, dates the event on ours. A stamp from the future or
    // from longer ago than a minute (none, or a count that wrapped) stands for now.
    const double now = Now();
    const uint32_t ago = SDL_GetTicks() - timestamp;
    if (timestamp == 0 || ago > kOldestEventMs) return now;
    return now - static_cast<double>(ago) / 86400000.0;
}

void SdlBackend::NoteSystemEvent(const SDL_Event& e) {
    uint32_t serverMs = 0;
    if (!ServerTimeOfInput(e, serverMs)) return;
    // The server counts milliseconds in 32 bits, as SDL does: differences wrap alike.
    const uint32_t offset = e.common.timestamp - serverMs;
    if (!serverOffsetKnown_ || static_cast<int32_t>(offset - serverOffset_) < 0) {
        serverOffset_ = offset;
        serverOffsetKnown_ = true;
    }
    serverTime_ = ServerTime{true, serverMs, e.common.timestamp};
}

uint32_t SdlBackend::InputStamp(uint32_t timestamp) {
    // The message and the event it tells of are queued in one go, so their stamps are (nearly)
    // the same; an event without such a message keeps SDL's stamp. A message dates one event.
    if (!std::exchange(serverTime_.known, false) || !serverOffsetKnown_ || timestamp - serverTime_.stamp > 1)
        return timestamp;
    const uint32_t stamp = serverTime_.serverMs + serverOffset_;
    // Never later than SDL took it.
    return static_cast<int32_t>(timestamp - stamp) < 0 ? timestamp : stamp;
}

Backend::InputDevice SdlBackend::PointerDevice(uint32_t which) {
    // A touch screen's touches arrive as mouse events of this pseudo mouse.
    return which == SDL_TOUCH_MOUSEID ? InputDevice::Touch : InputDevice::Mouse;
}

void SdlBackend::Dispatch(const SDL_Event& e) {
    // A handler may open a nested loop, close or destroy forms: every event looks its window up
    // afresh and nothing about a window is kept across a handler call.
    switch (e.type) {
        case SDL_QUIT:
            CloseShownForms(nullptr);
            break;
        case SDL_SYSWMEVENT:
            NoteSystemEvent(e);
            break;
        case SDL_WINDOWEVENT:
            DispatchWindowEvent(e);
            break;
        case SDL_MOUSEMOTION: {
            Window* w = FindById(e.motion.windowID);
            if (!w) break;
            HintMoved(w->id, e.motion.x, e.motion.y);
            const DeliveringInput input(*this, PointerDevice(e.motion.which),
                                        EventTime(InputStamp(e.common.timestamp)));
            w->form->DispatchMouseMove(e.motion.x, e.motion.y,
                                       ShiftOfMods(SDL_GetModState()) | ShiftOfButtons(e.motion.state));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            Window* w = FindById(e.button.windowID);
            TMouseButton button;
            if (!w || !ButtonOf(e.button.button, button)) break;
            HintCancel();
            TForm* form = w->form;
            if (Application && Application->ModalForm() && Application->ModalForm() != form) {
                if (e.type == SDL_MOUSEBUTTONDOWN) RaiseModal();
                break;
            }
            TShiftState shift = ShiftOfMods(SDL_GetModState()) | ShiftOfButtons(SDL_GetMouseState(nullptr, nullptr));
            const DeliveringInput input(*this, PointerDevice(e.button.which),
                                        EventTime(InputStamp(e.common.timestamp)));
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                if (e.button.clicks >= 2) shift |= ssDouble;
                form->DispatchMouseDown(e.button.x, e.button.y, button, shift);
            } else {
                form->DispatchMouseUp(e.button.x, e.button.y, button, shift);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            Window* w = FindById(e.wheel.windowID);
            if (!w) break;
            HintCancel();
            const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            const DeliveringInput input(*this, PointerDevice(e.wheel.which), EventTime(InputStamp(e.common.timestamp)));
            w->form->DispatchMouseWheel(
                e.wheel.mouseX, e.wheel.mouseY, notches,
                ShiftOfMods(SDL_GetModState()) | ShiftOfButtons(SDL_GetMouseState(nullptr, nullptr)));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint16_t key = SdlKeyToVirtualKey(e.key.keysym.sym, e.key.keysym.scancode);
            if (key == 0) break;
            TForm* form = KeyTarget(e.key.windowID);
            if (!form) break;
            if (e.type == SDL_KEYDOWN) HintCancel();
            const TShiftState shift = ShiftOfMods(e.key.keysym.mod);
            const DeliveringInput input(*this, InputDevice::Keyboard, EventTime(InputStamp(e.common.timestamp)));
            if (e.type == SDL_KEYDOWN)
                form->DispatchKeyDown(key, shift);
            else
                form->DispatchKeyUp(key, shift);
            break;
        }
        case SDL_TEXTINPUT: {
            TForm* form = KeyTarget(e.text.windowID);
            if (!form) break;
            std::string text;
            Utf8ToCp1250(e.text.text, text);  // characters the code page lacks arrive as '?'
            const DeliveringInput input(*this, InputDevice::Keyboard, EventTime(InputStamp(e.common.timestamp)));
            form->DispatchText(text);
            break;
        }
        default:
            break;
    }
}

void SdlBackend::CloseShownForms(TForm* below) {
    closing_ = Closing{};
    closing_.active = true;
    closing_.below = below;
    ContinueClosing();
}

bool SdlBackend::ContinueClosing() {
    if (!closing_.active || !Application) return false;
    // A modal form asked to close ends its loop and runs its OnClose as the loop unwinds; the
    // forms under it are asked only after that, when the loop around it runs again.
    if (closing_.waitingFor && closing_.waitingFor->IsModal()) return false;
    closing_.waitingFor = nullptr;
    auto asked = [&](TForm* f) {
        return std::find(closing_.asked.begin(), closing_.asked.end(), f) != closing_.asked.end();
    };
    bool any = false;
    for (;;) {
        const std::vector<TForm*> shown = Application->VisibleForms();
        auto first = shown.begin();
        if (closing_.below) {
            first = std::find(shown.begin(), shown.end(), closing_.below);
            if (first != shown.end()) ++first;
        }
        TForm* next = nullptr;
        for (auto it = first; it != shown.end(); ++it)
            if (!asked(*it) && (!closing_.below || (*it)->IsModal())) next = *it;
        if (!next && closing_.below && !asked(closing_.below) &&
            std::find(shown.begin(), shown.end(), closing_.below) != shown.end())
            next = closing_.below;
        if (!next) {
            // Everything was asked: the closing is over (a wake still pending stays).
            const bool wake = closing_.wake;
            closing_ = Closing{};
            closing_.wake = wake;
            return any;
        }
        closing_.asked.push_back(next);
        any = true;
        // The loop that called in must look at the form before it waits for the next event.
        closing_.wake = true;
        if (next->IsModal()) {
            closing_.waitingFor = next;
            next->Close();
            return true;
        }
        next->Close();
    }
}

void SdlBackend::DispatchWindowEvent(const SDL_Event& e) {
    Window* w = FindById(e.window.windowID);
    if (!w) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            w->sendAll = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (hint_.windowId == w->id) HintCancel();
            break;
        case SDL_WINDOWEVENT_CLOSE: {
            TForm* form = w->form;
            if (Application && Application->ModalForm() && Application->ModalForm() != form) {
                CloseShownForms(form);
                break;
            }
            form->Close();
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Hints

void SdlBackend::HintMoved(uint32_t windowId, int x, int y) {
    if (hint_.shown) HintCancel();
    hint_.armed = true;
    hint_.windowId = windowId;
    hint_.x = x;
    hint_.y = y;
    hint_.due = TickMs() + kHintDelayMs;
}

void SdlBackend::HintCancel() {
    if (hint_.shown)
        if (Window* w = FindById(hint_.windowId)) w->sendAll = true;
    hint_.armed = false;
    hint_.shown = false;
    hint_.text.clear();
}

void SdlBackend::HintDue() {
    hint_.armed = false;
    Window* w = FindById(hint_.windowId);
    if (!w || !w->form->Visible() || w->form->Popup()) return;
    if (Application && Application->ModalForm() && Application->ModalForm() != w->form) return;
    TControl* c = w->form->ControlAtPos(hint_.x, hint_.y);
    if (!c || c->Hint().empty() || !HintAllowed(c)) return;
    hint_.text = c->Hint();
    hint_.shown = true;
    w->sendAll = true;
}

void SdlBackend::DrawHint(Raster& target) const {
    constexpr int kPad = 3;     // pixels between the frame and the text
    constexpr int kBelow = 20;  // the box starts below the pointer, clear of the arrow
    const std::vector<std::string> lines = HintLines(hint_.text);
    TCanvas c(target);
    c.Font.SetColor(clInfoText);
    const int lineHeight = c.TextHeight("Ag");
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, c.TextWidth(line));
    const int w = textWidth + 2 * kPad + 2;
    const int h = lineHeight * static_cast<int>(lines.size()) + 2 * kPad;
    int x = std::min(hint_.x, target.Width() - w);
    int y = hint_.y + kBelow;
    if (y + h > target.Height()) y = hint_.y - h - 2;
    x = std::max(x, 0);
    y = std::max(y, 0);
    const TRect box{x, y, x + w, y + h};
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clInfoBk;
    c.FillRect(box);
    c.Brush.Color = clBlack;
    c.FrameRect(box);
    c.Brush.Style = TBrushStyle::bsClear;
    for (size_t i = 0; i < lines.size(); ++i)
        c.TextOut(x + kPad + 1, y + kPad + static_cast<int>(i) * lineHeight, lines[i]);
}
