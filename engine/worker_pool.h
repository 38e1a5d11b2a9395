// A fixed set of worker threads that run tasks in the order they were
// submitted. Callers keep the results and take them in their own order;
// the jobs take them in stream order, so the output never depends on how
// many workers there are.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/threads.h"

// The workers a job uses when asked for `requested` (0: one per core, at
// most kMaxWorkers; more than kMaxWorkers is cut down to it).
constexpr unsigned kMaxWorkers = 16;
unsigned WorkerCount(unsigned requested);

class WorkerPool {
public:
    // What one task gives back, once a worker has run it.
    template <class R>
    class Result {
    public:
        Result() = default;
        bool Valid() const { return m_state != nullptr; }
        // Waits until the task has run.
        void Wait() const { m_pool->WaitUntil(m_state->done); }
        // Waits, then hands the value over (or throws what the task threw);
        // the result is not valid after.
        R Get() {
            Wait();
            const std::shared_ptr<State> state = std::move(m_state);
#if __cpp_exceptions
            // Taken out of the state first: the worker may let go of the
            // state last, and the exception is then still let go of here,
            // on the thread that reads it, not on the worker, through a
            // count the library keeps where a thread checker cannot see it.
            if (state->error) {
                const std::exception_ptr error = std::move(state->error);
                std::rethrow_exception(error);
            }
#endif
            return std::move(state->value);
        }

    private:
        friend class WorkerPool;
        struct State {
            bool done = false;  // under the pool's lock
            R value{};
#if __cpp_exceptions
            std::exception_ptr error;
#endif
        };
        WorkerPool* m_pool = nullptr;
        std::shared_ptr<State> m_state;
    };

    // Starts `workers` threads (at least one). When the system gives none,
    // Submit runs each task at once on the caller's thread.
    explicit WorkerPool(unsigned workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    template <class F>
    auto Submit(F task) -> Result<decltype(task())> {
        using R = decltype(task());
        Result<R> result;
        result.m_pool = this;
        // Not make_shared: without type information (the self-joining
        // program) its control block asks the library for the tag's type,
        // and the library's answer brings the exception runtime along.
        result.m_state = std::shared_ptr<typename Result<R>::State>(new typename Result<R>::State());
        Enqueue([this, state = result.m_state, task = std::move(task)]() mutable {
#if __cpp_exceptions
            // The caller hears of it where it takes the result, as from the
            // code that would have run on its own thread.
            try {
                state->value = task();
            } catch (...) {
                state->error = std::current_exception();
            }
#else
            state->value = task();
#endif
            MarkDone(state->done);
        });
        return result;
    }

    // Drops the tasks not yet started and waits for the running ones; the
    // results of the dropped ones never become ready. Called before the
    // memory the tasks work on goes away. Idempotent; the destructor calls it.
    void Stop();

    unsigned Workers() const { return static_cast<unsigned>(m_threads.size()); }

private:
    void Enqueue(std::function<void()> task);
    void Work();
    void WaitUntil(const bool& done);
    void MarkDone(bool& done);

    platform::Mutex m_lock;
    platform::Condition m_wake;      // a task is queued, or the pool stops
    platform::Condition m_finished;  // a task has run
    std::deque<std::function<void()>> m_queue;
    bool m_quit = false;
    std::vector<platform::Thread> m_threads;
};
