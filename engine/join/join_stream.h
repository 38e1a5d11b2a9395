// The data stream of a piece set as the joiners read it: one chunk at a
// time (a buffer of raw bytes, one compressed block, or one chunk of
// the strong cipher), then turned back into the original bytes
// (decompressed, then decrypted; or opened, then decompressed). Chunks are read
// ahead within the piece and unpacked on a pool of workers; they come out
// in stream order, so the result is the same for any number of workers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "common/io_buffer.h"
#include "common/strong_cipher.h"
#include "engine/cipher/cipher.h"
#include "engine/worker_pool.h"
#include "platform/platform.h"

struct StreamFormat {
    bool compressed = false;
    const Cipher* cipher = nullptr;  // none: the bytes as they are
    // The cipher frames the stream in chunks of its own.
    bool OwnChunks() const { return cipher && cipher->StreamFraming() == Framing::OwnChunks; }
};

StreamFormat StreamFormatOf(const FileInfoRecord& record);

enum class ChunkStatus {
    Data,        // a chunk was read
    End,         // the piece holds no more data
    Damaged,     // block header cut short, packed length out of range, block cut short;
                 // a strong chunk's length out of range, or bytes after its end chunk
    ReadFailed,  // the file reported a read error
};

class StreamDecoder {
public:
    // Buffers for reads of `bufferBytes`; the read buffer also holds the
    // largest packed block, so every block a split can write fits. `key`
    // decodes the format's cipher (the caller made it; none without one).
    // `workers` unpack the chunks read ahead. Without the memory for its
    // buffers it has none (HasBuffers) and must not be used;
    // MakeStreamDecoder checks that.
    StreamDecoder(uint32_t bufferBytes, const StreamFormat& format, CipherKey* key, unsigned workers = 1);
    bool HasBuffers() const { return m_hasBuffers; }
    // Stops the workers before the buffers go.
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // The next chunk of `piece`, taking at most `available` bytes of it (a
    // stream that ends before the file does, as in a self-joining
    // executable). A piece starts with the first call, after a call that
    // gave no Data, and after the chunk that took its last available byte;
    // from then on the decoder reads it ahead and `available` is not
    // looked at again. Nothing is read past the status that ends the piece.
    ChunkStatus ReadChunk(platform::File& piece, uint64_t available = UINT64_MAX);
    // Bytes read (plain) or packed bytes (compressed): what the throttle counts.
    uint32_t ChunkLength() const { return m_chunkLength; }
    // Bytes of the piece the chunk took, block header included.
    uint64_t Consumed() const { return m_consumed; }
    // The read buffer, for a caller that copies raw bytes itself.
    uint8_t* Scratch() { return m_chunks.front().read.get(); }
    size_t ScratchBytes() const { return m_readCapacity; }

    // Decompresses and decrypts the chunk just read; false when the block
    // does not decompress or the strong chunk does not open.
    bool Decode();
    // The chunk just decoded was a strong set's end chunk: nothing follows.
    bool EndOfSet() const { return m_endOfSet; }
    const uint8_t* Data() const { return m_data; }
    uint32_t Length() const { return m_length; }

private:
    struct Unpacked {
        bool ok = true;
        bool end = false;
        uint8_t* data = nullptr;
        uint32_t length = 0;
    };
    struct Chunk {
        IoBuffer read;
        IoBuffer unpacked;
        ChunkStatus status = ChunkStatus::End;
        uint32_t chunkLength = 0;
        uint64_t consumed = 0;
        uint64_t index = 0;  // a strong chunk's number, and whether it says it ends the set
        bool end = false;
        WorkerPool::Result<Unpacked> unpack;
    };

    bool PoolUnpacks() const;
    void ReadAhead();
    void ReadInto(Chunk& chunk);
    ChunkStatus ReadPlain(Chunk& chunk);
    ChunkStatus ReadBlock(Chunk& chunk);
    ChunkStatus ReadStrong(Chunk& chunk);
    Unpacked Unpack(Chunk& chunk) const;
    Unpacked Inflate(uint8_t* packed, uint32_t length, Chunk& chunk) const;
    Unpacked Open(Chunk& chunk) const;

    static constexpr uint32_t kCipherSpare = CipherKey::kDecodeSpare;

    uint32_t m_bufferBytes;
    StreamFormat m_format;
    CipherKey* m_key;
    size_t m_readCapacity = 0;
    const strong::SetCipher* m_strong;
    uint64_t m_nextChunk = 0;  // the reading thread's
    bool m_pastEnd = false;    // the end chunk is read
    bool m_endOfSet = false;

    std::vector<Chunk> m_chunks;
    std::deque<size_t> m_ahead;  // chunks read ahead, in stream order
    std::vector<size_t> m_free;
    size_t m_current = 0;
    bool m_holding = false;      // the caller has chunk m_current
    platform::File* m_piece = nullptr;
    uint64_t m_available = 0;
    bool m_pieceEnded = true;    // the piece's ending status is read

    uint32_t m_chunkLength = 0;
    uint64_t m_consumed = 0;
    const uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    std::unique_ptr<WorkerPool> m_pool;
    bool m_hasBuffers = true;
};

// A decoder with all its buffers, or none when the memory for them cannot
// be had (the join reports that). Its few small allocations besides still
// throw std::bad_alloc where the program has exceptions.
std::unique_ptr<StreamDecoder> MakeStreamDecoder(uint32_t bufferBytes, const StreamFormat& format, CipherKey* key,
                                                 unsigned workers = 1);
