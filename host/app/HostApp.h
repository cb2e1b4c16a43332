#pragma once
// The interactive host: the therapist's window over the exercise module.
#include <string>
#include <vector>

#include "app/Options.h"

// Runs the window until the therapist closes it (or a signal ends the program); answers the
// program's exit code (session/ExitCodes.h). `programArgs` are the program's arguments, given
// again to the run from a staging folder. Errors are reported on standard error and, once the
// window is up, in the window.
int RunHostWindow(const HostOptions& options, const std::vector<std::string>& programArgs);
