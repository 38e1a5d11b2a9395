// The Options page's "Recovery data (%)", read once by the split.
#pragma once

#include <optional>

#include "engine/ui.h"

constexpr unsigned kMaxRecoveryPercent = 100;

// 0 to 100, or nothing (after the message).
std::optional<unsigned> ReadRecoveryPercent(IOptionsView& options, IPrompter& prompter);
