#include "common/par2/gf16_region.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KMR_GF_X86 1
#endif


namespace par2 {
namespace {

inline uint16_t LookUpWord(const GfRegionTables& t, uint16_t w) {
    const unsigned n0 = w & 15, n1 = (w >> 4) & 15, n2 = (w >> 8) & 15, n3 = w >> 12;
    const unsigned lo = t.rows[0][n0] ^ t.rows[1][n1] ^ t.rows[2][n2] ^ t.rows[3][n3];
    const unsigned hi = t.rows[4][n0] ^ t.rows[5][n1] ^ t.rows[6][n2] ^ t.rows[7][n3];
    return static_cast<uint16_t>(lo | hi << 8);
}

void MultiplyAddPortable(const GfRegionTables& t, const uint8_t* in, uint8_t* out, size_t bytes) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const uint16_t product = LookUpWord(t, static_cast<uint16_t>(in[i] | in[i + 1] << 8));
        out[i] ^= static_cast<uint8_t>(product);
        out[i + 1] ^= static_cast<uint8_t>(product >> 8);
    }
}

#ifdef KMR_GF_X86

// 16 words: the low bytes of a and b side by side (and the high bytes), the
// nibbles looked up, the product bytes interleaved back.
__attribute__((target("ssse3"))) void MultiplyAddSsse3(const GfRegionTables& t, const uint8_t* in,
                                                      uint8_t* out, size_t bytes) {
    const __m128i mask = _mm_set1_epi8(0x0F);
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    __m128i table[8];
    for (int i = 0; i < 8; ++i) table[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(t.rows[i]));
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        const __m128i lo = _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes));
        const __m128i hi = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        const __m128i n0 = _mm_and_si128(lo, mask);
        const __m128i n1 = _mm_and_si128(_mm_srli_epi16(lo, 4), mask);
        const __m128i n2 = _mm_and_si128(hi, mask);
        const __m128i n3 = _mm_and_si128(_mm_srli_epi16(hi, 4), mask);
        const __m128i plo = _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(table[0], n0), _mm_shuffle_epi8(table[1], n1)),
                                          _mm_xor_si128(_mm_shuffle_epi8(table[2], n2), _mm_shuffle_epi8(table[3], n3)));
        const __m128i phi = _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(table[4], n0), _mm_shuffle_epi8(table[5], n1)),
                                          _mm_xor_si128(_mm_shuffle_epi8(table[6], n2), _mm_shuffle_epi8(table[7], n3)));
        __m128i* oa = reinterpret_cast<__m128i*>(out + i);
        __m128i* ob = reinterpret_cast<__m128i*>(out + i + 16);
        _mm_storeu_si128(oa, _mm_xor_si128(_mm_loadu_si128(oa), _mm_unpacklo_epi8(plo, phi)));
        _mm_storeu_si128(ob, _mm_xor_si128(_mm_loadu_si128(ob), _mm_unpackhi_epi8(plo, phi)));
    }
    MultiplyAddPortable(t, in + i, out + i, bytes - i);
}

// As above on 32 words; pack and unpack work inside each 128-bit lane, so
// the two undo each other and the words come back where they were.
__attribute__((target("avx2"))) void MultiplyAddAvx2(const GfRegionTables& t, const uint8_t* in, uint8_t* out,
                                                    size_t bytes) {
    const __m256i mask = _mm256_set1_epi8(0x0F);
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    __m256i table[8];
    for (int i = 0; i < 8; ++i)
        table[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.rows[i])));
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
        const __m256i lo = _mm256_packus_epi16(_mm256_and_si256(a, lowBytes), _mm256_and_si256(b, lowBytes));
        const __m256i hi = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
        const __m256i n0 = _mm256_and_si256(lo, mask);
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lo, 4), mask);
        const __m256i n2 = _mm256_and_si256(hi, mask);
        const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(hi, 4), mask);
        const __m256i plo =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(table[0], n0), _mm256_shuffle_epi8(table[1], n1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(table[2], n2), _mm256_shuffle_epi8(table[3], n3)));
        const __m256i phi =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(table[4], n0), _mm256_shuffle_epi8(table[5], n1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(table[6], n2), _mm256_shuffle_epi8(table[7], n3)));
        __m256i* oa = reinterpret_cast<__m256i*>(out + i);
        __m256i* ob = reinterpret_cast<__m256i*>(out + i + 32);
        _mm256_storeu_si256(oa, _mm256_xor_si256(_mm256_loadu_si256(oa), _mm256_unpacklo_epi8(plo, phi)));
        _mm256_storeu_si256(ob, _mm256_xor_si256(_mm256_loadu_si256(ob), _mm256_unpackhi_epi8(plo, phi)));
    }
    MultiplyAddSsse3(t, in + i, out + i, bytes - i);
}

// Packed forms: each 64-byte block holds the low bytes of its 32 words,
// then their high bytes (in the order the packing instructions leave them).
__attribute__((target("ssse3"))) void PackSsse3(uint8_t* data, size_t bytes) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (size_t i = 0; i + 32 <= bytes; i += 32) {
        __m128i* p = reinterpret_cast<__m128i*>(data + i);
        const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1);
        _mm_storeu_si128(p, _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes)));
        _mm_storeu_si128(p + 1, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    }
}

__attribute__((target("ssse3"))) void UnpackSsse3(uint8_t* data, size_t bytes) {
    for (size_t i = 0; i + 32 <= bytes; i += 32) {
        __m128i* p = reinterpret_cast<__m128i*>(data + i);
        const __m128i lo = _mm_loadu_si128(p), hi = _mm_loadu_si128(p + 1);
        _mm_storeu_si128(p, _mm_unpacklo_epi8(lo, hi));
        _mm_storeu_si128(p + 1, _mm_unpackhi_epi8(lo, hi));
    }
}

__attribute__((target("ssse3"))) void MultiplyAddPackedSsse3(const GfRegionTables& t, const uint8_t* in,
                                                            uint8_t* out, size_t bytes) {
    const __m128i mask = _mm_set1_epi8(0x0F);
    __m128i table[8];
    for (int i = 0; i < 8; ++i) table[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(t.rows[i]));
    for (size_t i = 0; i + 32 <= bytes; i += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        const __m128i n0 = _mm_and_si128(lo, mask);
        const __m128i n1 = _mm_and_si128(_mm_srli_epi16(lo, 4), mask);
        const __m128i n2 = _mm_and_si128(hi, mask);
        const __m128i n3 = _mm_and_si128(_mm_srli_epi16(hi, 4), mask);
        __m128i* olo = reinterpret_cast<__m128i*>(out + i);
        __m128i* ohi = reinterpret_cast<__m128i*>(out + i + 16);
        _mm_storeu_si128(olo, _mm_xor_si128(_mm_loadu_si128(olo),
                                            _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(table[0], n0), _mm_shuffle_epi8(table[1], n1)),
                                                          _mm_xor_si128(_mm_shuffle_epi8(table[2], n2), _mm_shuffle_epi8(table[3], n3)))));
        _mm_storeu_si128(ohi, _mm_xor_si128(_mm_loadu_si128(ohi),
                                            _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(table[4], n0), _mm_shuffle_epi8(table[5], n1)),
                                                          _mm_xor_si128(_mm_shuffle_epi8(table[6], n2), _mm_shuffle_epi8(table[7], n3)))));
    }
}

__attribute__((target("avx2"))) void PackAvx2(uint8_t* data, size_t bytes) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    for (size_t i = 0; i + 64 <= bytes; i += 64) {
        __m256i* p = reinterpret_cast<__m256i*>(data + i);
        const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1);
        _mm256_storeu_si256(p, _mm256_packus_epi16(_mm256_and_si256(a, lowBytes), _mm256_and_si256(b, lowBytes)));
        _mm256_storeu_si256(p + 1, _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8)));
    }
}

__attribute__((target("avx2"))) void UnpackAvx2(uint8_t* data, size_t bytes) {
    for (size_t i = 0; i + 64 <= bytes; i += 64) {
        __m256i* p = reinterpret_cast<__m256i*>(data + i);
        const __m256i lo = _mm256_loadu_si256(p), hi = _mm256_loadu_si256(p + 1);
        _mm256_storeu_si256(p, _mm256_unpacklo_epi8(lo, hi));
        _mm256_storeu_si256(p + 1, _mm256_unpackhi_epi8(lo, hi));
    }
}

__attribute__((target("avx2"))) void MultiplyAddPackedAvx2(const GfRegionTables& t, const uint8_t* in, uint8_t* out,
                                                          size_t bytes) {
    const __m256i mask = _mm256_set1_epi8(0x0F);
    __m256i table[8];
    for (int i = 0; i < 8; ++i)
        table[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.rows[i])));
    for (size_t i = 0; i + 64 <= bytes; i += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
        const __m256i n0 = _mm256_and_si256(lo, mask);
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lo, 4), mask);
        const __m256i n2 = _mm256_and_si256(hi, mask);
        const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(hi, 4), mask);
        __m256i* olo = reinterpret_cast<__m256i*>(out + i);
        __m256i* ohi = reinterpret_cast<__m256i*>(out + i + 32);
        const __m256i plo =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(table[0], n0), _mm256_shuffle_epi8(table[1], n1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(table[2], n2), _mm256_shuffle_epi8(table[3], n3)));
        const __m256i phi =
            _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(table[4], n0), _mm256_shuffle_epi8(table[5], n1)),
                             _mm256_xor_si256(_mm256_shuffle_epi8(table[6], n2), _mm256_shuffle_epi8(table[7], n3)));
        _mm256_storeu_si256(olo, _mm256_xor_si256(_mm256_loadu_si256(olo), plo));
        _mm256_storeu_si256(ohi, _mm256_xor_si256(_mm256_loadu_si256(ohi), phi));
    }
}


// The 512-bit forms. Packed blocks are 128 bytes: the low bytes of their 64
// words, then the high bytes, in the order the packing leaves them (it
// works inside each 128-bit lane, as the unpacking does, so the two undo
// each other).
#define KMR_AVX512_TARGET __attribute__((target("avx512f,avx512bw")))
#define KMR_GFNI_TARGET __attribute__((target("avx512f,avx512bw,gfni")))

KMR_AVX512_TARGET inline __m512i Load512(const uint8_t* p) { return _mm512_loadu_si512(p); }
KMR_AVX512_TARGET inline void Store512(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
KMR_AVX512_TARGET inline __m512i Xor3(__m512i a, __m512i b, __m512i c) { return _mm512_ternarylogic_epi32(a, b, c, 0x96); }

KMR_AVX512_TARGET inline void Pack512(__m512i a, __m512i b, __m512i& lo, __m512i& hi) {
    const __m512i lowBytes = _mm512_set1_epi16(0x00FF);
    lo = _mm512_packus_epi16(_mm512_and_si512(a, lowBytes), _mm512_and_si512(b, lowBytes));
    hi = _mm512_packus_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(b, 8));
}

// The product bytes of 64 words from their packed bytes, by nibble tables.
struct Shuffle512 {
    __m512i table[8];
    KMR_AVX512_TARGET explicit Shuffle512(const GfRegionTables& t) {
        for (int i = 0; i < 8; ++i) table[i] = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(t.rows[i])));
    }
    KMR_AVX512_TARGET void Products(__m512i lo, __m512i hi, __m512i& plo, __m512i& phi) const {
        const __m512i mask = _mm512_set1_epi8(0x0F);
        const __m512i n0 = _mm512_and_si512(lo, mask);
        const __m512i n1 = _mm512_and_si512(_mm512_srli_epi16(lo, 4), mask);
        const __m512i n2 = _mm512_and_si512(hi, mask);
        const __m512i n3 = _mm512_and_si512(_mm512_srli_epi16(hi, 4), mask);
        plo = Xor3(_mm512_shuffle_epi8(table[0], n0), _mm512_shuffle_epi8(table[1], n1),
                   _mm512_xor_si512(_mm512_shuffle_epi8(table[2], n2), _mm512_shuffle_epi8(table[3], n3)));
        phi = Xor3(_mm512_shuffle_epi8(table[4], n0), _mm512_shuffle_epi8(table[5], n1),
                   _mm512_xor_si512(_mm512_shuffle_epi8(table[6], n2), _mm512_shuffle_epi8(table[7], n3)));
    }
};

// The same by bit matrices: each product byte is the XOR of a matrix applied
// to the low byte and one applied to the high byte.
struct Affine512 {
    __m512i ll, lh, hl, hh;
    KMR_GFNI_TARGET explicit Affine512(const GfRegionTables& t)
        : ll(_mm512_set1_epi64(static_cast<long long>(t.affine[0]))),
          lh(_mm512_set1_epi64(static_cast<long long>(t.affine[1]))),
          hl(_mm512_set1_epi64(static_cast<long long>(t.affine[2]))),
          hh(_mm512_set1_epi64(static_cast<long long>(t.affine[3]))) {}
    KMR_GFNI_TARGET void Products(__m512i lo, __m512i hi, __m512i& plo, __m512i& phi) const {
        plo = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(lo, ll, 0), _mm512_gf2p8affine_epi64_epi8(hi, lh, 0));
        phi = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(lo, hl, 0), _mm512_gf2p8affine_epi64_epi8(hi, hh, 0));
    }
};

// The loops over 128-byte blocks for one way of forming the products (a
// macro: each instance needs its own instruction set, which a template
// calling the intrinsics could not carry).
#define KMR_GF_LOOPS_512(TARGET, KERNEL, PRODUCTS)                                                              \
    TARGET void MultiplyAdd##KERNEL(const GfRegionTables& t, const uint8_t* in, uint8_t* out, size_t bytes) {    \
        const PRODUCTS products(t);                                                                              \
        size_t i = 0;                                                                                            \
        for (; i + 128 <= bytes; i += 128) {                                                                     \
            __m512i lo, hi, plo, phi;                                                                            \
            Pack512(Load512(in + i), Load512(in + i + 64), lo, hi);                                              \
            products.Products(lo, hi, plo, phi);                                                                 \
            Store512(out + i, _mm512_xor_si512(Load512(out + i), _mm512_unpacklo_epi8(plo, phi)));               \
            Store512(out + i + 64, _mm512_xor_si512(Load512(out + i + 64), _mm512_unpackhi_epi8(plo, phi)));     \
        }                                                                                                        \
        MultiplyAddAvx2(t, in + i, out + i, bytes - i);                                                          \
    }                                                                                                            \
    TARGET void MultiplyAddPacked##KERNEL(const GfRegionTables& t, const uint8_t* in, uint8_t* out, size_t bytes) { \
        const PRODUCTS products(t);                                                                              \
        for (size_t i = 0; i + 128 <= bytes; i += 128) {                                                         \
            __m512i plo, phi;                                                                                    \
            products.Products(Load512(in + i), Load512(in + i + 64), plo, phi);                                  \
            Store512(out + i, _mm512_xor_si512(Load512(out + i), plo));                                          \
            Store512(out + i + 64, _mm512_xor_si512(Load512(out + i + 64), phi));                                \
        }                                                                                                        \
    }

KMR_GF_LOOPS_512(KMR_AVX512_TARGET, Avx512, Shuffle512)
KMR_GF_LOOPS_512(KMR_GFNI_TARGET, Gfni, Affine512)
#undef KMR_GF_LOOPS_512

KMR_AVX512_TARGET void PackAvx512(uint8_t* data, size_t bytes) {
    for (size_t i = 0; i + 128 <= bytes; i += 128) {
        __m512i lo, hi;
        Pack512(Load512(data + i), Load512(data + i + 64), lo, hi);
        Store512(data + i, lo);
        Store512(data + i + 64, hi);
    }
}

KMR_AVX512_TARGET void UnpackAvx512(uint8_t* data, size_t bytes) {
    for (size_t i = 0; i + 128 <= bytes; i += 128) {
        const __m512i lo = Load512(data + i), hi = Load512(data + i + 64);
        Store512(data + i, _mm512_unpacklo_epi8(lo, hi));
        Store512(data + i + 64, _mm512_unpackhi_epi8(lo, hi));
    }
}

#endif

}  // namespace

void PackRegion(GfKernel kernel, uint8_t* data, size_t bytes) {
    switch (kernel) {
#ifdef KMR_GF_X86
        case GfKernel::Gfni:
        case GfKernel::Avx512: PackAvx512(data, bytes); return;
        case GfKernel::Avx2: PackAvx2(data, bytes); return;
        case GfKernel::Ssse3: PackSsse3(data, bytes); return;
#endif
        default: return;
    }
}

void UnpackRegion(GfKernel kernel, uint8_t* data, size_t bytes) {
    switch (kernel) {
#ifdef KMR_GF_X86
        case GfKernel::Gfni:
        case GfKernel::Avx512: UnpackAvx512(data, bytes); return;
        case GfKernel::Avx2: UnpackAvx2(data, bytes); return;
        case GfKernel::Ssse3: UnpackSsse3(data, bytes); return;
#endif
        default: return;
    }
}

void MultiplyAddPacked(GfKernel kernel, const GfRegionTables& tables, const uint8_t* in, uint8_t* out, size_t bytes) {
    switch (kernel) {
#ifdef KMR_GF_X86
        case GfKernel::Gfni: MultiplyAddPackedGfni(tables, in, out, bytes); return;
        case GfKernel::Avx512: MultiplyAddPackedAvx512(tables, in, out, bytes); return;
        case GfKernel::Avx2: MultiplyAddPackedAvx2(tables, in, out, bytes); return;
        case GfKernel::Ssse3: MultiplyAddPackedSsse3(tables, in, out, bytes); return;
#endif
        default: MultiplyAddPortable(tables, in, out, bytes); return;
    }
}

namespace {

// The 8x8 bit matrix taking an input byte to one byte of the product, in
// the affine instruction's order: its byte 7 - i holds at bit k bit i of
// the product's byte for input bit k. `bits[k]` is factor times that bit.
uint64_t AffineMatrix(const uint16_t* bits, int shift) {
    uint64_t x = 0;  // byte k: the product's byte for input bit k
    for (int k = 0; k < 8; ++k) x |= uint64_t((bits[k] >> shift) & 0xFF) << (8 * k);
    // Transposed, byte i holds bit i of every byte.
    x = (x & 0xAA55AA55AA55AA55ull) | ((x & 0x00AA00AA00AA00AAull) << 7) | ((x >> 7) & 0x00AA00AA00AA00AAull);
    x = (x & 0xCCCC3333CCCC3333ull) | ((x & 0x0000CCCC0000CCCCull) << 14) | ((x >> 14) & 0x0000CCCC0000CCCCull);
    x = (x & 0xF0F0F0F00F0F0F0Full) | ((x & 0x00000000F0F0F0F0ull) << 28) | ((x >> 28) & 0x00000000F0F0F0F0ull);
    return __builtin_bswap64(x);
}

// factor times x^j for j = 0..15.
void FactorBits(uint16_t factor, uint16_t bit[16]) {
    bit[0] = factor;
    for (int j = 1; j < 16; ++j) {
        const uint16_t v = bit[j - 1];
        bit[j] = static_cast<uint16_t>((v << 1) ^ (-(v >> 15) & 0x100B));
    }
}

void FillAffine(const uint16_t bit[16], GfRegionTables& tables) {
    tables.affine[0] = AffineMatrix(bit, 0);
    tables.affine[1] = AffineMatrix(bit + 8, 0);
    tables.affine[2] = AffineMatrix(bit, 8);
    tables.affine[3] = AffineMatrix(bit + 8, 8);
}

// Read once at start-up, not through a guarded static on every set-up.
const bool kAffineWanted = GfKernelSupported(GfKernel::Gfni);

}  // namespace

void PrepareAffineTables(uint16_t factor, GfRegionTables& tables) {
    uint16_t bit[16];
    FactorBits(factor, bit);
    FillAffine(bit, tables);
}

void PrepareRegionTables(uint16_t factor, GfRegionTables& tables) {
    // This runs once for every coefficient, as often as the products for a
    // small slice: each nibble's 16 products are the XORs of its four bits'
    // (factor times x^j), chosen by the bits of the nibble's value.
    uint16_t bit[16];
    FactorBits(factor, bit);
    if (kAffineWanted) FillAffine(bit, tables);
#ifdef __SSE2__
    // Lanes 0-7 hold the products for n = 0-7; bit 3 of n adds the rest.
    const __m128i n = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i has0 = _mm_cmpeq_epi16(_mm_and_si128(n, _mm_set1_epi16(1)), _mm_set1_epi16(1));
    const __m128i has1 = _mm_cmpeq_epi16(_mm_and_si128(n, _mm_set1_epi16(2)), _mm_set1_epi16(2));
    const __m128i has2 = _mm_cmpeq_epi16(_mm_and_si128(n, _mm_set1_epi16(4)), _mm_set1_epi16(4));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (int nibble = 0; nibble < 4; ++nibble) {
        const uint16_t* b = bit + 4 * nibble;
        const __m128i low = _mm_xor_si128(_mm_xor_si128(_mm_and_si128(has0, _mm_set1_epi16(static_cast<short>(b[0]))),
                                                        _mm_and_si128(has1, _mm_set1_epi16(static_cast<short>(b[1])))),
                                          _mm_and_si128(has2, _mm_set1_epi16(static_cast<short>(b[2]))));
        const __m128i high = _mm_xor_si128(low, _mm_set1_epi16(static_cast<short>(b[3])));
        _mm_store_si128(reinterpret_cast<__m128i*>(tables.rows[nibble]),
                        _mm_packus_epi16(_mm_and_si128(low, lowBytes), _mm_and_si128(high, lowBytes)));
        _mm_store_si128(reinterpret_cast<__m128i*>(tables.rows[4 + nibble]),
                        _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
#else
    for (int nibble = 0; nibble < 4; ++nibble) {
        for (unsigned n = 0; n < 16; ++n) {
            uint16_t product = 0;
            for (int b = 0; b < 4; ++b) {
                if (n & (1u << b)) product ^= bit[4 * nibble + b];
            }
            tables.rows[nibble][n] = static_cast<uint8_t>(product);
            tables.rows[4 + nibble][n] = static_cast<uint8_t>(product >> 8);
        }
    }
#endif
}

bool GfKernelSupported(GfKernel kernel) {
#ifdef KMR_GF_X86
    __builtin_cpu_init();  // may run before the library's own start-up has
#endif
    switch (kernel) {
        case GfKernel::Portable: return true;
#ifdef KMR_GF_X86
        case GfKernel::Ssse3: return __builtin_cpu_supports("ssse3");
        case GfKernel::Avx2: return __builtin_cpu_supports("avx2");
        case GfKernel::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        case GfKernel::Gfni: return GfKernelSupported(GfKernel::Avx512) && __builtin_cpu_supports("gfni");
#else
        default: return false;
#endif
    }
    return false;
}

GfKernel BestGfKernel() {
    static const GfKernel best = GfKernelSupported(GfKernel::Gfni)     ? GfKernel::Gfni
                                 : GfKernelSupported(GfKernel::Avx512) ? GfKernel::Avx512
                                 : GfKernelSupported(GfKernel::Avx2)   ? GfKernel::Avx2
                                 : GfKernelSupported(GfKernel::Ssse3) ? GfKernel::Ssse3
                                                                      : GfKernel::Portable;
    return best;
}

void MultiplyAddRegionWith(GfKernel kernel, const GfRegionTables& tables, const uint8_t* in, uint8_t* out,
                           size_t bytes) {
    switch (kernel) {
#ifdef KMR_GF_X86
        case GfKernel::Gfni: MultiplyAddGfni(tables, in, out, bytes); return;
        case GfKernel::Avx512: MultiplyAddAvx512(tables, in, out, bytes); return;
        case GfKernel::Avx2: MultiplyAddAvx2(tables, in, out, bytes); return;
        case GfKernel::Ssse3: MultiplyAddSsse3(tables, in, out, bytes); return;
#endif
        default: MultiplyAddPortable(tables, in, out, bytes); return;
    }
}

void MultiplyAddRegion(const GfRegionTables& tables, const uint8_t* in, uint8_t* out, size_t bytes) {
    MultiplyAddRegionWith(BestGfKernel(), tables, in, out, bytes);
}

}  // namespace par2
