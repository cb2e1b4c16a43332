#include "toolkit/SdlDisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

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
        XSetIOErrorExitHandler(display, ConnectionLost, nullptr);
    }
    return true;
}
