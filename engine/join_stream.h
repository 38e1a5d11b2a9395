// The data stream of a piece set as the joiners read it: one chunk at a
// time (a buffer of raw bytes, or one compressed block), then turned back
// into the original bytes (decompressed, then decrypted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/ciphers.h"
#include "common/file_info.h"
#include "common/secret_string.h"
#include "platform/platform.h"

struct StreamFormat {
    bool compressed = false;
    bool encrypted = false;
    uint8_t cipherKind = kCipherXor;
};

StreamFormat StreamFormatOf(const FileInfoRecord& record);

enum class ChunkStatus {
    Data,        // a chunk was read
    End,         // the piece holds no more data
    Damaged,     // block header cut short, packed length out of range, block cut short
    ReadFailed,  // the file reported a read error
};

class StreamDecoder {
public:
    // Buffers for reads of `bufferBytes`; the read buffer also holds the
    // largest packed block, so every block a split can write fits. Builds
    // the Blowfish key from `password` (empty when the set is not
    // encrypted). Throws std::bad_alloc when the buffers cannot be had.
    StreamDecoder(uint32_t bufferBytes, const StreamFormat& format, const SecretString& password);
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Reads the next chunk of `piece`, taking at most `available` bytes of
    // it (a stream that ends before the file does, as in a self-joining
    // executable).
    ChunkStatus ReadChunk(platform::File& piece, uint64_t available = UINT64_MAX);
    // Bytes read (plain) or packed bytes (compressed): what the throttle counts.
    uint32_t ChunkLength() const { return m_chunkLength; }
    // Bytes of the piece the last read took, block header included.
    uint64_t Consumed() const { return m_consumed; }
    // The read buffer, for a caller that copies raw bytes itself.
    uint8_t* Scratch() { return m_read.get(); }
    size_t ScratchBytes() const { return m_readCapacity; }

    // Decompresses and decrypts the chunk just read; false when the block
    // does not decompress.
    bool Decode();
    const uint8_t* Data() const { return m_data; }
    uint32_t Length() const { return m_length; }

private:
    ChunkStatus ReadPlain(platform::File& piece, uint64_t available);
    ChunkStatus ReadBlock(platform::File& piece, uint64_t available);
    void Decrypt(uint8_t* bytes, uint32_t length);

    // Blowfish pads the last block of a chunk with up to 7 zero bytes.
    static constexpr uint32_t kCipherSpare = 7;

    uint32_t m_bufferBytes;
    StreamFormat m_format;
    SecretString m_password;
    BlowfishKey m_key;
    unsigned m_xorPosition = 0;

    std::unique_ptr<uint8_t[]> m_read;
    size_t m_readCapacity = 0;
    std::unique_ptr<uint8_t[]> m_unpacked;

    uint32_t m_chunkLength = 0;
    uint64_t m_consumed = 0;
    const uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
};
