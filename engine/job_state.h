// The running and busy state of one job page. The front end starts a job
// with Begin() before it starts the worker, and stops it with Stop(); the
// job's entry ends it with End() when the worker is done. A page is busy
// from Begin() to End(), so a press while a stopped job is still finishing
// starts no second worker.
#pragma once

#include <atomic>

class JobState {
public:
    // Front end, before starting the worker: false (and nothing changes)
    // while the page is busy.
    bool Begin() {
        bool idle = false;
        if (!m_busy.compare_exchange_strong(idle, true)) return false;
        m_running.store(true);
        return true;
    }
    // Front end (any thread, a signal handler too): the worker stops at its
    // next check, the first one included.
    void Stop() { m_running.store(false); }
    // The job's entry, as the worker returns.
    void End() {
        m_running.store(false);
        m_busy.store(false);
    }

    bool Running() const { return m_running.load(); }
    bool Busy() const { return m_busy.load(); }
    // For the checksum loops, which read it before each block.
    const std::atomic<bool>& RunningFlag() const { return m_running; }

private:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_busy{false};
};

static_assert(std::atomic<bool>::is_always_lock_free, "Stop() is called from signal handlers");
