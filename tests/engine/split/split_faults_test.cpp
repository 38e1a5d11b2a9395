// Writes that fail, reads that fail, Stop, and the disk prompt refused in
// the middle of a set: never "Splitting complete.", never the source lost.
#include <atomic>

#include "engine/messages.h"
#include "tests/engine/split/split_test_fixture.h"
#include "tests/support/platform_seams.h"

namespace {

constexpr size_t kRecord = 644;

struct WriteFaultCase {
    const char* name;
    const char* fileSuffix;
    uint64_t failAfter;  // bytes a single open of the file may take
    bool compress;
    bool selfJoining;
    size_t stubSize;
    size_t sourceSize;
};

class SplitWriteFaultTest : public SplitHarness, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(SplitWriteFaultTest, IsReportedAndKeepsTheSource) {
    const WriteFaultCase& c = GetParam();
    BytesImage smallStub(c.stubSize);
    stubImage = &smallStub;
    std::vector<uint8_t> source = MakeSource(c.sourceSize);
    page.compress = c.compress;
    page.selfJoining = c.selfJoining;
    options.deleteSourceAfterSplit = true;
    platform::InjectWriteFaultForTesting(c.fileSuffix, c.failAfter);

    EXPECT_EQ(Run(), JobOutcome::WriteFailed);

    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kWriteFailed});
    EXPECT_EQ(prompter.Last().caption, msg::kError);
    EXPECT_EQ(prompter.Last().style, kStyleOk | kIconError);
    EXPECT_NE(progress.status, msg::kStatusComplete);
    ASSERT_TRUE(Exists(page.source));
    EXPECT_EQ(ReadWholeFile(page.source), source);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitWriteFaultTest,
    ::testing::Values(WriteFaultCase{"InTheRecord", "part.000", 100, false, false, 0, 600000},
                      WriteFaultCase{"InTheFirstPieceData", "part.000", kRecord + 3000, false, false, 0, 600000},
                      WriteFaultCase{"InALaterPiece", "part.001", 1000, false, false, 0, 1300000},
                      WriteFaultCase{"InTheLastFewBytes", "part.002", 10, false, false, 0, 1030000},
                      WriteFaultCase{"InACompressedPiece", "part.001", 100, true, false, 0, 1300000},
                      WriteFaultCase{"InTheStub", ".exe", 100, false, true, 5000, 600000},
                      WriteFaultCase{"InTheExecutableData", ".exe", 6000, false, true, 5000, 600000},
                      // Stub and data fit the limit, the appended record does not.
                      WriteFaultCase{"InTheExecutableRecord", ".exe", 300, false, true, 100, 200},
                      WriteFaultCase{"InASelfJoiningPiece", "part.001", 1000, false, true, 5000, 1300000}),
    [](const ::testing::TestParamInfo<WriteFaultCase>& info) { return info.param.name; });

TEST_F(SplitHarness, AFailingPieceLeavesTheEarlierOnesWhole) {
    std::vector<uint8_t> source = MakeSource(1300000);
    platform::InjectWriteFaultForTesting("part.001", 1000);
    EXPECT_EQ(Run(), JobOutcome::WriteFailed);
    std::vector<uint8_t> first = ReadOut("part.000");
    EXPECT_EQ(first.size(), kRecord + 512000);
    EXPECT_EQ(Slice(first, kRecord, 512000), Slice(source, 0, 512000));
    EXPECT_LE(ReadOut("part.001").size(), 1000u);
    EXPECT_FALSE(Exists(Out("part.002")));
}

#ifdef __linux__
// The start of a process's own memory file is unmapped: every read of it
// fails with an I/O error, as a bad sector would.
TEST_F(SplitHarness, AFailedReadOfTheSourceIsReported) {
    page.source = "/proc/self/mem";
    EXPECT_EQ(Run(), JobOutcome::ReadFailed);
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kSourceReadFailed});
    EXPECT_EQ(prompter.Last().caption, msg::kError);
    EXPECT_EQ(prompter.Last().style, kStyleOk | kIconError);
    EXPECT_NE(progress.status, msg::kStatusComplete);
}
#endif

TEST_F(SplitHarness, APieceThatCannotBeCreatedEndsTheSet) {
    MakeSource(1300000);
    platform::MakeFolder(Out("part.001"));
    EXPECT_EQ(Run(), JobOutcome::WriteFailed);
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kPieceNotCreated});
    EXPECT_EQ(ReadOut("part.000").size(), kRecord + 512000);
    EXPECT_FALSE(Exists(Out("part.002")));
}

// Stop at a chosen moment: the page's flag cleared from inside the job.
class SplitStopTest : public SplitHarness {
protected:
    void StopWhenStatusIs(const std::string& text) {
        progress.onStatus = [this, text](const std::string& t) {
            if (t == text) page.job.Stop();
        };
    }
    void StopAfterTheFirstBuffer() {
        progress.onPosition = [this](uint32_t p) {
            if (p > 0) page.job.Stop();
        };
    }
};

TEST_F(SplitStopTest, DuringTheCrcPassLeavesARecordOnly) {
    MakeSource(11 * 1048576);
    OnRemovableMedia(true);  // where the checksum still has a pass of its own
    options.crcChecksEnabled = true;
    StopWhenStatusIs(msg::kStatusInitializing);
    EXPECT_EQ(Run(), JobOutcome::Stopped);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"part.000"});
    std::vector<uint8_t> first = ReadOut("part.000");
    ASSERT_EQ(first.size(), kRecord);
    StoredRecord r = ParseRecord(first);
    EXPECT_EQ(r.crcEnabled, 1);
    EXPECT_EQ(r.originalCrc, 0u);  // the CRC of no bytes
    EXPECT_EQ(r.originalSize, 11u * 1048576);
    EXPECT_EQ(progress.statuses.back(), msg::kStatusInitializing);
}

TEST_F(SplitStopTest, DuringTheCrcPassLeavesTheExecutableAsTheStub) {
    MakeSource(11 * 1048576);
    OnRemovableMedia(true);  // where the checksum still has a pass of its own
    page.selfJoining = true;
    options.crcChecksEnabled = true;
    StopWhenStatusIs(msg::kStatusInitializing);
    EXPECT_EQ(Run(), JobOutcome::Stopped);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"part.exe"});
    EXPECT_EQ(ReadOut("part.exe"), stub.Bytes());
}

TEST_F(SplitStopTest, DuringTheCopyEndsAfterTheBufferInFlight) {
    std::vector<uint8_t> source = MakeSource(1300000);
    options.deleteSourceAfterSplit = true;
    StopAfterTheFirstBuffer();
    EXPECT_EQ(Run(), JobOutcome::Stopped);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"part.000"});
    std::vector<uint8_t> first = ReadOut("part.000");
    ASSERT_EQ(first.size(), kRecord + 409600);
    EXPECT_EQ(Slice(first, kRecord, 409600), Slice(source, 0, 409600));
    EXPECT_EQ(ReadWholeFile(page.source), source);
    EXPECT_FALSE(page.job.Busy());
    EXPECT_EQ(page.buttonText, msg::kSplitButton);
}

// Free space for the first `piecesWithRoom` queries, none afterwards.
class SplitDiskTest : public SplitHarness {
protected:
    std::atomic<int> queries{0};
    void RoomForPieces(int piecesWithRoom) {
        platform::SetFreeSpaceOverrideForTesting([this, piecesWithRoom](const std::string&, uint64_t& bytes) {
            bytes = queries++ < piecesWithRoom ? UINT64_MAX : 0;
            return true;
        });
    }
};

TEST_F(SplitDiskTest, RefusingADiskKeepsTheEarlierPiecesAndOnlySaysAborted) {
    std::vector<uint8_t> source = MakeSource(4 * 512000 + 1000);
    options.deleteSourceAfterSplit = true;
    RoomForPieces(2);
    EXPECT_EQ(Run(), JobOutcome::Declined);
    EXPECT_EQ(Texts(), (std::vector<std::string>{msg::kInsertDisk, msg::kAborted}));
    EXPECT_EQ(prompter.messages[0].style, static_cast<unsigned>(kStyleYesNo));
    EXPECT_EQ(prompter.Last().caption, msg::kWarning);
    EXPECT_EQ(prompter.Last().style, kStyleOk | kIconWarning);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"part.000", "part.001"}));
    EXPECT_EQ(ReadOut("part.000").size(), kRecord + 512000);
    EXPECT_EQ(ReadOut("part.001"), Slice(source, 512000, 512000));
    EXPECT_EQ(ReadWholeFile(page.source), source);
}

TEST_F(SplitDiskTest, ANewDiskLetsTheSplitGoOn) {
    std::vector<uint8_t> source = MakeSource(2 * 512000 + 1000);
    RoomForPieces(1);
    prompter.answers = {Answer::Yes};
    prompter.onMessage = [this](const RecordedMessage& m) {
        if (m.text == msg::kInsertDisk) RoomForPieces(1000);
    };
    EXPECT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(Texts(), (std::vector<std::string>{msg::kInsertDisk, msg::kSplitComplete}));
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"part.000", "part.001", "part.002"}));
    EXPECT_EQ(ReadOut("part.002"), Slice(source, 1024000, 1000));
}

TEST_F(SplitDiskTest, RefusedAfterTheExecutableItKeepsItsRecord) {
    std::vector<uint8_t> source = MakeSource(1300000);
    page.selfJoining = true;
    // Without a checksum the record is complete when the executable closes;
    // with one it waits for the last byte, which a refused split never reads.
    options.crcChecksEnabled = false;
    RoomForPieces(1);
    EXPECT_EQ(Run(), JobOutcome::Declined);
    EXPECT_EQ(Texts(), (std::vector<std::string>{msg::kInsertDisk, msg::kAborted}));
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"part.exe"});
    std::vector<uint8_t> exe = ReadOut("part.exe");
    const size_t streamBytes = 512000 - stub.Size();
    ASSERT_EQ(exe.size(), stub.Size() + streamBytes + kRecord);
    StoredRecord r = ParseRecord(exe, stub.Size() + streamBytes);
    EXPECT_EQ(r.signature, Signature());
    EXPECT_EQ(Le32(exe, exe.size() - 4), kRecord);
}

}  // namespace
