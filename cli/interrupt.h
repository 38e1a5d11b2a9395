// Ctrl+C: stops the job in progress at its next check, and remembers that
// it came.
#pragma once

#include "engine/job_state.h"

void InstallStopOnInterrupt();
bool Interrupted();

// While it lives, Ctrl+C stops `job`; one that came before stops it at once.
class InterruptScope {
public:
    explicit InterruptScope(JobState& job);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};
