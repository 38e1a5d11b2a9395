// The field, the region kernels and the matrix inverse against a plain
// shift-and-add reference.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/par2/gf16.h"
#include "common/par2/gf16_region.h"
#include "common/par2/repair.h"

namespace {

using namespace par2;

uint16_t ReferenceMultiply(uint16_t a, uint16_t b) {
    uint32_t product = 0;
    for (int i = 0; i < 16; ++i) {
        if ((b >> i) & 1) product ^= static_cast<uint32_t>(a) << i;
    }
    for (int i = 31; i >= 16; --i) {
        if ((product >> i) & 1) product ^= kGfPolynomial << (i - 16);
    }
    return static_cast<uint16_t>(product);
}

TEST(Gf16, MultiplyDivideAndPowerAgreeWithTheReference) {
    std::mt19937 random(7);
    const uint16_t edges[] = {0, 1, 2, 0x8000, 0xFFFF, 0x100B};
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    for (uint16_t a : edges)
        for (uint16_t b : edges) pairs.emplace_back(a, b);
    for (int i = 0; i < 20000; ++i) pairs.emplace_back(static_cast<uint16_t>(random()), static_cast<uint16_t>(random()));
    for (const auto& [a, b] : pairs) {
        ASSERT_EQ(GfMultiply(a, b), ReferenceMultiply(a, b)) << a << " * " << b;
        if (b != 0) {
            ASSERT_EQ(GfMultiply(GfDivide(a, b), b), a) << a << " / " << b;
        }
    }
    uint16_t power = 1;
    for (uint32_t e = 0; e < 300; ++e, power = ReferenceMultiply(power, 0x1234)) ASSERT_EQ(GfPower(0x1234, e), power) << e;
    // The group has order 65535: x^65535 = 1, and 2 generates it all.
    EXPECT_EQ(GfPower(2, kGfOrder), 1);
    EXPECT_EQ(GfExp(16), 0x100B);
}

// Slice i's constant is 2^n for the i-th n sharing no factor with 65535.
TEST(Gf16, InputSliceConstantsSkipExponentsSharingAFactorWithTheOrder) {
    const std::vector<uint16_t> constants = InputSliceConstants(kMaxInputSlices);
    ASSERT_EQ(constants.size(), kMaxInputSlices);
    const uint32_t firstExponents[] = {1, 2, 4, 7, 8, 11, 13, 14, 16, 19, 22, 23, 26, 28, 29, 31, 32, 37};
    uint16_t two = 1;
    uint32_t e = 0;
    for (size_t i = 0; i < std::size(firstExponents); ++i) {
        for (; e < firstExponents[i]; ++e) two = ReferenceMultiply(two, 2);
        EXPECT_EQ(constants[i], two) << "slice " << i;
    }
    std::vector<bool> seen(65536, false);
    for (uint16_t c : constants) {
        ASSERT_FALSE(seen[c]) << c;
        seen[c] = true;
    }
}

class RegionKernels : public ::testing::TestWithParam<GfKernel> {};

std::string KernelName(const ::testing::TestParamInfo<GfKernel>& info) {
    const char* names[] = {"Portable", "Ssse3", "Avx2", "Avx512", "Gfni"};
    return names[static_cast<int>(info.param)];
}

TEST_P(RegionKernels, MultiplyAddMatchesWordByWordProducts) {
    if (!GfKernelSupported(GetParam())) GTEST_SKIP() << "not on this processor";
    std::mt19937 random(11);
    // Lengths around every kernel's step (128, 64, 32 bytes) and its tail.
    const size_t lengths[] = {0, 2, 30, 32, 34, 62, 64, 66, 96, 126, 128, 130, 190, 192, 254, 256, 258, 4098};
    const uint16_t factors[] = {0, 1, 2, 0xFFFF, 0x8001, 0x1234, 0xBEEF};
    for (size_t length : lengths) {
        for (uint16_t factor : factors) {
            std::vector<uint8_t> in(length + 1), out(length + 1), expected;
            for (auto& b : in) b = static_cast<uint8_t>(random());
            for (auto& b : out) b = static_cast<uint8_t>(random());
            expected = out;
            for (size_t i = 0; i + 1 < length; i += 2) {
                const uint16_t product = ReferenceMultiply(factor, static_cast<uint16_t>(in[i] | in[i + 1] << 8));
                expected[i] ^= static_cast<uint8_t>(product);
                expected[i + 1] ^= static_cast<uint8_t>(product >> 8);
            }
            GfRegionTables tables;
            PrepareRegionTables(factor, tables);
            // From an odd address, so nothing relies on alignment.
            std::vector<uint8_t> shiftedIn(length + 1), shiftedOut(length + 1);
            std::copy(in.begin(), in.begin() + length, shiftedIn.begin() + 1);
            std::copy(out.begin(), out.begin() + length, shiftedOut.begin() + 1);
            MultiplyAddRegionWith(GetParam(), tables, shiftedIn.data() + 1, shiftedOut.data() + 1, length);
            std::vector<uint8_t> got(shiftedOut.begin() + 1, shiftedOut.end());
            got.push_back(out[length]);
            ASSERT_EQ(got, expected) << "length " << length << " factor " << factor;
        }
    }
}

// Packed, summed and unpacked again, regions give the plain products; a
// second unpack of a packed region gives the bytes back.
TEST_P(RegionKernels, PackedSumsUnpackToThePlainProducts) {
    if (!GfKernelSupported(GetParam())) GTEST_SKIP() << "not on this processor";
    std::mt19937 random(5);
    const size_t bytes = 8 * kPackedBlockBytes;
    std::vector<uint8_t> a(bytes), b(bytes), sum(bytes, 0), expected(bytes, 0);
    for (auto& x : a) x = static_cast<uint8_t>(random());
    for (auto& x : b) x = static_cast<uint8_t>(random());
    GfRegionTables ta, tb;
    PrepareRegionTables(0x4321, ta);
    PrepareRegionTables(0xFFFE, tb);
    MultiplyAddRegionWith(GfKernel::Portable, ta, a.data(), expected.data(), bytes);
    MultiplyAddRegionWith(GfKernel::Portable, tb, b.data(), expected.data(), bytes);
    std::vector<uint8_t> packedA = a, packedB = b;
    PackRegion(GetParam(), packedA.data(), bytes);
    PackRegion(GetParam(), packedB.data(), bytes);
    MultiplyAddPacked(GetParam(), ta, packedA.data(), sum.data(), bytes);
    MultiplyAddPacked(GetParam(), tb, packedB.data(), sum.data(), bytes);
    UnpackRegion(GetParam(), sum.data(), bytes);
    EXPECT_EQ(sum, expected);
    UnpackRegion(GetParam(), packedA.data(), bytes);
    EXPECT_EQ(packedA, a);
}

INSTANTIATE_TEST_SUITE_P(All, RegionKernels,
                         ::testing::Values(GfKernel::Portable, GfKernel::Ssse3, GfKernel::Avx2, GfKernel::Avx512,
                                           GfKernel::Gfni),
                         KernelName);

// The GFNI kernel's bit matrices, applied as the affine instruction applies
// them (bit i of the result is the parity of the input byte masked with the
// matrix's byte 7 - i), give the products: checked on every processor.
uint8_t AffineByte(uint64_t matrix, uint8_t x) {
    uint8_t result = 0;
    for (int i = 0; i < 8; ++i) {
        const uint8_t row = static_cast<uint8_t>(matrix >> (8 * (7 - i)));
        result |= static_cast<uint8_t>((__builtin_popcount(row & x) & 1) << i);
    }
    return result;
}

TEST(Gf16Affine, MatricesGiveTheProducts) {
    std::mt19937 random(13);
    for (int trial = 0; trial < 300; ++trial) {
        const uint16_t factor = trial < 4 ? static_cast<uint16_t>(trial) : static_cast<uint16_t>(random());
        GfRegionTables tables;
        PrepareAffineTables(factor, tables);
        for (int k = 0; k < 64; ++k) {
            const uint16_t word = k < 16 ? static_cast<uint16_t>(1u << k) : static_cast<uint16_t>(random());
            const auto lo = static_cast<uint8_t>(word), hi = static_cast<uint8_t>(word >> 8);
            const uint16_t product = ReferenceMultiply(factor, word);
            ASSERT_EQ(AffineByte(tables.affine[0], lo) ^ AffineByte(tables.affine[1], hi), product & 0xFF) << factor << " " << word;
            ASSERT_EQ(AffineByte(tables.affine[2], lo) ^ AffineByte(tables.affine[3], hi), product >> 8) << factor << " " << word;
        }
    }
}

TEST(Gf16Matrix, InverseTimesMatrixIsTheIdentity) {
    const std::vector<uint16_t> constants = InputSliceConstants(40);
    for (size_t n : {1u, 2u, 5u, 17u}) {
        std::vector<uint16_t> matrix(n * n);
        for (size_t row = 0; row < n; ++row)
            for (size_t col = 0; col < n; ++col) matrix[row * n + col] = GfPower(constants[col * 2], static_cast<uint32_t>(row + 3));
        std::vector<uint16_t> inverse = matrix;
        ASSERT_TRUE(InvertMatrix(inverse, n)) << n;
        for (size_t row = 0; row < n; ++row) {
            for (size_t col = 0; col < n; ++col) {
                uint16_t sum = 0;
                for (size_t k = 0; k < n; ++k) sum ^= GfMultiply(matrix[row * n + k], inverse[k * n + col]);
                ASSERT_EQ(sum, row == col ? 1 : 0) << n << ": " << row << "," << col;
            }
        }
    }
}

TEST(Gf16Matrix, ASingularMatrixIsRefused) {
    std::vector<uint16_t> matrix = {3, 7, 9, 3, 7, 9, 1, 2, 4};  // two equal rows
    EXPECT_FALSE(InvertMatrix(matrix, 3));
    std::vector<uint16_t> zero = {0};
    EXPECT_FALSE(InvertMatrix(zero, 1));
}

}  // namespace
