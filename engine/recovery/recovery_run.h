// What every recovery step runs with: the bar, the job's stop flag, the
// workers, and the prompter its outcome is told through.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/par2/slice_coder.h"
#include "engine/job_state.h"
#include "engine/ui.h"

struct RecoveryRun {
    IProgressView& progress;
    const JobState& job;
    unsigned threads = 0;
};

par2::CoderLimits LimitsFor(const RecoveryRun& run);

// The bar in thousandths, moved only when it changes: the workers report
// far more often than a window should be redrawn.
class BarReporter {
public:
    BarReporter(IProgressView& view, const char* status);
    void Report(uint64_t done, uint64_t total);

private:
    IProgressView& m_view;
    std::mutex m_mutex;
    uint32_t m_last = 0;
};
