// The source of a split as the pieces take it: read ahead buffer by buffer,
// encrypted, and for a compressed or strongly encrypted set cut into blocks
// or chunks that a pool of workers compresses and seals while earlier
// buffers are written. The same workers take the checksum of each buffer
// when it is made during the copy. Buffers and blocks come out in stream
// order, so the pieces are the same for any number of workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/split/source_reader.h"
#include "engine/split/split_buffers.h"
#include "engine/split/split_plan.h"
#include "engine/split/stream_seal.h"
#include "engine/worker_pool.h"
#include "platform/platform.h"

class SplitSource {
public:
    struct Block {
        uint8_t* bytes = nullptr;  // header room, then the packed bytes; or a sealed chunk
        uint32_t packedLength = 0;  // a sealed chunk: all its bytes
        uint32_t unpackedLength = 0;
    };

    // `buffers` has the slots; `workers` compress, seal and take the
    // checksum (unused when the set needs none of these); `key` is the
    // cipher's, when the plan encrypts.
    SplitSource(platform::File& source, const SplitPlan& plan, SplitBuffers& buffers, unsigned workers,
                CipherKey* key = nullptr);
    // Stops the reading and the workers before the buffers can go.
    ~SplitSource();
    SplitSource(const SplitSource&) = delete;
    SplitSource& operator=(const SplitSource&) = delete;

    // The next buffer, encrypted when asked; n = 0 at the end of the source.
    SourceReader::Buffer Next();
    // Compressed or strong sets: the blocks of the buffer Next() gave, in
    // order; each waits for its own compression and sealing.
    size_t BlockCount() const { return m_current ? m_blocks[m_slot].size() : 0; }
    Block TakeBlock(size_t index);
    // The CRC-32 of every byte read, when the plan makes it during the copy;
    // complete once Next() has given the end.
    uint32_t Crc() const { return m_crc; }
    // The chunks sealed so far, and the number of the next; complete once
    // Next() has given the end.
    uint64_t ChunksSealed() const { return m_chunks; }

private:
    // The checksums of a slot's buffer, a part per worker task.
    struct SlotCrc {
        std::vector<WorkerPool::Result<uint32_t>> parts;
        std::vector<uint32_t> lengths;
    };

    void Prepare(size_t slot, uint8_t* data, size_t n);
    void ChecksumOnWorkers(SlotCrc& crc, const uint8_t* data, size_t n);
    void FoldChecksum(SlotCrc& crc);
    uint32_t PackUnit(const uint8_t* input, uint32_t length, uint8_t* output, uint64_t chunk) const;

    const SplitPlan& m_plan;
    SplitBuffers& m_buffers;
    CipherKey* m_key;
    const StreamSeal* m_seal;
    const StreamLayout m_layout;
    uint64_t m_chunks = 0;  // the reading thread's, until the end
    uint32_t m_crc = 0;          // the bytes handed back so far: the caller's thread's
    std::vector<std::vector<WorkerPool::Result<uint32_t>>> m_blocks;  // per slot
    std::vector<std::vector<uint32_t>> m_lengths;              // per slot
    std::vector<SlotCrc> m_crcs;                               // per slot
    size_t m_slot = 0;
    bool m_current = false;
    std::unique_ptr<WorkerPool> m_pool;
    std::unique_ptr<SourceReader> m_reader;
};
