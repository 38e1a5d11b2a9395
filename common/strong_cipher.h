// The strong cipher (kind 2): a key from the password by Argon2id, and
// XChaCha20-Poly1305 over numbered chunks of the piece stream.
//
// The stream starts with a header (format, key-derivation cost, salt, a
// check value of the key, a CRC-32 of its own bytes) and goes on in sealed
// chunks, each [length, masked][ciphertext][tag]. The nonce of chunk i holds
// i and whether it is the end chunk: an empty chunk sealed last, so that a
// stream cut short, reordered or extended fails to open at the place where
// it differs. The record's fields that shape the output are bound into
// every chunk as associated data; the numbers known only when the stream has
// ended (size, piece count, checksum) into the end chunk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/file_info.h"
#include "common/lzo_block.h"

namespace strong {

constexpr size_t kHeaderBytes = 60;
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;
constexpr size_t kLengthBytes = 4;
constexpr size_t kTagBytes = 16;
constexpr size_t kChunkOverhead = kLengthBytes + kTagBytes;
// The plain bytes of a chunk of a set that is not compressed; one chunk of a
// compressed set holds one block with its header.
constexpr uint32_t kChunkBytes = 65536;
constexpr uint32_t kMaxPlainBytes = kBlockHeaderBytes + kMaxPackedBytes;
constexpr uint32_t kMaxSealedBytes = kMaxPlainBytes + kTagBytes;

// What the key derivation costs; stored in the header, so a later version
// may ask more and older sets still open.
struct KdfCost {
    uint32_t passes = 0;
    uint32_t memoryKiB = 0;
};
// What this version writes.
KdfCost DefaultCost();

// The derived key, wiped when it goes.
class StreamKey {
public:
    StreamKey() = default;
    ~StreamKey();
    StreamKey(const StreamKey&) = delete;
    StreamKey& operator=(const StreamKey&) = delete;
    uint8_t* Bytes() { return m_bytes.data(); }
    const uint8_t* Bytes() const { return m_bytes.data(); }

private:
    std::array<uint8_t, kKeyBytes> m_bytes{};
};

using HeaderBytes = std::array<uint8_t, kHeaderBytes>;

enum class KeyStatus { Ok, WrongPassword, NoMemory };

// A new stream: a random salt, the key derived from `password`, and the
// header that lets a reader derive it again. NoMemory when the derivation
// cannot have its memory.
KeyStatus NewStream(const char* password, size_t length, const KdfCost& cost, StreamKey& key, HeaderBytes& header);

struct Header {
    KdfCost cost;
    uint8_t salt[kSaltBytes] = {};
};
// Whether `bytes` are a strong stream's header of any version: its magic
// and its own CRC-32. Another stream starts so by a chance of one in 2^88
// (or when its file was a strong stream itself): a record that claims
// another kind before it lies.
bool IsHeader(const HeaderBytes& bytes);
// False for a header that is not one this version can read: damaged (its
// CRC-32), another format, or a cost beyond what a reader takes on.
bool ParseHeader(const HeaderBytes& bytes, Header& header);
// The key for a parsed header, checked against the header's check value.
KeyStatus DeriveKey(const char* password, size_t length, const Header& header, const HeaderBytes& bytes,
                    StreamKey& key);

// The checksum a strong set records: random, so that it tells nothing of
// the content, and so that a reader that knows only the older kinds, which
// writes out the sealed bytes as they are, fails its check (but for a
// chance of one in 2^32). The chunks authenticate the content instead.
uint32_t DecoyChecksum();

// The associated data of a set's chunks, from its header and its record.
struct Binding {
    std::vector<uint8_t> chunk;  // every chunk
    std::vector<uint8_t> end;    // the end chunk: the same, then the final numbers
};
Binding BindingOf(const HeaderBytes& header, const FileInfoRecord& record);

// One set's key, header and associated data, as a split or a join holds them.
struct SetCipher {
    StreamKey key;
    HeaderBytes header{};
    Binding binding;
};

// Seals `n` (at most kMaxPlainBytes) bytes as chunk `index` into `out`
// (room for n + kChunkOverhead); `plain` may be out + kLengthBytes. Returns
// the bytes stored.
size_t Seal(const StreamKey& key, const Binding& binding, uint64_t index, bool end, const uint8_t* plain, uint32_t n,
            uint8_t* out);

// The stored length field of chunk `index`: the sealed bytes that follow it
// and whether it claims to be the end chunk. Nothing is trusted before the
// chunk opens.
uint32_t SealedLength(const StreamKey& key, uint64_t index, const uint8_t* stored, bool& end);

// Opens the `sealedLength` bytes of chunk `index` into `out` (room for
// sealedLength - kTagBytes; may be `sealed` itself). False when they are
// not that chunk of this set under this key.
bool Open(const StreamKey& key, const Binding& binding, uint64_t index, bool end, const uint8_t* sealed,
          uint32_t sealedLength, uint8_t* out);

}  // namespace strong
