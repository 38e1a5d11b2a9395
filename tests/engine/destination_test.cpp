#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/destination.h"
#include "engine/messages.h"
#include "platform/platform.h"
#include "tests/support/fake_views.h"
#include "tests/support/temp_dir.h"

namespace {

const char kSep = platform::kPathSeparator;

platform::PathKind Kind(const std::string& path) { return platform::QueryPathKind(path); }

class EnsureDestinationFolderTest : public ::testing::Test {
protected:
    TempDir dir;
    FakePrompter prompter;
};

TEST_F(EnsureDestinationFolderTest, AnExistingFolderPassesSilently) {
    std::string folder = dir.Path();
    EXPECT_TRUE(EnsureDestinationFolder(prompter, folder));
    EXPECT_EQ(folder, dir.Path());
    EXPECT_TRUE(prompter.messages.empty());

    std::string withSeparator = dir.Path() + kSep;
    EXPECT_TRUE(EnsureDestinationFolder(prompter, withSeparator));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(EnsureDestinationFolderTest, AFileIsRefused) {
    std::string folder = dir.File("file");
    WriteWholeFile(folder, {1, 2, 3});
    for (std::string candidate : {folder, folder + kSep}) {
        prompter.messages.clear();
        EXPECT_FALSE(EnsureDestinationFolder(prompter, candidate));
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.Last().text, msg::kBadDestination);
        EXPECT_EQ(prompter.Last().caption, msg::kError);
        EXPECT_EQ(prompter.Last().style, kStyleOk | kIconError);
    }
    EXPECT_EQ(ReadWholeFile(folder).size(), 3u);
}

TEST_F(EnsureDestinationFolderTest, DecliningCreationCreatesNothing) {
    std::string folder = dir.File("new");
    prompter.answers = {Answer::No};
    EXPECT_FALSE(EnsureDestinationFolder(prompter, folder));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.Last().text, msg::kCreateDestination);
    EXPECT_EQ(prompter.Last().caption, msg::kError);
    EXPECT_EQ(prompter.Last().style, static_cast<unsigned>(kStyleYesNo));
    EXPECT_EQ(Kind(folder), platform::PathKind::Missing);
    EXPECT_EQ(folder, dir.File("new"));
}

TEST_F(EnsureDestinationFolderTest, YesCreatesEveryMissingLevelAndAddsASeparator) {
    std::string folder = dir.File("out") + kSep + "2007" + kSep + "may";
    prompter.answers = {Answer::Yes};
    EXPECT_TRUE(EnsureDestinationFolder(prompter, folder));
    EXPECT_EQ(folder, dir.File("out") + kSep + "2007" + kSep + "may" + kSep);
    EXPECT_EQ(Kind(dir.File("out")), platform::PathKind::Folder);
    EXPECT_EQ(Kind(dir.File("out") + kSep + "2007"), platform::PathKind::Folder);
    EXPECT_EQ(Kind(dir.File("out") + kSep + "2007" + kSep + "may"), platform::PathKind::Folder);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.Last().text, msg::kCreateDestination);
}

TEST_F(EnsureDestinationFolderTest, YesStopsAtAPrefixThatIsAFile) {
    WriteWholeFile(dir.File("2007"), {9});
    std::string folder = dir.File("2007") + kSep + "may";
    prompter.answers = {Answer::Yes};
    EXPECT_FALSE(EnsureDestinationFolder(prompter, folder));
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, msg::kCreateDestination);
    EXPECT_EQ(prompter.messages[1].text, msg::kBadDestination);
    EXPECT_EQ(prompter.messages[1].style, kStyleOk | kIconError);
    EXPECT_EQ(Kind(dir.File("2007")), platform::PathKind::File);
}

// Free space reported by the test seam, with the amounts that were asked.
class CheckPieceSpaceTest : public ::testing::Test {
protected:
    TempDir dir;
    FakePrompter prompter;
    std::vector<std::string> foldersAsked;
    uint64_t freeBytes = 0;
    bool queryWorks = true;

    void SetUp() override {
        platform::SetFreeSpaceOverrideForTesting([this](const std::string& folder, uint64_t& bytes) {
            foldersAsked.push_back(folder);
            bytes = freeBytes;
            return queryWorks;
        });
    }
    void TearDown() override { platform::SetFreeSpaceOverrideForTesting(nullptr); }

    // Piece k passes with one byte more than `amount` free, not with `amount`.
    void ExpectAmount(int k, uint64_t t, uint64_t p, uint64_t amount) {
        FakePrompter quiet;
        freeBytes = amount;
        EXPECT_FALSE(CheckPieceSpace(dir.File("p"), k, t, p, quiet)) << "piece " << k;
        freeBytes = amount + 1;
        EXPECT_TRUE(CheckPieceSpace(dir.File("p"), k, t, p, quiet)) << "piece " << k;
    }
};

TEST_F(CheckPieceSpaceTest, NeedsThePieceSizeExceptForTheLastPieces) {
    const uint64_t t = 3000000, p = 1382400;
    ExpectAmount(0, t, p, 1382400);
    ExpectAmount(1, t, p, 1382400);
    ExpectAmount(2, t, p, 235200);
    // The empty piece after an exact fit needs nothing: one free byte does.
    ExpectAmount(2, 2 * p, p, 0);
    ExpectAmount(5, 2 * p, p, 0);
    // Huge indexes and sizes do not wrap around.
    ExpectAmount(INT32_MAX, UINT64_MAX, UINT64_MAX / 2, 0);
    ExpectAmount(1, UINT64_MAX, UINT64_MAX / 2, UINT64_MAX / 2);
}

TEST_F(CheckPieceSpaceTest, AsksAboutTheFolderThatHoldsThePiece) {
    freeBytes = 10;
    EXPECT_TRUE(CheckPieceSpace(dir.File("part.000"), 0, 5, 5, prompter));
    ASSERT_EQ(foldersAsked.size(), 1u);
    EXPECT_EQ(foldersAsked[0], dir.Path());
}

TEST_F(CheckPieceSpaceTest, RepeatsTheQuestionWhileSpaceIsShort) {
    freeBytes = 100;
    int asked = 0;
    prompter.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    prompter.onMessage = [&](const RecordedMessage&) {
        if (++asked == 3) freeBytes = 1000;  // the third answer comes with a new disk
    };
    EXPECT_TRUE(CheckPieceSpace(dir.File("part.000"), 0, 500, 500, prompter));
    ASSERT_EQ(prompter.messages.size(), 3u);
    for (const RecordedMessage& m : prompter.messages) {
        EXPECT_EQ(m.text, msg::kInsertDisk);
        EXPECT_EQ(m.caption, msg::kError);
        EXPECT_EQ(m.style, static_cast<unsigned>(kStyleYesNo));
    }
}

TEST_F(CheckPieceSpaceTest, NoGivesUpAndAFailedQueryCountsAsNoSpace) {
    queryWorks = false;
    freeBytes = UINT64_MAX;
    EXPECT_FALSE(CheckPieceSpace(dir.File("part.000"), 0, 1, 1, prompter));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.Last().text, msg::kInsertDisk);
}

TEST(HasFreeSpace, AsksTheRealVolume) {
    TempDir dir;
    EXPECT_TRUE(HasFreeSpace(dir.File("piece"), 0));
    EXPECT_FALSE(HasFreeSpace(dir.File("piece"), UINT64_MAX));
    EXPECT_FALSE(HasFreeSpace(dir.File("missing") + kSep + "deeper" + kSep + "piece", 0));
}

}  // namespace
