#pragma once
// What an exit code says, the same for every program of the system: tevuno-host and its
// subcommands, the headless host, tevuno-material and tvxpack. A script can tell a finished run
// from a refused command line and from the missing piece that kept a program from starting; a
// program uses only the codes that can happen to it. `--help` prints ExitCodeTable(), and the
// README shows the same table (a test compares them).
//
// Header only, so that the tools, which link nothing of the host, share it.
#include <string>

#include "toolkit/Translate.h"

enum HostExit : int {
    kExitOk = 0,        // the program ran and ended normally
    kExitFailure = 1,   // an error while working, or a check that found problems (the messages say which)
    kExitUsage = 2,     // the command line was wrong (unknown option, bad value, a file it names unusable)
    kExitModule = 3,    // the exercise module could not be loaded
    kExitMaterial = 4,  // the material archive is missing, cannot be read or does not load
    kExitDisplay = 5,   // no screen could be opened, the asked window does not fit on it, or it went away
    kExitStore = 6,     // the results store could not be opened or used
    // Stopped by a signal (SIGTERM, SIGINT, SIGHUP): 128 + the signal's number, as a shell reports
    // a killed program, but only after the running training was closed and its record stored.
    kExitSignalBase = 128,
};

struct ExitCodeMeaning {
    const char* code;  // as a person reads it: "0", ..., "128+N"
    const char* meaning;
};

inline constexpr ExitCodeMeaning kExitCodeMeanings[] = {
    {"0", TrMark("done")},
    {"1", TrMark("an error while working, or a check that found problems (the messages say which)")},
    {"2", TrMark("a wrong command line: an unknown option, a bad value, a file it names that cannot be used")},
    {"3", TrMark("the exercise module is missing or cannot be loaded")},
    {"4", TrMark("the material archive is missing, cannot be read or does not load")},
    {"5", TrMark("no screen, the asked window does not fit on it, or the screen went away while it ran")},
    {"6", TrMark("the results store cannot be opened or used")},
    {"128+N", TrMark("stopped by signal N, after the running training was closed and stored")},
};

// The table as --help prints it, in the language of the messages: a heading, then one line per code.
inline std::string ExitCodeTable() {
    std::string text = Tr("Exit codes (the same for every program: tevuno-host, tevuno-material, tvxpack):\n");
    for (const ExitCodeMeaning& m : kExitCodeMeanings) {
        std::string code = m.code;
        code.resize(7, ' ');
        text += "  " + code + Tr(m.meaning) + "\n";
    }
    return text;
}
