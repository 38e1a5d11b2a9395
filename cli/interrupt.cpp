#include "cli/interrupt.h"

#include "platform/platform.h"

namespace {

// Touched from the signal handler: lock-free atomics only.
std::atomic<bool> g_interrupted{false};
std::atomic<std::atomic<bool>*> g_running{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs lock-free flags");
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "the handler needs lock-free flags");

void OnInterrupt() {
    g_interrupted.store(true);
    if (std::atomic<bool>* running = g_running.load()) running->store(false);
}

}  // namespace

void InstallStopOnInterrupt() { platform::InstallInterruptHandler(&OnInterrupt); }

bool Interrupted() { return g_interrupted.load(); }

InterruptScope::InterruptScope(std::atomic<bool>& running) { g_running.store(&running); }

InterruptScope::~InterruptScope() { g_running.store(nullptr); }
