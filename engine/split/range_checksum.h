// The CRC-32 of a file's bytes taken range by range, in order, by workers
// that read each range on a handle of their own while the copy moves the
// same bytes inside the kernel: the bytes are in the cache by then, and
// each unit is checksummed right after it is read, while it is in the
// core's cache too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/worker_pool.h"
#include "platform/platform.h"

class RangeChecksum {
public:
    // `file` is read only through ReadAt and outlives this object.
    RangeChecksum(const platform::File& file, WorkerPool& pool);

    // The bytes [offset, offset + length): the range after the last one added.
    void Add(uint64_t offset, uint64_t length);
    // Waits for every range; false when one could not be read whole.
    bool Finish(uint32_t& crc);

private:
    struct Part {
        uint32_t crc = 0;
        bool ok = false;
    };
    struct Pending {
        WorkerPool::Result<Part> part;
        uint64_t length = 0;
    };
    bool FoldOldest();

    const platform::File& m_file;
    WorkerPool& m_pool;
    std::deque<Pending> m_pending;
    uint32_t m_crc = 0;
    bool m_ok = true;
};
