#include "app/HostApp.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/HostWindow.h"
#include "app/PasswordDialog.h"
#include "report/WaitingWords.h"
#include "session/ExitCodes.h"
#include "session/Material.h"
#include "session/Session.h"
#include "session/Signals.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/Translate.h"

namespace {

// The screen: the whole desktop, or a window of the asked size, which must fit on the desktop.
std::unique_ptr<SdlBackend> OpenScreen(const HostOptions& o, int& exitCode) {
    // SDL's own handlers turn SIGTERM and SIGINT into a request to close every open form.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    std::unique_ptr<SdlBackend> backend;
    try {
        backend = o.width > 0 ? std::make_unique<SdlBackend>(o.width, o.height) : std::make_unique<SdlBackend>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-host: %s\n", e.what());
        exitCode = kExitDisplay;
        return nullptr;
    }
    SDL_DisplayMode desktop;
    if (o.width > 0 && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && (o.width > desktop.w || o.height > desktop.h)) {
        SayError(Fmt(Tr("--window %dx%d is larger than the screen, which is %dx%d"), o.width, o.height, desktop.w,
                     desktop.h));
        exitCode = kExitDisplay;
        return nullptr;
    }
    return backend;
}

// The arguments of this run with --material replaced (or added) and --patient set, for running
// the host again on another material.
std::vector<std::string> ArgumentsFor(const HostOptions& o, const std::string& material, const std::string& patient) {
    std::vector<std::string> a;
    if (o.width > 0) a.insert(a.end(), {"--window", std::to_string(o.width) + "x" + std::to_string(o.height)});
    if (!o.session.module.empty()) a.insert(a.end(), {"--module", o.session.module});
    if (!material.empty()) a.insert(a.end(), {"--material", material});
    if (!patient.empty()) a.insert(a.end(), {"--patient", patient});
    if (!o.session.store.empty()) a.insert(a.end(), {"--store", o.session.store});
    if (!o.session.results.empty()) a.insert(a.end(), {"--results", o.session.results});
    return a;
}

// Runs the host again from a staging folder where the module finds `material` beside the
// program. Answers only when that failed.
int RunOnMaterial(const HostOptions& o, const std::string& material, const std::string& patient) {
    const std::string module = o.session.module.empty() ? DefaultModulePath() : o.session.module;
    std::string error;
    const std::string program = StageMaterial(material, module, error);
    if (!program.empty()) {
        HostOptions again = o;
        again.session.module.clear();  // the staging folder holds a link to it
        std::vector<std::string> args = ArgumentsFor(again, material, patient);
        if (o.start) args.push_back("--start");
        if (o.quitAfterTraining) args.push_back("--quit-after-training");
        ExecProgram(program, args, error);
    }
    SayError(Fmt(Tr("cannot train on %s: %s"), material, error));
    return kExitMaterial;
}

}  // namespace

int RunHostWindow(const HostOptions& options, const std::vector<std::string>& programArgs) {
    // The window speaks Polish, and so does what the host says meanwhile: its messages are often
    // the window's own, and one process keeps one language (before any thread starts).
    UseMessageLanguage(MessageLanguage::Polish);
    const HostOptions& o = options;
    // A clinic's server that wants a password asks for it in a dialog.
    SetPasswordPrompt(WindowPasswordPrompt());
    // The screen before the session, which starts its store's thread: once the process has a
    // second thread, every character Xlib reads of the locale's Compose table while SDL opens the
    // input method takes a lock, a tenth of the start.
    int exitCode = kExitOk;
    std::unique_ptr<SdlBackend> backend = OpenScreen(o, exitCode);
    if (!backend) return exitCode;
    Session session(o.session);
    if (int code = session.Open(programArgs, true)) return code;
    if (o.start && o.session.patient.empty()) {
        // The first patient of the list: the store's when it answers in time, else the one seen last.
        StoreClient& client = *session.Client();
        client.Worker().WaitIdle(20000);
        client.Deliver();
        if (client.Copy().Patients("", false).empty()) {
            SayError(Tr("--start needs a patient: there is none yet, name one with --patient NAME"));
            return kExitUsage;
        }
    }

    const SdlBackend* screen = backend.get();  // the session owns it from here
    InstallEndingSignals();
    if (session.OpenScreen(std::move(backend)) != kExitOk) {
        session.App()->MessageDlg(Pl("Nie można uruchomić ćwiczenia: materiał ") +
                                      Utf8ToCp1250(session.Material().name) + Pl(" nie wczytał się."),
                                  mtError, mbOK);
        return kExitMaterial;
    }

    HostWindowSetup setup;
    setup.app = session.App();
    setup.module = &session.Module();
    setup.store = session.Client();
    setup.recorder = &session.GetRecorder();
    setup.recorder->SetEndingSignal(EndingSignal);
    setup.material = session.Material();
    setup.patient = session.ChosenPatient();
    setup.startAtOnce = o.start;
    setup.quitAfterTraining = o.quitAfterTraining;
    const std::string& logProblem = session.LogProblem();
    if (!logProblem.empty()) setup.notes.push_back("Dziennik modułu nie będzie zapisany: " + logProblem);
    setup.notesAreProblems = !logProblem.empty();

    HostWindowOutcome outcome;
    {
        HostWindow window(setup);
        outcome = window.Run();
    }
    if (!outcome.switchToMaterial.empty()) session.KeepStage();
    const bool screenLost = screen->DisplayLost();
    session.Close();
    if (screenLost) {
        SayError(Tr(
            "the screen went away (the X server ended, or it closed this program's connection): the window was closed "
            "the normal way, and a training under way with it"));
        return EndingSignal() != 0 ? kExitSignalBase + EndingSignal() : kExitDisplay;
    }
    if (outcome.trainingFailed) exitCode = kExitFailure;
    if (EndingSignal() != 0) return kExitSignalBase + EndingSignal();
    if (!outcome.switchToMaterial.empty()) {
        // Another material: this run ends, the host runs again on it for the same patient. This
        // run's staging folder goes when the next run sweeps (it is still the program).
        HostOptions again = o;
        again.start = again.quitAfterTraining = false;
        return RunOnMaterial(again, outcome.switchToMaterial, outcome.patientName);
    }
    return exitCode;
}
