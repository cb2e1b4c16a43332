#include "support/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/Cp1250.h"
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

// Whether a failure has been said since the last LogNoticeFailuresAgain.
bool failureNoticed = false;

// Says once that the log loses its records: what failed (a CP1250 path) and why.
void NoticeFailure(const std::string& module, const std::string& path, int err) {
    if (failureNoticed) return;
    failureNoticed = true;
    std::fprintf(stderr,
                 "%s: nie można zapisać dziennika modułu (%s: %s); trening trwa dalej, ale jego zapisy w dzienniku "
                 "przepadają\n",
                 module.c_str(), Cp1250ToUtf8(path).c_str(), std::strerror(err));
    std::fflush(stderr);
}

// Makes one folder unless it exists; a failure is noticed.
bool MakeFolder(const std::string& module, const std::string& folder) {
    if (DirectoryExists(folder)) return true;
    errno = 0;
    if (CreateDir(folder)) return true;
    NoticeFailure(module, folder, errno ? errno : EACCES);
    return false;
}

}  // namespace

void LogNoticeFailuresAgain() {
    failureNoticed = false;
}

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
        if (MakeFolder(module, root)) MakeFolder(module, root + "/" + module);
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
        const std::string file = folder + "/" + DayFileName(now);
        errno = 0;
        if (!AppendToFile(file, Record(TimeToStr(now), text))) NoticeFailure(module, file, errno ? errno : EIO);
    } catch (...) {
    }
}
