#pragma once
// What the host's exit code says. A script can tell a finished session from a refused command
// line and from the missing piece that kept the host from starting.
enum HostExit : int {
    kExitOk = 0,        // the host ran and ended normally
    kExitFailure = 1,   // an unexpected error (its message is on standard error)
    kExitUsage = 2,     // the command line was wrong (unknown option, bad value)
    kExitModule = 3,    // the exercise module could not be loaded
    kExitMaterial = 4,  // the material archive is missing or does not load
    kExitDisplay = 5,   // no screen could be opened, or the asked window does not fit on it
    kExitStore = 6,     // the results store could not be opened
    // Stopped by a signal (SIGTERM, SIGINT, SIGHUP): 128 + the signal's number, as a shell reports
    // a killed program, but only after the running training was closed and its record stored.
    kExitSignalBase = 128,
};
