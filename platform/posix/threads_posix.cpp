// Threads and waiting on POSIX systems: the standard library's.
#ifdef __linux__
#include <sched.h>
#endif

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/threads.h"

namespace platform {

unsigned ProcessorCount() {
#ifdef __linux__
    // The processors this process may run on (taskset, cgroups' cpusets).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1u;
}

struct Thread::Native {
    std::thread thread;
};

Thread::Thread() = default;
Thread::~Thread() { Join(); }
Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        Join();
        m_native = std::move(other.m_native);
    }
    return *this;
}

bool Thread::Start(void (*entry)(void*), void* argument) {
    if (m_native) return false;
    auto native = std::make_unique<Native>();
    try {
        native->thread = std::thread(entry, argument);
    } catch (const std::system_error&) {
        return false;
    }
    m_native = std::move(native);
    return true;
}

void Thread::Join() {
    if (!m_native) return;
    m_native->thread.join();
    m_native.reset();
}

struct Mutex::Native {
    std::mutex mutex;
};

Mutex::Mutex() : m_native(std::make_unique<Native>()) {}
Mutex::~Mutex() = default;
void Mutex::Lock() { m_native->mutex.lock(); }
void Mutex::Unlock() { m_native->mutex.unlock(); }

struct Condition::Native {
    std::condition_variable condition;
};

Condition::Condition() : m_native(std::make_unique<Native>()) {}
Condition::~Condition() = default;

void Condition::Wait(Mutex& mutex) {
    // The caller holds the mutex and keeps holding it afterwards.
    std::unique_lock<std::mutex> held(mutex.m_native->mutex, std::adopt_lock);
    m_native->condition.wait(held);
    held.release();
}

void Condition::NotifyOne() { m_native->condition.notify_one(); }
void Condition::NotifyAll() { m_native->condition.notify_all(); }

}  // namespace platform
