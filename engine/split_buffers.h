// The split job's two buffers, obtained once per job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct SplitBuffers {
    std::vector<uint8_t> read;   // B + 1 bytes
    std::vector<uint8_t> block;  // one block's header and packed bytes (compressing only)
};

// Room in front of the packed bytes for the block header, so a block goes
// out in one write.
constexpr size_t kBlockHeaderRoom = 8;

// Nothing when the memory cannot be had.
std::optional<SplitBuffers> AllocateSplitBuffers(uint32_t bufferBytes, bool compress);

// Test seam: allocations above `bytes` fail as if memory ran out (0: no
// limit). Process-wide; for tests only.
void SetSplitBufferLimitForTesting(size_t bytes);
