#include "toolkit/SdlDisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

struct Watch {
    Display* display = nullptr;
    void (*lost)(void*) = nullptr;
    void* data = nullptr;
};
Watch g_watch;

// Xlib's own message ("X connection to :0 broken") would stand beside the program's; the program
// says what happened itself.
int QuietIoError(Display*) {
    return 0;
}

// A request the X server refuses (an event sent to a window that another program has just
// closed, as when it asked for a selection and went away) is no reason to end the program: Xlib's
// default handler would exit at once, with the patient's training and the therapist's typing
// unsaved. Said on the terminal, and the program goes on.
int ReportProtocolError(Display*, XErrorEvent* e) {
    std::fprintf(stderr, "tolvamir: the X server refused a request (error %d, request %d.%d); going on\n",
                 e->error_code, e->request_code, e->minor_code);
    return 0;
}

// In place of Xlib's exit(1): the display is marked broken by Xlib already (further requests do
// nothing), so returning lets the program go on without it.
void ConnectionLost(Display* display, void*) {
    if (display == g_watch.display && g_watch.lost) g_watch.lost(g_watch.data);
}

}  // namespace

bool WatchDisplayConnection(SDL_Window* window, void (*lost)(void* data), void* data) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    if (!display) return false;
    const bool watched = g_watch.display == display;
    g_watch = {display, lost, data};
    if (!watched) {
        XSetIOErrorHandler(QuietIoError);
        XSetErrorHandler(ReportProtocolError);
        XSetIOErrorExitHandler(display, ConnectionLost, nullptr);
    }
    return true;
}
