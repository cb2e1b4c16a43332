#include "session/Signals.h"

#include <signal.h>

namespace {

volatile sig_atomic_t g_signal = 0;
struct sigaction g_sdlTerm {};  // what handled SIGTERM before us (SDL's quit request)
struct sigaction g_sdlInt {};

void Forward(const struct sigaction& to, int sig) {
    if (to.sa_handler == SIG_DFL || to.sa_handler == SIG_IGN) return;
    if (to.sa_flags & SA_SIGINFO)
        to.sa_sigaction(sig, nullptr, nullptr);
    else
        to.sa_handler(sig);
}

void OnEndingSignal(int sig) {
    if (g_signal == 0) g_signal = sig;
    // SDL's handler only raises a flag that its event loop turns into SDL_QUIT. A hang-up takes the
    // same road as SIGTERM.
    Forward(sig == SIGINT ? g_sdlInt : g_sdlTerm, sig == SIGINT ? SIGINT : SIGTERM);
}

}  // namespace

void InstallEndingSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    // A signal the host was started with ignored (SIGINT of a background job, SIGHUP under nohup)
    // stays ignored.
    struct sigaction old {};
    sigaction(SIGTERM, &action, &g_sdlTerm);
    if (g_sdlTerm.sa_handler == SIG_IGN) sigaction(SIGTERM, &g_sdlTerm, nullptr);
    sigaction(SIGINT, &action, &g_sdlInt);
    if (g_sdlInt.sa_handler == SIG_IGN) sigaction(SIGINT, &g_sdlInt, nullptr);
    sigaction(SIGHUP, &action, &old);
    if (old.sa_handler == SIG_IGN) sigaction(SIGHUP, &old, nullptr);
}

int EndingSignal() {
    return g_signal;
}
