/*
 * Writes the program's version line, then loads the module just long enough to read its
 * description; when loading fails, the error takes that line's place.
 */
#include "Version.h"

#include <dlfcn.h>

#include "session/ModuleBinding.h"

VersionReport ProgramVersion(const std::string& program) {
    VersionReport r;
    r.text = program + " " + TVX_VERSION + "\n";
    ModuleBinding m;
    std::string error;
    if (!LoadModule(DefaultModulePath(), m, error)) {
        r.text += error + "\n";
        return r;
    }
    r.text += "exercise module: " + ModuleDescription(m) + "\n";
    r.moduleLoaded = true;
    dlclose(m.handle);
    return r;
}
