#pragma once
// The window system's own date of an input event, from the message SDL hands over about it
// (SDL_SYSWMEVENT, once enabled). Kept apart from the backend: the window system's headers name
// things (Screen, Time, KeyPress) that the toolkit names too.
#include <SDL.h>

#include <cstdint>

// When `e` is the window system's message about a pointer or key event that carries its date,
// answers true and the server's milliseconds (a 32-bit count, wrapping as SDL's does).
bool ServerTimeOfInput(const SDL_Event& e, uint32_t& serverMs);

// For tests: the window system's message about a press of the first mouse button (or of a key, with
// `key`) that the server dated `serverMs`, as SDL hands it over. False where SDL has no such
// messages (no X11 video driver).
bool MakeServerInputMessage(bool key, uint32_t serverMs, SDL_Event& e);
