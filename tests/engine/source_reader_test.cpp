// The read-ahead source: the buffers a plain read loop would have had, in
// order, then only empty ones; a failed read ends the stream.
#include "engine/source_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kBuffer = 409600;

struct ReaderCase {
    const char* name;
    size_t size;
};

class SourceReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(SourceReaderTest, GivesTheFileBufferByBufferThenEmptyOnes) {
    const std::vector<uint8_t> bytes = SampleBytes(GetParam().size, 21);
    TempDir dir;
    WriteWholeFile(dir.File("in.bin"), bytes);
    platform::File file;
    ASSERT_TRUE(file.Open(dir.File("in.bin"), platform::OpenMode::Read));
    std::vector<uint8_t> first(kBuffer + 1);

    std::vector<uint8_t> got;
    std::vector<size_t> lengths;
    {
        SourceReader reader(file, kBuffer, first.data());
        for (;;) {
            const SourceReader::Buffer buffer = reader.Next();
            ASSERT_FALSE(buffer.readFailed);
            lengths.push_back(buffer.n);
            if (buffer.n == 0) break;
            got.insert(got.end(), buffer.data, buffer.data + buffer.n);
            // The caller may change its buffer; the next one is not touched.
            std::fill(buffer.data, buffer.data + buffer.n, uint8_t{0});
        }
        EXPECT_EQ(reader.Next().n, 0u);
    }
    EXPECT_TRUE(got == bytes);
    std::vector<size_t> expected;
    for (size_t done = 0; done < bytes.size(); done += kBuffer)
        expected.push_back(std::min(kBuffer, bytes.size() - done));
    expected.push_back(0);
    EXPECT_EQ(lengths, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SourceReaderTest,
                         ::testing::Values(ReaderCase{"Empty", 0}, ReaderCase{"Short", 1000},
                                           ReaderCase{"OneBuffer", kBuffer},
                                           ReaderCase{"SeveralAndAShortOne", 5 * kBuffer + 17}),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// Stopping early: the reader is given up with buffers still to come.
TEST(SourceReaderStop, LetsGoWithBuffersUnread) {
    TempDir dir;
    WriteWholeFile(dir.File("in.bin"), SampleBytes(8 * kBuffer, 22));
    platform::File file;
    ASSERT_TRUE(file.Open(dir.File("in.bin"), platform::OpenMode::Read));
    std::vector<uint8_t> first(kBuffer);
    SourceReader reader(file, kBuffer, first.data());
    EXPECT_EQ(reader.Next().n, kBuffer);
}

#ifdef __linux__
// The start of a process's own memory file is unmapped: reading it fails.
TEST(SourceReaderFailure, EndsTheStream) {
    platform::File file;
    ASSERT_TRUE(file.Open("/proc/self/mem", platform::OpenMode::Read));
    std::vector<uint8_t> first(kBuffer);
    SourceReader reader(file, kBuffer, first.data());
    EXPECT_TRUE(reader.Next().readFailed);
    const SourceReader::Buffer after = reader.Next();
    EXPECT_EQ(after.n, 0u);
    EXPECT_TRUE(after.readFailed);
}
#endif

}  // namespace
