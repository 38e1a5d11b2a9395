// The split never loses the source: a piece name that is the source by
// another spelling or through a link, a source that is not a plain file,
// and a source that changes under the split are all refused, and the
// source stays as it was (also with "delete the source" set).
#include <filesystem>
#include <functional>

#include "engine/messages.h"
#include "engine/split/split_plan.h"
#include "platform/file_identity.h"
#include "tests/engine/split/split_test_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

struct SafetyCase {
    const char* name;
    // Returns false when the platform cannot build the case.
    std::function<bool(SplitHarness&)> arrange;
    const char* text;
    JobOutcome outcome = JobOutcome::RefusedInput;
};

// The source sits in the destination folder under the name of piece `piece`;
// the folder is then given in another spelling.
bool SourceAsPiece(SplitHarness& h, const char* piece, const std::string& folderSpelling) {
    h.page.source = h.Out(piece);
    h.MakeSource(1300000);
    h.page.destination = folderSpelling;
    return true;
}

std::string Sep() { return std::string(1, platform::kPathSeparator); }

bool MakeFifoSource(SplitHarness& h) {
#ifdef _WIN32
    (void)h;
    return false;
#else
    h.page.source = h.dir.File("fifo");
    return ::mkfifo(h.page.source.c_str(), 0600) == 0;
#endif
}

const SafetyCase kCases[] = {
    {"FolderThroughItsParent",
     [](SplitHarness& h) {
         platform::MakeFolder(h.Out("sub"));
         return SourceAsPiece(h, "part.001", h.page.destination + Sep() + "sub" + Sep() + "..");
     },
     msg::kPieceIsSource},
    {"FolderThroughALink",
     [](SplitHarness& h) {
         std::error_code ec;
         fs::create_directory_symlink(h.page.destination, h.dir.File("alias"), ec);
         return !ec && SourceAsPiece(h, "part.002", h.dir.File("alias"));
     },
     msg::kPieceIsSource},
    {"HardLinkAtALaterPiece",
     [](SplitHarness& h) {
         h.MakeSource(1300000);
         std::error_code ec;
         fs::create_hard_link(h.page.source, h.Out("part.001"), ec);
         return !ec;
     },
     msg::kPieceIsSource},
    {"SymbolicLinkAtAPieceToTheSource",
     [](SplitHarness& h) {
         h.MakeSource(1300000);
         std::error_code ec;
         fs::create_symlink(h.page.source, h.Out("part.002"), ec);
         return !ec;
     },
     msg::kPieceIsLink},
    {"SourceIsAFolder",
     [](SplitHarness& h) {
         h.page.source = h.dir.File("folder");
         return platform::MakeFolder(h.page.source);
     },
     msg::kSourceNotRegular},
    {"SourceIsAPipeWithoutWriter", MakeFifoSource, msg::kSourceNotRegular},
    {"SourceIsADevice",
     [](SplitHarness& h) {
#ifdef _WIN32
         h.page.source = "NUL";
#else
         h.page.source = "/dev/zero";
#endif
         return true;
     },
     msg::kSourceNotRegular},
    {"SourceReplacedBeforeItIsOpened",
     [](SplitHarness& h) {
         h.MakeSource(1300000);
         h.options.crcChecksEnabled = true;
         h.OnRemovableMedia(true);
         // While the checksum starts: another file of the same size takes the name.
         h.progress.onStatus = [&h](const std::string& text) {
             if (text != msg::kStatusInitializing) return;
             WriteWholeFile(h.dir.File("other"), SampleBytes(1300000, 99));
             fs::rename(h.dir.File("other"), h.page.source);
         };
         return true;
     },
     msg::kSourceChanged, JobOutcome::ReadFailed},
    {"SourceReplacedBeforeTheChecksummedCopy",
     [](SplitHarness& h) {
         h.MakeSource(1300000);
         h.options.crcChecksEnabled = true;
         // As the bar is set to its start, before the source is opened.
         h.progress.onPosition = [&h, replaced = false](uint32_t) mutable {
             if (replaced) return;
             replaced = true;
             WriteWholeFile(h.dir.File("other"), SampleBytes(1300000, 99));
             fs::rename(h.dir.File("other"), h.page.source);
         };
         return true;
     },
     msg::kSourceChanged, JobOutcome::ReadFailed},
    {"SourceGrowsDuringTheSplit",
     [](SplitHarness& h) {
         h.MakeSource(1300000);
         h.progress.onPosition = [&h](uint32_t position) {
             if (position == 0 || fs::file_size(h.page.source) != 1300000) return;
             std::vector<uint8_t> bytes = ReadWholeFile(h.page.source);
             bytes.resize(1400000, 0x55);
             WriteWholeFile(h.page.source, bytes);
         };
         return true;
     },
     msg::kSourceChanged, JobOutcome::ReadFailed},
    {"SourceShrinksDuringTheSplit",
     [](SplitHarness& h) {
         h.MakeSource(1300000);
         h.progress.onPosition = [&h](uint32_t position) {
             if (position == 0 || fs::file_size(h.page.source) != 1300000) return;
             fs::resize_file(h.page.source, 1000000);
         };
         return true;
     },
     msg::kSourceChanged, JobOutcome::ReadFailed},
};

class SplitSafetyTest : public SplitHarness, public ::testing::WithParamInterface<SafetyCase> {};

TEST_P(SplitSafetyTest, RefusesAndKeepsTheSource) {
    const SafetyCase& c = GetParam();
    options.deleteSourceAfterSplit = true;
    if (!c.arrange(*this)) GTEST_SKIP() << "not possible on this platform";
    const platform::FileKind kindBefore = platform::QueryFileKind(page.source, false);
    std::vector<uint8_t> before;
    if (kindBefore == platform::FileKind::Regular) before = ReadWholeFile(page.source);

    EXPECT_EQ(Run(), c.outcome);

    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(prompter.Last().caption, msg::kError);
    EXPECT_EQ(prompter.Last().style, kStyleOk | kIconError);
    EXPECT_NE(progress.status, msg::kStatusComplete);
    EXPECT_EQ(platform::QueryFileKind(page.source, false), kindBefore);
    // The bytes as they were when the split ended (a case may have changed them).
    if (kindBefore == platform::FileKind::Regular && !progress.onPosition && !progress.onStatus) {
        EXPECT_TRUE(ReadWholeFile(page.source) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SplitSafetyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SafetyCase>& info) { return info.param.name; });

// A link at a piece name that points outside: the file outside is not
// written through.
TEST_F(SplitHarness, NeverWritesThroughALinkAtAPieceName) {
    MakeSource(1300000);
    const std::string outside = dir.File("outside.txt");
    WriteWholeFile(outside, {1, 2, 3});
    std::error_code ec;
    std::filesystem::create_symlink(outside, Out("part.001"), ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";

    EXPECT_EQ(Run(), JobOutcome::RefusedInput);
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kPieceIsLink});
    EXPECT_EQ(ReadWholeFile(outside), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace

namespace {

SplitPlan CompressedPlan(uint64_t sourceSize, uint64_t pieceSize) {
    SplitPlan plan;
    plan.compress = true;
    plan.bufferBytes = 409600;
    plan.sourceSize = sourceSize;
    plan.pieceSize = pieceSize;
    plan.pieceCount = static_cast<int32_t>(PieceCountForSize(sourceSize, pieceSize));
    return plan;
}

// 1,001 blocks into 10 MB pieces can never make 1,000 pieces: the names
// stay three-digit, and a base path that fits them is taken.
TEST(CompressedPieceNames, CountOnlyThePiecesThatCanExist) {
    const SplitPlan plan = CompressedPlan(uint64_t{1001} * 409600, 10 * 1048576);
    EXPECT_LT(LargestPieceIndex(plan), 1000u);
    EXPECT_GE(LargestPieceIndex(plan), static_cast<uint64_t>(plan.pieceCount));
}

// Data that does not compress, in pieces just over a buffer: the bound
// holds for what a real split writes.
TEST_F(SplitHarness, CompressedSetsStayWithinTheCountedPieces) {
    MakeSource(3000000, 77);
    page.compress = true;
    page.sizeOrCount = "401";  // 410,624 bytes: one block a piece at most
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    const SplitPlan plan = CompressedPlan(3000000, 401 * 1024);
    const std::vector<std::string> pieces = OutFiles();
    ASSERT_FALSE(pieces.empty());
    EXPECT_LE(pieces.size() - 1, LargestPieceIndex(plan));
    EXPECT_GE(pieces.size(), 7u);  // 8 blocks, some of them alone in a piece
}

}  // namespace
