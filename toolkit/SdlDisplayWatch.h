#pragma once
// Noticing that the window system went away. On X11 the loss of the connection (the X server
// ended, or it dropped this program's connection: `xkill`) makes Xlib end the process at once,
// so nothing of what the user did could be kept. Watching a window's connection replaces that
// ending with a call of `lost`, after which every request to the X server does nothing; the
// backend then closes its forms the normal way without the screen. A request the X server
// refuses is said on the terminal instead of ending the process.
struct SDL_Window;

// Watches the connection of `window` (once per connection). False when the window system is not
// X11, or the connection cannot be watched.
bool WatchDisplayConnection(SDL_Window* window, void (*lost)(void* data), void* data);
