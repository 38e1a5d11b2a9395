// What a successful split writes: piece sizes, the record, the stream in
// its plain, encrypted and compressed forms, the names.
#include <algorithm>
#include <numeric>

#include "common/lzo_block.h"
#include "engine/messages.h"
#include "tests/engine/split/split_test_fixture.h"

namespace {

constexpr size_t kRecord = 644;

using SplitLayoutTest = SplitHarness;

// The stream bytes of a plain set: piece 0 after its record, then the rest.
std::vector<uint8_t> PlainStream(const SplitHarness& h, const std::vector<std::string>& names) {
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<uint8_t> piece = h.ReadOut(names[i]);
        size_t skip = i == 0 ? ParseRecord(piece).bytesRead : 0;
        stream.insert(stream.end(), piece.begin() + static_cast<std::ptrdiff_t>(skip), piece.end());
    }
    return stream;
}

void ExpectCompleted(const SplitHarness& h) {
    ASSERT_FALSE(h.prompter.messages.empty());
    EXPECT_EQ(h.Texts(), std::vector<std::string>{msg::kSplitComplete});
    EXPECT_EQ(h.prompter.Last().caption, msg::kSuccess);
    EXPECT_EQ(h.prompter.Last().style, static_cast<unsigned>(kStyleOk));
    EXPECT_EQ(h.progress.status, msg::kStatusComplete);
    EXPECT_EQ(h.progress.position, h.progress.upper);
}

TEST_F(SplitLayoutTest, ByNumberRoundsThePieceSizeUpToEight) {
    std::vector<uint8_t> source = MakeSource(10000000);
    page.bySize = false;
    page.sizeOrCount = "3";
    page.baseName = "movie";
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    ExpectCompleted(*this);

    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"movie.000", "movie.001", "movie.002"}));
    std::vector<uint8_t> first = ReadOut("movie.000");
    StoredRecord r = ParseRecord(first);
    EXPECT_EQ(r.recordLength, kRecord);
    EXPECT_EQ(first.size(), kRecord + 3333336);
    EXPECT_EQ(ReadOut("movie.001").size(), 3333336u);
    EXPECT_EQ(ReadOut("movie.002").size(), 3333328u);
    EXPECT_EQ(r.pieceCount, 3);
    EXPECT_EQ(r.originalSize, 10000000u);
    EXPECT_EQ(PlainStream(*this, OutFiles()), source);
}

TEST_F(SplitLayoutTest, TheRecordDescribesThePlainSet) {
    std::vector<uint8_t> source = MakeSource(1000000);
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    StoredRecord r = ParseRecord(ReadOut("part.000"));
    EXPECT_EQ(r.signature, Signature());
    EXPECT_EQ(r.baseName, "part");
    EXPECT_EQ(r.originalName, "in.bin");
    EXPECT_EQ(r.pieceCount, 2);  // 1,000,000 in pieces of 512,000
    EXPECT_EQ(r.originalSize, 1000000u);
    EXPECT_EQ(r.dataStart, 0u);
    EXPECT_EQ(r.encrypted, 0);
    EXPECT_EQ(r.compressed, 0);
    EXPECT_EQ(r.cipherKind, 1);
    // The checksum is on by default, taken during the copy: the source is
    // not read before it.
    EXPECT_EQ(r.crcEnabled, 1);
    EXPECT_EQ(r.originalCrc, ReferenceCrc32(source));
    EXPECT_EQ(r.licenseEnabled, 0);
    EXPECT_EQ(r.commentEnabled, 0);
    EXPECT_EQ(r.overwriteExisting, 0);
    EXPECT_EQ(r.autorunEnabled, 0);
    EXPECT_TRUE(std::find(progress.statuses.begin(), progress.statuses.end(), msg::kStatusInitializing) ==
                progress.statuses.end());
    EXPECT_EQ(PlainStream(*this, OutFiles()), source);
}

TEST_F(SplitLayoutTest, DisabledChecksRecordNoCrc) {
    std::vector<uint8_t> source = MakeSource(700000);
    options.crcChecksEnabled = false;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    StoredRecord r = ParseRecord(ReadOut("part.000"));
    EXPECT_EQ(r.crcEnabled, 0);
    EXPECT_EQ(r.originalCrc, 0u);
    EXPECT_EQ(std::count(progress.statuses.begin(), progress.statuses.end(), msg::kStatusInitializing), 0);
    EXPECT_EQ(PlainStream(*this, OutFiles()), source);
}

TEST_F(SplitLayoutTest, AnExactMultipleEndsWithAnEmptyPiece) {
    std::vector<uint8_t> source = MakeSource(2 * 512000);
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"part.000", "part.001", "part.002"}));
    EXPECT_EQ(ReadOut("part.000").size(), kRecord + 512000);
    EXPECT_EQ(ReadOut("part.001").size(), 512000u);
    EXPECT_EQ(ReadOut("part.002").size(), 0u);
    EXPECT_EQ(ParseRecord(ReadOut("part.000")).pieceCount, 2);
    EXPECT_EQ(PlainStream(*this, OutFiles()), source);
}

TEST_F(SplitLayoutTest, AnEmptySourceGivesARecordOnly) {
    MakeSource(0);
    options.crcChecksEnabled = true;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    ExpectCompleted(*this);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"part.000"});
    std::vector<uint8_t> first = ReadOut("part.000");
    EXPECT_EQ(first.size(), kRecord);
    StoredRecord r = ParseRecord(first);
    // One piece, so that every reader takes the set: it joins to an empty file.
    EXPECT_EQ(r.pieceCount, 1);
    EXPECT_EQ(r.originalSize, 0u);
    EXPECT_EQ(r.originalCrc, 0u);
}

TEST_F(SplitLayoutTest, MegabyteSizesAndLargeBuffers) {
    std::vector<uint8_t> source = MakeSource(2500000);
    page.unitKb = false;
    page.sizeOrCount = "1";  // 1,048,576
    options.bufferSizeText = "1000";
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(ReadOut("part.000").size(), kRecord + 1048576);
    EXPECT_EQ(ReadOut("part.001").size(), 1048576u);
    EXPECT_EQ(ReadOut("part.002").size(), 2500000u - 2 * 1048576);
    EXPECT_EQ(ParseRecord(ReadOut("part.000")).pieceCount, 3);
    EXPECT_EQ(PlainStream(*this, OutFiles()), source);
}

TEST_F(SplitLayoutTest, TheXorPositionRunsOnAcrossBuffersAndPieces) {
    std::vector<uint8_t> source = MakeSource(1300001);
    page.encrypt = true;
    page.password = "Secret7";  // seven characters: no buffer or piece is a multiple
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(ParseRecord(ReadOut("part.000")).encrypted, 1);
    std::vector<uint8_t> stream = PlainStream(*this, OutFiles());
    ASSERT_EQ(stream.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        ASSERT_EQ(stream[i], static_cast<uint8_t>(source[i] ^ page.password[i % 7])) << "byte " << i;
    }
}

// The copy applies the simple cipher, so that is what the record names,
// whichever choice the Options page shows: a set recorded as Blowfish but
// XORed could never be joined.
TEST_F(SplitLayoutTest, TheRecordNamesTheCipherTheCopyApplied) {
    std::vector<uint8_t> source = MakeSource(600000);
    page.encrypt = true;
    page.password = "Secret7";
    for (const uint8_t chosen : {uint8_t{kCipherXor}, uint8_t{kCipherBlowfish}, uint8_t{9}}) {
        SCOPED_TRACE(int{chosen});
        options.cipher = chosen;
        ASSERT_EQ(Run(), JobOutcome::Succeeded);
        EXPECT_EQ(ParseRecord(ReadOut("part.000")).cipherKind, 1);
        std::vector<uint8_t> stream = PlainStream(*this, OutFiles());
        ASSERT_EQ(stream.size(), source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            ASSERT_EQ(stream[i], static_cast<uint8_t>(source[i] ^ page.password[i % 7])) << "byte " << i;
        }
    }
}

TEST_F(SplitLayoutTest, TheDeleteOptionIsReadAtTheEnd) {
    MakeSource(600000);
    // Ticked while the copy runs: it still counts.
    progress.onPosition = [this](uint32_t p) {
        if (p > 0) options.deleteSourceAfterSplit = true;
    };
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_FALSE(Exists(page.source));
    ExpectCompleted(*this);
}

TEST_F(SplitLayoutTest, ThePageIsReadyAgainAfterwards) {
    MakeSource(1000);
    page.buttonText = "&Stop";
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_FALSE(page.job.Busy());
    EXPECT_EQ(page.buttonText, msg::kSplitButton);
    EXPECT_TRUE(page.focused.empty());
}

struct NamingCase {
    const char* name;
    const char* sourceName;  // in a folder of its own
    const char* baseName;
    bool keepExtension;
    std::vector<std::string> pieces;
    const char* recordBaseName;
};

class SplitNamingTest : public SplitHarness, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(SplitNamingTest, NamesThePieces) {
    const NamingCase& c = GetParam();
    std::string folder = dir.File("my.dir");
    platform::MakeFolder(folder);
    page.source = folder + platform::kPathSeparator + c.sourceName;
    page.baseName = c.baseName;
    page.keepExtension = c.keepExtension;
    std::vector<uint8_t> source = MakeSource(600000);
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(OutFiles(), c.pieces);
    StoredRecord r = ParseRecord(ReadOut(c.pieces[0]));
    EXPECT_EQ(r.baseName, c.recordBaseName);
    EXPECT_EQ(r.originalName, c.sourceName);
    EXPECT_EQ(PlainStream(*this, c.pieces), source);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitNamingTest,
    ::testing::Values(
        NamingCase{"KeepsTheExtension", "film.mpg", "part", true, {"part-000.mpg", "part-001.mpg"}, "part"},
        NamingCase{"ExtensionNotAsked", "film.mpg", "part", false, {"part.000", "part.001"}, "part"},
        NamingCase{"SourceWithoutExtension", "film", "part", true, {"part.000", "part.001"}, "part"},
        NamingCase{"DottedBaseName", "film", "movie.cut", false, {"movie-000.cut", "movie-001.cut"}, "movie.cut"},
        NamingCase{"BaseNameEndingInADot", "film", "movie.", false, {"movie..000", "movie..001"}, "movie."}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

TEST_F(SplitLayoutTest, ASourceThatIsNotOneOfThePiecesMayLieBesideThem) {
    // Same folder and base name, but an index the set never reaches.
    page.source = Out("part.009");
    std::vector<uint8_t> source = MakeSource(600000);
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"part.000", "part.001", "part.009"}));
    EXPECT_EQ(ReadWholeFile(page.source), source);
}

// Compressed pieces: whole blocks with their headers, packed lengths
// counted against the piece size.
struct Block {
    uint32_t packed;
    uint32_t unpacked;
    std::vector<uint8_t> bytes;
};

std::vector<Block> BlocksOf(const std::vector<uint8_t>& piece, size_t from) {
    std::vector<Block> blocks;
    size_t at = from;
    while (at < piece.size()) {
        Block b;
        b.packed = Le32(piece, at);
        b.unpacked = Le32(piece, at + 4);
        b.bytes = Slice(piece, at + 8, b.packed);
        at += 8 + b.packed;
        blocks.push_back(std::move(b));
    }
    EXPECT_EQ(at, piece.size());
    return blocks;
}

TEST_F(SplitLayoutTest, CompressedPiecesHoldWholeBlocks) {
    std::vector<uint8_t> source = MakeSource(3000000);
    page.compress = true;
    page.sizeOrCount = "700";  // 716,800-byte pieces
    options.bufferSizeText = "500";  // blocks of 409,600 and 102,400
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    ExpectCompleted(*this);

    const uint64_t pieceSize = 716800;
    std::vector<uint8_t> rebuilt;
    std::vector<uint32_t> unpackedLengths;
    std::vector<std::string> names = OutFiles();
    ASSERT_GE(names.size(), 2u);
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<uint8_t> piece = ReadOut(names[i]);
        size_t from = 0;
        if (i == 0) {
            StoredRecord r = ParseRecord(piece);
            EXPECT_EQ(r.compressed, 1);
            from = r.bytesRead;
        }
        uint64_t packedTotal = 0;
        for (const Block& b : BlocksOf(piece, from)) {
            packedTotal += b.packed;
            unpackedLengths.push_back(b.unpacked);
            std::vector<uint8_t> out(kBlockBytes);
            DecompressResult d = DecompressBlock(b.bytes.data(), b.packed, out.data());
            ASSERT_EQ(d.status, 0);
            ASSERT_EQ(d.length, b.unpacked);
            rebuilt.insert(rebuilt.end(), out.begin(), out.begin() + d.length);
        }
        // Only the packed bytes count, and a block that would reach the
        // piece size starts the next piece.
        EXPECT_LT(packedTotal, pieceSize) << names[i];
    }
    EXPECT_EQ(rebuilt, source);
    std::vector<uint32_t> expected;
    for (size_t left = source.size(); left > 0;) {
        size_t buffer = std::min<size_t>(left, 512000);
        expected.push_back(static_cast<uint32_t>(std::min<size_t>(buffer, kBlockBytes)));
        if (buffer > kBlockBytes) expected.push_back(static_cast<uint32_t>(buffer - kBlockBytes));
        left -= buffer;
    }
    EXPECT_EQ(unpackedLengths, expected);
}

TEST_F(SplitLayoutTest, CompressionAppliesToTheEncryptedBytes) {
    std::vector<uint8_t> source = MakeSource(450000);
    page.compress = true;
    page.encrypt = true;
    page.password = "ab";
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    std::vector<uint8_t> first = ReadOut("part.000");
    StoredRecord r = ParseRecord(first);
    EXPECT_EQ(r.compressed, 1);
    EXPECT_EQ(r.encrypted, 1);
    std::vector<uint8_t> rebuilt;
    for (const std::string& name : OutFiles()) {
        std::vector<uint8_t> piece = ReadOut(name);
        for (const Block& b : BlocksOf(piece, name == "part.000" ? r.bytesRead : 0)) {
            std::vector<uint8_t> out(kBlockBytes);
            DecompressResult d = DecompressBlock(b.bytes.data(), b.packed, out.data());
            ASSERT_EQ(d.status, 0);
            rebuilt.insert(rebuilt.end(), out.begin(), out.begin() + d.length);
        }
    }
    ASSERT_EQ(rebuilt.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        ASSERT_EQ(rebuilt[i], static_cast<uint8_t>(source[i] ^ "ab"[i % 2])) << i;
    }
}

}  // namespace
