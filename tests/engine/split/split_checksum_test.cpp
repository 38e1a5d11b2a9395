// The whole-file checksum: made during the copy where the first piece stays
// on its disk to the end, by a pass of its own before the copy where the
// user may change the disk. Either way the set is the same, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "engine/messages.h"
#include "tests/engine/split/split_test_fixture.h"

namespace {

struct ChecksumCase {
    const char* name;
    size_t length;
    bool compress = false;
    bool encrypt = false;
    bool selfJoining = false;
    const char* pieceKb = "500";
    const char* bufferKb = "400";  // one compression block a buffer
};

class ChecksumSplit : public SplitHarness {
protected:
    // Splits the source into `folder` with the destination on fixed or on
    // removable media; true when the checksum had a pass of its own.
    bool SplitInto(const std::string& folder, bool removable) {
        page.destination = dir.File(folder);
        platform::MakeFolder(page.destination);
        OnRemovableMedia(removable);
        prompter.messages.clear();
        progress.statuses.clear();
        EXPECT_EQ(Run(), JobOutcome::Succeeded) << (Texts().empty() ? "" : Texts().back());
        EXPECT_EQ(Texts(), std::vector<std::string>{msg::kSplitComplete});
        return std::count(progress.statuses.begin(), progress.statuses.end(), msg::kStatusInitializing) != 0;
    }

    std::string FirstPiece() const { return page.selfJoining ? "part.exe" : "part.000"; }

    // The record of the set in the current destination.
    StoredRecord Record() const {
        const std::vector<uint8_t> first = ReadOut(FirstPiece());
        if (!page.selfJoining) return ParseRecord(first);
        return ParseRecord(first, first.size() - Le32(first, first.size() - 4));
    }
};

class ChecksumDuringTheCopy : public ChecksumSplit, public ::testing::WithParamInterface<ChecksumCase> {};

TEST_P(ChecksumDuringTheCopy, MakesTheSetThePassBeforeMakes) {
    const ChecksumCase& c = GetParam();
    page.compress = c.compress;
    page.encrypt = c.encrypt;
    page.password = "check word";
    page.selfJoining = c.selfJoining;
    page.sizeOrCount = c.pieceKb;
    options.bufferSizeText = c.bufferKb;
    options.crcChecksEnabled = true;
    threads = 3;
    const std::vector<uint8_t> source = MakeSource(c.length, 23);

    // An empty source has its checksum without reading anything.
    EXPECT_EQ(SplitInto("before", true), c.length != 0) << "the pass before the copy on removable media";
    const std::vector<std::string> pieces = OutFiles();
    EXPECT_FALSE(SplitInto("during", false)) << "a pass before the copy on a fixed disk";
    ASSERT_EQ(OutFiles(), pieces);
    for (const std::string& piece : pieces)
        EXPECT_EQ(ReadOut(piece), ReadWholeFile(dir.File("before") + platform::kPathSeparator + piece)) << piece;

    const StoredRecord record = Record();
    EXPECT_EQ(record.crcEnabled, 1);
    EXPECT_EQ(record.originalCrc, ReferenceCrc32(source));
    EXPECT_EQ(record.originalSize, c.length);
}

// Around a compression block (409,600 bytes, the buffer here), a piece
// (512,000) and a worker's share of a buffer (1 MiB).
const ChecksumCase kChecksumCases[] = {
    {"Empty", 0},
    {"OneByte", 1},
    {"OneBufferExactly", 409600},
    {"OneBufferAndAByte", 409601},
    {"OnePieceLessAByte", 511999},
    {"OnePieceExactly", 512000},
    {"OnePieceAndAByte", 512001},
    {"SeveralPieces", 1500000},
    {"BuffersOfSeveralShares", 7340033, false, false, false, "5000", "3000"},
    {"Compressed", 1500000, true},
    {"CompressedAtABlock", 819200, true},
    {"Encrypted", 1500000, false, true},
    {"EncryptedInSeveralShares", 7340033, false, true, false, "5000", "3000"},
    {"CompressedEncrypted", 1500001, true, true},
    {"SelfJoiningInTheExecutableAlone", 100000, false, false, true},
    {"SelfJoining", 1300000, false, false, true},
    {"SelfJoiningCompressedEncrypted", 1300000, true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Table, ChecksumDuringTheCopy, ::testing::ValuesIn(kChecksumCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk change half-way: on removable media the first piece must be
// complete, record and checksum, before the user takes its disk away; on a
// fixed disk a full disk asks the same, but the first piece stays where it
// is and gets its checksum at the end.
struct DiskChangeCase {
    const char* name;
    bool removable;
    bool selfJoining;
};

class ChecksumAcrossADiskChange : public ChecksumSplit, public ::testing::WithParamInterface<DiskChangeCase> {};

TEST_P(ChecksumAcrossADiskChange, LeavesTheFirstPieceWithItsChecksum) {
    const DiskChangeCase& c = GetParam();
    page.selfJoining = c.selfJoining;
    options.crcChecksEnabled = true;
    const std::vector<uint8_t> source = MakeSource(2 * 512000 + 1000, 29);
    OnRemovableMedia(c.removable);
    // Room for the first piece only, until the user has changed the disk.
    std::atomic<int> queries{0};
    platform::SetFreeSpaceOverrideForTesting([&queries](const std::string&, uint64_t& bytes) {
        bytes = queries++ < 1 ? UINT64_MAX : 0;
        return true;
    });
    std::vector<uint8_t> whenTheDiskWent;
    prompter.answers = {Answer::Yes};
    prompter.onMessage = [&](const RecordedMessage& m) {
        if (m.text != msg::kInsertDisk) return;
        whenTheDiskWent = ReadOut(FirstPiece());
        platform::SetFreeSpaceOverrideForTesting(nullptr);
    };
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(Texts(), (std::vector<std::string>{msg::kInsertDisk, msg::kSplitComplete}));
    const StoredRecord record = Record();
    EXPECT_EQ(record.crcEnabled, 1);
    EXPECT_EQ(record.originalCrc, ReferenceCrc32(source));
    if (c.removable) EXPECT_EQ(whenTheDiskWent, ReadOut(FirstPiece())) << "the first piece changed after its disk went";
}

INSTANTIATE_TEST_SUITE_P(Table, ChecksumAcrossADiskChange,
                         ::testing::Values(DiskChangeCase{"RemovablePlain", true, false},
                                           DiskChangeCase{"RemovableSelfJoining", true, true},
                                           DiskChangeCase{"FixedPlain", false, false},
                                           DiskChangeCase{"FixedSelfJoining", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
