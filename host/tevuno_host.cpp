// tevuno-host: loads the exercise module the way the therapy program does, shows its settings
// panel in the host's own window, runs trainings and prints every results record it receives.
//
//   tevuno-host [--window WIDTHxHEIGHT] [--module PATH] [--start] [--quit-after-training]
//
// Without --window the exercise covers the whole screen. --start begins a training as soon as
// the settings window is shown; --quit-after-training ends the program when it is over.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "module/ScriptTypes.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

namespace {

// Width 0 means that --window was not given, and an empty module path means the default file in
// the program's folder. Run resolves both.
struct Options {
    int width = 0;
    int height = 0;
    std::string module;
    bool start = false;
    bool quitAfterTraining = false;
};

// The module's entry points. They can be called only after LoadModule has returned true, because a
// failed load leaves some of them null. The handle stays open until the process ends.
struct Module {
    void* handle = nullptr;
    InitializeScriptFormsFn initialize = nullptr;
    ShowExerFormFn showExerForm = nullptr;
    GetPanelAddressFn getPanel = nullptr;
    FinalizeScriptFormsFn finalize = nullptr;
    GetScriptInfoFn getScriptInfo = nullptr;
    SetCallbackFunctionFn setCallback = nullptr;
};

// Global because the results callback is a plain function that receives only the record. It is
// null while there is no label, and then the results are just printed.
TLabel* g_resultsLabel = nullptr;
int g_trainings = 0;

void Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--window WIDTHxHEIGHT] [--module PATH] [--start] [--quit-after-training]\n",
                 program);
}

// An option that needs a value but comes last fails its i + 1 test and ends in the usage message,
// like an unknown one.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--window" && i + 1 < argc) {
            // "800x600" fills both numbers; "800" fills one and is refused, as is "300x600" for
            // its width.
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 320 || o.height < 240) {
                std::fprintf(stderr, "tevuno-host: --window takes WIDTHxHEIGHT, at least 320x240\n");
                return false;
            }
        } else if (a == "--module" && i + 1 < argc) {
            o.module = argv[++i];
        } else if (a == "--start") {
            o.start = true;
        } else if (a == "--quit-after-training") {
            o.quitAfterTraining = true;
        } else {
            Usage(argv[0]);
            return false;
        }
    }
    return true;
}

// F is deduced from the field that receives the address. The cast checks nothing, so the types in
// ScriptTypes.h must match what the module really exports.
template <class F>
bool Bind(void* handle, const char* name, F& fn) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    if (!fn) std::fprintf(stderr, "tevuno-host: the module does not export %s\n", name);
    return fn != nullptr;
}

// RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a training; RTLD_LOCAL
// keeps the module's symbols from serving libraries loaded later.
bool LoadModule(const std::string& path, Module& m) {
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        std::fprintf(stderr, "tevuno-host: cannot load %s: %s\n", path.c_str(), dlerror());
        return false;
    }
    // The chain stops at the first missing name, so only that one is reported.
    return Bind(m.handle, "InitializeScriptForms", m.initialize) && Bind(m.handle, "ShowExerForm", m.showExerForm) &&
           Bind(m.handle, "GetPanelAddress", m.getPanel) && Bind(m.handle, "FinalizeScriptForms", m.finalize) &&
           Bind(m.handle, "GetScriptInfo", m.getScriptInfo) && Bind(m.handle, "SetCallbackFunction", m.setCallback);
}

// The record's times are fractions of a day: 0.001 becomes 86.4 and prints as "86 s".
std::string Seconds(double days) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f s", days * 86400.0);
    return buf;
}

// The results record arrives during the window's closing; the host prints it and shows a summary.
void ReceiveResults(TRN_RESULTS& r) {
    std::printf(
        "results: session=%d/%d levels %d..%d correct=%d incorrect=%d total=%d timeouts=%d pauses=%d replays=%d "
        "corrections=%d score=%.1f reaction min/mean/max=%.0f/%.1f/%.0f s work=%s pause=%s percent=%.0f userBreak=%d\n",
        r.hostValue1, r.hostValue2, r.levelStart, r.levelStop, r.correct, r.incorrect, r.total, r.timeExp,
        r.pausesUsed, r.repetUsed, r.correctionUsed, r.score, r.minReaction, r.meanReaction, r.maxReaction,
        Seconds(r.workTime).c_str(), Seconds(r.pauseTime).c_str(), r.percent, r.userBreak);
    std::printf("settings: %s\n", Cp1250ToUtf8(r.props.c_str()).c_str());
    // Output to a pipe or file is buffered in blocks; flushing lets a reader see each record at
    // once.
    std::fflush(stdout);
    if (g_resultsLabel) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "Ostatni trening: %d odpowiedzi, %d dobrych, %d złych, wynik %.0f, poziom %d - %d",
                      r.total, r.correct, r.incorrect, r.score, r.levelStart, r.levelStop);
        // The text is formatted in UTF-8 and converted last, the reverse of the settings line
        // printed above.
        g_resultsLabel->SetCaption(Utf8ToCp1250(buf));
    }
}

// Loads the module before creating any window, so a bad path fails with just a message on stderr.
// The backend is declared before the application and deleted after it, since the application holds
// a pointer to it.
int Run(const Options& o) {
    std::string modulePath = o.module.empty() ? ProgramDirectory() + "/tvx_Tolvamir.so" : o.module;
    Module m;
    if (!LoadModule(modulePath, m)) return 1;

    std::unique_ptr<SdlBackend> backend =
        o.width > 0 ? std::make_unique<SdlBackend>(o.width, o.height) : std::make_unique<SdlBackend>();
    SetCurrentBackend(backend.get());
    auto* app = new TApplication(backend.get());
    auto* screen = new TScreen(nullptr);
    app->SetTitle("Tevuno");

    // Read before initialization because the error message below needs the title too.
    SCRIPT_INIT info{};
    m.getScriptInfo(&info);
    std::string title = std::string(info.name) + " - " + info.category;

    int status = m.initialize(app, screen);
    if (status != 0) {
        app->MessageDlg(Pl("Nie można uruchomić ćwiczenia ") + title +
                            Pl(": brak archiwum tvx_Tolvamir.dat obok programu albo materiał nie wczytał się."),
                        mtError, mbOK);
        // Finalize is called even after a failed initialization, while the application and screen
        // still exist.
        m.finalize();
        delete app;
        delete screen;
        return 1;
    }
    m.setCallback(&ReceiveResults);

    auto* form = new TForm(app);
    form->SetCaption(Pl("Tevuno - ") + title);
    form->SetBorderStyle(TFormBorderStyle::bsSingle);
    form->SetPosition(TPosition::poScreenCenter);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetSize(8);
    TPanel* panel = m.getPanel();
    if (panel) {
        panel->SetParent(form);
        panel->SetLeft(8);
        panel->SetTop(8);
    }
    // The fallback sizes keep the layout usable without a panel. With 608 and 380 the buttons
    // start at 328 and 476, top 420, and the client area is 624 x 460.
    int panelWidth = panel ? panel->Width() : 608;
    int panelBottom = panel ? panel->Top() + panel->Height() : 380;

    auto* results = new TLabel(form);
    results->SetParent(form);
    results->SetLeft(8);
    results->SetTop(panelBottom + 12);
    results->SetCaption(Pl("Ustaw parametry i rozpocznij trening."));
    g_resultsLabel = results;

    auto* start = new TButton(form);
    start->SetParent(form);
    start->SetCaption(Pl("&Rozpocznij trening"));
    start->SetBounds(8 + panelWidth - 2 * 140 - 8, panelBottom + 40, 140, 28);
    start->SetDefault(true);
    auto* quit = new TButton(form);
    quit->SetParent(form);
    quit->SetCaption(Pl("&Zakończ"));
    quit->SetBounds(8 + panelWidth - 140, panelBottom + 40, 140, 28);
    quit->SetCancel(true);
    form->SetClientWidth(panelWidth + 16);
    form->SetClientHeight(panelBottom + 40 + 28 + 12);

    // The click handlers hold this lambda by reference, so it must outlive the form, which is
    // deleted further down. Closing right after the call relies on showExerForm returning only
    // when the training is over.
    auto runTraining = [&] {
        ++g_trainings;
        if (m.showExerForm(g_trainings, 0) != 0) std::fprintf(stderr, "tevuno-host: the training failed\n");
        if (o.quitAfterTraining) form->Close();
    };
    start->OnClick = [&](TObject*) { runTraining(); };
    quit->OnClick = [&](TObject*) { form->Close(); };
    form->Show();
    // With --quit-after-training the form is already closed when this returns, so the loop below
    // has nothing to wait for.
    if (o.start) runTraining();
    while (form->Visible() && !app->Terminated()) app->HandleMessage();

    // Cleared before the form goes, because the form owns the label.
    g_resultsLabel = nullptr;
    // The panel belongs to the module: give it back before the host's window goes.
    if (panel) panel->SetParent(nullptr);
    delete form;
    // The module was given app and screen, so it is finalized before they are deleted.
    m.finalize();
    delete app;
    delete screen;
    SetCurrentBackend(nullptr);
    return 0;
}

}  // namespace

// Exit codes: 2 for bad options, 1 for a failed start or an exception, 0 otherwise, even if a
// training reported failure.
int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return 2;
    try {
        return Run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-host: %s\n", e.what());
        return 1;
    }
}
