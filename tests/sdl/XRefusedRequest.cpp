/*
 * Provokes an X error on SDL's own connection, so the installed Xlib error handler runs before the
 * call returns.
 */
#include "tests/sdl/XRefusedRequest.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

bool SendToAWindowThatIsGone(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const ::Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(display, gone, False, 0, &event);
    // Xlib buffers requests; this round trip flushes them, and False keeps queued events for SDL.
    XSync(display, False);
    return true;
}
