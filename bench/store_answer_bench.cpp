// What storing an answer costs the exercise window: from the moment the module hands the answer
// over (its evaluation) to its commit in the store, on the embedded engine and on a clinic's
// server, and how long the window's own thread is held meanwhile.
//
//   store_answer_bench WORK_FOLDER [SOCKET_FOLDER PG_STATE_FOLDER] [ANSWERS]
//
// prints, as bench/run.sh reads them (medians over ANSWERS answers, default 200; the 95th
// percentile and the longest go to the comment lines):
//   answer_commit_sqlite_ms value=X    the window's recorder keeping an answer in the embedded store
//                                      itself (journal, commit, mark): the window waits all of it
//   answer_commit_sqlite_worker_ms value=X  the same through the store worker: until the window
//                                      hears the answer was committed
//   answer_window_sqlite_worker_ms value=X  ... of which the window's thread spends (the journal)
//   answer_commit_pg_ms value=X        through the worker to the clinic's server
//   answer_window_pg_ms value=X        the window's thread meanwhile
//   answer_window_pg_frozen_ms value=X the window's thread while the server is frozen (SIGSTOP):
//                                      it never waits for the server
// WORK_FOLDER holds the database and the journals (on the disk the host would use). The server
// parts need a server started with scripts/pg_test_server.sh (its socket folder and state folder).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "records/Trnanswer.h"
#include "session/Recorder.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/StoreWorker.h"
#include "toolkit/Cp1250.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Answer `n` as the module hands it over: four pictures with their words, a mouse click.
TRN_ANSWER Answer(int n) {
    TRN_ANSWER a{};
    a.size = sizeof a;
    a.version = TRN_ANSWER_VERSION;
    a.answerNumber = n;
    a.segment = 1 + n / 12;
    a.inputTime = 46390.4 + n * 1e-4;
    a.evaluatedTime = a.inputTime + 1e-6;
    a.wordEndTime = a.inputTime - 1e-5;
    a.taskShownTime = a.inputTime - 3e-5;
    a.reactionMs = 850 + n % 400;
    a.reactionSeconds = 2;
    a.levelPosition = 1 + n / 30;
    a.tileCount = 4;
    a.targetTile = n % 4;
    a.chosenTile = n % 5 == 0 ? (n + 1) % 4 : n % 4;
    a.correct = a.chosenTile == a.targetTile;
    a.input = TRN_INPUT_MOUSE;
    a.tempo = 2;
    const char* const words[] = {"miska", "maska", "łyżka", "żaba"};
    for (int i = 0; i < 4; ++i) {
        a.tileElements[i] = 10 * n + i;
        std::snprintf(a.tileWords[i], sizeof a.tileWords[i], "%s", Pl(words[(i + n) % 4]).c_str());
    }
    return a;
}

struct Figures {
    std::vector<double> ms;
    double Median() const { return At(0.5); }
    double At(double q) const {
        if (ms.empty()) return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
    }
    double Most() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void Print(const char* name, const Figures& f, const char* what) {
    std::printf("%s value=%.2f\n", name, f.Median());
    std::printf("# %s: %s; median %.2f ms, 95th percentile %.2f ms, longest %.2f ms over %zu answers\n", name, what,
                f.Median(), f.At(0.95), f.Most(), f.ms.size());
    std::fflush(stdout);
}

RecorderContext Context(FallbackJournal* journal, ResultsStore* store) {
    RecorderContext c;
    c.store = store;
    c.journal = journal;
    c.workstation = "gabinet-bench";
    c.moduleDescription = "Tolvamir";
    c.materialName = "tvx_Tolvamir.dat";
    c.pairLevels = 4;
    c.collectionLevels = 3;
    return c;
}

// The window's recorder with the store itself: every answer journalled and committed before the
// module's call returns.
Figures ThroughTheStore(const std::string& folder, int answers) {
    std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + folder + "/results.db");
    const Patient p = store->AddPatient("Anna Nowak");
    FallbackJournal journal(folder + "/results.db.fallback.jsonl", {});
    Recorder recorder(Context(&journal, store.get()));
    recorder.Begin(p, static_cast<int32_t>(p.id), 1, 1799000000000);
    Figures f;
    for (int n = 1; n <= answers; ++n) {
        const TRN_ANSWER a = Answer(n);
        const Clock::time_point t = Clock::now();
        const Kept kept = recorder.Answer(a);
        f.ms.push_back(MsSince(t));
        if (kept.where != StoredIn::Store) std::fprintf(stderr, "answer %d: %s\n", n, kept.problem.c_str());
    }
    return f;
}

// The window's recorder with the store behind the worker: the window's thread keeps the answer in
// the journal and hands it over; the worker commits it; the window hears so at its next look.
struct Worked {
    Figures window, commit;
};
Worked ThroughTheWorker(const std::string& address, const std::string& journalFile, int answers,
                        const std::function<void()>& beforeAnswers = {}, bool waitForEach = true) {
    FallbackJournal journal(journalFile, {});
    StoreWorker::Setup setup;
    setup.address = address;
    setup.options.busyTimeoutMs = 2000;
    setup.options.statementTimeoutMs = 2000;
    setup.journal = &journal;
    StoreWorker worker(setup);
    std::optional<Patient> patient;
    worker.Ask<Patient>(
        [](ResultsStore& s) {
            if (std::optional<Patient> p = s.FindPatient("Anna Nowak")) return *p;
            return s.AddPatient("Anna Nowak");
        },
        [&](StoreWorker::Answer<Patient> a) {
            if (!a.value) throw StoreError("the bench's patient: " + a.error);
            patient = a.value;
        });
    while (!patient) {
        worker.Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int stored = 0;
    RecorderContext context = Context(&journal, nullptr);
    context.send = [&](const JournalEntry& e) {
        worker.Send(e, [&](const StoreWorker::Sent& sent) {
            if (sent.stored) ++stored;
        });
    };
    Recorder recorder(context);
    // Every run a training of its own.
    static int64_t runs = 0;
    recorder.Begin(*patient, static_cast<int32_t>(patient->id), 1, 1799000000000 + 1000 * ++runs);
    while (stored < 1) worker.Deliver();
    if (beforeAnswers) beforeAnswers();
    Worked w;
    for (int n = 1; n <= answers; ++n) {
        const TRN_ANSWER a = Answer(n);
        const Clock::time_point t = Clock::now();
        recorder.Answer(a);
        w.window.ms.push_back(MsSince(t));
        if (!waitForEach) continue;
        // The window's loop looks at the worker's answers between events; here it looks at once.
        while (stored < n + 1) worker.Deliver();
        w.commit.ms.push_back(MsSince(t));
    }
    worker.Stop(0);
    return w;
}

int Server(const std::string& state, const char* what) {
    const std::string command =
        "bash '" TVX_SOURCE_DIR "/scripts/pg_test_server.sh' " + std::string(what) + " '" + state + "' >/dev/null";
    return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: store_answer_bench WORK_FOLDER [SOCKET_FOLDER PG_STATE_FOLDER] [ANSWERS]\n");
        return 2;
    }
    const std::string work = argv[1];
    const bool server = argc >= 4;
    const int answers = argc == 3 ? std::atoi(argv[2]) : argc >= 5 ? std::atoi(argv[4]) : 200;
    try {
        namespace fs = std::filesystem;
        fs::create_directories(work + "/sqlite");
        fs::create_directories(work + "/sqlite-worker");
        fs::create_directories(work + "/pg");
        Print("answer_commit_sqlite_ms", ThroughTheStore(work + "/sqlite", answers),
              "the window's recorder committing each answer in the embedded store itself");
        const Worked embedded = ThroughTheWorker("sqlite:" + work + "/sqlite-worker/results.db",
                                                 work + "/sqlite-worker/results.db.fallback.jsonl", answers);
        Print("answer_commit_sqlite_worker_ms", embedded.commit,
              "evaluation to the window hearing of the commit, embedded store behind the worker");
        Print("answer_window_sqlite_worker_ms", embedded.window, "the window's thread meanwhile (journal, hand-over)");
        if (!server) return 0;
        const std::string socket = argv[2], state = argv[3];
        const std::string address = "postgresql:///postgres?host=" + socket + "&user=postgres";
        const Worked clinic = ThroughTheWorker(address, work + "/pg/server.fallback.jsonl", answers);
        Print("answer_commit_pg_ms", clinic.commit, "evaluation to the window hearing of the commit on the server");
        Print("answer_window_pg_ms", clinic.window, "the window's thread meanwhile");
        // The server frozen once the training has begun: the answers wait in the journal.
        bool frozen = false;
        const Worked cold = ThroughTheWorker(
            address, work + "/pg/frozen.fallback.jsonl", std::min(answers, 40),
            [&] { frozen = Server(state, "freeze") == 0; }, /*waitForEach=*/false);
        if (frozen) Server(state, "thaw");
        if (frozen) Print("answer_window_pg_frozen_ms", cold.window, "the window's thread while the server is frozen");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_answer_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
