#include "platform/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(Parallel, RunsEveryIndexOnce)
{
    for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(1000)}) {
        std::vector<std::atomic<int>> seen(count);
        sv::parallelFor(count, [&](std::size_t i) { seen[i].fetch_add(1); });
        // Started, then waited for once the caller has done its own work.
        sv::ParallelFor started(count, [&](std::size_t i) { seen[i].fetch_add(1); });
        started.wait();
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(seen[i].load(), 2) << i << " of " << count;
    }
}

TEST(Parallel, AFewLongItemsAreShared)
{
    // Fewer items than start helpers at once: the job proves long on its
    // first item, and every later item waits until another thread has run
    // one, which only a helper the caller woke can do.
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    std::atomic<bool> timedOut{false};
    std::vector<int> runs(8);
    sv::ParallelFor job(runs.size(), [&](std::size_t i) {
        runs[i] = 1;
        if (std::this_thread::get_id() != caller) {
            ++elsewhere;
            return;
        }
        if (i == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (elsewhere == 0 && !timedOut)
            if (std::chrono::steady_clock::now() > bound)
                timedOut = true;
            else
                std::this_thread::yield();
    }, 4);
    job.wait();
    EXPECT_FALSE(timedOut);
    EXPECT_GT(elsewhere.load(), 0);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 8);
}
