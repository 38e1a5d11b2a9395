// MD5 as published in RFC 1321, its rounds written out: recovery data hash
// every byte of a set twice, so the hash must run at memory speed.
#include "common/md5.h"
#include "common/md5_rounds.h"

#include <cstring>

namespace {

#define KMR_MD5_STEP(f, a, b, c, d, i, t, s) \
    a += KMR_MD5_##f(b, c, d) + x[i] + (t);  \
    a = Md5RotateLeft(a, s) + b;

// Runs the compression function over `blocks` 64-byte blocks; `wipe`
// clears the words taken from them (a password's bytes).
void Transform(uint32_t state[4], const uint8_t* data, size_t blocks, bool wipe) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    for (; blocks > 0; --blocks, data += 64) {
        for (int i = 0; i < 16; ++i) x[i] = Md5LoadWord(data + 4 * i);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        KMR_MD5_ROUNDS(KMR_MD5_STEP)
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    if (wipe) {
        volatile uint32_t* words = x;
        for (int i = 0; i < 16; ++i) words[i] = 0;
    }
}

#undef KMR_MD5_STEP

// The one-shot form, which may hash a password: every copy of its bytes
// is cleared, where a plain memset of a dying buffer could be dropped.
void ClearBytes(void* data, size_t n) {
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) bytes[i] = 0;
}

}  // namespace

void Md5Hasher::Update(const void* data, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_length += length;
    if (m_used > 0) {
        const size_t take = length < 64 - m_used ? length : 64 - m_used;
        std::memcpy(m_block + m_used, bytes, take);
        m_used += take;
        bytes += take;
        length -= take;
        if (m_used < 64) return;
        Transform(m_state, m_block, 1, false);
        m_used = 0;
    }
    const size_t whole = length / 64;
    if (whole > 0) Transform(m_state, bytes, whole, false);
    bytes += whole * 64;
    length -= whole * 64;
    std::memcpy(m_block, bytes, length);
    m_used = length;
}

Md5Digest Md5Hasher::Finish() {
    const uint64_t bits = m_length * 8;
    uint8_t tail[72] = {0x80};
    const size_t pad = (m_used < 56 ? 56 : 120) - m_used;
    for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<uint8_t>(bits >> (8 * i));
    Update(tail, pad + 8);
    Md5Digest digest;
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(m_state[i / 4] >> (8 * (i % 4)));
    *this = Md5Hasher();
    return digest;
}

Md5Digest Md5(const void* data, size_t length) {
    uint32_t state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const size_t whole = length / 64;
    Transform(state, bytes, whole, true);
    const size_t rest = length - whole * 64;
    uint8_t tail[128] = {};
    std::memcpy(tail, bytes + whole * 64, rest);
    tail[rest] = 0x80;
    const size_t tailBlocks = rest < 56 ? 1 : 2;
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) tail[tailBlocks * 64 - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    Transform(state, tail, tailBlocks, true);
    ClearBytes(tail, sizeof tail);
    Md5Digest digest;
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(state[i / 4] >> (8 * (i % 4)));
    ClearBytes(state, sizeof state);
    return digest;
}

Md5Digest PasswordDigest(const char* password) { return Md5(password, std::strlen(password)); }
