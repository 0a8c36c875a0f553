#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace sv {

// Runs body(i) for i in [0, count) on whatever threads of the global pool
// are free, and on the calling thread: wait() (or the destructor) has the
// calling thread do what is left and returns when all are done. Never waits
// for a busy pool. body must be safe to run concurrently for different i,
// and on another thread than the caller's. At most maxHelpers of the pool's
// threads take part.
//
// Waking a pool thread and parking it again costs the kernel more than many
// small jobs take in all: a job of many items starts its helpers at once, so
// the calling thread can do other work meanwhile; a smaller one is begun by
// the calling thread in wait(), which wakes helpers only once the job has
// taken longer than a wake costs, so a quick job never leaves its thread.
class ParallelFor {
public:
    // From this many items on, helpers start with the job.
    static constexpr std::size_t EagerFrom = 512;

    ParallelFor(std::size_t count, std::function<void(std::size_t)> body,
                std::size_t maxHelpers = std::size_t(-1));
    ~ParallelFor() { wait(); }
    ParallelFor(const ParallelFor&) = delete;
    ParallelFor& operator=(const ParallelFor&) = delete;
    void wait();

private:
    friend void parallelFor(std::size_t, const std::function<void(std::size_t)>&);
    ParallelFor(std::size_t count, std::function<void(std::size_t)> body, std::size_t maxHelpers, bool atOnce);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool m_deferred = false; // helpers wait until the job proves long
};

// The same, with the calling thread taking part from the start and the
// helpers started with it: for items each worth a thread of its own.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

// How many helpers are worth waking for a paint's work over that many
// records or lines: waking a thread and putting it back to sleep costs
// about as much as drawing a dozen or so of them, so a small graph uses a
// few threads rather than the whole pool.
constexpr std::size_t helpersFor(std::size_t items) { return items / 16; }

} // namespace sv
