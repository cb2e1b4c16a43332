/*
 * Turns a kind and a name into a path, starting from the program's folder. That folder comes from
 * the environment or from the running program, and each kind adds its own relative folder. The
 * files are looked for but never opened, and the path returned may not exist.
 */
#include "toolkit/InstalledFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "toolkit/SysUtils.h"

// Relative to the programs' folder; the build defines them from its install folders.
#ifndef TVX_MODULE_DIR_FROM_BIN
#define TVX_MODULE_DIR_FROM_BIN "../lib/tevuno"
#endif
#ifndef TVX_DATA_DIR_FROM_BIN
#define TVX_DATA_DIR_FROM_BIN "../share/tevuno"
#endif
#ifndef TVX_LOCALE_DIR_FROM_BIN
#define TVX_LOCALE_DIR_FROM_BIN "../share/locale"
#endif

namespace {

// True for files and folders alike; a path that stat cannot reach counts as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RunningProgramDir() {
    const std::string path = RunningProgramPath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/prog" the part before the slash is empty, so the root is named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string InstalledProgramDir() {
    const char* told = std::getenv(kInstalledProgramDirVariable);
    if (told && told[0] == '/' && IsFolder(told)) return told;
    return RunningProgramDir();
}

std::string FindInstalledFile(TInstalledKind kind, const std::string& name, const std::string& programDir) {
    if (kind == TInstalledKind::Locale) {
        // The catalogs: the build folder's locale/, else the installed one.
        const std::string built = programDir + "/locale";
        // The folder alone decides: a catalog missing from it is not looked for in the installed
        // place.
        if (IsFolder(built)) return name.empty() ? built : built + "/" + name;
    }
    const std::string beside = programDir + "/" + name;
    // Catalogs are left out, since an empty name would match the program folder itself.
    if (kind != TInstalledKind::Locale && Exists(beside)) return beside;
    const std::filesystem::path relative = kind == TInstalledKind::Module ? TVX_MODULE_DIR_FROM_BIN
                                           : kind == TInstalledKind::Data ? TVX_DATA_DIR_FROM_BIN
                                                                          : TVX_LOCALE_DIR_FROM_BIN;
    // Worked out on the text alone: /opt/x/bin with ../share/locale gives /opt/x/share/locale.
    const std::string folder = (std::filesystem::path(programDir) / relative).lexically_normal().string();
    const std::string installed = folder + "/" + name;
    if (Exists(installed) || IsFolder(folder)) return installed;
    return beside;
}

std::string InstalledFile(TInstalledKind kind, const std::string& name) {
    return FindInstalledFile(kind, name, InstalledProgramDir());
}

// A valid value inherited from the environment is passed on unchanged, so a copy started by a copy
// still finds the first program's folder.
void PassInstalledProgramDir() {
    ::setenv(kInstalledProgramDirVariable, InstalledProgramDir().c_str(), 1);
}
