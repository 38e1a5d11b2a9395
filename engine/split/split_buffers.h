// The split job's buffers, obtained once per job: the read slots (one being
// written, the others read ahead) and, when compressing or sealing, an area
// per slot that holds every block (or sealed chunk) of its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include "common/io_buffer.h"
#include "common/lzo_block.h"

// How a buffer goes out: as it is, in compressed blocks, in chunks sealed by
// the strong cipher, or in compressed blocks each sealed as one chunk.
struct StreamLayout {
    bool compress = false;
    bool strong = false;
};

// Each slot starts on a boundary of its own (see io_buffer.h).
struct SplitBuffers {
    IoBuffer read;   // slots x (B + 1) bytes, each slot aligned
    IoBuffer block;  // slots x PackedBytes, each aligned (compressing or sealing only)
    size_t slots = 0;
    size_t readBytes = 0;    // the size of each read, + 1
    size_t packedBytes = 0;  // the units of one buffer, headers and worst cases

    uint8_t* Read(size_t slot) { return read.get() + slot * IoBufferStride(readBytes); }
    uint8_t* Packed(size_t slot) { return block.get() + slot * IoBufferStride(packedBytes); }
};

// Room in front of the packed bytes for the block header, so a block goes
// out in one write.
constexpr size_t kBlockHeaderRoom = 8;
// The buffer bytes one unit (block or chunk) takes.
uint32_t UnitBytes(StreamLayout layout);
// What a unit of `n` buffer bytes may take at its worst: the block header,
// the codec's growth, the chunk's length field and tag.
size_t UnitRoom(StreamLayout layout, uint32_t n);
// Where unit `index` of a buffer starts in the buffer's packed area.
inline size_t UnitOffset(StreamLayout layout, size_t index) { return index * UnitRoom(layout, UnitBytes(layout)); }

// Slots for a job with `workers` compressing (or sealing) workers: enough to
// keep them all busy with the default buffer; a larger buffer gets fewer, so
// the memory stays about the same, but never fewer than two.
size_t SplitSlots(uint32_t bufferBytes, StreamLayout layout, unsigned workers);

// Nothing when the memory cannot be had, or when one allocation would take
// more than `limitBytes` (0: no limit of the job's own).
std::optional<SplitBuffers> AllocateSplitBuffers(uint32_t bufferBytes, StreamLayout layout, size_t slots = 2,
                                                 size_t limitBytes = 0);
