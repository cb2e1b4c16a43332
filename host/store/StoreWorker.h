#pragma once
// The one thread of a host that talks to its results store. The window (or the headless host)
// hands it work and hears the answer later, on its own thread (Deliver), so it never waits for a
// server: a server that is slow, silent or gone shows as a state (connecting, offline), never as
// a window that does not move.
//
// The worker opens the store itself (at once when it starts, and again after the store could not
// be reached, on a timer that backs off from `firstRetryMs` to `lastRetryMs` while it fails),
// keeps the local copy up to date with the patients the store lists, and sends what waits in the
// journal whenever the store is there: every entry handed to Send at once, the rest on the timer.
// While the store cannot be reached, work handed over fails at once (the caller works from the
// local copy meanwhile) rather than waiting for another attempt to connect. No record depends on
// the worker: the host appends it to the journal before handing it over.
//
// Everything here is called from the caller's one thread, except `wake`.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/ProblemWords.h"
#include "store/StoreInterrupt.h"

class LocalCopy;

class StoreWorker {
public:
    enum class Link {
        Connecting,  // the first attempt to open the store is under way
        Online,
        Offline,  // the store could not be opened or reached; `problem` says why
    };
    struct State {
        Link link = Link::Connecting;
        std::string problem;       // the store's own words (English), for the log and the details
        bool unreachable = false;  // Offline because it could not be reached (not refused)
    };

    struct Setup {
        std::string address;
        StoreOptions options;  // its interrupt is the worker's own
        FallbackJournal* journal = nullptr;
        LocalCopy* copy = nullptr;  // may be null
        // Called on the worker's thread whenever something waits for Deliver (may be null).
        std::function<void()> wake;
        int firstRetryMs = 1000;
        int lastRetryMs = 10000;
    };

    template <class T>
    struct Answer {
        std::optional<T> value;  // the work's answer; none when it failed
        std::string error;       // why it failed (the store's words, English)
        std::string words;       // the same in the window's words (ReasonWords)
        bool offline = false;    // it failed because the store could not be reached
    };

    // What became of an entry handed to Send.
    struct Sent {
        JournalEntry entry;
        bool stored = false;  // the store has it (and the journal marks it sent)
        EntrySent result;
        std::string error;
        std::string words;  // the error in the window's words (ReasonWords)
        bool offline = false;
    };

    explicit StoreWorker(Setup setup);
    ~StoreWorker();  // Stop(0)
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // Runs `work` with the open store on the worker's thread; `done` runs at a later Deliver.
    template <class T>
    void Ask(std::function<T(ResultsStore&)> work, std::function<void(Answer<T>)> done) {
        Queue([this, work = std::move(work), done = std::move(done)] {
            auto answer = std::make_shared<Answer<T>>();
            WithStore([&](ResultsStore& store) { answer->value.emplace(work(store)); },
                      [&](const std::exception& e, bool offline) {
                          answer->error = e.what();
                          answer->words = ReasonWords(e);
                          answer->offline = offline;
                      });
            Post([done, answer] { done(std::move(*answer)); });
        });
    }

    // An entry the host has just appended to the journal: offered to the store at once (a
    // training as it is, a settings change last write wins) and marked sent when the store has
    // it; afterwards whatever else waits in the journal is sent too. `done` may be null.
    void Send(JournalEntry entry, std::function<void(const Sent&)> done);

    // Runs at Deliver when the link changes, and when the timer's sending of the journal stored
    // something (the report says what, settings changes kept aside included).
    std::function<void(const State&)> onState;
    std::function<void(const ImportReport&)> onImported;
    // Runs on the caller's thread whenever work is handed over (Ask, Send).
    std::function<void()> onQueued;

    State CurrentState() const;
    // Runs the answers that wait, in the order they came; answers how many ran.
    int Deliver();
    // True when nothing will come to Deliver until work is handed over: nothing queued, running or
    // waiting for Deliver, the store open and nothing left in the journal for the timer to send.
    bool Quiet() const;
    // Waits until nothing is queued or running (opening the store and the timer's sending
    // included), at most `ms` milliseconds; true when idle.
    bool WaitIdle(int ms);
    // Waits at most `graceMs` for what is queued, then ends every wait for the store at once and
    // stops the thread. What was not sent stays in the journal for the next start. Answers that
    // came meanwhile still wait for Deliver.
    void Stop(int graceMs);

private:
    void Queue(std::function<void()> task);
    void Post(std::function<void()> answer);
    void Run();
    // Runs `use` with the open store (opening it when needed and the link allows), or `failed`
    // with why not.
    void WithStore(const std::function<void(ResultsStore&)>& use,
                   const std::function<void(const std::exception&, bool)>& failed);
    bool Open();
    void SetState(Link link, const std::string& problem, bool unreachable = false);
    // Sends what waits in the journal; false when the store is not open or refused something.
    bool SendWaiting();
    bool Pending() const;

    Setup setup_;
    StoreInterrupt interrupt_;
    std::unique_ptr<ResultsStore> store_;  // the worker thread's alone

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::function<void()>> answers_;
    State state_;
    bool busy_ = true;  // running a task, opening the store or sending the journal
    bool stopping_ = false;
    bool waitingForWork_ = false;  // asleep until work is handed over: no timer will wake it
    int retryMs_;
    std::thread thread_;
};
