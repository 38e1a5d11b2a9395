// Two MD5 compressions interleaved step by step, over two streams of bytes
// (or one stream at two block phases).
#include <algorithm>

#include "common/md5.h"
#include "common/md5_rounds.h"

namespace {

#define KMR_MD5_STEP2(f, a, b, c, d, i, t, s)               \
    a##1 += KMR_MD5_##f(b##1, c##1, d##1) + x[i] + (t);     \
    a##2 += KMR_MD5_##f(b##2, c##2, d##2) + y[i] + (t);     \
    a##1 = Md5RotateLeft(a##1, s) + b##1;                   \
    a##2 = Md5RotateLeft(a##2, s) + b##2;

void Transform2(uint32_t first[4], const uint8_t* p, uint32_t second[4], const uint8_t* q, size_t blocks) {
    uint32_t a1 = first[0], b1 = first[1], c1 = first[2], d1 = first[3];
    uint32_t a2 = second[0], b2 = second[1], c2 = second[2], d2 = second[3];
    uint32_t x[16], y[16];
    for (; blocks > 0; --blocks, p += 64, q += 64) {
        for (int i = 0; i < 16; ++i) {
            x[i] = Md5LoadWord(p + 4 * i);
            y[i] = Md5LoadWord(q + 4 * i);
        }
        const uint32_t a10 = a1, b10 = b1, c10 = c1, d10 = d1;
        const uint32_t a20 = a2, b20 = b2, c20 = c2, d20 = d2;
        KMR_MD5_ROUNDS(KMR_MD5_STEP2)
        a1 += a10;
        b1 += b10;
        c1 += c10;
        d1 += d10;
        a2 += a20;
        b2 += b20;
        c2 += c20;
        d2 += d20;
    }
    first[0] = a1;
    first[1] = b1;
    first[2] = c1;
    first[3] = d1;
    second[0] = a2;
    second[1] = b2;
    second[2] = c2;
    second[3] = d2;
}

#undef KMR_MD5_STEP2

}  // namespace

void Md5Hasher::UpdateSideBySide(Md5Hasher& first, const void* firstData, Md5Hasher& second, const void* secondData,
                                 size_t length) {
    const auto* p = static_cast<const uint8_t*>(firstData);
    const auto* q = static_cast<const uint8_t*>(secondData);
    // Each alone up to its next block boundary, then whole blocks side by
    // side, then each its own rest.
    const size_t headFirst = first.m_used == 0 ? 0 : std::min(length, 64 - first.m_used);
    const size_t headSecond = second.m_used == 0 ? 0 : std::min(length, 64 - second.m_used);
    first.Update(p, headFirst);
    second.Update(q, headSecond);
    const size_t blocks = std::min(length - headFirst, length - headSecond) / 64;
    if (blocks > 0) {
        Transform2(first.m_state, p + headFirst, second.m_state, q + headSecond, blocks);
        first.m_length += blocks * 64;
        second.m_length += blocks * 64;
    }
    const size_t doneFirst = headFirst + blocks * 64, doneSecond = headSecond + blocks * 64;
    first.Update(p + doneFirst, length - doneFirst);
    second.Update(q + doneSecond, length - doneSecond);
}
