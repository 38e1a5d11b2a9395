// MD5 as published in RFC 1321.
#include "common/md5.h"

#include <algorithm>
#include <cstring>

namespace {

struct Md5Context {
    uint32_t state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    uint64_t bits = 0;
    uint8_t block[64] = {};
    size_t used = 0;
};

constexpr uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        const uint8_t* p = block + 4 * i;
        x[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0: f = (b & c) | (~b & d); k = i; break;
            case 1: f = (d & b) | (~d & c); k = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const uint32_t sum = a + f + kSine[i] + x[k];
        a = d;
        d = c;
        c = b;
        b += RotateLeft(sum, kShift[round][i % 4]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    volatile uint32_t* words = x;
    for (int i = 0; i < 16; ++i) words[i] = 0;
}

void Update(Md5Context& ctx, const uint8_t* data, size_t length) {
    ctx.bits += static_cast<uint64_t>(length) * 8;
    while (length > 0) {
        const size_t take = std::min(length, sizeof ctx.block - ctx.used);
        std::memcpy(ctx.block + ctx.used, data, take);
        ctx.used += take;
        data += take;
        length -= take;
        if (ctx.used == sizeof ctx.block) {
            Transform(ctx.state, ctx.block);
            ctx.used = 0;
        }
    }
}

Md5Digest Finish(Md5Context& ctx) {
    const uint64_t bits = ctx.bits;
    uint8_t tail[72] = {0x80};
    const size_t pad = (ctx.used < 56 ? 56 : 120) - ctx.used;
    for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<uint8_t>(bits >> (8 * i));
    Update(ctx, tail, pad + 8);
    Md5Digest digest;
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(ctx.state[i / 4] >> (8 * (i % 4)));
    return digest;
}

// The context may hold password bytes; a plain memset of a dying object
// can be dropped by the optimiser.
void Clear(Md5Context& ctx) {
    volatile uint8_t* bytes = reinterpret_cast<volatile uint8_t*>(&ctx);
    for (size_t i = 0; i < sizeof ctx; ++i) bytes[i] = 0;
}

}  // namespace

Md5Digest Md5(const void* data, size_t length) {
    Md5Context ctx;
    Update(ctx, static_cast<const uint8_t*>(data), length);
    Md5Digest digest = Finish(ctx);
    Clear(ctx);
    return digest;
}

Md5Digest PasswordDigest(const char* password) { return Md5(password, std::strlen(password)); }
