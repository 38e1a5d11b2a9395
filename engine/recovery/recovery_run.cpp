#include "engine/recovery/recovery_run.h"

#include <algorithm>

namespace {
constexpr uint32_t kBarRange = 1000;
}  // namespace

par2::CoderLimits LimitsFor(const RecoveryRun& run) {
    par2::CoderLimits limits;
    limits.threads = run.threads;
    limits.running = &run.job.RunningFlag();
    return limits;
}

BarReporter::BarReporter(IProgressView& view, const char* status) : m_view(view) {
    m_view.SetStatus(status);
    m_view.SetRange(kBarRange);
    m_view.SetPosition(0);
}

void BarReporter::Report(uint64_t done, uint64_t total) {
    const uint32_t position =
        total == 0 ? kBarRange : static_cast<uint32_t>(std::min<uint64_t>(done, total) * kBarRange / total);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (position == m_last) return;
    m_last = position;
    m_view.SetPosition(position);
}
