#pragma once
#include <string>

// The module's daily log: one folder per module under <base>/Log, one file per day named
// year-month-day.log, one record per call: "hh:mm:ss > text" and CR LF, in CP1250. The log is
// write-only: no operation reports a failure to its caller, so the log never disturbs the
// exercise. A folder that cannot be made and a record that cannot be written (no permission, a
// full disk) are said once on standard error, though, so that the host shows it and a clinic
// notices before its records are gone; LogNoticeFailuresAgain starts a new "once" (each showing
// of the exercise window does). Every call recomputes its paths (the clock and the environment
// are read each time).

// APPDATA + "/Quendel/Tevuno" when APPDATA is set and not empty, else the running program's
// folder. The base folder itself is never created.
std::string LogBaseFolder();
// <base>/Log/<module>
std::string LogModuleFolder(const std::string& module);
// <base>/Log/<module>/<today>.log, e.g. .../Log/tvx_Tolvamir/2026-12-22.log
std::string LogDayFile(const std::string& module);

// Creates <base>/Log and <base>/Log/<module> where missing (one level each).
void LogInit(std::string module);
// Deletes the module's *.log files last modified more than 92 days before today's midnight.
void LogCleanup(std::string module);
// Appends one record to today's file, if the module folder exists (it is not recreated). The text
// loses the space of every "; " and every occurrence, in any letter case, of the module name
// without its first four characters (for "tvx_Tolvamir": "Tolvamir"). Line feeds inside the text
// are written as CR LF like the record's own line end.
void LogWrite(std::string module, std::string text);

// The next failure of the log is said on standard error again.
void LogNoticeFailuresAgain();
