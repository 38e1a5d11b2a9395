// A fixed set of worker threads that run tasks in the order they were
// submitted. Callers keep the futures and take the results in their own
// order; the jobs take them in stream order, so the output never depends on
// how many workers there are.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The workers a job uses when asked for `requested` (0: one per core, at
// most kMaxWorkers; more than kMaxWorkers is cut down to it).
constexpr unsigned kMaxWorkers = 16;
unsigned WorkerCount(unsigned requested);

class WorkerPool {
public:
    // Starts `workers` threads (at least one). When the system gives none,
    // Submit runs each task at once on the caller's thread.
    explicit WorkerPool(unsigned workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    template <class F>
    auto Submit(F task) -> std::future<decltype(task())> {
        using Result = decltype(task());
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        Enqueue([packaged] { (*packaged)(); });
        return result;
    }

    // Drops the tasks not yet started and waits for the running ones; their
    // futures then never become ready. Called before the memory the tasks
    // work on goes away. Idempotent; the destructor calls it.
    void Stop();

    unsigned Workers() const { return static_cast<unsigned>(m_threads.size()); }

private:
    void Enqueue(std::function<void()> task);
    void Work();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
