#include "headless/HeadlessHost.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Version.h"
#include "headless/Patient.h"
#include "headless/Summary.h"
#include "headless/Trace.h"
#include "headless/UserSettings.h"
#include "records/ScriptTypes.h"
#include "session/ExitCodes.h"
#include "session/Material.h"
#include "session/PanelSettings.h"
#include "session/Patients.h"
#include "session/Recorder.h"
#include "session/Session.h"
#include "store/OpenStore.h"
#include "store/StoreConfig.h"
#include "store/TrainingRecord.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/Headless.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"
#include "toolkit/Translate.h"

namespace {

const char* const kUsage = TrMark(
    "usage: tevuno-host --headless [--simulate PROFILE | --script FILE] [--seed N] [--settings \"NAME=VALUE;...\"]\n"
    "                   [--screen WxH] [--trace] [--snapshot T:FILE.png]... [--results FILE]\n"
    "                   [--runs N] [--trainings N] [--plot FILE.png] [--stop-after T] [--module PATH]\n"
    "                   [--material PATH] [--patient NAME --store STORE [--store-wait T]]\n"
    "       tevuno-host --headless --version\n"
    "\n"
    "Runs trainings without a screen on a virtual clock. The patient is simulated\n"
    "(--simulate accuracy=0.85,second=0.9,reaction=2.5s,jitter=0.8s,replays=0,late=0) or scripted\n"
    "(--script FILE: lines \"wait 2s\", \"at 1m30s\", \"click N\", \"key NAME\", \"esc\").\n"
    "--seed S fixes the module's random generator and the patient's; --runs N repeats N times with\n"
    "seeds S, S+1, ... and prints a summary; --trainings N runs N trainings in a row in one module.\n"
    "A therapist presses Esc when a training runs past its time by five minutes (--stop-after T).\n"
    "--material trains on another archive; --patient stores the trainings in that patient's history\n"
    "in STORE and starts from the patient's stored settings (then --settings), which it keeps\n"
    "afterwards. Simulated trainings never go into a real history: STORE must be named, and it may\n"
    "not be the workstation's own store (the one the window uses without --store). A store that\n"
    "cannot be reached does not stop a run: the trainings wait on this computer, and at its end the\n"
    "run waits up to --store-wait (30s) for them to arrive.\n");

struct Options {
    SessionOptions session;  // --module, --material, --patient, --store, --results
    bool simulate = true;
    PatientProfile profile;
    std::string profileText = "accuracy=0.85,second=0.9,reaction=2.5s,jitter=0.8s";
    std::string script;
    uint64_t seed = 1;
    std::string settings;
    int width = 1024, height = 768;
    bool trace = false;
    std::vector<std::pair<double, std::string>> snapshots;  // seconds, UTF-8 path
    int runs = 1;
    bool summary = false;  // --runs given: the summary is printed, for one run too
    int trainings = 1;
    std::string plot;
    double stopAfter = -1;  // seconds; -1: the training time and five minutes
    double storeWait = 30;  // seconds the run waits at its end for records still on their way to the store
};

bool Fail(const std::string& message) {
    SayError(message);
    return false;
}

// Whether `address` names the store the workstation uses when no --store is given (its setting,
// else the embedded database in the data folder). Two addresses of the same database file are the
// same store; server addresses are compared as written.
bool IsWorkstationStore(const std::string& address) {
    std::string own;
    try {
        own = ResolveStoreAddress("");
    } catch (const std::exception&) {
        return false;  // the setting cannot be read: the host's own start says so
    }
    const std::string ownFile = SqlitePathOf(own), file = SqlitePathOf(address);
    if (ownFile.empty() || file.empty()) return own == address;
    std::error_code ec, ec2;
    if (std::filesystem::equivalent(ownFile, file, ec) && !ec) return true;
    const std::filesystem::path a = std::filesystem::weakly_canonical(ownFile, ec);
    const std::filesystem::path b = std::filesystem::weakly_canonical(file, ec2);
    return !ec && !ec2 && a == b;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    bool simulateGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return Fail(Fmt(Tr("%s needs a value"), a));
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            continue;
        } else if (a == "--help") {
            std::printf("%s\n%s", Tr(kUsage), ExitCodeTable().c_str());
            std::exit(kExitOk);
        } else if (a == "--version") {
            const VersionReport version = ProgramVersion("tevuno-host");
            std::fputs(version.text.c_str(), stdout);
            std::exit(version.moduleLoaded ? kExitOk : kExitModule);
        } else if (a == "--module" || a == "--material" || a == "--patient" || a == "--store" || a == "--results") {
            if (!value(v)) return false;
            SetSessionOption(o.session, a, v);
        } else if (a == "--simulate") {
            if (!value(v)) return false;
            std::string error;
            if (!ParsePatientProfile(v, o.profile, error)) return Fail(error);
            o.profileText = v;
            o.simulate = true;
            simulateGiven = true;
        } else if (a == "--script") {
            if (!value(o.script)) return false;
            o.simulate = false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || *end || v[0] == '-' || n > 2147483647ull)
                return Fail(Tr("--seed takes a number from 0 to 2147483647"));
            o.seed = n;
        } else if (a == "--settings") {
            if (!value(o.settings)) return false;
        } else if (a == "--screen") {
            if (!value(v)) return false;
            char tail = 0;
            if (std::sscanf(v.c_str(), "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 320 || o.height < 240 ||
                o.width > 8192 || o.height > 8192)
                return Fail(Tr("--screen takes WIDTHxHEIGHT, from 320x240 to 8192x8192"));
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--snapshot") {
            if (!value(v)) return false;
            const size_t colon = v.find(':');
            const double t = colon == std::string::npos ? -1 : ParseSeconds(v.substr(0, colon));
            if (t < 0 || colon + 1 >= v.size()) return Fail(Tr("--snapshot takes TIME:FILE.png, e.g. 30s:start.png"));
            o.snapshots.emplace_back(t, v.substr(colon + 1));
        } else if (a == "--runs" || a == "--trainings") {
            if (!value(v)) return false;
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 1 || n > 100000) return Fail(Fmt(Tr("%s takes a number from 1 to 100000"), a));
            (a == "--runs" ? o.runs : o.trainings) = static_cast<int>(n);
            if (a == "--runs") o.summary = true;
        } else if (a == "--plot") {
            if (!value(o.plot)) return false;
        } else if (a == "--store-wait") {
            if (!value(v)) return false;
            o.storeWait = ParseSeconds(v);
            if (o.storeWait < 0) return Fail(Tr("--store-wait takes a time, e.g. 30s"));
        } else if (a == "--stop-after") {
            if (!value(v)) return false;
            o.stopAfter = ParseSeconds(v);
            if (o.stopAfter <= 0) return Fail(Tr("--stop-after takes a time above 0, e.g. 45m"));
        } else {
            std::fputs(Tr(kUsage), stderr);
            return Fail(Fmt(Tr("unknown option %s"), ShownText(a)));
        }
    }
    if (simulateGiven && !o.script.empty()) return Fail(Tr("--simulate and --script exclude each other"));
    if (!o.session.patient.empty() && o.runs > 1)
        return Fail(Tr("--patient takes one run: the runs of a summary are no patient's trainings"));
    if (!o.session.store.empty() && o.session.patient.empty()) return Fail(Tr("--store needs --patient NAME"));
    if (!o.session.patient.empty() && o.session.store.empty())
        return Fail(
            Tr("--patient needs --store STORE: simulated trainings never go into the workstation's own history, name "
               "a store of their own (for example sqlite:/tmp/simulated.db)"));
    if (!o.session.patient.empty() && IsWorkstationStore(o.session.store))
        return Fail(Fmt(Tr("--store %s is the workstation's own store: simulated trainings never go into it, name "
                           "another"),
                        WithoutPassword(o.session.store)));
    return true;
}

// ---- The script ---------------------------------------------------------------------------------

struct ScriptStep {
    int64_t atMs;
    enum Kind { Click, Key } kind;
    int value;         // tile (0-based) or key code
    std::string text;  // as written, for the trace
};

bool KeyCode(std::string name, int& key) {
    name = LowerCase(name);
    const std::pair<const char*, int> keys[] = {{"space", vkSpace},    {"enter", vkReturn},      {"return", vkReturn},
                                                {"esc", vkEscape},     {"escape", vkEscape},     {"pause", vkPause},
                                                {"left", vkLeft},      {"right", vkRight},       {"up", vkUp},
                                                {"down", vkDown},      {"tab", vkTab},           {"plus", vkAdd},
                                                {"minus", vkSubtract}, {"multiply", vkMultiply}, {"f11", vkF11}};
    for (auto [n, k] : keys)
        if (name == n) {
            key = k;
            return true;
        }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        key = std::toupper(static_cast<unsigned char>(name[0]));
        return true;
    }
    return false;
}

bool ReadScript(const std::string& path, std::vector<ScriptStep>& steps) {
    std::ifstream in(path);
    if (!in) return Fail(Fmt(Tr("cannot read the script %s"), ShownPath(path)));
    std::string line;
    int number = 0;
    double at = 0;
    while (std::getline(in, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string verb, arg, extra;
        if (!(words >> verb)) continue;
        words >> arg >> extra;
        const std::string where = ShownPath(path) + ":" + std::to_string(number) + ": ";
        verb = LowerCase(verb);
        if (!extra.empty()) return Fail(where + Tr("one action per line"));
        if (verb == "wait" || verb == "at") {
            const double t = ParseSeconds(arg);
            if (t < 0) return Fail(where + Fmt(Tr("%s takes a time, e.g. 2.5s"), verb));
            at = verb == "wait" ? at + t : t;
        } else if (verb == "click") {
            char* end = nullptr;
            long tile = std::strtol(arg.c_str(), &end, 10);
            if (arg.empty() || *end || tile < 1 || tile > 6)
                return Fail(where + Tr("click takes a tile number from 1 to 6"));
            steps.push_back({std::llround(at * 1000), ScriptStep::Click, static_cast<int>(tile - 1), "click " + arg});
        } else if (verb == "key" || verb == "esc") {
            int key = 0;
            if (verb == "esc") arg = "esc";
            if (!KeyCode(arg, key)) return Fail(where + Fmt(Tr("unknown key \"%s\""), ShownText(arg)));
            steps.push_back({std::llround(at * 1000), ScriptStep::Key, key, "key " + LowerCase(arg)});
        } else {
            return Fail(where + Fmt(Tr("unknown action \"%s\" (wait, at, click, key, esc)"), ShownText(verb)));
        }
    }
    return true;
}

// ---- The settings panel -------------------------------------------------------------------------

// An integer field of the panel, or `otherwise`.
int PanelNumber(TPanel& panel, const std::string& name, int otherwise) {
    TControl* c = FindSettingControl(&panel, name);
    return IsExactly<TEdit>(c) ? StrToIntDef(c->Text(), otherwise) : otherwise;
}
bool PanelChecked(TPanel& panel, const std::string& name) {
    return SettingValue(FindSettingControl(&panel, name)) == "1";
}

// ---- One run ------------------------------------------------------------------------------------

// The headless backend with the patient's ear as its sound device and a look at the window before
// every round of the message loop.
class HostBackend : public HeadlessBackend {
public:
    HostBackend() : ear(*this, Sounds()) {}
    SoundDevice& Sound() override { return ear; }
    void DispatchPending() override {
        if (OnLoop) OnLoop();
        HeadlessBackend::DispatchPending();
    }
    Ear ear;
    std::function<void()> OnLoop;
};

// The training the results callback belongs to (the callback is a plain function). The record is
// made and kept by the host's recorder, as the window host keeps it.
struct Reception {
    TrainingObserver* observer = nullptr;
    Recorder* recorder = nullptr;
    Backend* clock = nullptr;
    StoreClient* store = nullptr;  // with --patient: each record, kept in its journal, is handed on
    std::vector<TrainingRecord> records;
};
Reception* g_reception = nullptr;

// Times of the virtual clock: the same seed gives the same record.
int64_t UnixMs(double dateTime) {
    return std::llround((dateTime - 25569.0) * 86400000.0);
}

void ReceiveResults(TRN_RESULTS& r) {
    Reception* d = g_reception;
    if (!d) return;
    const Delivery delivery = d->recorder->Receive(r, UnixMs(d->clock->Now()));
    const TrainingRecord& rec = delivery.record;
    if (!delivery.resultsFileProblem.empty()) Fail("--results: " + delivery.resultsFileProblem);
    char line[256];
    std::snprintf(line, sizeof line,
                  "results host %d/%d levels %d..%d correct %d incorrect %d total %d timeouts %d score %.1f "
                  "percent %.0f userBreak %d",
                  rec.hostValue1, rec.hostValue2, rec.levelStart, rec.levelStop, rec.correct, rec.incorrect, rec.total,
                  rec.timeExp, rec.score, rec.percent, rec.userBreak);
    if (d->observer) d->observer->Line(line);
    d->records.push_back(rec);
    if (d->store) {
        const bool kept = delivery.where == StoredIn::Fallback;
        if (!kept) Fail(Fmt(Tr("the training could not be kept on this computer: %s"), delivery.problem));
        d->store->Send(JournalEntry{kept ? delivery.fallbackFile : "", rec.idempotencyKey, rec},
                       [](const StoreWorker::Sent& sent) {
                           if (!sent.stored)
                               Fail(Fmt(Tr("the store did not take the training (%s); it waits in %s"), sent.error,
                                        sent.entry.file));
                       });
    }
}

// Waits at most `ms` for the store worker to answer what it was given.
void WaitForStore(StoreClient& store, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        const bool idle = store.Worker().WaitIdle(50);
        store.Deliver();
        if (idle) return;
    }
}

// Asks the store and waits at most `ms` for its answer.
template <class T>
StoreWorker::Answer<T> AskAndWait(StoreClient& store, std::function<T(ResultsStore&)> work, int ms) {
    std::optional<StoreWorker::Answer<T>> answer;
    store.Worker().Ask<T>(std::move(work), [&](StoreWorker::Answer<T> a) { answer = std::move(a); });
    for (int waited = 0; !answer && waited < ms; waited += 50) {
        store.Worker().WaitIdle(50);
        store.Deliver();
    }
    if (!answer) {
        StoreWorker::Answer<T> none;
        none.error = Tr("the results store did not answer");
        none.offline = true;
        return none;
    }
    return std::move(*answer);
}

// How long a question to the store may take before the run goes on without its answer: a
// connection's limit and a statement's.
constexpr int kStoreAnswerMs = 16000;

// Every answer as the module gives it: kept by the recorder (the patient's store, the --results
// line) and written in the trace.
void ReceiveAnswer(const TRN_ANSWER* a) {
    if (!g_reception || !a) return;
    const Kept kept = g_reception->recorder->Answer(*a);
    if (!kept.problem.empty()) Fail(Fmt(Tr("an answer was not stored: %s"), kept.problem));
    if (g_reception->observer) g_reception->observer->Answer(*a);
}

struct Shared {
    const Options& o;
    Session& session;
    ModuleBinding& module;
    Vocabulary& vocabulary;
    std::vector<ScriptStep>& script;
    Recorder& recorder;
    StoreClient* store;  // with --patient
    const std::optional<Patient>& patient;
    // The settings the panel was restored from: unknown settings are never stored.
    bool settingsKnown = false;
    int64_t settingsVersion = 0;
    int32_t lastNumber = 0;
};

// The patient's settings into the panel, as the window restores them: the store's when it
// answers, else what this computer saw last (or its own change still waiting).
void RestorePatientSettings(Shared& s, TPanel& panel) {
    const int64_t id = s.patient->id;
    StoreClient::PatientNews news;
    std::optional<StoreClient::PatientNews> answered;
    s.store->AskPatient(id, [&](StoreClient::PatientNews n) { answered = std::move(n); });
    for (int waited = 0; !answered && waited < kStoreAnswerMs; waited += 50) {
        s.store->Worker().WaitIdle(50);
        s.store->Deliver();
    }
    const StoreClient::KnownSettings known = s.store->Known(id);
    std::optional<std::string> text;
    if (known.from == StoreClient::KnownSettings::From::Journal || !(answered && answered->read)) {
        if (known.from == StoreClient::KnownSettings::From::Unknown) {
            Fail(Fmt(Tr("warning: the patient's settings cannot be read (%s): the trainings run on the panel's "
                        "defaults, which are not stored as the patient's"),
                     answered ? answered->error : std::string(Tr("no answer"))));
            return;
        }
        text = known.text;
        s.settingsVersion = known.readVersion;
    } else {
        if (answered->settings) text = answered->settings->text;
        s.settingsVersion = answered->settings ? answered->settings->version : 0;
    }
    s.settingsKnown = true;
    if (!text) return;
    const RestoreReport report = RestorePanelSettings(&panel, *text);
    for (const std::string& line : report.skipped) Fail(Fmt(Tr("warning: a stored setting does not fit: %s"), line));
}

void SavePatientSettings(Shared& s, TPanel& panel) {
    if (!s.settingsKnown) return;
    SettingsChange change;
    change.key = MakeSettingsChangeKey(WorkstationName());
    change.patientId = s.patient->id;
    change.patientName = s.patient->name;
    change.text = PanelSettingsText(&panel);
    change.readVersion = s.settingsVersion;
    change.workstation = WorkstationName();
    s.store->SaveSettings(change, nullptr);
}

// The values the window hands the module for the patient's next training: the store's next
// number when it answers, else counted on this computer.
HostValues PatientHostValues(Shared& s) {
    const Patient& p = *s.patient;
    HostValues values;
    values.patient = static_cast<int32_t>(p.id);
    StoreWorker::Answer<int32_t> next = AskAndWait<int32_t>(
        *s.store, [id = p.id](ResultsStore& store) { return store.NextTrainingNumber(id); }, kStoreAnswerMs);
    values.training = next.value ? *next.value
                                 : static_cast<int32_t>(s.store->Copy().TrainingCount(p.id).value_or(0) +
                                                        s.store->WaitingTrainings(p.id) + 1);
    values.training = std::max(values.training, s.lastNumber + 1);
    s.lastNumber = values.training;
    return values;
}

// One run: a fresh backend whose clock starts at the seed's moment (the window seeds the module's
// generator from it), the module initialised, the settings applied, the trainings in a row.
int RunOnce(Shared& s, int run, uint64_t seed, std::vector<RunOutcome>& outcomes) {
    const Options& o = s.o;
    auto made = std::make_unique<HostBackend>();
    HostBackend& backend = *made;
    backend.SetScreenSize(o.width, o.height);
    backend.SetStartDateTime(EncodeDate(2026, 12, 22) + EncodeTime(9, 0, 0, 0) + static_cast<double>(seed) / 86400.0);
    TrainingObserver observer(backend, o.trace ? stdout : nullptr, s.module.getTrainingState);
    if (o.runs > 1) observer.Line("run " + std::to_string(run + 1) + " seed " + std::to_string(seed));
    if (int code = s.session.OpenScreen(std::move(made))) {
        for (const auto& box : backend.Boxes()) SayError(Cp1250ToUtf8(box.text));
        s.session.CloseScreen();
        return code;
    }
    TApplication* app = s.session.App();
    s.module.setCallback(&ReceiveResults);
    if (s.module.setAnswerCallback) s.module.setAnswerCallback(&ReceiveAnswer);

    // The host's settings window with the module's panel in it, as the interactive host shows it.
    auto* form = new TForm(app);
    form->SetCaption("Tevuno");
    TPanel* panel = s.module.getPanel();
    int status = 0;
    if (panel) {
        panel->SetParent(form);
        panel->SetLeft(8);
        panel->SetTop(8);
        form->SetClientWidth(panel->Width() + 16);
        form->SetClientHeight(panel->Height() + 16);
    }
    form->Show();
    try {
        if (panel && s.patient) RestorePatientSettings(s, *panel);
    } catch (const std::exception& e) {
        Fail(Fmt(Tr("cannot read the patient's settings: %s"), e.what()));
        status = kExitStore;
    }
    if (std::string error; status == 0 && panel && !ApplyUserSettings(*panel, o.settings, backend, error)) {
        Fail(error);
        status = kExitUsage;
    }

    WindowHabits habits;
    if (panel) {
        if (PanelChecked(*panel, "CkCzasReakcji")) habits.reactionLimit = PanelNumber(*panel, "ECzasReakcji", 1380);
        habits.analysis = PanelChecked(*panel, "RBAnaliza");
        habits.replaysShownAnswer =
            PanelChecked(*panel, "CkLiczbaPowtPrez") && PanelNumber(*panel, "ELiczbaPowtPrez", 0) > 0;
    }
    const double trainingSeconds = (panel ? PanelNumber(*panel, "ECzasTreningu", 30) : 30) * 60.0;
    // The window finishes a task in progress before it ends a training on time; the grace covers a
    // task of six pictures. Pairs material never ends on time: there the therapist stops it.
    const double stopAfter = o.stopAfter > 0 ? o.stopAfter : trainingSeconds + 300.0;
    // The virtual clock refuses to run past its limit (a training that could never end); leave
    // room for every training to run until the therapist stops it.
    backend.SetTimeLimit(std::llround((6 * 3600.0 + o.trainings * (stopAfter + 60.0)) * 1000.0));

    std::unique_ptr<SimulatedPatient> patient;
    if (o.simulate) {
        patient = std::make_unique<SimulatedPatient>(o.profile, seed, habits, backend, s.vocabulary);
        backend.ear.OnHeard = [&](const Ear::Heard& h) { patient->Hear(h); };
    }
    backend.OnLoop = [&] {
        if (patient) {
            const std::string note = patient->TakeNote();
            if (!note.empty()) observer.Line(note);
        }
        observer.Observe();
    };

    Reception reception{&observer, &s.recorder, &backend, s.patient ? s.store : nullptr, {}};
    g_reception = &reception;
    TForm* window = s.module.getExerForm();

    // Snapshots belong to the first run; they paint whatever the user would see at that moment.
    if (run == 0)
        for (const auto& [seconds, path] : o.snapshots)
            backend.Schedule(std::llround(seconds * 1000), [&, path = path] {
                TForm* shown = window && window->Visible() ? window : form;
                try {
                    PaintToPng(*shown, path);
                    observer.Line("snapshot " + path);
                } catch (const std::exception& e) {
                    Fail("--snapshot " + ShownPath(path) + ": " +
                         ForeignText(e.what(), TrMark("the picture file cannot be written")));
                }
            });

    int generation = 0;
    for (int t = 1; t <= o.trainings && status == 0 && window; ++t) {
        ++generation;
        const int64_t start = backend.TickMs();
        // The host's values: the training's number and the seed, or for a patient the window's
        // values (the patient's id and the number of this training among the patient's).
        HostValues values{t, static_cast<int32_t>(seed)};
        if (s.patient) values = PatientHostValues(s);
        const Kept begun = s.recorder.Begin(s.patient ? *s.patient : Patient{}, values.patient, values.training,
                                            UnixMs(backend.Now()), panel ? PanelSettingsText(panel) : std::string());
        if (!begun.problem.empty()) Fail(Fmt(Tr("the training's start was not stored: %s"), begun.problem));
        if (patient) patient->Attach(window);
        observer.Begin();
        observer.Line("training " + std::to_string(t) + " starts, seed " + std::to_string(seed));
        for (const ScriptStep& step : s.script)
            backend.Schedule(start + step.atMs, [&, step, generation, current = &generation] {
                if (*current != generation || !window->Visible()) return;
                observer.Line("script " + step.text);
                if (step.kind == ScriptStep::Key) {
                    PressKey(*window, static_cast<uint16_t>(step.value));
                } else {
                    TControl* image = nullptr;
                    try {
                        image = dynamic_cast<TControl*>(FindNamed(*window, "Image" + std::to_string(step.value + 1)));
                    } catch (const std::exception&) {
                    }
                    if (image && image->Showing())
                        Click(*image);
                    else
                        observer.Line("script: tile " + std::to_string(step.value + 1) + " is not on screen");
                }
            });
        // The therapist ends a training that runs past its time: Esc, and Esc again if needed.
        for (int press = 0; press < 2; ++press)
            backend.Schedule(start + std::llround((stopAfter + press * 10.0) * 1000),
                             [&, generation, current = &generation] {
                                 if (*current != generation || !window->Visible()) return;
                                 observer.Line("therapist presses Esc");
                                 PressKey(*window, vkEscape);
                             });
        if (s.module.showExerForm(values.patient, values.training) != 0) {
            Fail(Tr("the training failed"));
            status = kExitFailure;
        }
        observer.Observe();
        // The record is in the journal; the store takes it before the next training starts, or
        // it waits there while the store cannot be reached.
        if (reception.store) WaitForStore(*s.store, kStoreAnswerMs);
    }
    ++generation;

    RunOutcome outcome;
    outcome.seed = seed;
    outcome.levels = observer.Levels();
    outcome.tasksPerLevel = observer.TasksPerLevel();
    outcome.seconds = static_cast<double>(backend.TickMs()) / 1000.0;
    for (const TrainingRecord& r : reception.records) {
        outcome.total += r.total;
        outcome.correct += r.correct;
        if (outcome.end != "esc") outcome.end = r.endReason;
    }
    outcomes.push_back(outcome);
    g_reception = nullptr;
    backend.OnLoop = nullptr;
    backend.ear.OnHeard = nullptr;

    try {
        if (panel && s.patient && status == 0) SavePatientSettings(s, *panel);
    } catch (const std::exception& e) {
        Fail(Fmt(Tr("cannot keep the patient's settings: %s"), e.what()));
    }
    if (panel) panel->SetParent(nullptr);
    delete form;
    s.session.CloseScreen();
    return status;
}

}  // namespace

int RunHeadless(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return kExitUsage;
    std::vector<ScriptStep> script;
    if (!o.simulate && !ReadScript(o.script, script)) return kExitUsage;

    // The material, the log folder, the results file, a patient's store, the module: as the
    // window host opens them.
    Session session(o.session);
    if (int code = session.Open(std::vector<std::string>(argv + 1, argv + argc), !o.session.patient.empty()))
        return code;
    std::string error;
    Vocabulary vocabulary;
    if (o.simulate && !vocabulary.Load(ArchiveBesideProgram(), error)) {
        Fail(Fmt(Tr("the simulated patient cannot learn the material: %s"), error));
        return kExitFailure;
    }

    Shared shared{o,
                  session,
                  session.Module(),
                  vocabulary,
                  script,
                  session.GetRecorder(),
                  session.Client(),
                  session.ChosenPatient()};
    std::vector<RunOutcome> outcomes;
    int status = 0;
    int levelCount = 0;
    for (int run = 0; run < o.runs && status == 0; ++run) {
        status = RunOnce(shared, run, o.seed + static_cast<uint64_t>(run), outcomes);
    }
    for (const RunOutcome& r : outcomes)
        levelCount = std::max(levelCount, static_cast<int>(r.tasksPerLevel.size()) - 1);
    // What is still on its way to the store (the store was away) gets --store-wait to arrive; what
    // does not waits in the journal for the next start.
    if (StoreClient* store = session.Client()) {
        const int waitMs = static_cast<int>(o.storeWait * 1000);
        for (int waited = 0; waited < waitMs && !store->Journal().Pending().empty(); waited += 100) {
            store->Worker().WaitIdle(100);
            store->Deliver();
            if (store->Worker().WaitIdle(0)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const size_t left = store->Journal().Pending().size();
        if (left > 0)
            Fail(Fmt(TrN("%zu record waits in %s for the results store; it goes to it at the next start",
                         "%zu records wait in %s for the results store; they go to it at the next start", left),
                     left, store->Journal().Places().front()));
    }
    const std::string who = o.simulate ? o.profileText : "skrypt " + o.script;
    if (status == 0 && o.summary) std::fputs(RunSummary(outcomes, levelCount, who).c_str(), stdout);
    if (status == 0 && !o.plot.empty()) {
        try {
            const std::string settings = o.settings.empty() ? "" : " (" + o.settings + ")";
            PlotLevels(outcomes, levelCount,
                       "Poziom w czasie: " + std::to_string(outcomes.size()) + " x " + who + settings, o.plot);
        } catch (const std::exception& e) {
            Fail("--plot " + ShownPath(o.plot) + ": " +
                 ForeignText(e.what(), TrMark("the picture file cannot be written")));
            status = kExitFailure;
        }
    }
    return status;
}
