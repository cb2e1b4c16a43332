#include "session/Session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "session/Environment.h"
#include "session/ExitCodes.h"
#include "session/Patients.h"
#include "store/OpenStore.h"
#include "store/PatientName.h"
#include "store/StoreConfig.h"
#include "store/StoreWorker.h"
#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/Translate.h"

void SayError(const std::string& message) {
    std::fprintf(stderr, "tevuno-host: %s\n", message.c_str());
}

bool SetSessionOption(SessionOptions& o, const std::string& name, const std::string& value) {
    const std::pair<const char*, std::string SessionOptions::*> options[] = {{"--module", &SessionOptions::module},
                                                                             {"--material", &SessionOptions::material},
                                                                             {"--patient", &SessionOptions::patient},
                                                                             {"--store", &SessionOptions::store},
                                                                             {"--results", &SessionOptions::results}};
    for (const auto& [option, member] : options)
        if (name == option) {
            o.*member = value;
            return true;
        }
    return false;
}

Session::Session(SessionOptions options) : options_(std::move(options)) {
    // Staging folders of hosts that are gone (killed) go first; this run's own, if it runs from
    // one, goes when the session ends.
    SweepOldStages();
}

Session::~Session() {
    Close();
}

int Session::Open(const std::vector<std::string>& programArgs, bool wantStore) {
    if (int code = CheckMaterial(programArgs)) return code;
    if (!PrepareModuleLogFolder(logProblem_)) SayError(Fmt(Tr("warning: %s"), logProblem_));
    if (int code = CheckResultsFile()) return code;
    if (wantStore)
        if (int code = OpenStore()) return code;
    if (int code = ChoosePatient()) return code;
    return LoadModule();
}

int Session::CheckMaterial(const std::vector<std::string>& programArgs) {
    const std::string path = options_.material.empty() ? DefaultMaterialPath() : options_.material;
    material_ = CheckMaterialArchive(path);
    if (!material_.opened) {
        SayError(Fmt(Tr("cannot read the material archive %s: %s"), ShownPath(path), material_.error));
        return kExitMaterial;
    }
    if (!material_.loads) {
        SayError(Fmt(Tr("the material in %s does not load:"), ShownPath(path)));
        for (const std::string& f : material_.findings) std::fprintf(stderr, "  %s\n", f.c_str());
        return kExitMaterial;
    }
    if (ModuleReadsArchive(path)) return kExitOk;
    // The module reads only the archive beside the running program: run again where it is.
    std::string error;
    const std::string modulePath = options_.module.empty() ? DefaultModulePath() : options_.module;
    const std::string program = StageMaterial(path, modulePath, error);
    if (!program.empty()) ExecProgram(program, programArgs, error);
    SayError(Fmt(Tr("cannot train on %s: %s"), ShownPath(path), error));
    return kExitMaterial;
}

int Session::CheckResultsFile() {
    if (options_.results.empty()) return kExitOk;
    // A results file that cannot take lines is told before any training runs.
    std::FILE* f = std::fopen(options_.results.c_str(), "a");
    if (!f) {
        SayError(
            Fmt(Tr("--results: cannot open %s for appending: %s"), ShownPath(options_.results), std::strerror(errno)));
        return kExitUsage;
    }
    std::fclose(f);
    return kExitOk;
}

// The one place where a host opens its results store: the address (--store, else the
// workstation's setting, else the embedded database) and the store's client, whose worker opens
// the store in the background and sends what waited in the journal since the last run.
int Session::OpenStore() {
    try {
        storeAddress_ = ResolveStoreAddress(options_.store);
        StoreClient::Setup setup;
        setup.address = storeAddress_;
        setup.workstation = WorkstationName();
        client_ = std::make_unique<StoreClient>(setup);
    } catch (const std::exception& e) {
        // The address and the store's words may quote outside text (a path, a name): shown escaped.
        SayError(ShownText(Fmt(Tr("cannot open the results store %s: %s"),
                               storeAddress_.empty() ? DefaultStorePath() : WithoutPassword(storeAddress_), e.what()),
                           kShownMessageChars));
        return kExitStore;
    }
    // A store that answers says so at once, and so does one that refuses (a file that cannot be
    // opened, a database of a newer host): that is no outage to work through but a fault to mend.
    // A server that does not answer within this wait is left to the worker.
    client_->Worker().WaitIdle(2000);
    const StoreWorker::State state = client_->State();
    if (state.link == StoreWorker::Link::Offline && !state.unreachable) {
        SayError(
            ShownText(Fmt(Tr("cannot open the results store %s: %s"),
                          storeAddress_.empty() ? DefaultStorePath() : WithoutPassword(storeAddress_), state.problem),
                      kShownMessageChars));
        client_.reset();
        return kExitStore;
    }
    return kExitOk;
}

int Session::ChoosePatient() {
    if (options_.patient.empty()) return kExitOk;
    if (const NameCheck check = CheckPatientName(options_.patient); check.fault != NameFault::None) {
        SayError(Fmt(Tr("--patient %s: %s"), ShownText(options_.patient), NameFaultText(check)));
        return kExitUsage;
    }
    if (!client_) {
        SayError(Tr("--patient needs a results store"));
        return kExitUsage;
    }
    // The first connection may take the store's connect timeout; the answer then comes at once.
    std::string why;
    patient_ = ResolvePatient(*client_, options_.patient, 20000, why);
    if (!patient_) {
        SayError(Fmt(Tr("cannot find or add the patient: %s"), ShownText(why, kShownMessageChars)));
        return kExitStore;
    }
    return kExitOk;
}

int Session::LoadModule() {
    const std::string path = options_.module.empty() ? DefaultModulePath() : options_.module;
    std::string error;
    if (!::LoadModule(path, module_, error)) {
        SayError(error);
        return kExitModule;
    }
    // The recorder keeps each training in the journal; a training's start and its answers it hands
    // to the store client itself, the results the host does (it tells the therapist the outcome).
    RecorderContext context = HostRecorderContext(module_, material_, nullptr, Journal(), options_.results);
    if (StoreClient* client = client_.get())
        context.send = [client](const JournalEntry& entry) { client->Send(entry, nullptr); };
    recorder_ = std::make_unique<Recorder>(context);
    return kExitOk;
}

int Session::OpenScreen(std::unique_ptr<Backend> backend) {
    CloseScreen();
    backend_ = std::move(backend);
    // The application and screen made now are this program's toolkit objects; the module adopts
    // them when it is initialised.
    Application = nullptr;
    ::Screen = nullptr;
    SetCurrentBackend(backend_.get());
    app_ = new TApplication(backend_.get());
    screen_ = new TScreen(nullptr);
    AdoptApplication(app_, screen_);
    app_->SetTitle("Tevuno");
    moduleStarted_ = true;
    if (module_.initialize(app_, screen_) != 0) {
        SayError(Fmt(Tr("the exercise module did not start on %s: its material did not load"), material_.path));
        return kExitMaterial;
    }
    return kExitOk;
}

void Session::CloseScreen() {
    if (!backend_) return;
    if (moduleStarted_) module_.finalize();
    moduleStarted_ = false;
    AdoptApplication(app_, screen_);
    delete app_;
    delete screen_;
    app_ = nullptr;
    screen_ = nullptr;
    Application = nullptr;
    ::Screen = nullptr;
    SetCurrentBackend(nullptr);
    backend_.reset();
}

void Session::Close() {
    CloseScreen();
    recorder_.reset();
    client_.reset();
}
