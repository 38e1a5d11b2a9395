// Multiply-accumulate of whole regions by one GF(2^16) constant, the inner
// loop of making and using recovery data: split nibble tables looked up with
// byte shuffles where the CPU has them, or, with GFNI, the product's bytes
// as bit-matrix transforms of the word's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace par2 {

// The products of one factor with each nibble of a word: rows 0-3 give the
// low byte for nibbles 0-3, rows 4-7 the high byte.
struct GfRegionTables {
    alignas(32) uint8_t rows[8][16];
    // The same product as four 8x8 bit matrices in the order the affine
    // instruction reads them: low byte from low, low from high, high from
    // low, high from high. Set up only where the GFNI kernel runs.
    uint64_t affine[4];
};

void PrepareRegionTables(uint16_t factor, GfRegionTables& tables);
void PrepareAffineTables(uint16_t factor, GfRegionTables& tables);  // tests

// Avx512: the shuffles over 512-bit registers (AVX-512BW); Gfni: the bit
// matrices over them (GFNI with AVX-512BW).
enum class GfKernel { Portable, Ssse3, Avx2, Avx512, Gfni };

bool GfKernelSupported(GfKernel kernel);
GfKernel BestGfKernel();  // chosen once, at first use

// out ^= factor * in, word by word, over `bytes` bytes (even).
void MultiplyAddRegion(const GfRegionTables& tables, const uint8_t* in, uint8_t* out, size_t bytes);
// The same with a given kernel (which must be supported): tests and benchmark.
void MultiplyAddRegionWith(GfKernel kernel, const GfRegionTables& tables, const uint8_t* in, uint8_t* out,
                           size_t bytes);

// The coder's own layout: the kernels work fastest on words whose low and
// high bytes lie apart, so regions are kept that way while they are being
// summed. Packed regions are whole 128-byte blocks; the layout is each
// kernel's own (the portable one leaves the bytes as they are).
constexpr size_t kPackedBlockBytes = 128;
void PackRegion(GfKernel kernel, uint8_t* data, size_t bytes);
void UnpackRegion(GfKernel kernel, uint8_t* data, size_t bytes);
// out ^= factor * in, both packed for `kernel`.
void MultiplyAddPacked(GfKernel kernel, const GfRegionTables& tables, const uint8_t* in, uint8_t* out, size_t bytes);

}  // namespace par2
