// The Options page's values as the jobs read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ui.h"

// Every start of the Options page begins with these.
struct Settings {
    uint32_t bufferSizeKb = 500;
    int diskTransferRate = 25;
    // The checksum is on: it costs next to nothing where it is made during
    // the copy, and without it a damaged set joins as if whole.
    bool crcChecksEnabled = true;
    bool deleteSourceAfterSplit = false;
    bool deletePiecesAfterJoin = false;
    uint8_t cipherKind = 1;
    int priorityLevel = 0;
};

// Decimal conversion of a leading integer, as the C library's atol does
// (leading white space, a sign, digits up to the first other character;
// 0 without digits). Saturates instead of overflowing.
long long ParseLeadingInteger(const std::string& text);

struct BufferAndRate {
    uint32_t bufferBytes = 0;
    int rate = 0;
};

// Reads and checks the buffer size and the rate; shows the refusal through
// `prompter` and returns nothing when a job must not start.
std::optional<BufferAndRate> ReadBufferSizeAndRate(IOptionsView& options, IPrompter& prompter);

enum class PriorityClass { Idle, BelowNormal, Normal, AboveNormal, Realtime };
PriorityClass PriorityClassForLevel(int level);
