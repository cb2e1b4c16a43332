#pragma once
// The exercise module as a host binds it: loaded with dlopen, its entry points looked up by name.
// Both the interactive host and the headless one drive the module through this, exactly as the
// therapy program does.
#include <string>

#include "records/ScriptTypes.h"
#include "records/Trnanswer.h"
#include "records/Trnstate.h"

struct ModuleBinding {
    void* handle = nullptr;
    InitializeScriptFormsFn initialize = nullptr;
    ShowExerFormFn showExerForm = nullptr;
    GetPanelAddressFn getPanel = nullptr;
    GetExerFormAddressFn getExerForm = nullptr;
    FinalizeScriptFormsFn finalize = nullptr;
    GetScriptInfoFn getScriptInfo = nullptr;
    SetCallbackFunctionFn setCallback = nullptr;
    // The module's optional extensions, null when it has none: every answer as it is given, and
    // where a training stands.
    SetAnswerCallbackFunctionFn setAnswerCallback = nullptr;
    GetTrainingStateFn getTrainingState = nullptr;
};

// Loads the module at `path` and binds every entry point, and the optional ones it has. On failure it answers false and
// `error` holds one line naming the file and what is wrong (the library is unloaded again).
bool LoadModule(const std::string& path, ModuleBinding& module, std::string& error);

// The module that comes with the program: beside it in the build folder, in lib/tevuno/ installed.
std::string DefaultModulePath();

// "category / name (code)" of the module's description, in UTF-8.
std::string ModuleDescription(const ModuleBinding& module);
