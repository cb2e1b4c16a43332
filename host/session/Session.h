#pragma once
// One way through the start of every program that runs the module: the therapist's window and the
// headless host open their session here, in this order, and only the screen differs.
//
//   1. The material: the archive is checked with the module's own loader and inventory check. An
//      archive other than the one beside the program is trained on from a staging folder
//      (session/Material.h): the program runs itself again from there and this run ends.
//   2. The module's log folder (APPDATA); a problem there is a warning, the run goes on.
//   3. The --results file must take lines.
//   4. The results store's client (only when the host wants a store): the journal, the local copy
//      of what the store said last, and the worker that opens the store in the background and
//      sends what waited in the journal since the last run. A store that cannot be reached does
//      not stop the start: the host works from the local copy and keeps what it makes in the
//      journal.
//   5. The patient named with --patient: the one this computer knows by that name at once, else
//      found or added by the store (waiting for it a bounded time).
//   6. The module, loaded; the recorder for its trainings.
//   7. The screen: a backend, the application and screen objects, the module initialised on them.
//      The headless host opens a fresh screen for every run of a summary.
//
// Each step that fails writes one line on standard error ("tevuno-host: ...") and answers the exit
// code of session/ExitCodes.h. The session owns what it opened and gives it back once, in reverse
// order: the screen (the module finalised, the application and screen objects, the backend), the
// store, the staging folder.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/Material.h"
#include "session/ModuleBinding.h"
#include "session/Recorder.h"
#include "store/Fallback.h"
#include "store/Store.h"
#include "store/StoreClient.h"

class Backend;
class TApplication;
class TScreen;

// The options both hosts take, with the same meaning.
struct SessionOptions {
    std::string module;    // --module PATH; empty: the one that comes with the program
    std::string material;  // --material PATH; empty: the sample material
    std::string patient;   // --patient NAME (UTF-8); empty: none
    std::string store;     // --store STORE; empty: the workstation's store
    std::string results;   // --results FILE: each record appended as one JSON line; empty: none
};

// Stores `value` of option `name` ("--module", "--material", "--patient", "--store", "--results")
// in `o`; false when `name` is none of them.
bool SetSessionOption(SessionOptions& o, const std::string& name, const std::string& value);

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Steps 1 to 6. `programArgs` are this program's arguments (without its name), given again to
    // the run from a staging folder. With `wantStore` false no store is opened (and no patient may
    // be named). Answers kExitOk, or the exit code of the step that failed.
    int Open(const std::vector<std::string>& programArgs, bool wantStore);

    // Step 7: takes the backend (made current), makes the application and screen objects and
    // initialises the module on them. When the module does not start, answers kExitMaterial with
    // the screen still open, so that the host can show why before CloseScreen.
    int OpenScreen(std::unique_ptr<Backend> backend);
    // Finalises the module and gives back the application, screen and backend. The module stays
    // loaded for the next OpenScreen. Nothing when no screen is open.
    void CloseScreen();
    // Gives back everything: the screen, then the store and its journal.
    void Close();

    // This run's staging folder stays when the session ends: the program runs again from it.
    void KeepStage() { stage_.Keep(); }

    const SessionOptions& Options() const { return options_; }
    const MaterialCheck& Material() const { return material_; }
    ModuleBinding& Module() { return module_; }
    StoreClient* Client() const { return client_.get(); }
    FallbackJournal* Journal() const { return client_ ? &client_->Journal() : nullptr; }
    const std::string& StoreAddress() const { return storeAddress_; }
    const std::optional<Patient>& ChosenPatient() const { return patient_; }
    // Why the module will write no day log; empty when it will.
    const std::string& LogProblem() const { return logProblem_; }
    Recorder& GetRecorder() { return *recorder_; }

    TApplication* App() const { return app_; }
    TScreen* Screen() const { return screen_; }
    Backend* ScreenBackend() const { return backend_.get(); }

private:
    int CheckMaterial(const std::vector<std::string>& programArgs);
    int CheckResultsFile();
    int OpenStore();
    int ChoosePatient();
    int LoadModule();

    SessionOptions options_;
    OwnStageRemover stage_;
    MaterialCheck material_;
    std::string logProblem_;
    std::string storeAddress_;
    std::unique_ptr<StoreClient> client_;
    std::optional<Patient> patient_;
    ModuleBinding module_;
    std::unique_ptr<Recorder> recorder_;

    std::unique_ptr<Backend> backend_;
    TApplication* app_ = nullptr;
    TScreen* screen_ = nullptr;
    bool moduleStarted_ = false;
};

// One line on standard error: "tevuno-host: " and the message.
void SayError(const std::string& message);
