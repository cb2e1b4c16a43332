/*
 * Settles a base folder first, from the environment or the user's data home, and only then creates
 * and probes the log folder under it. The environment change holds for the whole process, so it
 * has to come before the module is loaded.
 */
#include "session/Environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "store/OpenStore.h"
#include "toolkit/Translate.h"

namespace fs = std::filesystem;

bool PrepareModuleLogFolder(std::string& error) {
    const char* appData = std::getenv("APPDATA");
    std::string base = appData ? appData : "";
    if (base.empty()) {
        base = UserDataHome();
        if (base.empty()) {
            error = Tr("APPDATA, XDG_DATA_HOME and HOME are all unset: the module writes no log");
            return false;
        }
        ::setenv("APPDATA", base.c_str(), 1);
    }
    const fs::path folder = fs::path(base) / "Quendel" / "Tevuno";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = Fmt(Tr("cannot create the module's log folder %s: %s"), folder.string(), ec.message());
        return false;
    }
    // create_directories reports no error for a folder that already exists, so one without write
    // permission is noticed only here.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = Fmt(Tr("the module's log folder %s cannot be written"), folder.string());
        return false;
    }
    return true;
}
