#include "common/little_endian.h"
#include "common/lzo_block.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 256;

// An output area followed by guard bytes that nothing may touch.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t capacity, size_t guardBytes = kGuardBytes)
        : m_capacity(capacity), m_bytes(capacity + guardBytes, kGuard) {}
    uint8_t* Data() { return m_bytes.data(); }
    bool GuardsIntact() const {
        return std::all_of(m_bytes.begin() + m_capacity, m_bytes.end(), [](uint8_t b) { return b == kGuard; });
    }
    std::vector<uint8_t> Head(size_t n) const { return std::vector<uint8_t>(m_bytes.begin(), m_bytes.begin() + n); }
    const std::vector<uint8_t>& All() const { return m_bytes; }

private:
    size_t m_capacity;
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

std::vector<uint8_t> TextBytes(size_t n) {
    static const char* const words[] = {"piece ", "joined ", "the ", "file ", "size ", "of ", "record\r\n"};
    std::mt19937 gen(7);
    std::vector<uint8_t> out;
    while (out.size() < n) {
        const std::string w = words[gen() % 7];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& input) {
    std::vector<uint8_t> packed(kMaxPackedBytes);
    packed.resize(CompressBlock(input.data(), static_cast<uint32_t>(input.size()), packed.data()));
    return packed;
}

struct RoundTripCase {
    const char* name;
    std::vector<uint8_t> input;
};

std::vector<RoundTripCase> RoundTripCases() {
    return {
        {"OneByte", {0x5A}},
        {"Short", TextBytes(17)},
        {"RandomFullBlock", RandomBytes(kBlockBytes, 1)},
        {"TextFullBlock", TextBytes(kBlockBytes)},
        {"ZerosFullBlock", std::vector<uint8_t>(kBlockBytes, 0)},
        {"MixedFullBlock", SampleBytes(kBlockBytes, 2)},
        {"MixedRemainder", SampleBytes(102400, 3)},
    };
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class LzoRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzoRoundTrip, DecompressesToTheInputWithinTheWorstCase) {
    const std::vector<uint8_t>& input = GetParam().input;
    GuardedBuffer packed(kMaxPackedBytes);
    const uint32_t packedLength = CompressBlock(input.data(), static_cast<uint32_t>(input.size()), packed.Data());
    EXPECT_GT(packedLength, 0u);
    EXPECT_LE(packedLength, kMaxPackedBytes);
    EXPECT_TRUE(packed.GuardsIntact());

    GuardedBuffer output(kBlockBytes);
    const DecompressResult result = DecompressBlock(packed.Data(), packedLength, output.Data());
    EXPECT_EQ(result.status, LZO_E_OK);
    ASSERT_EQ(result.length, input.size());
    EXPECT_EQ(output.Head(input.size()), input);
    EXPECT_TRUE(output.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Inputs, LzoRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(LzoBlock, IncompressibleBlockGrowsOnlyUpToTheWorstCase) {
    const std::vector<uint8_t> packed = Packed(RandomBytes(kBlockBytes, 4));
    EXPECT_GT(packed.size(), kBlockBytes);
    EXPECT_LE(packed.size(), kMaxPackedBytes);
}

TEST(LzoBlock, ReadsBlocksOfTheLibrarysOtherCompressor) {
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    std::vector<unsigned char> work(LZO1X_999_MEM_COMPRESS);
    for (const auto& input : {TextBytes(kBlockBytes), SampleBytes(kBlockBytes, 5), std::vector<uint8_t>{9}}) {
        std::vector<uint8_t> packed(kMaxPackedBytes);
        lzo_uint packedLength = 0;
        ASSERT_EQ(lzo1x_999_compress(input.data(), input.size(), packed.data(), &packedLength, work.data()), LZO_E_OK);
        GuardedBuffer output(kBlockBytes);
        const DecompressResult result =
            DecompressBlock(packed.data(), static_cast<uint32_t>(packedLength), output.Data());
        EXPECT_EQ(result.status, LZO_E_OK);
        EXPECT_EQ(output.Head(result.length), input);
    }
}

TEST(LzoBlock, DamagedBlocksNeverWritePastTheOutput) {
    const std::vector<uint8_t> input = SampleBytes(kBlockBytes, 6);
    const std::vector<uint8_t> packed = Packed(input);
    const auto check = [](const std::vector<uint8_t>& damaged, bool mustFail, const std::string& what) {
        GuardedBuffer output(kBlockBytes);
        const DecompressResult result =
            DecompressBlock(damaged.data(), static_cast<uint32_t>(damaged.size()), output.Data());
        EXPECT_TRUE(output.GuardsIntact()) << what;
        EXPECT_LE(result.length, kBlockBytes) << what;
        if (mustFail) {
            EXPECT_LT(result.status, 0) << what;
        }
    };

    for (size_t keep : {size_t(0), size_t(1), size_t(2), size_t(3), packed.size() / 3, packed.size() / 2,
                        packed.size() - 3, packed.size() - 1}) {
        check(std::vector<uint8_t>(packed.begin(), packed.begin() + keep), true,
              "truncated to " + std::to_string(keep));
    }
    std::mt19937 gen(8);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> damaged = packed;
        for (int hits = 1 + gen() % 8; hits > 0; --hits) damaged[gen() % damaged.size()] = static_cast<uint8_t>(gen());
        check(damaged, false, "trial " + std::to_string(trial));
    }
    for (uint32_t seed = 0; seed < 50; ++seed) check(RandomBytes(1 + seed * 997, seed), false, "noise");
}

TEST(LzoBlock, OutputBeyondTheCapacityIsAnOverrun) {
    const std::vector<uint8_t> packed = Packed(std::vector<uint8_t>(kBlockBytes, 0));
    GuardedBuffer output(1000);
    const DecompressResult result =
        DecompressBlock(packed.data(), static_cast<uint32_t>(packed.size()), output.Data(), 1000);
    EXPECT_EQ(result.status, LZO_E_OUTPUT_OVERRUN);
    EXPECT_LE(result.length, 1000u);
    EXPECT_TRUE(output.GuardsIntact());
}

TEST(LzoBlock, NeverWritesMoreThanOneBlockWhateverTheCapacity) {
    // A valid stream of more than a block, as a damaged piece could hold.
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    const std::vector<uint8_t> input(kBlockBytes + 4096, 0x20);
    std::vector<uint8_t> packed(input.size() + input.size() / 16 + 67);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint packedLength = 0;
    ASSERT_EQ(lzo1x_1_compress(input.data(), input.size(), packed.data(), &packedLength, work.data()), LZO_E_OK);

    GuardedBuffer output(kBlockBytes, 2 * (input.size() - kBlockBytes));  // room to see an overrun
    const DecompressResult result =
        DecompressBlock(packed.data(), static_cast<uint32_t>(packedLength), output.Data(), 2 * kBlockBytes);
    EXPECT_EQ(result.status, LZO_E_OUTPUT_OVERRUN);
    EXPECT_LE(result.length, kBlockBytes);
    EXPECT_TRUE(output.GuardsIntact());
}

TEST(LzoBlock, RefusesAPackedLengthAboveTheWorstCase) {
    const std::vector<uint8_t> packed(kMaxPackedBytes + 1, 0x11);
    GuardedBuffer output(kBlockBytes);
    const DecompressResult result = DecompressBlock(packed.data(), kMaxPackedBytes + 1, output.Data());
    EXPECT_LT(result.status, 0);
    EXPECT_EQ(result.length, 0u);
    EXPECT_EQ(output.All(), GuardedBuffer(kBlockBytes).All());  // untouched
}

TEST(LzoBlock, RefusesToCompressMoreThanOneBlock) {
    const std::vector<uint8_t> input(kBlockBytes + 1, 0);
    std::vector<uint8_t> packed(2 * kMaxPackedBytes);
    EXPECT_THROW(CompressBlock(input.data(), kBlockBytes + 1, packed.data()), std::length_error);
}

TEST(LzoBlock, ConcurrentCompressionsDoNotCorruptEachOther) {
    std::vector<std::vector<uint8_t>> inputs;
    for (uint32_t t = 0; t < 4; ++t) inputs.push_back(SampleBytes(kBlockBytes, 100 + t));
    std::vector<int> good(inputs.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < inputs.size(); ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> output(kBlockBytes);
            for (int round = 0; round < 6; ++round) {
                const std::vector<uint8_t> packed = Packed(inputs[t]);
                const DecompressResult r =
                    DecompressBlock(packed.data(), static_cast<uint32_t>(packed.size()), output.data());
                if (r.status == LZO_E_OK && r.length == kBlockBytes && output == inputs[t]) ++good[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good, std::vector<int>(inputs.size(), 6));
}

TEST(LzoBlockHeader, FieldsAreLittleEndian) {
    struct Case {
        uint32_t value;
        uint8_t bytes[4];
    };
    const Case cases[] = {{0x11223344, {0x44, 0x33, 0x22, 0x11}},
                          {kBlockBytes, {0x00, 0x40, 0x06, 0x00}},
                          {0xFFFFFFFE, {0xFE, 0xFF, 0xFF, 0xFF}}};
    for (const Case& c : cases) {
        uint8_t stored[6] = {0xEE, 0, 0, 0, 0, 0xEE};
        StoreLe32(stored + 1, c.value);
        EXPECT_EQ(std::vector<uint8_t>(stored + 1, stored + 5), std::vector<uint8_t>(c.bytes, c.bytes + 4));
        EXPECT_EQ(stored[0], 0xEE);
        EXPECT_EQ(stored[5], 0xEE);
        EXPECT_EQ(LoadLe32(c.bytes), c.value);
    }
}

}  // namespace
