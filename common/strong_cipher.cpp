#include "common/strong_cipher.h"

#include <cstring>

#include <sodium.h>

#include "common/crc32.h"
#include "common/little_endian.h"

namespace strong {

namespace {

// "KMRAEAD" and the layout's version.
constexpr uint8_t kMagic[8] = {'K', 'M', 'R', 'A', 'E', 'A', 'D', 1};
constexpr uint8_t kAlgArgon2id = 2;

// Header layout.
constexpr size_t kAtAlg = 8;
constexpr size_t kAtPasses = 12;
constexpr size_t kAtMemory = 16;
constexpr size_t kAtChunk = 20;
constexpr size_t kAtSalt = 24;
constexpr size_t kAtCheck = 40;
constexpr size_t kAtCrc = 56;
constexpr size_t kCheckBytes = 16;
static_assert(kAtCrc + 4 == kHeaderBytes, "header layout");
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES, "salt size");
static_assert(kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES, "key size");
static_assert(kTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES, "tag size");

// What a reader takes on: enough for any cost a later version would
// reasonably ask, little enough that a damaged header cannot ask for all
// the memory there is.
constexpr uint32_t kMaxPasses = 64;
constexpr uint32_t kMinMemoryKiB = 8;
constexpr uint32_t kMaxMemoryKiB = 1024 * 1024;

// The purposes a nonce serves; chunk and length nonces never meet.
enum class NonceUse : uint8_t { Chunk = 0, EndChunk = 1, Length = 2 };
constexpr uint32_t kEndFlag = 0x80000000u;

using Nonce = std::array<uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES>;

Nonce NonceFor(uint64_t index, NonceUse use) {
    Nonce nonce{};
    StoreLittleEndian(nonce.data(), index);
    nonce[8] = static_cast<uint8_t>(use);
    return nonce;
}

bool Ready() { return sodium_init() >= 0; }

void KeyCheck(const HeaderBytes& header, const StreamKey& key, uint8_t* check) {
    crypto_generichash(check, kCheckBytes, header.data(), kAtCheck, key.Bytes(), kKeyBytes);
}

KeyStatus Derive(const char* password, size_t length, const KdfCost& cost, const uint8_t* salt, StreamKey& key) {
    if (!Ready()) return KeyStatus::NoMemory;
    const int failed = crypto_pwhash(key.Bytes(), kKeyBytes, password, length, salt, cost.passes,
                                     size_t{cost.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13);
    return failed ? KeyStatus::NoMemory : KeyStatus::Ok;
}

const std::vector<uint8_t>& AdFor(const Binding& binding, bool end) { return end ? binding.end : binding.chunk; }

}  // namespace

StreamKey::~StreamKey() { sodium_memzero(m_bytes.data(), m_bytes.size()); }

KdfCost DefaultCost() {
    KdfCost cost;
    cost.passes = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    cost.memoryKiB = static_cast<uint32_t>(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024);
    return cost;
}

KeyStatus NewStream(const char* password, size_t length, const KdfCost& cost, StreamKey& key, HeaderBytes& header) {
    if (!Ready()) return KeyStatus::NoMemory;
    header.fill(0);
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    header[kAtAlg] = kAlgArgon2id;
    StoreLittleEndian(header.data() + kAtPasses, cost.passes);
    StoreLittleEndian(header.data() + kAtMemory, cost.memoryKiB);
    StoreLittleEndian(header.data() + kAtChunk, kChunkBytes);
    randombytes_buf(header.data() + kAtSalt, kSaltBytes);
    const KeyStatus derived = Derive(password, length, cost, header.data() + kAtSalt, key);
    if (derived != KeyStatus::Ok) return derived;
    KeyCheck(header, key, header.data() + kAtCheck);
    StoreLe32(header.data() + kAtCrc, ~Crc32Update(kCrc32Initial, header.data(), kAtCrc));
    return KeyStatus::Ok;
}

bool IsHeader(const HeaderBytes& bytes) {
    // The magic without its version byte.
    return std::memcmp(bytes.data(), kMagic, sizeof kMagic - 1) == 0 &&
           LoadLe32(bytes.data() + kAtCrc) == ~Crc32Update(kCrc32Initial, bytes.data(), kAtCrc);
}

bool ParseHeader(const HeaderBytes& bytes, Header& header) {
    if (!IsHeader(bytes)) return false;
    if (bytes[sizeof kMagic - 1] != kMagic[sizeof kMagic - 1] || bytes[kAtAlg] != kAlgArgon2id) return false;
    header.cost.passes = LoadLe32(bytes.data() + kAtPasses);
    header.cost.memoryKiB = LoadLe32(bytes.data() + kAtMemory);
    // The chunk size is this version's: readers are sized for it.
    if (LoadLe32(bytes.data() + kAtChunk) != kChunkBytes) return false;
    if (header.cost.passes < crypto_pwhash_OPSLIMIT_MIN || header.cost.passes > kMaxPasses) return false;
    if (header.cost.memoryKiB < kMinMemoryKiB || header.cost.memoryKiB > kMaxMemoryKiB) return false;
    std::memcpy(header.salt, bytes.data() + kAtSalt, kSaltBytes);
    return true;
}

KeyStatus DeriveKey(const char* password, size_t length, const Header& header, const HeaderBytes& bytes,
                    StreamKey& key) {
    const KeyStatus derived = Derive(password, length, header.cost, header.salt, key);
    if (derived != KeyStatus::Ok) return derived;
    uint8_t check[kCheckBytes];
    KeyCheck(bytes, key, check);
    return sodium_memcmp(check, bytes.data() + kAtCheck, kCheckBytes) == 0 ? KeyStatus::Ok : KeyStatus::WrongPassword;
}

uint32_t DecoyChecksum() {
    if (!Ready()) return 0;
    return randombytes_random();
}

Binding BindingOf(const HeaderBytes& header, const FileInfoRecord& record) {
    Binding binding;
    std::vector<uint8_t>& ad = binding.chunk;
    ad.assign(header.begin(), header.end());
    ad.push_back(record.encrypted);
    ad.push_back(record.compressed);
    ad.push_back(record.crcEnabled);
    ad.push_back(record.cipherKind);
    ad.insert(ad.end(), record.originalName, record.originalName + kFixedTextBytes);
    binding.end = ad;
    uint8_t numbers[16];
    StoreLittleEndian(numbers, record.originalSize);
    StoreLittleEndian(numbers + 8, record.pieceCount);
    StoreLittleEndian(numbers + 12, record.originalCrc);
    binding.end.insert(binding.end.end(), numbers, numbers + sizeof numbers);
    return binding;
}

size_t Seal(const StreamKey& key, const Binding& binding, uint64_t index, bool end, const uint8_t* plain, uint32_t n,
            uint8_t* out) {
    const uint32_t sealed = n + static_cast<uint32_t>(kTagBytes);
    uint8_t mask[kLengthBytes];
    const Nonce lengthNonce = NonceFor(index, NonceUse::Length);
    crypto_stream_xchacha20(mask, sizeof mask, lengthNonce.data(), key.Bytes());
    StoreLe32(out, (sealed | (end ? kEndFlag : 0)) ^ LoadLe32(mask));
    const Nonce nonce = NonceFor(index, end ? NonceUse::EndChunk : NonceUse::Chunk);
    const std::vector<uint8_t>& ad = AdFor(binding, end);
    uint8_t* cipher = out + kLengthBytes;
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(cipher, cipher + n, nullptr, plain, n, ad.data(), ad.size(),
                                                        nullptr, nonce.data(), key.Bytes());
    return kLengthBytes + sealed;
}

uint32_t SealedLength(const StreamKey& key, uint64_t index, const uint8_t* stored, bool& end) {
    uint8_t mask[kLengthBytes];
    const Nonce lengthNonce = NonceFor(index, NonceUse::Length);
    crypto_stream_xchacha20(mask, sizeof mask, lengthNonce.data(), key.Bytes());
    const uint32_t field = LoadLe32(stored) ^ LoadLe32(mask);
    end = (field & kEndFlag) != 0;
    return field & ~kEndFlag;
}

bool Open(const StreamKey& key, const Binding& binding, uint64_t index, bool end, const uint8_t* sealed,
          uint32_t sealedLength, uint8_t* out) {
    if (sealedLength < kTagBytes || sealedLength > kMaxSealedBytes) return false;
    const uint32_t n = sealedLength - static_cast<uint32_t>(kTagBytes);
    const Nonce nonce = NonceFor(index, end ? NonceUse::EndChunk : NonceUse::Chunk);
    const std::vector<uint8_t>& ad = AdFor(binding, end);
    return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(out, nullptr, sealed, n, sealed + n, ad.data(),
                                                               ad.size(), nonce.data(), key.Bytes()) == 0;
}

}  // namespace strong
