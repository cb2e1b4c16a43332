/*
 * Moves an X server's time stamp between SDL system messages and a plain number: one function
 * reads it out of the XEvent inside the message, the other builds a message the first can read.
 * Without SDL's X11 driver both answer false and leave their output untouched.
 */
#include "toolkit/SdlServerTime.h"

#include <SDL_syswm.h>

bool ServerTimeOfInput(const SDL_Event& e, uint32_t& serverMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // The type is checked first because the event is a union and syswm is only meaningful for this
    // type.
    const SDL_SysWMmsg* msg = e.type == SDL_SYSWMEVENT ? e.syswm.msg : nullptr;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = msg->msg.x11.event;
    switch (x.type) {
        case ButtonPress:
        case ButtonRelease:
            serverMs = static_cast<uint32_t>(x.xbutton.time);
            return true;
        case KeyPress:
        case KeyRelease:
            serverMs = static_cast<uint32_t>(x.xkey.time);
            return true;
        case MotionNotify:
            serverMs = static_cast<uint32_t>(x.xmotion.time);
            return true;
        default:
            return false;
    }
#else
    (void)e;
    (void)serverMs;
    return false;
#endif
}

bool MakeServerInputMessage(bool key, uint32_t serverMs, SDL_Event& e) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL copies the message when the event is queued, so one place serves every call.
    static SDL_SysWMmsg msg;
    // The event built below only points at this static message, so a later call overwrites what an
    // earlier event still refers to.
    msg = SDL_SysWMmsg{};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    XEvent& x = msg.msg.x11.event;
    x = XEvent{};
    if (key) {
        x.type = KeyPress;
        x.xkey.time = serverMs;
    } else {
        x.type = ButtonPress;
        x.xbutton.time = serverMs;
        x.xbutton.button = 1;
    }
    e = SDL_Event{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;
    return true;
#else
    (void)key;
    (void)serverMs;
    (void)e;
    return false;
#endif
}
