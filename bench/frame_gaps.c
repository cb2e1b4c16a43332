// Preloaded into the window host (LD_PRELOAD) by bench/window_frozen.sh: the time the program's
// thread spends between two waits for the next event is one frame's work (the event loop waits,
// and never spins, whenever it has nothing to do). The longest such time since the program
// started measuring (TVX_FRAME_SKIP_MS after its first wait) is written to TVX_FRAME_LOG as
// "longest_ms N frames N" each time it grows. Nothing of the program is changed: the calls go to
// SDL as always.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

union SDL_Event;

static double g_first = -1, g_returned = -1, g_longest = 0, g_skip = 0;
static long g_frames = 0;

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void Entered(void) {
    const double now = NowMs();
    if (g_first < 0) {
        g_first = now;
        const char* skip = getenv("TVX_FRAME_SKIP_MS");
        g_skip = skip ? atof(skip) : 0;
    }
    if (g_returned < 0 || now - g_first < g_skip) return;
    ++g_frames;
    const double busy = now - g_returned;
    if (busy <= g_longest) return;
    g_longest = busy;
    const char* log = getenv("TVX_FRAME_LOG");
    if (!log) return;
    const int fd = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    char line[80];
    const int n = snprintf(line, sizeof line, "longest_ms %.1f frames %ld\n", g_longest, g_frames);
    if (n > 0 && write(fd, line, (size_t)n) < 0) {
        // A figure that cannot be written is missing from the report, which says so.
    }
    close(fd);
}

static void* Next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

int SDL_WaitEvent(union SDL_Event* e) {
    int (*wait)(union SDL_Event*) = NULL;
    void* symbol = Next("SDL_WaitEvent");
    memcpy(&wait, &symbol, sizeof wait);
    Entered();
    const int got = wait ? wait(e) : 0;
    g_returned = NowMs();
    return got;
}

int SDL_WaitEventTimeout(union SDL_Event* e, int timeout) {
    int (*wait)(union SDL_Event*, int) = NULL;
    void* symbol = Next("SDL_WaitEventTimeout");
    memcpy(&wait, &symbol, sizeof wait);
    Entered();
    const int got = wait ? wait(e, timeout) : 0;
    g_returned = NowMs();
    return got;
}
