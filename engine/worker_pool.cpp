#include "engine/worker_pool.h"

#include <algorithm>
#include <system_error>

unsigned WorkerCount(unsigned requested) {
    if (requested == 0) requested = std::thread::hardware_concurrency();
    return std::clamp(requested, 1u, kMaxWorkers);
}

WorkerPool::WorkerPool(unsigned workers) {
    workers = std::max(workers, 1u);
    try {
        for (unsigned i = 0; i < workers; ++i) m_threads.emplace_back(&WorkerPool::Work, this);
    } catch (const std::system_error&) {
        // Fewer threads than asked for still do the work, only slower.
    }
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::Enqueue(std::function<void()> task) {
    bool inline_ = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_quit) return;
        inline_ = m_threads.empty();
        if (!inline_) m_queue.push_back(std::move(task));
    }
    if (inline_) {
        task();
        return;
    }
    m_wake.notify_one();
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_quit) return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task();
    }
}
