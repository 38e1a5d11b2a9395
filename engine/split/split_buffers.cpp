#include "engine/split/split_buffers.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "common/strong_cipher.h"

namespace {

// `slots` aligned areas of `bytes` each, cleared as a vector's were.
IoBuffer Obtain(size_t slots, size_t bytes, size_t limit) {
    const size_t stride = IoBufferStride(bytes);
    if (stride != 0 && slots > SIZE_MAX / stride) throw std::bad_alloc();
    if (limit != 0 && slots * stride > limit) throw std::bad_alloc();
    IoBuffer buffer = AllocateIoBuffer(slots * stride);
    std::fill_n(buffer.get(), slots * stride, uint8_t{0});
    return buffer;
}

bool HasUnits(StreamLayout layout) { return layout.compress || layout.strong; }

// Every unit of a buffer of B bytes at its worst case.
size_t PackedBytesFor(uint32_t bufferBytes, StreamLayout layout) {
    const uint32_t unit = UnitBytes(layout);
    const size_t full = bufferBytes / unit;
    const uint32_t rest = bufferBytes % unit;
    return UnitOffset(layout, full) + (rest ? UnitRoom(layout, rest) : 0);
}

size_t SlotBytes(uint32_t bufferBytes, StreamLayout layout) {
    return size_t{bufferBytes} + 1 + (HasUnits(layout) ? PackedBytesFor(bufferBytes, layout) : 0);
}

constexpr uint32_t kDefaultBufferBytes = 500 * 1024;

}  // namespace

uint32_t UnitBytes(StreamLayout layout) { return layout.compress ? kBlockBytes : strong::kChunkBytes; }

size_t UnitRoom(StreamLayout layout, uint32_t n) {
    const size_t body = layout.compress ? kBlockHeaderRoom + PackedCapacity(n) : n;
    return body + (layout.strong ? strong::kChunkOverhead : 0);
}

size_t SplitSlots(uint32_t bufferBytes, StreamLayout layout, unsigned workers) {
    if (!HasUnits(layout)) return 2;
    const size_t wanted = size_t{workers} + 1;
    const size_t budget = wanted * SlotBytes(kDefaultBufferBytes, layout);
    return std::clamp<size_t>(budget / SlotBytes(bufferBytes, layout), 2, wanted);
}

std::optional<SplitBuffers> AllocateSplitBuffers(uint32_t bufferBytes, StreamLayout layout, size_t slots,
                                                 size_t limitBytes) {
    SplitBuffers buffers;
    buffers.slots = std::max<size_t>(slots, 1);
    buffers.readBytes = static_cast<size_t>(bufferBytes) + 1;
    try {
        buffers.read = Obtain(buffers.slots, buffers.readBytes, limitBytes);
        if (HasUnits(layout)) {
            buffers.packedBytes = PackedBytesFor(bufferBytes, layout);
            buffers.block = Obtain(buffers.slots, buffers.packedBytes, limitBytes);
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return buffers;
}
