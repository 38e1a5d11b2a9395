#include "engine/split/split_source.h"

#include <algorithm>

#include "common/ciphers.h"
#include "common/crc32.h"
#include "common/little_endian.h"
#include "common/lzo_block.h"
#include "common/strong_cipher.h"

namespace {

// A part of a buffer per checksum task: a default buffer is one part, and
// a part is worth more than what handing it to a worker costs.
constexpr size_t kCrcPartBytes = size_t{1} << 20;

}  // namespace

SplitSource::SplitSource(platform::File& source, const SplitPlan& plan, SplitBuffers& buffers, unsigned workers,
                         CipherKey* key)
    : m_plan(plan), m_buffers(buffers), m_key(key), m_seal(key ? key->Chunks() : nullptr),
      m_layout{plan.compress, m_seal != nullptr},
      m_blocks(buffers.slots), m_lengths(buffers.slots), m_crcs(buffers.slots) {
    if (m_layout.compress || m_layout.strong || plan.crcDuringCopy)
        m_pool = std::make_unique<WorkerPool>(workers);
    std::vector<uint8_t*> slots;
    for (size_t i = 0; i < buffers.slots; ++i) slots.push_back(buffers.Read(i));
    m_reader = std::make_unique<SourceReader>(source, plan.readBytes, slots,
                                              [this](size_t slot, uint8_t* data, size_t n) { Prepare(slot, data, n); });
}

SplitSource::~SplitSource() {
    m_reader->Stop();
    if (m_pool) m_pool->Stop();
}

// The workers checksum the plain bytes while the buffer is written; the
// caller folds the parts in before the slot is read into again.
void SplitSource::ChecksumOnWorkers(SlotCrc& crc, const uint8_t* data, size_t n) {
    for (size_t offset = 0; offset < n; offset += kCrcPartBytes) {
        const size_t length = std::min(kCrcPartBytes, n - offset);
        const uint8_t* part = data + offset;
        crc.lengths.push_back(static_cast<uint32_t>(length));
        crc.parts.push_back(m_pool->Submit([part, length] { return ~Crc32Update(kCrc32Initial, part, length); }));
    }
}

void SplitSource::FoldChecksum(SlotCrc& crc) {
    for (size_t i = 0; i < crc.parts.size(); ++i) m_crc = Crc32Combine(m_crc, crc.parts[i].Get(), crc.lengths[i]);
    crc.parts.clear();
    crc.lengths.clear();
}

// On a worker: one block compressed, or one chunk sealed (a compressed
// block with its header, when both).
uint32_t SplitSource::PackUnit(const uint8_t* input, uint32_t length, uint8_t* output, uint64_t chunk) const {
    if (!m_seal) return CompressBlock(input, length, output + kBlockHeaderRoom);
    uint8_t* plain = output + strong::kLengthBytes;
    uint32_t plainLength = length;
    if (m_layout.compress) {
        const uint32_t packed = CompressBlock(input, length, plain + kBlockHeaderRoom);
        StoreLe32(plain, packed);
        StoreLe32(plain + 4, length);
        input = plain;
        plainLength = static_cast<uint32_t>(kBlockHeaderRoom) + packed;
    }
    return static_cast<uint32_t>(strong::Seal(m_seal->key, m_seal->binding, chunk, false, input, plainLength, output));
}

// On the reading thread, in stream order: the cipher's position and the
// chunk numbers run on from buffer to buffer, and each block is handed to
// the workers.
void SplitSource::Prepare(size_t slot, uint8_t* data, size_t n) {
    const bool inPlace = m_key && !m_seal;
    if (m_plan.crcDuringCopy) {
        ChecksumOnWorkers(m_crcs[slot], data, n);
        // The checksum is of the plain bytes, which the cipher overwrites.
        if (inPlace)
            for (WorkerPool::Result<uint32_t>& part : m_crcs[slot].parts) part.Wait();
    }
    if (inPlace) m_key->Encode(data, n);
    if (!m_layout.compress && !m_layout.strong) return;
    std::vector<WorkerPool::Result<uint32_t>>& blocks = m_blocks[slot];
    std::vector<uint32_t>& lengths = m_lengths[slot];
    blocks.clear();
    lengths.clear();
    uint8_t* packed = m_buffers.Packed(slot);
    const uint32_t unit = UnitBytes(m_layout);
    for (size_t offset = 0, index = 0; offset < n; offset += unit, ++index) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(unit, n - offset));
        const uint8_t* input = data + offset;
        uint8_t* output = packed + UnitOffset(m_layout, index);
        const uint64_t chunk = m_chunks++;
        lengths.push_back(length);
        blocks.push_back(m_pool->Submit([this, input, length, output, chunk] { return PackUnit(input, length, output, chunk); }));
    }
}

SourceReader::Buffer SplitSource::Next() {
    // The slot handed out last goes back to the reader with this call.
    if (m_current) FoldChecksum(m_crcs[m_slot]);
    const SourceReader::Buffer buffer = m_reader->Next();
    m_slot = buffer.slot;
    m_current = buffer.n > 0 && !buffer.readFailed;
    return buffer;
}

SplitSource::Block SplitSource::TakeBlock(size_t index) {
    Block block;
    block.bytes = m_buffers.Packed(m_slot) + UnitOffset(m_layout, index);
    block.packedLength = m_blocks[m_slot][index].Get();
    block.unpackedLength = m_lengths[m_slot][index];
    return block;
}
