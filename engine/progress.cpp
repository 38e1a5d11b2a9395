#include "engine/progress.h"


#include "engine/messages.h"
#include "platform/platform.h"

namespace {

constexpr uint64_t kBarLimit = 0x7FFFFFFD;
// No real file needs a larger divisor; it keeps the scale a 32-bit value.
constexpr int32_t kLargestScale = int32_t{1} << 30;
constexpr uint64_t kMiB = 1048576;

uint32_t BarValue(const ProgressState& state, uint64_t bytes) {
    uint64_t value = bytes / static_cast<uint64_t>(state.progressScale);
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// As "%02d" prints it. Not the printf family: the self-joining program
// would carry its whole formatter for this alone.
std::string TwoDigits(int64_t value) {
    std::string text = std::to_string(value);
    if (value >= 0 && value < 10) text.insert(text.begin(), '0');
    return text;
}

std::string FormatClock(int64_t seconds) {
    return TwoDigits(seconds / 3600) + ":" + TwoDigits((seconds % 3600) / 60) + ":" + TwoDigits(seconds % 60);
}

int64_t RemainingSeconds(int64_t elapsed, uint64_t done, uint64_t total) {
    if (done == 0) return 0;
    double estimated = static_cast<double>(total) / static_cast<double>(done) * static_cast<double>(elapsed);
    int64_t remaining = static_cast<int64_t>(estimated) - elapsed;
    return remaining < 0 ? 0 : remaining;
}

}  // namespace

void PrepareProgress(IProgressView& view, ProgressState& state, uint64_t total) {
    state.progressScale = 1;
    for (uint64_t v = total; v > kBarLimit && state.progressScale < kLargestScale; v >>= 1) {
        state.progressScale *= 2;
    }
    state.lastSecondShown = 1;
    state.startTime = platform::NowSeconds();
    view.SetRange(BarValue(state, total));
    view.SetPosition(0);
}

void ReportProgress(IProgressView& view, ProgressState& state, uint64_t done, uint64_t total) {
    ReportProgressAt(view, state, done, total, platform::NowSeconds());
}

void ReportProgressAt(IProgressView& view, ProgressState& state, uint64_t done, uint64_t total,
                      int64_t now) {
    view.SetBytes(done, total);
    view.SetPosition(BarValue(state, done));
    if (done == total) {
        view.SetStatus(msg::kStatusComplete);
        return;
    }
    int64_t elapsed = now - state.startTime;
    if (elapsed == state.lastSecondShown) return;
    state.lastSecondShown = static_cast<int32_t>(elapsed);
    view.SetStatus(FormatProgressText(elapsed, done, total));
}

void PrepareStreamProgress(IProgressView& view, ProgressState& state) {
    state.progressScale = 1;
    state.lastSecondShown = 1;
    state.startTime = platform::NowSeconds();
    view.SetRange(0);
    view.SetPosition(0);
}

void ReportStreamProgress(IProgressView& view, ProgressState& state, uint64_t done) {
    view.SetBytes(done, 0);
    const int64_t elapsed = platform::NowSeconds() - state.startTime;
    if (elapsed == state.lastSecondShown) return;
    state.lastSecondShown = static_cast<int32_t>(elapsed);
    view.SetStatus("Elapsed: " + FormatClock(elapsed) + "\t\t" + std::to_string(done / kMiB) + "MB");
}

std::string FormatProgressText(int64_t elapsed, uint64_t done, uint64_t total) {
    return "Elapsed: " + FormatClock(elapsed) + "\t\tRemaining: " +
           FormatClock(RemainingSeconds(elapsed, done, total)) + "\t\t" + std::to_string(done / kMiB) + "MB/" +
           std::to_string(total / kMiB) + "MB";
}
