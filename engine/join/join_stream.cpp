#include "engine/join/join_stream.h"

#include <algorithm>
#include <new>

#include "common/little_endian.h"
#include "common/lzo_block.h"

StreamFormat StreamFormatOf(const FileInfoRecord& record) {
    StreamFormat format;
    format.compressed = record.compressed != 0;
    format.cipher = CipherOf(record);
    return format;
}

StreamDecoder::StreamDecoder(uint32_t bufferBytes, const StreamFormat& format, CipherKey* key, unsigned workers)
    : m_bufferBytes(bufferBytes),
      m_format(format),
      m_key(format.cipher ? key : nullptr),
      m_strong(m_key ? m_key->Chunks() : nullptr) {
    // A compressed set reads one block at a time, whatever the buffer size;
    // a strong set one chunk.
    if (format.OwnChunks()) {
        m_readCapacity = size_t{format.compressed ? strong::kMaxSealedBytes : strong::kChunkBytes + strong::kTagBytes} + 1;
    } else {
        m_readCapacity = size_t{format.compressed ? kMaxPackedBytes : bufferBytes} + 1;
    }
    // Enough chunks in flight to keep every worker busy while the oldest
    // is written; one when there is nothing for a worker to do.
    const size_t chunks = PoolUnpacks() ? size_t{std::max(workers, 1u)} + 2 : 1;
    m_chunks.resize(chunks);
    // Not cleared: every byte is written (read from a piece, decompressed,
    // padded by the cipher) before it is read, and clearing half a megabyte
    // would be most of the cost of starting a small join.
    for (size_t i = 0; i < chunks; ++i) {
        m_chunks[i].read = TryAllocateIoBuffer(m_readCapacity + kCipherSpare);
        if (format.compressed) m_chunks[i].unpacked = TryAllocateIoBuffer(size_t{kBlockBytes} + 1 + kCipherSpare);
        m_hasBuffers = m_hasBuffers && m_chunks[i].read && (!format.compressed || m_chunks[i].unpacked);
        m_free.push_back(chunks - 1 - i);
    }
    if (m_hasBuffers && PoolUnpacks()) m_pool = std::make_unique<WorkerPool>(workers);
}

std::unique_ptr<StreamDecoder> MakeStreamDecoder(uint32_t bufferBytes, const StreamFormat& format, CipherKey* key,
                                                 unsigned workers) {
    std::unique_ptr<StreamDecoder> decoder(new (std::nothrow) StreamDecoder(bufferBytes, format, key, workers));
    if (decoder && !decoder->HasBuffers()) decoder.reset();
    return decoder;
}

StreamDecoder::~StreamDecoder() {
    if (m_pool) m_pool->Stop();
}

// Decompression works on a chunk alone, and so do the ciphers that say so.
bool StreamDecoder::PoolUnpacks() const {
    return m_format.compressed || (m_format.cipher && m_format.cipher->DecodesChunksAlone());
}

ChunkStatus StreamDecoder::ReadChunk(platform::File& piece, uint64_t available) {
    m_chunkLength = 0;
    m_consumed = 0;
    m_data = nullptr;
    m_length = 0;
    m_endOfSet = false;
    if (m_holding) {
        // A chunk given up undecoded may still be with a worker.
        if (m_chunks[m_current].unpack.Valid()) m_chunks[m_current].unpack.Wait();
        m_free.push_back(m_current);
        m_holding = false;
    }
    if (m_pieceEnded && m_ahead.empty()) {
        m_piece = &piece;
        m_available = available;
        m_pieceEnded = false;
    }
    ReadAhead();
    m_current = m_ahead.front();
    m_ahead.pop_front();
    m_holding = true;
    Chunk& chunk = m_chunks[m_current];
    m_chunkLength = chunk.chunkLength;
    m_consumed = chunk.consumed;
    return chunk.status;
}

// Fills every free chunk from the piece, up to the status that ends it.
void StreamDecoder::ReadAhead() {
    while (!m_pieceEnded && !m_free.empty()) {
        const size_t index = m_free.back();
        m_free.pop_back();
        Chunk& chunk = m_chunks[index];
        ReadInto(chunk);
        m_ahead.push_back(index);
        if (chunk.status != ChunkStatus::Data) {
            m_pieceEnded = true;
            break;
        }
        if (m_pool) chunk.unpack = m_pool->Submit([this, &chunk] { return Unpack(chunk); });
        // The caller's share of the file is read: its next call may be for
        // another piece, so nothing more is read (and no end is queued).
        if (m_available == 0) m_pieceEnded = true;
    }
}

void StreamDecoder::ReadInto(Chunk& chunk) {
    chunk.chunkLength = 0;
    chunk.consumed = 0;
    if (m_format.OwnChunks()) {
        chunk.status = ReadStrong(chunk);
    } else {
        chunk.status = m_format.compressed ? ReadBlock(chunk) : ReadPlain(chunk);
    }
    m_available -= std::min(m_available, chunk.consumed);
}

ChunkStatus StreamDecoder::ReadPlain(Chunk& chunk) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(m_bufferBytes, m_available));
    const size_t got = want == 0 ? 0 : m_piece->Read(chunk.read.get(), want);
    chunk.chunkLength = static_cast<uint32_t>(got);
    chunk.consumed = got;
    if (m_piece->ReadFailed()) return ChunkStatus::ReadFailed;
    return got == 0 ? ChunkStatus::End : ChunkStatus::Data;
}

ChunkStatus StreamDecoder::ReadBlock(Chunk& chunk) {
    if (m_available == 0) return ChunkStatus::End;
    uint8_t header[kBlockHeaderBytes];
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockHeaderBytes, m_available));
    const size_t got = m_piece->Read(header, want);
    chunk.consumed = got;
    if (m_piece->ReadFailed()) return ChunkStatus::ReadFailed;
    if (got == 0) return ChunkStatus::End;
    if (got < kBlockHeaderBytes) return ChunkStatus::Damaged;

    // A split never writes an empty block nor one longer than the LZO worst
    // case; anything else is a damaged header, not data to trust.
    const uint32_t packed = LoadLe32(header);
    if (packed == 0 || packed > kMaxPackedBytes || packed >= m_readCapacity ||
        packed > m_available - kBlockHeaderBytes)
        return ChunkStatus::Damaged;

    const size_t body = m_piece->Read(chunk.read.get(), packed);
    chunk.consumed += body;
    chunk.chunkLength = static_cast<uint32_t>(body);
    if (m_piece->ReadFailed()) return ChunkStatus::ReadFailed;
    return body == packed ? ChunkStatus::Data : ChunkStatus::Damaged;
}

// The length field, then the chunk it gives; nothing is read past the end
// chunk but the one byte that shows a set extended beyond it.
ChunkStatus StreamDecoder::ReadStrong(Chunk& chunk) {
    if (m_available == 0) return ChunkStatus::End;
    if (m_pastEnd) {
        uint8_t probe = 0;
        const size_t got = m_piece->Read(&probe, 1);
        if (m_piece->ReadFailed()) return ChunkStatus::ReadFailed;
        return got == 0 ? ChunkStatus::End : ChunkStatus::Damaged;
    }
    uint8_t field[strong::kLengthBytes];
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof field, m_available));
    const size_t got = m_piece->Read(field, want);
    chunk.consumed = got;
    if (m_piece->ReadFailed()) return ChunkStatus::ReadFailed;
    if (got == 0) return ChunkStatus::End;
    if (got < sizeof field) return ChunkStatus::Damaged;

    chunk.index = m_nextChunk++;
    const uint32_t sealed = strong::SealedLength(m_strong->key, chunk.index, field, chunk.end);
    if (sealed < strong::kTagBytes || sealed >= m_readCapacity || sealed > m_available - sizeof field)
        return ChunkStatus::Damaged;
    const size_t body = m_piece->Read(chunk.read.get(), sealed);
    chunk.consumed += body;
    chunk.chunkLength = static_cast<uint32_t>(body);
    if (m_piece->ReadFailed()) return ChunkStatus::ReadFailed;
    if (body != sealed) return ChunkStatus::Damaged;
    if (chunk.end) m_pastEnd = true;
    return ChunkStatus::Data;
}

StreamDecoder::Unpacked StreamDecoder::Inflate(uint8_t* packed, uint32_t length, Chunk& chunk) const {
    Unpacked result;
    const DecompressResult unpacked = DecompressBlock(packed, length, chunk.unpacked.get(), kBlockBytes);
    if (unpacked.status < 0 || unpacked.length > kBlockBytes) {
        result.ok = false;
        return result;
    }
    result.data = chunk.unpacked.get();
    result.length = unpacked.length;
    return result;
}

// Opened in place; a compressed set's chunk holds one block with its header.
StreamDecoder::Unpacked StreamDecoder::Open(Chunk& chunk) const {
    Unpacked result;
    result.ok = false;
    uint8_t* bytes = chunk.read.get();
    if (!strong::Open(m_strong->key, m_strong->binding, chunk.index, chunk.end, bytes, chunk.chunkLength, bytes))
        return result;
    const uint32_t length = chunk.chunkLength - static_cast<uint32_t>(strong::kTagBytes);
    if (chunk.end || !m_format.compressed) {
        // The end chunk is empty: it carries only its authentication.
        result.ok = !chunk.end || length == 0;
        result.end = chunk.end;
        result.data = bytes;
        result.length = length;
        return result;
    }
    if (length < kBlockHeaderBytes || LoadLe32(bytes) != length - kBlockHeaderBytes) return result;
    Unpacked inflated = Inflate(bytes + kBlockHeaderBytes, length - kBlockHeaderBytes, chunk);
    if (inflated.ok && inflated.length != LoadLe32(bytes + 4)) inflated.ok = false;
    return inflated;
}

// On a worker: touches nothing but the chunk and the (read-only) key.
StreamDecoder::Unpacked StreamDecoder::Unpack(Chunk& chunk) const {
    if (m_format.OwnChunks()) return Open(chunk);
    Unpacked result;
    result.data = chunk.read.get();
    result.length = chunk.chunkLength;
    if (m_format.compressed) {
        // Decrypted where it was unpacked; copying it back would change nothing.
        result = Inflate(result.data, result.length, chunk);
        if (!result.ok) return result;
    }
    if (m_key && m_format.cipher->DecodesChunksAlone()) m_key->Decode(result.data, result.length);
    return result;
}

bool StreamDecoder::Decode() {
    Chunk& chunk = m_chunks[m_current];
    Unpacked unpacked;
    if (m_pool) {
        unpacked = chunk.unpack.Get();
    } else {
        unpacked.data = chunk.read.get();
        unpacked.length = chunk.chunkLength;
    }
    if (!unpacked.ok) return false;
    m_endOfSet = unpacked.end;
    // The rest of the cipher, in stream order.
    if (m_key && !m_format.cipher->DecodesChunksAlone()) m_key->Decode(unpacked.data, unpacked.length);
    m_data = unpacked.data;
    m_length = unpacked.length;
    return true;
}

