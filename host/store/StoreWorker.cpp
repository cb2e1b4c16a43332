/*
 * Runs one thread that takes tasks from a queue in order, lends them the open store and leaves
 * their outcomes as answers, which the caller's thread runs in Deliver. Queue, answers, state and
 * flags are shared under one mutex, which is released while a task or an answer runs. The store
 * pointer belongs to the thread until Stop has joined it. With no task queued, the thread sleeps
 * until work comes, or, while the store is closed or the journal holds entries, until the retry
 * delay has passed.
 */
#include "store/StoreWorker.h"

#include <chrono>

#include "store/LocalCopy.h"

StoreWorker::StoreWorker(Setup setup) : setup_(std::move(setup)), retryMs_(setup_.firstRetryMs) {
    setup_.options.interrupt = &interrupt_;
    // Started only after the options point at the worker's own interrupt, because Run opens the
    // store with them straight away.
    thread_ = std::thread([this] { Run(); });
}

StoreWorker::~StoreWorker() {
    Stop(0);
}

void StoreWorker::Queue(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once stopping, a task is dropped and its `done` never runs.
        if (stopping_) return;
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
    if (onQueued) onQueued();
}

void StoreWorker::Post(std::function<void()> answer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    if (setup_.wake) setup_.wake();
}

StoreWorker::State StoreWorker::CurrentState() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void StoreWorker::SetState(Link link, const std::string& problem, bool unreachable) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A retry that fails with the same problem posts nothing, so onState is not repeated at
        // each attempt.
        if (state_.link == link && state_.problem == problem) return;
        state_ = {link, problem, unreachable};
    }
    const State now{link, problem, unreachable};
    Post([this, now] {
        if (onState) onState(now);
    });
}

int StoreWorker::Deliver() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under the lock but run outside it, so an answer may itself call Ask or Send.
        // What is posted meanwhile waits for the next Deliver.
        ready.swap(answers_);
    }
    for (auto& answer : ready) answer();
    return static_cast<int>(ready.size());
}

bool StoreWorker::Quiet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waitingForWork_ && tasks_.empty() && answers_.empty();
}

bool StoreWorker::WaitIdle(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // busy_ starts as true, so the first opening counts as work even with an empty queue. After
    // Stop there is no thread left to wait for, and the call returns at once.
    return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return (tasks_.empty() && !busy_) || !thread_.joinable(); });
}

void StoreWorker::Stop(int graceMs) {
    if (!thread_.joinable()) return;
    if (graceMs > 0) WaitIdle(graceMs);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    // stopping_ is set before the interrupt is raised, so the thread, once woken from a wait on
    // the store, finds it and leaves its loop. The store is closed only after the join, when no
    // task can be using it.
    interrupt_.Raise();
    changed_.notify_all();
    thread_.join();
    store_.reset();
}

bool StoreWorker::Pending() const {
    return setup_.journal && !setup_.journal->Pending().empty();
}

bool StoreWorker::Open() {
    try {
        store_ = OpenStore(setup_.address, setup_.options);
    } catch (const StoreError& e) {
        store_.reset();
        SetState(Link::Offline, e.what(), e.unreachable);
        return false;
    } catch (const std::exception& e) {
        store_.reset();
        SetState(Link::Offline, e.what());
        return false;
    }
    SetState(Link::Online, "");
    if (setup_.copy) {
        try {
            setup_.copy->RememberPatients(store_->Patients("", true));
            setup_.copy->Save();
        } catch (const std::exception&) {
            // The copy is a convenience for working offline; the store itself is fine.
        }
    }
    return true;
}

void StoreWorker::WithStore(const std::function<void(ResultsStore&)>& use,
                            const std::function<void(const std::exception&, bool)>& failed) {
    if (!store_) {
        // While offline only the timer tries again, so that work handed over fails at once.
        if (CurrentState().link == Link::Offline) {
            failed(StoreError(CurrentState().problem, CurrentState().unreachable), true);
            return;
        }
        if (!Open()) {
            failed(StoreError(CurrentState().problem, CurrentState().unreachable), true);
            return;
        }
    }
    try {
        use(*store_);
    } catch (const StoreError& e) {
        // Only an unreachable store is closed; after any other error it stays open for the next
        // task. The state changes before `failed` runs, so Deliver reports the lost link before
        // the task's own answer.
        if (e.unreachable) {
            store_.reset();
            SetState(Link::Offline, e.what(), true);
        }
        failed(e, e.unreachable);
    } catch (const std::exception& e) {
        failed(e, false);
    }
}

void StoreWorker::Send(JournalEntry entry, std::function<void(const Sent&)> done) {
    Queue([this, entry = std::move(entry), done = std::move(done)]() mutable {
        auto sent = std::make_shared<Sent>();
        sent->entry = entry;
        WithStore(
            [&](ResultsStore& store) {
                sent->result = SendEntry(store, sent->entry, /*late=*/false);
                sent->stored = true;
            },
            [&](const std::exception& e, bool offline) {
                sent->error = e.what();
                sent->words = ReasonWords(e);
                sent->offline = offline;
            });
        if (sent->stored && setup_.journal) {
            try {
                setup_.journal->MarkSent(entry.file, {entry.key}, false);
            } catch (const StoreError&) {
                // Unmarked, the entry is offered again later, and the store takes it once.
            }
        }
        if (done) Post([done, sent] { done(*sent); });
        // Follows the entry's own answer, so the caller hears of this entry before any report on
        // the others.
        if (sent->stored) SendWaiting();
    });
}

// Also true when nothing waits. Run reads false as a failed attempt and lengthens its delay.
bool StoreWorker::SendWaiting() {
    if (!store_) return false;
    if (!Pending()) return true;
    ImportReport report;
    try {
        report = setup_.journal->ImportInto(*store_);
    } catch (const std::exception& e) {
        report.failure = e.what();
    }
    if (report.unreachable) {
        store_.reset();
        SetState(Link::Offline, report.failure, true);
    }
    // A pass that failed partway is still reported if it stored something first.
    if (report.stored > 0 || report.alreadyStored > 0 || !report.settings.empty())
        Post([this, report] {
            if (onImported) onImported(report);
        });
    return report.failure.empty();
}

void StoreWorker::Run() {
    Open();
    SendWaiting();
    std::unique_lock<std::mutex> lock(mutex_);
    busy_ = false;
    changed_.notify_all();
    for (;;) {
        if (stopping_) break;
        if (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            // Set under the same lock that took the task out, so WaitIdle cannot find the queue
            // empty while this task is uncounted.
            busy_ = true;
            lock.unlock();
            task();
            lock.lock();
            busy_ = false;
            changed_.notify_all();
            continue;
        }
        // Nothing to do: wait for work, or while the store is away or records wait, for the
        // timer to try again.
        lock.unlock();
        // The journal is looked at without the lock, so callers are not held up. A task queued in
        // that gap is not missed: both waits below test the queue before they sleep.
        const bool retry = !store_ || Pending();
        lock.lock();
        if (!retry) {
            waitingForWork_ = true;
            changed_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            waitingForWork_ = false;
            continue;
        }
        if (changed_.wait_for(lock, std::chrono::milliseconds(retryMs_), [&] { return stopping_ || !tasks_.empty(); }))
            continue;
        busy_ = true;
        lock.unlock();
        const bool failing = !((store_ || Open()) && SendWaiting());
        lock.lock();
        busy_ = false;
        changed_.notify_all();
        // With the default setup, failures give waits of 1000, 2000, 4000, 8000 and then 10000 ms,
        // as 16000 is cut to the limit. One success returns to 1000.
        retryMs_ = failing ? std::min(retryMs_ * 2, setup_.lastRetryMs) : setup_.firstRetryMs;
    }
}
