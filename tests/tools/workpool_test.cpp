// The pool tvxpack build converts on, and the memory budget its conversions share.
#include "tools/tvxpack/authoring/WorkPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(WorkPool, EveryTaskRunsOnceAndProgressIsCountedOnTheCallingThread) {
    for (unsigned workers : {1u, 3u, 16u}) {
        std::vector<std::atomic<int>> runs(50);
        std::vector<std::thread::id> ranOn(50);
        std::vector<size_t> progress;
        const std::thread::id caller = std::this_thread::get_id();
        bool progressOnCaller = true;
        RunTasks(
            runs.size(), workers,
            [&](size_t i) {
                ++runs[i];
                ranOn[i] = std::this_thread::get_id();
            },
            [&](size_t done) {
                progress.push_back(done);
                progressOnCaller = progressOnCaller && std::this_thread::get_id() == caller;
            });
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << workers << " workers, task " << i;
        std::vector<size_t> expected(runs.size());
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = i + 1;
        EXPECT_EQ(progress, expected) << workers << " workers";
        EXPECT_TRUE(progressOnCaller) << workers << " workers";
        // One worker runs the tasks itself; more run them on threads of their own.
        for (const std::thread::id& id : ranOn) EXPECT_EQ(id == caller, workers == 1) << workers << " workers";
    }
}

TEST(WorkPool, SharesOfTheBudgetNeverTakeMoreThanItHolds) {
    MemoryBudget budget(100);
    std::atomic<int> holding{0}, most{0};
    RunTasks(
        32, 8,
        [&](size_t i) {
            // Every fourth task asks for more than the whole budget: it gets all of it, alone.
            const int asked = i % 4 == 0 ? 250 : 40, held = std::min(asked, 100);
            MemoryBudget::Share share(budget, static_cast<uint64_t>(asked));
            const int now = holding += held;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Held a moment, so that the other workers ask while it is.
            for (int k = 0; k < 100; ++k) std::this_thread::yield();
            holding -= held;
        },
        nullptr);
    EXPECT_LE(most, 100);
    EXPECT_EQ(budget.Peak(), 100u);
    EXPECT_EQ(holding, 0);
}

}  // namespace
