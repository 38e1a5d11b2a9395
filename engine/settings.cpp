#include "engine/settings.h"

#include <climits>

#include "engine/job_report.h"
#include "engine/messages.h"

namespace {

constexpr long long kMinBufferKb = 400;
// The byte count must fit the 32-bit buffer size the jobs keep.
constexpr long long kMaxBufferKb = 4194303;
constexpr long long kMinRate = 2;
constexpr long long kMaxRate = 199;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

long long ParseLeadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate towards the sign so LLONG_MIN is reachable too.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (negative) {
            if (value < (LLONG_MIN + digit) / 10) return LLONG_MIN;
            value = value * 10 - digit;
        } else {
            if (value > (LLONG_MAX - digit) / 10) return LLONG_MAX;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::optional<BufferAndRate> ReadBufferSizeAndRate(IOptionsView& options, IPrompter& prompter) {
    long long kb = ParseLeadingInteger(options.BufferSizeText());
    if (kb == 0) {
        ShowJobError(prompter, msg::kBadBufferSize);
        return std::nullopt;
    }
    if (kb < kMinBufferKb) {
        ShowJobError(prompter, msg::kBufferTooSmall);
        return std::nullopt;
    }
    if (kb > kMaxBufferKb) {
        ShowJobError(prompter, msg::kBufferTooBig);
        return std::nullopt;
    }
    long long rate = ParseLeadingInteger(options.RateText());
    if (rate < kMinRate || rate > kMaxRate) {
        ShowJobError(prompter, msg::kBadRate);
        return std::nullopt;
    }
    BufferAndRate result;
    result.bufferBytes = static_cast<uint32_t>(kb * 1024);
    result.rate = static_cast<int>(rate);
    return result;
}

PriorityClass PriorityClassForLevel(int level) {
    switch (level) {
    case -2: return PriorityClass::Idle;
    case -1: return PriorityClass::BelowNormal;
    case 1: return PriorityClass::AboveNormal;
    case 2: return PriorityClass::Realtime;
    default: return PriorityClass::Normal;
    }
}
