#include "platform/platform.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/platform_seams.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::File;
using platform::OpenMode;
using platform::PathKind;

#ifdef _WIN32
constexpr platform::ErrorCode kDiskFull = 112;  // ERROR_DISK_FULL
#else
constexpr platform::ErrorCode kDiskFull = ENOSPC;
#endif

// Clears the injected fault however the test ends.
class WriteFaultScope {
public:
    WriteFaultScope(const std::string& suffix, uint64_t failAfter) {
        platform::InjectWriteFaultForTesting(suffix, failAfter);
    }
    ~WriteFaultScope() { platform::InjectWriteFaultForTesting("", 0); }
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + count);
}

TEST(PlatformFile, MixedWriteSizesRoundTrip) {
    TempDir dir;
    const std::string path = dir.File("mixed.bin");
    // Small writes are gathered, large ones pass the buffer (the largest
    // in several calls): mix them, around the buffer's and a call's size.
    const std::vector<size_t> sizes = {1,      100, 70000, 3,  65535,  65536,  65537,  200000,
                                       7,      0,   65530, 10, 524288, 524289, 1300001, 5};
    size_t total = 0;
    for (size_t s : sizes) total += s;
    const std::vector<uint8_t> data = SampleBytes(total, 1);

    File out;
    ASSERT_TRUE(out.Open(path, OpenMode::WriteTruncate));
    size_t at = 0;
    for (size_t s : sizes) {
        ASSERT_TRUE(out.Write(data.data() + at, s));
        at += s;
        uint64_t position = 0;
        ASSERT_TRUE(out.QueryPosition(position));
        EXPECT_EQ(position, at);
        EXPECT_EQ(out.BytesWritten(), at);
    }
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadWholeFile(path), data);

    File in;
    ASSERT_TRUE(in.Open(path, OpenMode::Read));
    std::vector<uint8_t> back;
    std::vector<uint8_t> chunk(4097);
    size_t got;
    while ((got = in.Read(chunk.data(), chunk.size())) > 0) back.insert(back.end(), chunk.begin(), chunk.begin() + got);
    EXPECT_FALSE(in.ReadFailed());
    EXPECT_EQ(back, data);
    EXPECT_TRUE(in.Close());
}

TEST(PlatformFile, AppendKeepsContentAndReportsPosition) {
    TempDir dir;
    const std::string path = dir.File("append.bin");
    WriteWholeFile(path, {1, 2, 3, 4, 5});
    File out;
    ASSERT_TRUE(out.Open(path, OpenMode::Append));
    const uint8_t more[] = {6, 7};
    ASSERT_TRUE(out.Write(more, sizeof more));
    uint64_t position = 0;
    uint64_t size = 0;
    ASSERT_TRUE(out.QueryPosition(position));
    ASSERT_TRUE(out.QuerySize(size));
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(out.BytesWritten(), 2u);
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(PlatformFile, SeekMovesTheReadPosition) {
    TempDir dir;
    const std::string path = dir.File("seek.bin");
    const std::vector<uint8_t> data = SampleBytes(1000, 2);
    WriteWholeFile(path, data);
    File in;
    ASSERT_TRUE(in.Open(path, OpenMode::Read));
    ASSERT_TRUE(in.Seek(500));
    std::vector<uint8_t> got(10);
    ASSERT_EQ(in.Read(got.data(), got.size()), 10u);
    EXPECT_EQ(got, Slice(data, 500, 10));
    uint64_t position = 0;
    ASSERT_TRUE(in.QueryPosition(position));
    EXPECT_EQ(position, 510u);
    // Past the end: nothing to read, and that is not an error.
    ASSERT_TRUE(in.Seek(5000));
    EXPECT_EQ(in.Read(got.data(), got.size()), 0u);
    EXPECT_FALSE(in.ReadFailed());
}

TEST(PlatformFile, UnopenedAndMissingFiles) {
    TempDir dir;
    File f;
    EXPECT_FALSE(f.Open(dir.File("missing.bin"), OpenMode::Read));
    EXPECT_FALSE(f.Open(dir.Path(), OpenMode::Read));  // a folder is not a file
    EXPECT_NE(platform::LastError(), 0u);
    EXPECT_FALSE(f.IsOpen());
    uint8_t byte = 0;
    EXPECT_EQ(f.Read(&byte, 1), 0u);
    EXPECT_TRUE(f.ReadFailed());
    EXPECT_FALSE(f.Write(&byte, 1));
    EXPECT_TRUE(f.Close());  // nothing open: nothing to report
    // A folder that does not exist cannot take a new file.
    EXPECT_FALSE(f.Open(dir.File("no-such-folder") + platform::kPathSeparator + "x.bin", OpenMode::WriteTruncate));
}

TEST(PlatformFile, MoveHandsOverHandleAndPendingBytes) {
    TempDir dir;
    const std::string first = dir.File("first.bin");
    const std::string second = dir.File("second.bin");

    File a;
    ASSERT_TRUE(a.Open(first, OpenMode::WriteTruncate));
    ASSERT_TRUE(a.Write("abc", 3));  // still in a's buffer
    File b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(a.Close());
    ASSERT_TRUE(b.Write("def", 3));
    EXPECT_EQ(b.BytesWritten(), 6u);

    File c;
    ASSERT_TRUE(c.Open(second, OpenMode::WriteTruncate));
    ASSERT_TRUE(c.Write("xyz", 3));
    c = std::move(b);  // closes second.bin, flushing "xyz"
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(ReadWholeFile(second), (std::vector<uint8_t>{'x', 'y', 'z'}));
    ASSERT_TRUE(c.Close());
    EXPECT_EQ(ReadWholeFile(first), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
}

struct FaultCase {
    const char* name;
    uint64_t limit;
    std::vector<size_t> writes;
    size_t failingWrite;  // index of the first write that must fail
};

class PlatformWriteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PlatformWriteFault, FileEndsAtTheLimitAndTheWriteFails) {
    const FaultCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("set.001");
    size_t total = 0;
    for (size_t s : c.writes) total += s;
    const std::vector<uint8_t> data = SampleBytes(total, 3);

    WriteFaultScope fault(".001", c.limit);
    File out;
    ASSERT_TRUE(out.Open(path, OpenMode::WriteTruncate));
    size_t at = 0;
    for (size_t i = 0; i < c.writes.size(); ++i) {
        bool ok = out.Write(data.data() + at, c.writes[i]);
        at += c.writes[i];
        if (i < c.failingWrite) {
            EXPECT_TRUE(ok) << "write " << i;
        } else {
            EXPECT_FALSE(ok) << "write " << i;
            EXPECT_EQ(platform::LastError(), kDiskFull);
        }
    }
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(platform::LastError(), kDiskFull);
    EXPECT_EQ(ReadWholeFile(path), Slice(data, 0, static_cast<size_t>(c.limit)));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformWriteFault,
                         ::testing::Values(FaultCase{"SmallWritesCrossIt", 100, {60, 60, 10}, 1},
                                           FaultCase{"NothingFits", 0, {1}, 0},
                                           FaultCase{"BigWriteCrossesIt", 70000, {200000}, 0},
                                           FaultCase{"BufferFullThenOneMore", 65536, {65536, 1}, 1},
                                           FaultCase{"BufferedThenBig", 1000, {500, 100000}, 1},
                                           FaultCase{"ExactlyAtTheLimit", 300, {100, 200, 1}, 2}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(PlatformWriteFaultScope, OtherFilesAndLaterFilesAfterClearingAreUnaffected) {
    TempDir dir;
    const std::vector<uint8_t> data = SampleBytes(5000, 4);
    {
        WriteFaultScope fault(".001", 10);
        File other;
        ASSERT_TRUE(other.Open(dir.File("set.002"), OpenMode::WriteTruncate));
        EXPECT_TRUE(other.Write(data.data(), data.size()));
        EXPECT_TRUE(other.Close());
    }
    File again;
    ASSERT_TRUE(again.Open(dir.File("set.001"), OpenMode::WriteTruncate));
    EXPECT_TRUE(again.Write(data.data(), data.size()));
    EXPECT_TRUE(again.Close());
    EXPECT_EQ(ReadWholeFile(dir.File("set.001")), data);
}

#ifndef _WIN32
TEST(PlatformFile, CloseReportsAFailedFlush) {
    if (platform::QueryPathKind("/dev/full") != PathKind::File) GTEST_SKIP() << "no /dev/full";
    File out;
    ASSERT_TRUE(out.Open("/dev/full", OpenMode::WriteTruncate));
    EXPECT_TRUE(out.Write("gathered", 8));  // only buffered so far
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(platform::LastError(), static_cast<platform::ErrorCode>(ENOSPC));
    EXPECT_FALSE(out.IsOpen());
    EXPECT_TRUE(out.Close());
}
#endif

// Points the process's standard input or output at a file while it lives.
class StandardStreamAt {
public:
    StandardStreamAt(platform::StandardStream stream, const std::string& path) : m_stream(stream) {
        const bool input = stream == platform::StandardStream::Input;
#ifdef _WIN32
        m_saved = ::GetStdHandle(input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
        m_file = ::CreateFileA(path.c_str(), input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               input ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
        ::SetStdHandle(input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE, m_file);
#else
        std::fflush(stdout);
        m_saved = ::dup(input ? 0 : 1);
        const int fd = input ? ::open(path.c_str(), O_RDONLY) : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, input ? 0 : 1);
        ::close(fd);
#endif
    }
    ~StandardStreamAt() {
        const bool input = m_stream == platform::StandardStream::Input;
#ifdef _WIN32
        ::SetStdHandle(input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE, m_saved);
        ::CloseHandle(m_file);
#else
        ::dup2(m_saved, input ? 0 : 1);
        ::close(m_saved);
#endif
    }

private:
    platform::StandardStream m_stream;
#ifdef _WIN32
    HANDLE m_saved = nullptr;
    HANDLE m_file = nullptr;
#else
    int m_saved = -1;
#endif
};

TEST(PlatformFile, StandardStreamsThroughHandlesOfTheirOwn) {
    TempDir dir;
    const std::vector<uint8_t> bytes = SampleBytes(200000, 8);
    WriteWholeFile(dir.File("in.bin"), bytes);
    {
        StandardStreamAt in(platform::StandardStream::Input, dir.File("in.bin"));
        File first;
        ASSERT_TRUE(first.OpenStandard(platform::StandardStream::Input));
        std::vector<uint8_t> got(1000);
        ASSERT_EQ(first.Read(got.data(), got.size()), got.size());
        EXPECT_EQ(got, Slice(bytes, 0, 1000));
        EXPECT_TRUE(first.Close());
        // Closing ours left the stream open, where the reading stopped.
        File second;
        ASSERT_TRUE(second.OpenStandard(platform::StandardStream::Input));
        got.assign(bytes.size(), 0);
        EXPECT_EQ(second.Read(got.data(), got.size()), bytes.size() - 1000);
        EXPECT_FALSE(second.ReadFailed());
        got.resize(bytes.size() - 1000);
        EXPECT_EQ(got, Slice(bytes, 1000, bytes.size() - 1000));
    }
    {
        StandardStreamAt out(platform::StandardStream::Output, dir.File("out.bin"));
        File stream;
        ASSERT_TRUE(stream.OpenStandard(platform::StandardStream::Output));
        ASSERT_TRUE(stream.Write(bytes.data(), 10));             // gathered
        ASSERT_TRUE(stream.Write(bytes.data() + 10, 150000));    // straight through
        ASSERT_TRUE(stream.Write(bytes.data() + 150010, 49990));
        EXPECT_TRUE(stream.Close());
    }
    EXPECT_EQ(ReadWholeFile(dir.File("out.bin")), bytes);
}

TEST(PlatformPaths, FindFileSize) {
    TempDir dir;
    uint64_t size = 99;
    EXPECT_FALSE(platform::FindFileSize(dir.File("missing.bin"), size));

    WriteWholeFile(dir.File("empty.bin"), {});
    ASSERT_TRUE(platform::FindFileSize(dir.File("empty.bin"), size));
    EXPECT_EQ(size, 0u);

    WriteWholeFile(dir.File("a1.bin"), SampleBytes(1234, 5));
    ASSERT_TRUE(platform::FindFileSize(dir.File("a1.bin"), size));
    EXPECT_EQ(size, 1234u);

    // A search lists folders too.
    EXPECT_TRUE(platform::FindFileSize(dir.Path(), size));
    // Wildcards never reach another file: the name is looked up as it is.
    EXPECT_FALSE(platform::FindFileSize(dir.File("a?.bin"), size));
    EXPECT_FALSE(platform::FindFileSize(dir.File("*.bin"), size));
    EXPECT_FALSE(platform::FindFileSize(dir.File("a1.*"), size));
#ifndef _WIN32
    WriteWholeFile(dir.File("b*.bin"), SampleBytes(7, 6));
    ASSERT_TRUE(platform::FindFileSize(dir.File("b*.bin"), size));
    EXPECT_EQ(size, 7u);
#endif
}

TEST(PlatformPaths, SparseFileBeyondFourGiB) {
    TempDir dir;
    const std::string path = dir.File("sparse.bin");
    const uint64_t size = (uint64_t{5} << 30) + 3;  // both halves of the size in use
    {
        File out;
        ASSERT_TRUE(out.Open(path, OpenMode::WriteTruncate));
        if (!out.Seek(size - 1) || !out.Write("x", 1) || !out.Close()) {
            GTEST_SKIP() << "the temporary folder cannot hold a sparse file of this size";
        }
    }
    uint64_t found = 0;
    EXPECT_TRUE(platform::FindFileSize(path, found));
    EXPECT_EQ(found, size);
    {
        // A read above 4 GiB needs the high half of the offset.
        File in;
        ASSERT_TRUE(in.Open(path, OpenMode::Read));
        uint8_t bytes[4] = {1, 1, 1, 1};
        size_t got = 0;
        ASSERT_TRUE(in.ReadAt(uint64_t{5} << 30, bytes, sizeof bytes, got));
        EXPECT_EQ(got, 3u);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[2], 'x');
    }
    EXPECT_TRUE(platform::RemoveFile(path));
}

TEST(PlatformPaths, FoldersKindsAndRemoval) {
    TempDir dir;
    const std::string folder = dir.File("sub");
    const std::string file = dir.File("file.bin");
    const std::string nested = dir.File("a") + platform::kPathSeparator + "b";

    EXPECT_EQ(platform::QueryPathKind(folder), PathKind::Missing);
    EXPECT_TRUE(platform::MakeFolder(folder));
    EXPECT_EQ(platform::QueryPathKind(folder), PathKind::Folder);
    EXPECT_FALSE(platform::MakeFolder(folder));  // already there
    EXPECT_FALSE(platform::MakeFolder(nested));  // one level only
    EXPECT_EQ(platform::QueryPathKind(nested), PathKind::Missing);

    WriteWholeFile(file, {1});
    EXPECT_EQ(platform::QueryPathKind(file), PathKind::File);
    EXPECT_FALSE(platform::RemoveFile(folder));
    EXPECT_TRUE(platform::RemoveFile(file));
    EXPECT_EQ(platform::QueryPathKind(file), PathKind::Missing);
    EXPECT_FALSE(platform::RemoveFile(file));
}

TEST(PlatformPaths, FreeBytesAvailable) {
    TempDir dir;
    uint64_t bytes = 0;
    ASSERT_TRUE(platform::FreeBytesAvailable(dir.Path(), bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(platform::FreeBytesAvailable(dir.File("missing"), bytes));
}

// The tests' temporary folder is on the machine's own disk: were it taken
// for removable media, every checksummed split would read its source twice.
TEST(PlatformPaths, TheTemporaryFolderIsNotOnRemovableMedia) {
    TempDir dir;
    EXPECT_FALSE(platform::IsRemovableMedia(dir.Path()));
}

TEST(PlatformPaths, OwnProgramPathNamesAnExistingFile) {
    const std::string self = platform::OwnProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(platform::QueryPathKind(self), PathKind::File);
}

struct CopyCase {
    const char* name;
    OpenMode outMode;
    size_t pending;   // bytes written to `out` just before the copy
    size_t inOffset;  // where `in` stands when the copy starts
    uint64_t n;       // bytes asked for (beyond the input: up to its end)
    size_t scratch;   // the caller's buffer for what the kernel does not copy (0: none)
};

class PlatformCopyRange : public ::testing::TestWithParam<CopyCase> {};

// Append mode keeps the kernel from copying (Linux refuses it), so both
// paths are covered.
TEST_P(PlatformCopyRange, CopiesInOrderAndKeepsPositions) {
    const CopyCase& c = GetParam();
    TempDir dir;
    const std::string source = dir.File("in.bin");
    const std::string target = dir.File("out.bin");
    const std::vector<uint8_t> input = SampleBytes(2'500'000, 7);
    WriteWholeFile(source, input);
    const std::vector<uint8_t> existing = {9, 9, 9, 9, 9};
    if (c.outMode == OpenMode::Append) WriteWholeFile(target, existing);
    const std::vector<uint8_t> pending = SampleBytes(c.pending, 8);
    const std::vector<uint8_t> after = {1, 2, 3};

    File in;
    File out;
    ASSERT_TRUE(in.Open(source, OpenMode::Read));
    ASSERT_TRUE(in.Seek(c.inOffset));
    ASSERT_TRUE(out.Open(target, c.outMode));
    ASSERT_TRUE(out.Write(pending.data(), pending.size()));

    bool writeOk = false;
    std::vector<uint8_t> scratch(c.scratch);
    const uint64_t copied = c.scratch == 0 ? platform::CopyRange(in, out, c.n, writeOk)
                                           : platform::CopyRange(in, out, c.n, writeOk, scratch.data(), c.scratch);
    const uint64_t expected = std::min<uint64_t>(c.n, input.size() - c.inOffset);
    EXPECT_TRUE(writeOk);
    EXPECT_FALSE(in.ReadFailed());
    ASSERT_EQ(copied, expected);
    EXPECT_EQ(out.BytesWritten(), c.pending + expected);
    uint64_t inPosition = 0;
    ASSERT_TRUE(in.QueryPosition(inPosition));
    EXPECT_EQ(inPosition, c.inOffset + expected);
    ASSERT_TRUE(out.Write(after.data(), after.size()));
    ASSERT_TRUE(out.Close());

    std::vector<uint8_t> want = c.outMode == OpenMode::Append ? existing : std::vector<uint8_t>();
    want.insert(want.end(), pending.begin(), pending.end());
    want.insert(want.end(), input.begin() + c.inOffset, input.begin() + c.inOffset + expected);
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_EQ(ReadWholeFile(target), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformCopyRange,
    ::testing::Values(CopyCase{"Whole", OpenMode::WriteTruncate, 0, 0, 2'500'000, 0},
                      CopyCase{"AfterPendingBytes", OpenMode::WriteTruncate, 10, 0, 1000, 0},
                      CopyCase{"FromAnOffset", OpenMode::WriteTruncate, 10, 4099, 1'300'000, 0},
                      CopyCase{"BeyondTheInput", OpenMode::WriteTruncate, 0, 2'400'000, 1'000'000, 0},
                      CopyCase{"Nothing", OpenMode::WriteTruncate, 10, 0, 0, 0},
                      CopyCase{"WithScratch", OpenMode::WriteTruncate, 10, 4099, 1'300'000, 4096},
                      CopyCase{"AppendWhole", OpenMode::Append, 0, 0, 2'500'000, 0},
                      CopyCase{"AppendAfterPendingFromOffset", OpenMode::Append, 70000, 4099, 2'000'000, 0},
                      CopyCase{"AppendBeyondTheInput", OpenMode::Append, 3, 2'499'000, 5000, 0},
                      // Many rounds through a small buffer, the last one short.
                      CopyCase{"AppendThroughASmallScratch", OpenMode::Append, 3, 4099, 2'000'000, 70001},
                      CopyCase{"AppendScratchBeyondTheInput", OpenMode::Append, 0, 2'400'000, 1'000'000, 65536}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST(PlatformCopyRangeFault, AFailedWriteStopsTheCopyWithAShortFile) {
    TempDir dir;
    const std::string source = dir.File("in.bin");
    const std::string target = dir.File("out.001");
    const std::vector<uint8_t> input = SampleBytes(300'000, 9);
    WriteWholeFile(source, input);

    WriteFaultScope fault(".001", 5000);
    File in;
    File out;
    ASSERT_TRUE(in.Open(source, OpenMode::Read));
    ASSERT_TRUE(out.Open(target, OpenMode::WriteTruncate));
    ASSERT_TRUE(out.Write(input.data(), 10));
    bool writeOk = true;
    const uint64_t copied = platform::CopyRange(in, out, 200'000, writeOk);
    EXPECT_FALSE(writeOk);
    EXPECT_LT(copied, 200'000u);
    EXPECT_FALSE(out.Close());
    const std::vector<uint8_t> got = ReadWholeFile(target);
    ASSERT_EQ(got.size(), 5000u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, input.begin()));
    EXPECT_TRUE(std::equal(got.begin() + 10, got.end(), input.begin()));
}

// Reads at an offset, as the split's checksum workers make them: from
// several threads at once, each getting the bytes at its own offset.
TEST(PlatformReadAt, ReadsAtTheOffsetFromManyThreads) {
    TempDir dir;
    const std::string path = dir.File("data.bin");
    const std::vector<uint8_t> data = SampleBytes(3 * 65536 + 100, 10);
    WriteWholeFile(path, data);
    File in;
    ASSERT_TRUE(in.Open(path, OpenMode::Read));

    std::vector<uint8_t> got(65536);
    size_t n = 0;
    ASSERT_TRUE(in.ReadAt(3 * 65536, got.data(), got.size(), n));
    EXPECT_EQ(n, 100u);  // short only at the end of the file
    EXPECT_TRUE(std::equal(data.begin() + 3 * 65536, data.end(), got.begin()));
    ASSERT_TRUE(in.ReadAt(data.size(), got.data(), got.size(), n));
    EXPECT_EQ(n, 0u);

    std::vector<std::vector<uint8_t>> parts(8, std::vector<uint8_t>(20000));
    std::vector<size_t> counts(parts.size());
    std::vector<bool> ok(parts.size());
    std::vector<std::thread> readers;
    for (size_t k = 0; k < parts.size(); ++k) {
        readers.emplace_back([&, k] {
            size_t count = 0;
            ok[k] = in.ReadAt(k * 24000 + 7, parts[k].data(), parts[k].size(), count);
            counts[k] = count;
        });
    }
    for (std::thread& reader : readers) reader.join();
    for (size_t k = 0; k < parts.size(); ++k) {
        EXPECT_TRUE(ok[k]);
        ASSERT_EQ(counts[k], parts[k].size());
        EXPECT_TRUE(std::equal(parts[k].begin(), parts[k].end(), data.begin() + k * 24000 + 7)) << k;
    }
    EXPECT_FALSE(in.ReadFailed());

    File closed;
    EXPECT_FALSE(closed.ReadAt(0, got.data(), 1, n));
}

#ifdef _WIN32
TEST(PlatformResources, AbsentOwnResourceIsNotFound) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(platform::LoadOwnResource("BinaryFile", 9999, 1033, data, size));
}
#else
TEST(PlatformResources, PosixHasNone) {
    const uint8_t* data = nullptr;
    size_t size = 1;
    EXPECT_FALSE(platform::LoadOwnResource("BinaryFile", 141, 1033, data, size));
    EXPECT_EQ(size, 0u);
}
#endif

}  // namespace
