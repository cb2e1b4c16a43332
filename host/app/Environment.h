#pragma once
// What the host arranges in its process before it loads the module.
#include <string>

// The per-user data folder: $XDG_DATA_HOME when it is set to an absolute path, else
// $HOME/.local/share. Empty when neither can be told.
std::string UserDataHome();

// Makes sure the module's log can be written: when APPDATA is unset or empty it is pointed at
// UserDataHome(), and the folder the module writes its "Log" folder into (APPDATA/Quendel/Tevuno)
// is created with its parents. Answers false with one line in `error` when that folder cannot be
// made or written; the host goes on then, only without the module's day log.
bool PrepareModuleLogFolder(std::string& error);
