#pragma once
// The signals that end a program with a window (the host, tevuno-material): SIGTERM (stop), SIGINT
// (Ctrl+C) and SIGHUP (the session ends). None of them ends the process at once: the SDL backend
// turns SIGTERM and SIGINT into a request to close every open form, so a running training's
// exercise window closes the normal way and the module delivers its record, which the host stores
// before it exits, and the material page keeps a take under way. SIGHUP is led the same way.

// Call after the SDL backend has started with SDL's signal handlers allowed (SDL installs its
// handlers then). Handlers already in place are chained, not replaced.
void InstallEndingSignals();

// The number of the first ending signal received, or 0.
int EndingSignal();
