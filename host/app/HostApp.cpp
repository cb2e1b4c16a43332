#include "app/HostApp.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "ModuleBinding.h"
#include "app/Environment.h"
#include "app/ExitCodes.h"
#include "app/HostWindow.h"
#include "app/Material.h"
#include "app/Patients.h"
#include "app/Recorder.h"
#include "app/Signals.h"
#include "report/WaitingWords.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/StoreConfig.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/SdlBackend.h"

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
        std::fprintf(stderr, "tevuno-host: --window %dx%d is larger than the screen, which is %dx%d\n", o.width,
                     o.height, desktop.w, desktop.h);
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
    if (!o.module.empty()) a.insert(a.end(), {"--module", o.module});
    if (!material.empty()) a.insert(a.end(), {"--material", material});
    if (!patient.empty()) a.insert(a.end(), {"--patient", patient});
    if (!o.store.empty()) a.insert(a.end(), {"--store", o.store});
    if (!o.results.empty()) a.insert(a.end(), {"--results", o.results});
    return a;
}

// Runs the host again from a staging folder where the module finds `material` beside the
// program. Answers only when that failed.
int RunOnMaterial(const HostOptions& o, const std::string& material, const std::string& patient) {
    const std::string module = o.module.empty() ? DefaultModulePath() : o.module;
    std::string error;
    const std::string program = StageMaterial(material, module, error);
    if (!program.empty()) {
        HostOptions again = o;
        again.module.clear();  // the staging folder holds a link to it
        std::vector<std::string> args = ArgumentsFor(again, material, patient);
        if (o.start) args.push_back("--start");
        if (o.quitAfterTraining) args.push_back("--quit-after-training");
        ExecProgram(program, args, error);
    }
    std::fprintf(stderr, "tevuno-host: %s\n", error.c_str());
    return kExitMaterial;
}

}  // namespace

int RunHostWindow(const HostOptions& options) {
    HostOptions o = options;
    SweepOldStages();

    // Own material: checked first, then the host runs again where the module finds it.
    const std::string material = o.material.empty() ? DefaultMaterialPath() : o.material;
    MaterialCheck check = CheckMaterialArchive(material);
    if (!check.opened) {
        std::fprintf(stderr, "tevuno-host: cannot read the material archive %s: %s\n", material.c_str(),
                     check.error.c_str());
        return kExitMaterial;
    }
    if (!check.loads) {
        std::fprintf(stderr, "tevuno-host: the material in %s does not load:\n", material.c_str());
        for (const std::string& f : check.findings) std::fprintf(stderr, "  %s\n", f.c_str());
        return kExitMaterial;
    }
    if (!ModuleReadsArchive(material)) return RunOnMaterial(o, material, o.patient);
    // From here on every ending removes this run's staging folder, if it runs from one.
    OwnStageRemover stage;

    std::string logProblem;
    if (!PrepareModuleLogFolder(logProblem)) std::fprintf(stderr, "tevuno-host: warning: %s\n", logProblem.c_str());

    // The store, and what waited in its fallback file since the last run.
    std::string address;
    std::unique_ptr<ResultsStore> store;
    try {
        address = ResolveStoreAddress(o.store);
        store = OpenStore(address);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-host: cannot open the results store %s: %s\n",
                     address.empty() ? DefaultStorePath().c_str() : WithoutPassword(address).c_str(), e.what());
        return kExitStore;
    }
    FallbackJournal journal = FallbackJournal::ForStore(address);
    ImportReport imported = journal.ImportInto(*store);

    std::optional<Patient> patient;
    if (o.start && o.patient.empty() && store->Patients().empty()) {
        std::fprintf(stderr, "tevuno-host: --start needs a patient: there is none yet, name one with --patient NAME\n");
        return kExitUsage;
    }
    if (!o.patient.empty()) {
        try {
            patient = ChoosePatient(*store, o.patient);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tevuno-host: %s\n", e.what());
            return kExitUsage;
        }
    }

    const std::string modulePath = o.module.empty() ? DefaultModulePath() : o.module;
    ModuleBinding m;
    std::string error;
    if (!LoadModule(modulePath, m, error)) {
        std::fprintf(stderr, "tevuno-host: %s\n", error.c_str());
        return kExitModule;
    }

    int exitCode = kExitOk;
    std::unique_ptr<SdlBackend> backend = OpenScreen(o, exitCode);
    if (!backend) {
        return exitCode;
    }
    InstallEndingSignals();
    SetCurrentBackend(backend.get());
    auto* app = new TApplication(backend.get());
    auto* screen = new TScreen(nullptr);
    app->SetTitle("Tevuno");

    if (m.initialize(app, screen) != 0) {
        std::fprintf(stderr, "tevuno-host: the exercise module did not start on %s\n", material.c_str());
        app->MessageDlg(
            Pl("Nie można uruchomić ćwiczenia: materiał ") + Utf8ToCp1250(check.name) + Pl(" nie wczytał się."),
            mtError, mbOK);
        m.finalize();
        delete app;
        delete screen;
        SetCurrentBackend(nullptr);
        return kExitMaterial;
    }

    Recorder recorder(HostRecorderContext(m, check, store.get(), &journal, o.results));

    HostWindowSetup setup;
    setup.app = app;
    setup.module = &m;
    setup.store = store.get();
    setup.recorder = &recorder;
    setup.material = check;
    setup.patient = patient;
    setup.startAtOnce = o.start;
    setup.quitAfterTraining = o.quitAfterTraining;
    if (imported.stored > 0)
        setup.notes.push_back(
            "Wczytano z pliku zapasowego treningi zapisane poza bazą: " + std::to_string(imported.stored) + ".");
    if (!imported.failure.empty())
        setup.notes.push_back("Treningi z pliku zapasowego nadal czekają: " + imported.failure + ". " +
                              WaitingWords(journal));
    if (!logProblem.empty()) setup.notes.push_back("Dziennik modułu nie będzie zapisany: " + logProblem);
    setup.notesAreProblems = !imported.failure.empty() || !logProblem.empty();

    HostWindowOutcome outcome;
    {
        HostWindow window(setup);
        outcome = window.Run();
    }
    m.finalize();
    delete app;
    delete screen;
    SetCurrentBackend(nullptr);
    backend.reset();
    store.reset();
    if (outcome.trainingFailed) exitCode = kExitFailure;
    if (EndingSignal() != 0) {
        return kExitSignalBase + EndingSignal();
    }
    if (!outcome.switchToMaterial.empty()) {
        // Another material: this run ends, the host runs again on it for the same patient.
        HostOptions again = o;
        again.start = again.quitAfterTraining = false;
        // This run's staging folder goes when the next run sweeps (it is still the program).
        stage.Keep();
        return RunOnMaterial(again, outcome.switchToMaterial, outcome.patientName);
    }
    return exitCode;
}
