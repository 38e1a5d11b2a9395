#include "engine/split/range_checksum.h"

#include <algorithm>
#include <vector>

#include "common/crc32.h"

namespace {

// Read and checksummed in units that stay in a core's cache.
constexpr size_t kUnitBytes = 256 * 1024;

}  // namespace

RangeChecksum::RangeChecksum(const platform::File& file, WorkerPool& pool) : m_file(file), m_pool(pool) {}

void RangeChecksum::Add(uint64_t offset, uint64_t length) {
    if (length == 0) return;
    const platform::File* file = &m_file;
    m_pending.push_back({m_pool.Submit([file, offset, length] {
                             thread_local std::vector<uint8_t> unit(kUnitBytes);
                             Part part;
                             uint32_t crc = kCrc32Initial;
                             for (uint64_t done = 0; done < length;) {
                                 const size_t want = static_cast<size_t>(std::min<uint64_t>(kUnitBytes, length - done));
                                 size_t got = 0;
                                 if (!file->ReadAt(offset + done, unit.data(), want, got) || got != want) return part;
                                 crc = Crc32Update(crc, unit.data(), got);
                                 done += got;
                             }
                             part.crc = ~crc;
                             part.ok = true;
                             return part;
                         }),
                         length});
    // Workers that fall behind hold the copy back, a few ranges each at most.
    while (m_pending.size() > 4 * size_t{m_pool.Workers()} + 4) FoldOldest();
}

bool RangeChecksum::FoldOldest() {
    Pending& oldest = m_pending.front();
    const Part part = oldest.part.Get();
    m_ok = m_ok && part.ok;
    if (part.ok) m_crc = Crc32Combine(m_crc, part.crc, oldest.length);
    m_pending.pop_front();
    return m_ok;
}

bool RangeChecksum::Finish(uint32_t& crc) {
    while (!m_pending.empty()) FoldOldest();
    crc = m_crc;
    return m_ok;
}
