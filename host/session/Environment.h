#pragma once
// What the host arranges in its process before it loads the module.
#include <string>

// Makes sure the module's log can be written: when APPDATA is unset or empty it is pointed at
// UserDataHome() (store/OpenStore.h), and the folder the module writes its "Log" folder into (APPDATA/Quendel/Tevuno)
// is created with its parents. Answers false with one line in `error` when that folder cannot be
// made or written; the host goes on then, only without the module's day log.
bool PrepareModuleLogFolder(std::string& error);
