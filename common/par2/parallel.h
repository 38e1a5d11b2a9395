// Work shared among threads: an index range taken in turns, and a team of
// threads kept for work given in many rounds.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace par2 {

// Runs fn(i) for i in [0, count) on up to `threads` threads, each taking
// the next index when it is free.
template <typename Fn>
void ForEachInParallel(size_t count, unsigned threads, Fn fn) {
    std::atomic<size_t> next{0};
    const auto serve = [&] {
        for (size_t i = next++; i < count; i = next++) fn(i);
    };
    const size_t helpers = std::min<size_t>(threads > 0 ? threads - 1 : 0, count > 0 ? count - 1 : 0);
    std::vector<std::thread> team;
    for (size_t t = 0; t < helpers; ++t) team.emplace_back(serve);
    serve();
    for (std::thread& t : team) t.join();
}

// Threads that run one function each time they are asked, and are waited for.
class WorkerTeam {
public:
    explicit WorkerTeam(unsigned helpers) {
        for (unsigned i = 0; i < helpers; ++i) m_threads.emplace_back([this, i] { Serve(i); });
    }
    ~WorkerTeam() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    unsigned Size() const { return static_cast<unsigned>(m_threads.size()); }

    // Runs work(index) on every thread; Wait() waits for them all.
    void Start(std::function<void(unsigned)> work) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work = std::move(work);
        m_pending = static_cast<unsigned>(m_threads.size());
        ++m_round;
        m_wake.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void Serve(unsigned index) {
        uint64_t seen = 0;
        for (;;) {
            std::function<void(unsigned)> work;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_quit || m_round != seen; });
                if (m_quit) return;
                seen = m_round;
                work = m_work;
            }
            work(index);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_pending == 0) m_done.notify_all();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::function<void(unsigned)> m_work;
    unsigned m_pending = 0;
    uint64_t m_round = 0;
    bool m_quit = false;
};

}  // namespace par2
