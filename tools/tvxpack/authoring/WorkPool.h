#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

// Running the conversions of a build on every core, with the memory they may take held to a
// budget.

// The cores this process may run on (its CPU affinity), at least 1.
unsigned MachineCores();

// Runs task(0) ... task(count - 1) on `workers` threads, taking the tasks in index order, and
// answers when all have run. The calling thread only waits and calls progress(done) after each
// task that completes (in the order they complete); with one worker it runs the tasks itself, in
// order, and no thread is started. A task must not throw; what it produces it keeps in its own
// place, so results can be put together in index order whatever order they were made in.
void RunTasks(size_t count, unsigned workers, const std::function<void(size_t index)>& task,
              const std::function<void(size_t done)>& progress);

// Bytes of memory shared out among tasks that run at once. A task takes what it needs before it
// starts and gives it back when it ends, and waits while the rest of the budget is taken; a task
// that needs more than the whole budget waits until nothing else is taken and then runs alone.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t bytes) : capacity_(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // The share taken for one task, given back when it goes out of scope.
    class Share {
    public:
        Share(MemoryBudget& budget, uint64_t bytes);
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

    private:
        MemoryBudget& budget_;
        uint64_t bytes_;
    };

    uint64_t Capacity() const { return capacity_; }
    uint64_t Peak() const;  // the most taken at once so far

private:
    const uint64_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t taken_ = 0, peak_ = 0;
};
