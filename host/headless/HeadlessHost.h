#pragma once
// tevuno-host --headless: a training without a screen, on the toolkit's headless backend and its
// virtual clock. The module is loaded and driven as the interactive host drives it (its settings
// panel in a host form, ShowExerForm, the results callback); a simulated patient or a script
// answers through the window's own input. See the usage text for the options.

// argv holds every argument of the program, "--headless" among them. Answers the exit code: 0
// done, 1 the module or the training failed, 2 wrong options.
int RunHeadless(int argc, char** argv);
