// The module's entry points and its two exported form pointers: the only symbols the library
// exports. The work is done below, in the window's unit; this unit only forwards, so that it
// instantiates nothing the linker would export beside them. Everything runs on the host's
// user-interface thread, and no exception leaves any entry point.
#include <cstring>

#include "records/ScriptTypes.h"
#include "records/Trnanswer.h"
#include "records/Trnstate.h"
#include "window/Tolvamirform.h"

#define TVX_VISIBLE __attribute__((visibility("default")))
#define TVX_EXPORT extern "C" TVX_VISIBLE

extern "C" {
TVX_VISIBLE TTolvamirMainForm* TolvamirMainForm = nullptr;
TVX_VISIBLE TTolvamirPanelForm* TolvamirPanelForm = nullptr;
}

namespace {

// The module's description, padding bytes included: the host receives exactly these 160 bytes.
constexpr SCRIPT_INIT kDescription = {"Kestrivana", "Sonvela", "Tolvamir"};

// Unloading: the module's own application and screen go back into the toolkit's globals.
__attribute__((destructor)) void Unloading() {
    RestoreModuleToolkit();
}

}  // namespace

TVX_EXPORT int InitializeScriptForms(TApplication* application, TScreen* screen) {
    return CreateModuleForms(application, screen, TolvamirPanelForm, TolvamirMainForm);
}

TVX_EXPORT int ShowExerForm(int32_t hostValue1, int32_t hostValue2) {
    return RunTraining(TolvamirMainForm, hostValue1, hostValue2);
}

TVX_EXPORT TTolvamirMainForm* GetExerFormAddress() {
    return TolvamirMainForm;
}

TVX_EXPORT TTolvamirPanelForm* GetPropFormAddress() {
    return TolvamirPanelForm;
}

TVX_EXPORT TPanel* GetPanelAddress() {
    return SettingsPanelOf(TolvamirPanelForm);
}

TVX_EXPORT void FinalizeScriptForms() {
    DestroyModuleForms(TolvamirPanelForm, TolvamirMainForm);
}

TVX_EXPORT SCRIPT_INIT* GetScriptInfo(SCRIPT_INIT* record) {
    if (record) std::memcpy(record, &kDescription, sizeof kDescription);
    return record;
}

TVX_EXPORT int SetCallbackFunction(TRN_CALLBACK callback) {
    SetHostCallback(TolvamirMainForm, callback);
    return 0;
}

// Optional: a host that wants every answer looks this up (records/Trnanswer.h).
TVX_EXPORT int SetAnswerCallbackFunction(TRN_ANSWER_CALLBACK callback) {
    return SetAnswerCallback(TolvamirMainForm, callback);
}

// Optional: a host that follows the training from outside looks this up (records/Trnstate.h).
TVX_EXPORT int GetTrainingState(TRN_STATE* state) {
    return DescribeTrainingState(TolvamirMainForm, state);
}
