#include "support/Log.h"

#include "toolkit/SysUtils.h"

namespace {

// Day files older than this many days (from today's midnight to their last change) are deleted.
constexpr double kKeepDays = 92.0;

std::string LogRoot() {
    return LogBaseFolder() + "/Log";
}

std::string DayFileName(TDateTime now) {
    return StringReplace(DateToStr(now), "/", "-", rfReplaceAll) + ".log";
}

// The record as a text-mode write of "%s > %s\n" leaves it: the text ends at a NUL, and every line
// feed becomes CR LF.
std::string Record(const std::string& time, const std::string& text) {
    const std::string line = time + " > " + std::string(text.c_str()) + "\n";
    std::string out;
    out.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

std::string LogBaseFolder() {
    std::string appData;
    if (GetEnvironmentVariable("APPDATA", appData) && !appData.empty()) return appData + "/Quendel/Tevuno";
    return ProgramDirectory();
}

std::string LogModuleFolder(const std::string& module) {
    return LogRoot() + "/" + module;
}

std::string LogDayFile(const std::string& module) {
    return LogModuleFolder(module) + "/" + DayFileName(Now());
}

// Each operation swallows every failure, a missing clock or memory included: the log must never
// disturb the exercise.

void LogInit(std::string module) {
    try {
        const std::string root = LogRoot();
        if (!DirectoryExists(root)) CreateDir(root);
        const std::string folder = root + "/" + module;
        if (!DirectoryExists(folder)) CreateDir(folder);
    } catch (...) {
    }
}

void LogCleanup(std::string module) {
    try {
        const std::string folder = LogModuleFolder(module);
        const TDateTime today = Date();
        for (const TSearchRec& file : FindFiles(folder, "*.log"))
            if (today - file.Time > kKeepDays) DeleteFile(folder + "/" + file.Name);
    } catch (...) {
    }
}

void LogWrite(std::string module, std::string text) {
    try {
        const TDateTime now = Now();
        const std::string folder = LogModuleFolder(module);
        text = StringReplace(text, "; ", ";", rfReplaceAll);
        if (module.size() > 4) text = StringReplace(text, module.substr(4), "", rfReplaceAll | rfIgnoreCase);
        if (!DirectoryExists(folder)) return;
        AppendToFile(folder + "/" + DayFileName(now), Record(TimeToStr(now), text));
    } catch (...) {
    }
}
