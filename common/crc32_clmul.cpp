// CRC-32 by carry-less multiplication: four 16-byte lanes are folded
// forward over the input, then one lane, and the last lane is reduced by
// the ordinary table update (it is the register update of those 16 bytes
// from 0). Compiled for PCLMULQDQ per function, used only when CPUID says so.
#include <cstddef>
#include <cstdint>

#include "common/crc32.h"
#include "common/crc32_fold_constants.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#define KMR_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
// 32-bit Windows keeps the stack only 4-byte aligned, where GCC's aligned
// SSE operands on the frame fault: the entries realign it.
#if defined(__i386__)
#define KMR_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define KMR_REALIGN_STACK
#endif

namespace {

constexpr size_t kLane = 16;
constexpr size_t kMinLength = 4 * kLane;
// Hardware prefetch alone leaves the loop waiting on memory for large inputs.
constexpr size_t kPrefetchAhead = 4096;

KMR_CLMUL_TARGET inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// lane * x^D + data, kept to 128 bits modulo P; k holds the two constants of D.
KMR_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i data, __m128i k) {
    __m128i first = _mm_clmulepi64_si128(lane, k, 0x00);
    __m128i second = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), data);
}

KMR_REALIGN_STACK KMR_CLMUL_TARGET uint32_t UpdateFolded(uint32_t crc, const uint8_t* p, size_t n) {
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kCrc32Fold512Second),
                                        static_cast<long long>(kCrc32Fold512First));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kCrc32Fold128Second),
                                        static_cast<long long>(kCrc32Fold128First));

    // The register joins the message as its first 32 bits.
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16);
    __m128i x2 = Load(p + 32);
    __m128i x3 = Load(p + 48);
    p += kMinLength;
    n -= kMinLength;

    auto fold4 = [&](const uint8_t* q) KMR_CLMUL_TARGET {
        x0 = Fold(x0, Load(q), k512);
        x1 = Fold(x1, Load(q + 16), k512);
        x2 = Fold(x2, Load(q + 32), k512);
        x3 = Fold(x3, Load(q + 48), k512);
    };
    for (; n >= kPrefetchAhead + kMinLength; p += kMinLength, n -= kMinLength) {
        _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead), _MM_HINT_T0);
        fold4(p);
    }
    for (; n >= kMinLength; p += kMinLength, n -= kMinLength) fold4(p);

    __m128i x = Fold(x0, x1, k128);
    x = Fold(x, x2, k128);
    x = Fold(x, x3, k128);
    for (; n >= kLane; p += kLane, n -= kLane) x = Fold(x, Load(p), k128);

    alignas(16) uint8_t last[kLane];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), x);
    crc = Crc32UpdateSlicing16(0, last, kLane);
    return Crc32UpdateSlicing16(crc, p, n);
}

}  // namespace

bool Crc32HaveClmul() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
}

KMR_REALIGN_STACK uint32_t Crc32UpdateClmul(uint32_t crc, const void* data, size_t n) {
    if (n < kMinLength) return Crc32UpdateSlicing16(crc, data, n);
    return UpdateFolded(crc, static_cast<const uint8_t*>(data), n);
}

#else

bool Crc32HaveClmul() { return false; }

uint32_t Crc32UpdateClmul(uint32_t crc, const void* data, size_t n) {
    return Crc32UpdateSlicing16(crc, data, n);
}

#endif

// The wide forms: four 256-bit or 512-bit registers of lanes folded by the
// width of all four, then their lanes one into the next as above. Built only
// for 64-bit x86: the self-joining program (32-bit) keeps the narrow form.
#if defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

constexpr size_t kLane128 = 16;

// The system saves the registers' upper halves (XCR0 holds `mask`).
bool SystemSavesState(unsigned mask) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & bit_OSXSAVE) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & mask) == mask;
}

bool HaveLeaf7(unsigned ebxBits, unsigned ecxBits) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & ebxBits) == ebxBits && (ecx & ecxBits) == ecxBits;
}

#define KMR_CLMUL128_TARGET __attribute__((target("pclmul,sse4.1")))
KMR_CLMUL128_TARGET inline __m128i Fold128(__m128i lane, __m128i data, __m128i k) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), data);
}

// The folded lane x and the rest of the input to the register.
KMR_CLMUL128_TARGET uint32_t FinishLanes(__m128i x, const uint8_t* p, size_t n) {
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kCrc32Fold128Second),
                                        static_cast<long long>(kCrc32Fold128First));
    for (; n >= kLane128; p += kLane128, n -= kLane128)
        x = Fold128(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k128);
    alignas(16) uint8_t last[kLane128];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), x);
    return Crc32UpdateSlicing16(Crc32UpdateSlicing16(0, last, kLane128), p, n);
}

#define KMR_VPCLMUL256_TARGET __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))
constexpr size_t kStep256 = 4 * 32;

KMR_VPCLMUL256_TARGET inline __m256i Load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

KMR_VPCLMUL256_TARGET inline __m256i Fold256(__m256i lanes, __m256i data, __m256i k) {
    return _mm256_xor_si256(
        _mm256_xor_si256(_mm256_clmulepi64_epi128(lanes, k, 0x00), _mm256_clmulepi64_epi128(lanes, k, 0x11)), data);
}

KMR_VPCLMUL256_TARGET uint32_t UpdateFolded256(uint32_t crc, const uint8_t* p, size_t n) {
    const __m256i k1024 = _mm256_set_epi64x(static_cast<long long>(kCrc32Fold1024Second),
                                            static_cast<long long>(kCrc32Fold1024First),
                                            static_cast<long long>(kCrc32Fold1024Second),
                                            static_cast<long long>(kCrc32Fold1024First));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kCrc32Fold128Second),
                                        static_cast<long long>(kCrc32Fold128First));
    __m256i x0 = _mm256_xor_si256(Load256(p), _mm256_set_m128i(_mm_setzero_si128(), _mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i x1 = Load256(p + 32), x2 = Load256(p + 64), x3 = Load256(p + 96);
    p += kStep256;
    n -= kStep256;
    for (; n >= kStep256; p += kStep256, n -= kStep256) {
        x0 = Fold256(x0, Load256(p), k1024);
        x1 = Fold256(x1, Load256(p + 32), k1024);
        x2 = Fold256(x2, Load256(p + 64), k1024);
        x3 = Fold256(x3, Load256(p + 96), k1024);
    }
    // The eight lanes in input order, each folded into the next.
    __m128i x = _mm256_castsi256_si128(x0);
    x = Fold128(x, _mm256_extracti128_si256(x0, 1), k128);
    for (const __m256i& y : {x1, x2, x3}) {
        x = Fold128(x, _mm256_castsi256_si128(y), k128);
        x = Fold128(x, _mm256_extracti128_si256(y, 1), k128);
    }
    return FinishLanes(x, p, n);
}

#define KMR_VPCLMUL512_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))
constexpr size_t kStep512 = 4 * 64;

KMR_VPCLMUL512_TARGET inline __m512i Load512(const uint8_t* p) { return _mm512_loadu_si512(p); }

// Lane i of a register (the unmasked extract leaves GCC 12 warning of an
// undefined source).
#define Lane512(y, i) _mm512_maskz_extracti32x4_epi32(0xF, (y), (i))

KMR_VPCLMUL512_TARGET inline __m512i Fold512(__m512i lanes, __m512i data, __m512i k) {
    return _mm512_xor_si512(
        _mm512_xor_si512(_mm512_clmulepi64_epi128(lanes, k, 0x00), _mm512_clmulepi64_epi128(lanes, k, 0x11)), data);
}

KMR_VPCLMUL512_TARGET uint32_t UpdateFolded512(uint32_t crc, const uint8_t* p, size_t n) {
    const __m512i k2048 = _mm512_set_epi64(
        static_cast<long long>(kCrc32Fold2048Second), static_cast<long long>(kCrc32Fold2048First),
        static_cast<long long>(kCrc32Fold2048Second), static_cast<long long>(kCrc32Fold2048First),
        static_cast<long long>(kCrc32Fold2048Second), static_cast<long long>(kCrc32Fold2048First),
        static_cast<long long>(kCrc32Fold2048Second), static_cast<long long>(kCrc32Fold2048First));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kCrc32Fold128Second),
                                        static_cast<long long>(kCrc32Fold128First));
    const __m512i first = _mm512_inserti32x4(_mm512_setzero_si512(), _mm_cvtsi32_si128(static_cast<int>(crc)), 0);
    __m512i x0 = _mm512_xor_si512(Load512(p), first);
    __m512i x1 = Load512(p + 64), x2 = Load512(p + 128), x3 = Load512(p + 192);
    p += kStep512;
    n -= kStep512;
    for (; n >= kStep512; p += kStep512, n -= kStep512) {
        x0 = Fold512(x0, Load512(p), k2048);
        x1 = Fold512(x1, Load512(p + 64), k2048);
        x2 = Fold512(x2, Load512(p + 128), k2048);
        x3 = Fold512(x3, Load512(p + 192), k2048);
    }
    // The sixteen lanes in input order, each folded into the next.
    __m128i x = Lane512(x0, 0);
    x = Fold128(x, Lane512(x0, 1), k128);
    x = Fold128(x, Lane512(x0, 2), k128);
    x = Fold128(x, Lane512(x0, 3), k128);
    for (const __m512i& y : {x1, x2, x3}) {
        x = Fold128(x, Lane512(y, 0), k128);
        x = Fold128(x, Lane512(y, 1), k128);
        x = Fold128(x, Lane512(y, 2), k128);
        x = Fold128(x, Lane512(y, 3), k128);
    }
    return FinishLanes(x, p, n);
}

}  // namespace

bool Crc32HaveVpclmul256() {
    // bit 5 of EBX: AVX2; bit 10 of ECX: VPCLMULQDQ; XCR0: SSE and AVX state.
    return Crc32HaveClmul() && HaveLeaf7(1u << 5, 1u << 10) && SystemSavesState(0x6);
}

bool Crc32HaveVpclmul512() {
    // bit 16 of EBX: AVX512F; XCR0 adds the mask and upper register state.
    return Crc32HaveClmul() && HaveLeaf7(1u << 16, 1u << 10) && SystemSavesState(0xE6);
}

uint32_t Crc32UpdateVpclmul256(uint32_t crc, const void* data, size_t n) {
    if (n < kStep256) return Crc32UpdateClmul(crc, data, n);
    return UpdateFolded256(crc, static_cast<const uint8_t*>(data), n);
}

uint32_t Crc32UpdateVpclmul512(uint32_t crc, const void* data, size_t n) {
    if (n < kStep512) return Crc32UpdateVpclmul256(crc, data, n);
    return UpdateFolded512(crc, static_cast<const uint8_t*>(data), n);
}

#else

bool Crc32HaveVpclmul256() { return false; }
bool Crc32HaveVpclmul512() { return false; }
uint32_t Crc32UpdateVpclmul256(uint32_t crc, const void* data, size_t n) { return Crc32UpdateClmul(crc, data, n); }
uint32_t Crc32UpdateVpclmul512(uint32_t crc, const void* data, size_t n) { return Crc32UpdateClmul(crc, data, n); }

#endif
