// Preloaded into a program (LD_PRELOAD) by bench/store.sh: the first time the program puts a
// window's picture on the screen it ends at once, with exit code 0 when that worked, so that the
// program's running time is the time from its start to its first painted window. Nothing of the
// program is changed: the call goes to SDL as always, and the program ends after it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
#include <unistd.h>

struct SDL_Window;
struct SDL_Rect;

int SDL_UpdateWindowSurfaceRects(struct SDL_Window* window, const struct SDL_Rect* rects, int count) {
    int (*present)(struct SDL_Window*, const struct SDL_Rect*, int) = NULL;
    void* symbol = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    memcpy(&present, &symbol, sizeof present);  // a function's address as dlsym answers it
    const int result = present ? present(window, rects, count) : -1;
    _exit(result == 0 ? 0 : 1);
}
