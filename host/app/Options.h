#pragma once
// The interactive host's command line.
#include <cstdio>
#include <string>
#include <vector>

#include "session/Session.h"

struct HostOptions {
    int width = 0;  // --window WIDTHxHEIGHT; 0 = the exercise covers the whole screen
    int height = 0;
    SessionOptions session;          // --module, --material, --patient (a new name makes a new
                                     // patient), --store, --results
    bool start = false;              // begin a training as soon as the window is shown
    bool quitAfterTraining = false;  // end the program when that training is over
};

enum class ParseOutcome { Run, Help, Version, Error };

// Reads the options after the program name. On Error `error` holds one line naming the option
// and what is wrong with it.
ParseOutcome ParseHostOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error);

// One subcommand of the program ("export", "report", ...): its name, a one-line synopsis for the
// help text, and the function that runs it with the arguments after its name.
struct Subcommand {
    const char* name;
    const char* synopsis;
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
};

// The whole help text: every option and every subcommand of `subcommands`.
void PrintHelp(std::FILE* out, const std::vector<Subcommand>& subcommands);
