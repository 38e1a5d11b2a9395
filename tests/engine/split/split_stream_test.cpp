// A split of a stream (the command line's standard input): read to its end,
// its record completed then, and its pieces the very pieces a split of a
// file with those bytes makes.
#include <gtest/gtest.h>

#include "engine/join_job.h"
#include "engine/messages.h"
#include "tests/engine/split/split_test_fixture.h"

namespace {

class SplitStream : public SplitHarness {
protected:
    // Splits `bytes` given as a stream (a file opened for reading stands in
    // for the pipe: the job only reads it) under the recorded `name`.
    JobOutcome RunStream(const std::vector<uint8_t>& bytes, const std::string& name = "in.bin") {
        WriteWholeFile(dir.File("stream.bin"), bytes);
        EXPECT_TRUE(m_stream.Open(dir.File("stream.bin"), platform::OpenMode::Read));
        return RunOpenStream(name);
    }
    JobOutcome RunOpenStream(const std::string& name) {
        page.source = "-";
        SplitContext context{page, options, prompter, progress, sfx, *stubImage, threads};
        context.stream = &m_stream;
        context.streamName = name;
        page.job.Begin();
        return SplitThreadEntry(context);
    }
    // The same bytes split as a file, into `folder`.
    void SplitAsFile(const std::vector<uint8_t>& bytes, const std::string& folder) {
        const std::string destination = page.destination;
        page.destination = dir.File(folder);
        page.source = dir.File("in.bin");
        WriteWholeFile(page.source, bytes);
        platform::MakeFolder(page.destination);
        ASSERT_EQ(Run(), JobOutcome::Succeeded) << (Texts().empty() ? "" : Texts().back());
        page.destination = destination;
        prompter.messages.clear();
    }

    platform::File m_stream;
};

struct StreamCase {
    const char* name;
    size_t length;
    bool compress;
    bool encrypt;
    bool crc;
};

class StreamSplits : public SplitStream, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamSplits, MakeTheSetAFileSplitMakes) {
    const StreamCase& c = GetParam();
    page.compress = c.compress;
    page.encrypt = c.encrypt;
    page.password = "stream word";
    options.crcChecksEnabled = c.crc;
    page.sizeOrCount = "500";  // KB, with the harness's 400 KB buffer
    const std::vector<uint8_t> bytes = SampleBytes(c.length, 11);
    SplitAsFile(bytes, "file");

    ASSERT_EQ(RunStream(bytes), JobOutcome::Succeeded) << (Texts().empty() ? "" : Texts().back());
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kSplitComplete});
    EXPECT_EQ(progress.status, msg::kStatusComplete);
    const std::vector<std::string> streamed = OutFiles();
    page.destination = dir.File("file");
    ASSERT_EQ(streamed, OutFiles());
    for (const std::string& piece : streamed)
        EXPECT_EQ(ReadWholeFile(dir.File("out") + platform::kPathSeparator + piece), ReadOut(piece)) << piece;

    const StoredRecord record = ParseRecord(ReadWholeFile(dir.File("out") + platform::kPathSeparator + "part.000"));
    EXPECT_EQ(record.originalSize, c.length);
    EXPECT_EQ(record.originalCrc, c.crc && c.length ? ReferenceCrc32(bytes) : 0u);
    EXPECT_EQ(record.originalName, "in.bin");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamSplits,
    ::testing::Values(StreamCase{"Empty", 0, false, false, true}, StreamCase{"OneByte", 1, false, false, true},
                      StreamCase{"OnePieceExactly", 512000, false, false, true},
                      StreamCase{"OneByteMore", 512001, false, false, false},
                      StreamCase{"SeveralPieces", 1500000, false, false, true},
                      StreamCase{"Encrypted", 1500000, false, true, true},
                      StreamCase{"Compressed", 1500000, true, false, true},
                      StreamCase{"CompressedEncrypted", 1500000, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream that is stopped leaves a first piece whose record no join takes:
// its numbers are known only at the end.
TEST_F(SplitStream, StoppedLeavesNoSetAJoinTakes) {
    const std::vector<uint8_t> bytes = SampleBytes(3000000, 12);
    // Stop as the third piece is planned for.
    platform::SetFreeSpaceOverrideForTesting([this](const std::string&, uint64_t& free) {
        free = uint64_t{1} << 40;
        if (Exists(Out("part.001"))) page.job.Stop();
        return true;
    });
    EXPECT_EQ(RunStream(bytes), JobOutcome::Stopped);
    EXPECT_TRUE(Texts().empty());
    const StoredRecord record = ParseRecord(ReadOut("part.000"));
    EXPECT_EQ(record.signature, Signature());
    EXPECT_EQ(record.pieceCount, 0);
}

struct StreamRefusal {
    const char* name;
    std::function<void(SplitHarness&)> arrange;
    std::string streamName;
    const char* text;
};

class StreamRefusals : public SplitStream, public ::testing::WithParamInterface<StreamRefusal> {};

TEST_P(StreamRefusals, WriteNothing) {
    const StreamRefusal& c = GetParam();
    c.arrange(*this);
    EXPECT_EQ(RunStream(SampleBytes(1000, 13), c.streamName), JobOutcome::RefusedInput);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_TRUE(OutFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamRefusals,
    ::testing::Values(
        StreamRefusal{"ByNumber", [](SplitHarness& h) { h.page.bySize = false; }, "in.bin", msg::kStreamBySizeOnly},
        StreamRefusal{"SelfJoining", [](SplitHarness& h) { h.page.selfJoining = true; }, "in.bin",
                      msg::kStreamNotSelfJoining},
        StreamRefusal{"NameOfDotsOnly", [](SplitHarness&) {}, "...", msg::kSourceNameUnusable},
        StreamRefusal{"EmptyName", [](SplitHarness&) {}, "", msg::kSourceNameUnusable},
        StreamRefusal{"NameWithAControlCharacter", [](SplitHarness&) {}, "a\x1b[2Jb", msg::kSourceNameUnusable}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream that is one of the pieces (standard input redirected from it)
// is never truncated by its own split.
TEST_F(SplitStream, AStreamFromAPieceIsKept) {
    const std::vector<uint8_t> old = SampleBytes(5000, 14);
    WriteWholeFile(Out("part.000"), old);
    ASSERT_TRUE(m_stream.Open(Out("part.000"), platform::OpenMode::Read));
    EXPECT_EQ(RunOpenStream("in.bin"), JobOutcome::RefusedInput);
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kPieceIsSource});
    EXPECT_EQ(ReadOut("part.000"), old);
}

}  // namespace

namespace {

// Where the front end lets the buffer follow the piece (nobody chose it), a
// piece smaller than the buffer takes a buffer one byte smaller than itself;
// elsewhere the old refusal stands.
struct FollowCase {
    const char* sizeKb;
    bool compress;
};

class BufferFollowsPieces : public SplitHarness, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(BufferFollowsPieces, SmallPiecesSplitAndJoinBack) {
    page.sizeOrCount = GetParam().sizeKb;
    page.compress = GetParam().compress;
    options.bufferSizeText = "500";
    const std::vector<uint8_t> bytes = MakeSource(1200000, 15);
    EXPECT_EQ(Run(), JobOutcome::RefusedInput);
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kBufferNotSmaller});
    EXPECT_TRUE(OutFiles().empty());

    prompter.messages.clear();
    options.bufferFollows = true;
    ASSERT_EQ(Run(), JobOutcome::Succeeded) << Texts().back();
    const uint64_t piece = std::stoull(GetParam().sizeKb) * 1024;
    const std::vector<std::string> names = OutFiles();
    ASSERT_GE(names.size(), 2u);
    // Every piece between the first and the last is full (by index: past
    // 999 the names no longer sort in order).
    for (size_t i = 1; i + 1 < names.size() && !GetParam().compress; ++i) {
        const std::string digits = std::to_string(i);
        EXPECT_EQ(ReadOut("part." + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits).size(),
                  piece);
    }

    // And the join of ours takes it back.
    FakeJoinPage join;
    join.source = Out("part.000");
    join.destination = dir.File("joined");
    FakeOptions joinOptions;
    FakePrompter joinPrompter;
    FakeProgress joinProgress;
    JoinContext context{join, joinOptions, joinPrompter, joinProgress, 0};
    platform::MakeFolder(join.destination);
    join.job.Begin();
    ASSERT_EQ(JoinThreadEntry(context), JobOutcome::Succeeded);
    EXPECT_EQ(ReadWholeFile(join.destination + platform::kPathSeparator + "in.bin"), bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, BufferFollowsPieces,
                         ::testing::Values(FollowCase{"100", false}, FollowCase{"100", true}, FollowCase{"1", false},
                                           FollowCase{"2", true}, FollowCase{"499", false}));

}  // namespace
