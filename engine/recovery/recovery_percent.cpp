#include "engine/recovery/recovery_percent.h"

#include <cstdlib>

#include "engine/job_report.h"
#include "engine/messages.h"

std::optional<unsigned> ReadRecoveryPercent(IOptionsView& options, IPrompter& prompter) {
    const std::string text = options.RecoveryPercentText();
    const long value = std::atol(text.c_str());
    if (value < 0 || value > static_cast<long>(kMaxRecoveryPercent)) {
        ShowJobError(prompter, msg::kBadRecoveryPercent);
        return std::nullopt;
    }
    return static_cast<unsigned>(value);
}
