// Ctrl+C: clears the running flag of the job in progress, so that it stops
// at its next check, and remembers that it came.
#pragma once

#include <atomic>

void InstallStopOnInterrupt();
bool Interrupted();

// While it lives, Ctrl+C clears `running`.
class InterruptScope {
public:
    explicit InterruptScope(std::atomic<bool>& running);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};
