#include "engine/join_stream.h"

#include <algorithm>

#include "common/little_endian.h"
#include "common/lzo_block.h"
#include "common/md5.h"

StreamFormat StreamFormatOf(const FileInfoRecord& record) {
    StreamFormat format;
    format.compressed = record.compressed != 0;
    format.encrypted = record.encrypted != 0;
    format.cipherKind = record.cipherKind;
    return format;
}

namespace {

// Not cleared: every byte is written (read from a piece, decompressed,
// padded by the cipher) before it is read, and clearing half a megabyte
// would be most of the cost of starting a small join.
std::unique_ptr<uint8_t[]> UnclearedBytes(size_t n) { return std::unique_ptr<uint8_t[]>(new uint8_t[n]); }

}  // namespace

StreamDecoder::StreamDecoder(uint32_t bufferBytes, const StreamFormat& format,
                             const SecretString& password)
    : m_bufferBytes(bufferBytes),
      m_format(format),
      m_password(password),
      // Only a Blowfish set needs the key; its schedule is the costly part
      // of starting a small join.
      m_key(format.encrypted && format.cipherKind == kCipherBlowfish
                ? BlowfishSetKey(PasswordDigest(password.c_str()).data(), 16)
                : BlowfishKey{}) {
    // A compressed set reads one block at a time, whatever the buffer size.
    m_readCapacity = size_t{format.compressed ? kMaxPackedBytes : bufferBytes} + 1;
    m_read = UnclearedBytes(m_readCapacity + kCipherSpare);
    if (format.compressed) m_unpacked = UnclearedBytes(size_t{kBlockBytes} + 1 + kCipherSpare);
}

ChunkStatus StreamDecoder::ReadChunk(platform::File& piece, uint64_t available) {
    m_chunkLength = 0;
    m_consumed = 0;
    m_data = nullptr;
    m_length = 0;
    return m_format.compressed ? ReadBlock(piece, available) : ReadPlain(piece, available);
}

ChunkStatus StreamDecoder::ReadPlain(platform::File& piece, uint64_t available) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(m_bufferBytes, available));
    const size_t got = want == 0 ? 0 : piece.Read(m_read.get(), want);
    m_chunkLength = static_cast<uint32_t>(got);
    m_consumed = got;
    if (piece.ReadFailed()) return ChunkStatus::ReadFailed;
    return got == 0 ? ChunkStatus::End : ChunkStatus::Data;
}

ChunkStatus StreamDecoder::ReadBlock(platform::File& piece, uint64_t available) {
    if (available == 0) return ChunkStatus::End;
    uint8_t header[kBlockHeaderBytes];
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockHeaderBytes, available));
    const size_t got = piece.Read(header, want);
    m_consumed = got;
    if (piece.ReadFailed()) return ChunkStatus::ReadFailed;
    if (got == 0) return ChunkStatus::End;
    if (got < kBlockHeaderBytes) return ChunkStatus::Damaged;

    // A split never writes an empty block nor one longer than the LZO worst
    // case; anything else is a damaged header, not data to trust.
    const uint32_t packed = LoadLe32(header);
    if (packed == 0 || packed > kMaxPackedBytes || packed >= m_readCapacity ||
        packed > available - kBlockHeaderBytes)
        return ChunkStatus::Damaged;

    const size_t body = piece.Read(m_read.get(), packed);
    m_consumed += body;
    m_chunkLength = static_cast<uint32_t>(body);
    if (piece.ReadFailed()) return ChunkStatus::ReadFailed;
    return body == packed ? ChunkStatus::Data : ChunkStatus::Damaged;
}

bool StreamDecoder::Decode() {
    uint8_t* bytes = m_read.get();
    uint32_t length = m_chunkLength;
    if (m_format.compressed) {
        const DecompressResult result = DecompressBlock(bytes, length, m_unpacked.get(), kBlockBytes);
        if (result.status < 0 || result.length > kBlockBytes) return false;
        // Decrypted where it was unpacked; copying it back would change nothing.
        bytes = m_unpacked.get();
        length = result.length;
    }
    if (m_format.encrypted) Decrypt(bytes, length);
    m_data = bytes;
    m_length = length;
    return true;
}

void StreamDecoder::Decrypt(uint8_t* bytes, uint32_t length) {
    if (m_format.cipherKind == kCipherBlowfish) {
        BlowfishDecryptBuffer(m_key, bytes, length);
    } else if (m_format.cipherKind == kCipherXor && !m_password.empty()) {
        m_xorPosition = XorCipherApply(m_xorPosition, m_password.c_str(), bytes, length);
    }
    // Any other kind leaves the bytes as they are.
}
