/*
 * Hands out task indices to threads from one atomic counter and limits the memory taken at once.
 * Workers count completions under a mutex, and the calling thread turns that count into progress
 * calls before joining them. MemoryBudget works apart from the pool: a Share blocks in its
 * constructor until its bytes fit.
 */
#include "tools/tvxpack/authoring/WorkPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

unsigned MachineCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunTasks(size_t count, unsigned workers, const std::function<void(size_t)>& task,
              const std::function<void(size_t)>& progress) {
    if (workers <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) {
            task(i);
            if (progress) progress(i + 1);
        }
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    size_t done = 0;
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            task(i);
            std::lock_guard<std::mutex> lock(mutex);
            ++done;
            changed.notify_one();
        }
    };
    std::vector<std::thread> threads;
    const size_t n = std::min<size_t>(workers, count);
    threads.reserve(n);
    for (size_t t = 0; t < n; ++t) threads.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (size_t reported = 0; reported < count;) {
            // Several tasks may end before this thread wakes, so the count drives the reports, not
            // the wake-ups: from reported 2 and done 5, progress gets 3, 4, 5.
            changed.wait(lock, [&] { return done > reported; });
            const size_t now = done;
            lock.unlock();
            while (reported < now) {
                ++reported;
                if (progress) progress(reported);
            }
            lock.lock();
        }
    }
    for (std::thread& t : threads) t.join();
}

// The cap lets an oversized request through once taken_ is 0: 300 bytes asked of 200 count as 200.
MemoryBudget::Share::Share(MemoryBudget& budget, uint64_t bytes)
    : budget_(budget), bytes_(std::min(bytes, budget.capacity_)) {
    std::unique_lock<std::mutex> lock(budget_.mutex_);
    budget_.freed_.wait(lock, [&] { return budget_.taken_ + bytes_ <= budget_.capacity_; });
    budget_.taken_ += bytes_;
    budget_.peak_ = std::max(budget_.peak_, budget_.taken_);
}

MemoryBudget::Share::~Share() {
    {
        std::lock_guard<std::mutex> lock(budget_.mutex_);
        budget_.taken_ -= bytes_;
    }
    // Waiters need different amounts, so waking just one could pick a share that still does not
    // fit.
    budget_.freed_.notify_all();
}

uint64_t MemoryBudget::Peak() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
}
