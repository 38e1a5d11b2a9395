#include "cli/interrupt.h"

#include "platform/platform.h"

namespace {

// Touched from the signal handler: lock-free atomics only.
std::atomic<bool> g_interrupted{false};
std::atomic<JobState*> g_job{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs lock-free flags");
static_assert(std::atomic<JobState*>::is_always_lock_free, "the handler needs lock-free flags");

void OnInterrupt() {
    g_interrupted.store(true);
    if (JobState* job = g_job.load()) job->Stop();
}

}  // namespace

void InstallStopOnInterrupt() { platform::InstallInterruptHandler(&OnInterrupt); }

bool Interrupted() { return g_interrupted.load(); }

InterruptScope::InterruptScope(JobState& job) {
    g_job.store(&job);
    if (g_interrupted.load()) job.Stop();
}

InterruptScope::~InterruptScope() { g_job.store(nullptr); }
