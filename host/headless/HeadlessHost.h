#pragma once
// tevuno-host --headless: a training without a screen, on the toolkit's headless backend and its
// virtual clock. The module is loaded and driven as the interactive host drives it (its settings
// panel in a host form, ShowExerForm, the results callback); a simulated patient or a script
// answers through the window's own input. See the usage text for the options.

// argv holds every argument of the program, "--headless" among them. Answers the exit code of
// session/ExitCodes.h: the window host's for what the two share (the material, the module, the
// store), 2 for wrong options and refused settings, 1 for a training that failed.
int RunHeadless(int argc, char** argv);
