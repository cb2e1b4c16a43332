#pragma once
// A request the X server refuses, made on the connection of an SDL window. Kept apart from the
// tests: Xlib's names (Screen, None, Bool) clash with the toolkit's.
struct SDL_Window;

// Sends an event to a window made and destroyed just before (the server answers BadWindow) and
// waits for the server's answer. False when the window system is not X11.
bool SendToAWindowThatIsGone(SDL_Window* window);
