/*
 * Checks the CRC-32 code against a bit-at-a-time reference that shares nothing with it. Every
 * update method runs through the same parameterised tests, which carry a raw register: callers
 * start it at all ones and complement it at the end, and the methods themselves do neither. The
 * folding constants are recomputed from the polynomial, and joined checksums are compared with the
 * checksum of the joined bytes. The threaded file checksum is then run on real files, where chunk
 * boundaries, the thread count, a stop request and offsets above 4 GiB matter.
 */
#include "common/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/crc32_fold_constants.h"
#include "tests/support/temp_dir.h"

namespace {

#ifdef _WIN32
constexpr unsigned long kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
#else
constexpr unsigned long kFileNotFound = ENOENT;
#endif

constexpr uint32_t kCheckValue = 0xCBF43926;
constexpr char kDigits[] = "123456789";
// Also the buffer size of the expected-value loop, so the mark at kRun - 1 is the last byte of its
// first run.
constexpr size_t kRun = size_t{10} << 20;  // the marks of the large file lie around it

// Bit at a time, straight from the definition; shares nothing with the code
// under test.
uint32_t BitwiseRegister(uint32_t crc, const uint8_t* p, size_t n) {
    // Works on the raw register, with no inversion before or after, so results can be chained and
    // compared directly with what an update method returns.
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc;
}

// The finished checksum: the register starts at all ones and is complemented at the end. No bytes
// therefore give ~0xFFFFFFFF = 0, which the empty-file case relies on.
uint32_t Checksum(const std::vector<uint8_t>& bytes) {
    return ~Crc32UpdateTable(0xFFFFFFFF, bytes.data(), bytes.size());
}

// std::mt19937 yields the same sequence everywhere, so a failing length or trial can be repeated
// from its seed.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

// x^e modulo x^32 + 0x04C11DB7, in the ordinary (unreflected) bit order.
uint32_t PowerOfXModP(unsigned e) {
    uint64_t r = 1;
    for (unsigned i = 0; i < e; ++i) {
        r <<= 1;
        // r is below 2^32 before each shift, so only bit 32 can appear, and one XOR with the
        // 33-bit polynomial clears it. For e = 31 the result is 0x80000000; for e = 32 it is
        // 0x04C11DB7.
        if (r >> 32) r ^= 0x104C11DB7;
    }
    return static_cast<uint32_t>(r);
}

uint32_t Reflect32(uint32_t v) {
    uint32_t r = 0;
    // Bit i moves to bit 31 - i, so 1 becomes 0x80000000.
    for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
    return r;
}

TEST(Crc32FoldConstants, AreTheReflectedPowersOfX) {
    // The carry-less product of two reflected 64-bit values comes out one bit short, which acts as
    // an extra factor x; taking e - 1 makes up for it. The shift by 32 puts the reflected
    // remainder in the upper half, where bit 63 stands for x^0.
    auto constant = [](unsigned e) { return uint64_t(Reflect32(PowerOfXModP(e - 1))) << 32; };
    EXPECT_EQ(kCrc32Fold512First, constant(512 + 64));
    EXPECT_EQ(kCrc32Fold512Second, constant(512));
    EXPECT_EQ(kCrc32Fold1024First, constant(1024 + 64));
    EXPECT_EQ(kCrc32Fold1024Second, constant(1024));
    EXPECT_EQ(kCrc32Fold2048First, constant(2048 + 64));
    EXPECT_EQ(kCrc32Fold2048Second, constant(2048));
    EXPECT_EQ(kCrc32Fold128First, constant(128 + 64));
    EXPECT_EQ(kCrc32Fold128Second, constant(128));
}

// One byte from a zero register is one entry of the reflected table.
TEST(Crc32Table, IsTheReflectedTable) {
    auto entry = [](uint32_t i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        return Crc32UpdateTable(0, &byte, 1);
    };
    EXPECT_EQ(entry(0), 0x00000000u);
    EXPECT_EQ(entry(1), 0x77073096u);
    EXPECT_EQ(entry(255), 0x2D02EF8Du);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        EXPECT_EQ(entry(i), BitwiseRegister(0, &byte, 1)) << i;
    }
}

// Every update method, including the checker's own, against the bitwise
// definition.
struct Method {
    // Also becomes the suffix of the test name, so it must be unique and made of letters and
    // digits.
    const char* name;
    uint32_t (*update)(uint32_t, const void*, size_t);
    bool (*available)();  // null: everywhere
};

// Adapts the member function, which updates the register in place, to the signature of the table
// below. A new checker for each call means that only crc carries over between pieces.
uint32_t CheckerUpdate(uint32_t crc, const void* data, size_t n) {
    CCrcChecker checker;
    checker.CrcUpdate(crc, data, n);
    return crc;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Method.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const Method& m, std::ostream* os) { *os << m.name; }

const Method kMethods[] = {
    {"Table", &Crc32UpdateTable, nullptr},
    {"Slicing16", &Crc32UpdateSlicing16, nullptr},
    {"Clmul", &Crc32UpdateClmul, &Crc32HaveClmul},
    {"Vpclmul256", &Crc32UpdateVpclmul256, &Crc32HaveVpclmul256},
    {"Vpclmul512", &Crc32UpdateVpclmul512, &Crc32HaveVpclmul512},
    {"Dispatch", &Crc32Update, nullptr},
    {"Checker", &CheckerUpdate, nullptr},
};

class Crc32Methods : public ::testing::TestWithParam<Method> {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so instructions the processor lacks
        // are never executed. The null test comes first because methods that run everywhere have
        // no function to call.
        if (GetParam().available && !GetParam().available())
            GTEST_SKIP() << GetParam().name << " is not on this processor (or the system does not save its registers)";
    }
    uint32_t Update(uint32_t crc, const uint8_t* p, size_t n) const { return GetParam().update(crc, p, n); }
};

TEST_P(Crc32Methods, GiveTheCheckValueAndLeaveTheRegisterOnEmptyInput) {
    const auto* digits = reinterpret_cast<const uint8_t*>(kDigits);
    // The length is given as 9 because kDigits also holds a terminating zero, which sizeof would
    // count.
    EXPECT_EQ(~Update(0xFFFFFFFF, digits, 9), kCheckValue);
    EXPECT_EQ(Update(0x12345678, digits, 0), 0x12345678u);
}

TEST_P(Crc32Methods, MatchTheDefinitionOnEveryLengthAndAlignment) {
    // The longest read is 11000 bytes from offset 15, which ends at 11015. A larger length in the
    // list needs a larger buffer.
    const std::vector<uint8_t> data = RandomBytes(12000, 1);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 600; ++n) lengths.push_back(n);
    // Around the lane and prefetch thresholds of the folding loops (steps of
    // 64, 128 and 256 bytes).
    for (size_t n : {1023, 1024, 1025, 1151, 1279, 1280, 1281, 4095, 4096, 4159, 4160, 4161, 4224, 8191, 8256, 8257, 11000})
        lengths.push_back(n);
    for (size_t n : lengths) {
        // Sixteen consecutive start offsets meet each address modulo 16 once, whatever the
        // alignment of the vector's own storage.
        for (size_t align = 0; align < 16; ++align) {
            const uint8_t* p = data.data() + align;
            const uint32_t start = static_cast<uint32_t>(n * 2654435761u);  // any register
            ASSERT_EQ(Update(start, p, n), BitwiseRegister(start, p, n)) << "length " << n << " align " << align;
        }
    }
}

TEST_P(Crc32Methods, GiveTheSameResultHoweverTheInputIsSplit) {
    const std::vector<uint8_t> data = RandomBytes(9000, 2);
    std::mt19937 gen(3);
    for (int trial = 0; trial < 300; ++trial) {
        const size_t offset = gen() % 16;
        // n stays below the bytes left after offset, so the whole range lies inside data.
        const size_t n = gen() % (data.size() - offset);
        const uint8_t* p = data.data() + offset;
        const uint32_t whole = BitwiseRegister(0xFFFFFFFF, p, n);
        uint32_t crc = 0xFFFFFFFF;
        size_t done = 0;
        while (done < n) {
            // About a third of the pieces have 0 to 16 bytes and the others up to 2999, so short
            // tails and long folding runs follow each other. A piece of 0 bytes is allowed: it
            // must leave the register alone, and the loop simply draws again.
            const size_t piece = std::min<size_t>(n - done, gen() % 3 == 0 ? gen() % 17 : gen() % 3000);
            crc = Update(crc, p + done, piece);
            done += piece;
        }
        ASSERT_EQ(crc, whole) << "trial " << trial << " length " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(All, Crc32Methods, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<Method>& info) { return info.param.name; });

// A checker whose running flag the test holds.
class StoppableChecker : public CCrcChecker {
public:
    // Members are initialised before the constructor body runs, so the flag already reads true
    // when its address is handed over.
    StoppableChecker() { SetRunningFlag(&running); }
    std::atomic<bool> running{true};
};

TEST(Crc32Combine, GivesTheChecksumOfTheJoinedBytes) {
    const std::vector<uint8_t> data = RandomBytes(70000, 6);
    std::mt19937 gen(7);
    std::vector<std::pair<size_t, size_t>> cuts = {{0, 0}, {0, 9}, {9, 0}, {1, 1}, {3, 70000 - 3}, {65536, 4464}};
    for (int trial = 0; trial < 200; ++trial) {
        const size_t first = gen() % data.size();
        // The + 1 lets the second part reach the end of data, while first + second never exceeds
        // data.size().
        cuts.emplace_back(first, gen() % (data.size() - first + 1));
    }
    for (const auto& [first, second] : cuts) {
        const std::vector<uint8_t> a(data.begin(), data.begin() + first);
        const std::vector<uint8_t> b(data.begin() + first, data.begin() + first + second);
        const std::vector<uint8_t> both(data.begin(), data.begin() + first + second);
        // The combination gets two finished checksums, not registers, and only the length of the
        // second part; the length of the first does not enter.
        ASSERT_EQ(Crc32Combine(Checksum(a), Checksum(b), second), Checksum(both)) << first << " + " << second;
    }
}

// The threaded read-back against the plain checksum, around the 1 MiB
// chunks the threads take in turn.
struct ParallelCase {
    const char* name;
    size_t size;
    unsigned threads;
};

class CrcFileParallel : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(CrcFileParallel, GivesTheChecksumOfTheWholeFile) {
    const ParallelCase& c = GetParam();
    const std::vector<uint8_t> bytes = SampleBytes(c.size, static_cast<uint32_t>(c.size));
    TempDir dir;
    const std::string path = dir.File("data");
    WriteWholeFile(path, bytes);
    StoppableChecker checker;
    // Starts at a wrong value so that the empty file, whose checksum is 0, shows that the call
    // really writes its result.
    uint32_t checksum = 1;
    EXPECT_EQ(checker.ChecksumFileParallel(path, checksum, c.threads), 0u);
    EXPECT_EQ(checksum, Checksum(bytes));
}

// Has to match the chunk size the threads use, or the cases below no longer fall on a chunk
// boundary.
constexpr size_t kChunk = 1u << 20;

// With 9 * kChunk + 12345 bytes, four threads share nine full chunks and a last one of 12345
// bytes; 2 * kChunk + 5 makes three chunks, so one thread finds none. A thread count of 0 must
// still give the full checksum.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CrcFileParallel,
    ::testing::Values(ParallelCase{"Empty", 0, 4}, ParallelCase{"Digits", 9, 4},
                      ParallelCase{"JustBelowAChunk", kChunk - 1, 4}, ParallelCase{"OneChunk", kChunk, 4},
                      ParallelCase{"JustAboveAChunk", kChunk + 1, 4},
                      ParallelCase{"ChunksForEveryThreadAndAShortOne", 9 * kChunk + 12345, 4},
                      ParallelCase{"FewerChunksThanThreads", 2 * kChunk + 5, 4},
                      ParallelCase{"OneThread", 3 * kChunk + 7, 1}, ParallelCase{"NoneAskedIsOne", kChunk + 1, 0}),
    [](const ::testing::TestParamInfo<ParallelCase>& info) { return info.param.name; });

TEST(CrcFileParallelFailures, MissingFileFreshCheckerAndStop) {
    TempDir dir;
    const std::string path = dir.File("data");
    WriteWholeFile(path, SampleBytes(5 * kChunk, 8));
    uint32_t checksum = 1;

    StoppableChecker checker;
    EXPECT_EQ(checker.ChecksumFileParallel(path + ".missing", checksum, 4), kFileNotFound);
    // The value was 1 before the call, so a failed open must have set it to 0.
    EXPECT_EQ(checksum, 0u);

    // This checker was never given a running flag and must still read the whole file.
    CCrcChecker fresh;
    checksum = 1;
    EXPECT_EQ(fresh.ChecksumFileParallel(path, checksum, 4), 0u);
    EXPECT_EQ(checksum, ~Crc32Update(kCrc32Initial, SampleBytes(5 * kChunk, 8).data(), 5 * kChunk));

    // Stopped before it began: every thread ends at once, with no fault.
    StoppableChecker stopped;
    stopped.running = false;
    // A return of 0 means no read error, not that the file was read, so the checksum is not looked
    // at here.
    EXPECT_EQ(stopped.ChecksumFileParallel(path, checksum, 4), 0u);
}

// A sparse file just above 4 GiB with marks on both sides of the boundary:
// a read offset cut to 32 bits would read the marks of the file's start
// again. Seeking past the end and writing leaves holes, so the file takes
// almost no disk space.
TEST(CrcFileParallelLarge, ChecksumsAFileAbove4GiB) {
    constexpr uint64_t k4GiB = uint64_t(1) << 32;
    constexpr uint64_t kSize = k4GiB + kRun + 3;
    // The values all differ. An offset of k4GiB cut to 32 bits becomes 0 and would read 0x11 in
    // place of 0x44. The last mark, at kSize - 1, also gives the file its length.
    const std::vector<std::pair<uint64_t, uint8_t>> marks = {
        {0, 0x11}, {kRun - 1, 0x22}, {k4GiB - 1, 0x33}, {k4GiB, 0x44}, {k4GiB + 7, 0x55}, {kSize - 1, 0x66}};
    TempDir dir;
    const std::string path = dir.File("sparse");
    {
        // The inner scope closes the stream, which flushes it, before the checker opens the file.
        std::ofstream out(path, std::ios::binary);
        for (const auto& [offset, value] : marks) {
            out.seekp(static_cast<std::streamoff>(offset));
            out.put(static_cast<char>(value));
        }
        ASSERT_TRUE(out.good());
    }

    uint32_t expected = 0xFFFFFFFF;
    std::vector<uint8_t> chunk(kRun);
    // The expected value comes from memory, not from the file, so it cannot share a wrong offset
    // with the reader. The last run starts at 4100 MiB and has 6 MiB + 3 bytes.
    for (uint64_t offset = 0; offset < kSize; offset += chunk.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), kSize - offset));
        // The buffer is reused, so the marks of the previous run must be wiped first.
        std::fill(chunk.begin(), chunk.end(), uint8_t{0});
        for (const auto& [at, value] : marks)
            if (at >= offset && at < offset + n) chunk[at - offset] = value;
        expected = Crc32Update(expected, chunk.data(), n);
    }
    expected = ~expected;

    CCrcChecker checker;
    uint32_t checksum = 0;
    EXPECT_EQ(checker.ChecksumFileParallel(path, checksum, 4), 0u);
    EXPECT_EQ(checksum, expected);
}

}  // namespace
