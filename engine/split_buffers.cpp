/*
 * Sizes and obtains a job's buffers, turning a failed allocation into an empty result rather than
 * an exception. A process-wide limit can force that failure.
 */
#include "engine/split_buffers.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>

#include "common/lzo_block.h"

namespace {

std::atomic<size_t> g_limitForTesting{0};

// Throws before resizing, so forced and real failures reach the same catch.
void Obtain(std::vector<uint8_t>& buffer, size_t bytes) {
    size_t limit = g_limitForTesting.load();
    if (limit != 0 && bytes > limit) throw std::bad_alloc();
    buffer.resize(bytes);
}

}  // namespace

std::optional<SplitBuffers> AllocateSplitBuffers(uint32_t bufferBytes, bool compress) {
    SplitBuffers buffers;
    try {
        // Widened before adding 1: with a 64-bit size_t, 0xFFFFFFFF gives 0x100000000 instead of
        // wrapping to 0.
        Obtain(buffers.read, static_cast<size_t>(bufferBytes) + 1);
        if (compress) {
            // Every packed block fits, whatever the buffer size.
            size_t packed = std::max<size_t>(static_cast<size_t>(bufferBytes) + 1, kMaxPackedBytes);
            Obtain(buffers.block, kBlockHeaderRoom + packed);
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    return buffers;
}

void SetSplitBufferLimitForTesting(size_t bytes) { g_limitForTesting.store(bytes); }
