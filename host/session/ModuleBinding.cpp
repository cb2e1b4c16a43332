/*
 * Loads the exercise module and turns its exports into the typed function pointers of a
 * ModuleBinding. Seven entry points are required, and two may stay null, so a caller has to test
 * those before use. After a failure the binding is empty again; after success the library stays
 * loaded, and its handle is left to the caller.
 */
#include "session/ModuleBinding.h"

#include <dlfcn.h>

#include <cstring>

#include "toolkit/Cp1250.h"
#include "toolkit/InstalledFiles.h"
#include "toolkit/Translate.h"

namespace {

// The cast takes its type from the field, and nothing checks it against the export's real
// signature. `missing` keeps the first name that failed.
template <class F>
bool Bind(void* handle, const char* name, F& fn, std::string& missing) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    if (!fn && missing.empty()) missing = name;
    return fn != nullptr;
}

}  // namespace

bool LoadModule(const std::string& path, ModuleBinding& m, std::string& error) {
    m = ModuleBinding{};
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the module's symbols out of the lookups of libraries loaded later.
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        const char* why = dlerror();
        error = Fmt(Tr("cannot load the exercise module %s: %s"), path,
                    ForeignText(why ? why : "unknown error", TrMark("it is missing or is no loadable library")));
        return false;
    }
    std::string missing;
    bool ok = Bind(m.handle, "InitializeScriptForms", m.initialize, missing);
    // Bind stands left of &&, so it runs even when an earlier name was missing.
    ok = Bind(m.handle, "ShowExerForm", m.showExerForm, missing) && ok;
    ok = Bind(m.handle, "GetPanelAddress", m.getPanel, missing) && ok;
    ok = Bind(m.handle, "GetExerFormAddress", m.getExerForm, missing) && ok;
    ok = Bind(m.handle, "FinalizeScriptForms", m.finalize, missing) && ok;
    ok = Bind(m.handle, "GetScriptInfo", m.getScriptInfo, missing) && ok;
    ok = Bind(m.handle, "SetCallbackFunction", m.setCallback, missing) && ok;
    if (!ok) {
        error = Fmt(Tr("%s is not an exercise module: it does not export %s"), path, missing);
        dlclose(m.handle);
        // The pointers already bound lead into the unloaded library, so they are cleared with the
        // handle.
        m = ModuleBinding{};
        return false;
    }
    m.setAnswerCallback = reinterpret_cast<SetAnswerCallbackFunctionFn>(dlsym(m.handle, "SetAnswerCallbackFunction"));
    m.getTrainingState = reinterpret_cast<GetTrainingStateFn>(dlsym(m.handle, "GetTrainingState"));
    return true;
}

std::string DefaultModulePath() {
    return InstalledFile(TInstalledKind::Module, "tvx_Tolvamir.so");
}

std::string ModuleDescription(const ModuleBinding& m) {
    SCRIPT_INIT info{};
    if (!m.getScriptInfo || !m.getScriptInfo(&info)) return "";
    // strnlen stops at the field's width, since a text that fills the whole field need not end in
    // a zero.
    auto field = [](const char* text, size_t width) { return Cp1250ToUtf8(std::string(text, strnlen(text, width))); };
    return field(info.category, sizeof info.category) + " / " + field(info.name, sizeof info.name) + " (" +
           field(info.code, sizeof info.code) + ")";
}
