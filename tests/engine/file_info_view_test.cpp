// The file information box: six lines from the record of a first piece, or
// the reason there are none.
#include "engine/file_info_view.h"
#include "tests/engine/join/join_fixture.h"

namespace {

class FileInfoView : public ::testing::Test {
protected:
    PieceSet Write(const std::string& folder, const PieceSetPlan& plan) {
        platform::MakeFolder(folder);
        PieceSet set = WritePieceSet(folder, plan);
        page.source = set.First();
        return set;
    }
    FileInfoResult View() { return ViewFileInformation(page, prompter); }

    TempDir dir;
    FakeJoinPage page;
    FakePrompter prompter;
};

TEST_F(FileInfoView, ShowsTheSixLines) {
    PieceSetPlan plan;
    plan.data = SampleBytes(1572864, 51);  // 1.5 MiB
    plan.baseName = "name";
    plan.firstPieceName = "name.000";
    plan.originalName = "holiday.avi";
    plan.compressed = true;
    plan.crc = true;
    Write(dir.Path(), plan);
    page.fileInformation = "before";

    EXPECT_EQ(View(), FileInfoResult::Shown);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(page.fileInformation,
              "Base filename:\t\tname\n"
              "Output filename:\tholiday.avi\n"
              "Total size:\t\t1 MBs\n"
              "Encrypted?\t\tNo\n"
              "Compressed?\t\tYes\n"
              "CRC check?\t\tYes\n");
}

// Names a first piece may carry: shown, but no control character of theirs
// reaches the box as it is; the stand-in a join writes follows.
TEST_F(FileInfoView, ControlCharactersInTheNamesAreShownEscaped) {
    PieceSetPlan plan;
    plan.data = SampleBytes(1000, 52);
    plan.baseName = "base\x1b[2J\x07";
    plan.originalName = "two\nlines\x7f\t.bin";
    Write(dir.Path(), plan);

    EXPECT_EQ(View(), FileInfoResult::Shown);
    EXPECT_EQ(page.fileInformation,
              "Base filename:\t\tbase\\x1B[2J\\x07\n"
              "Output filename:\ttwo\\x0Alines\\x7F\\x09.bin\n"
              "Joined as:\t\ttwo_lines__.bin\n"
              "Total size:\t\t0 MBs\n"
              "Encrypted?\t\tNo\n"
              "Compressed?\t\tNo\n"
              "CRC check?\t\tNo\n");
}

TEST(FileInfoText, SizeIsWholeMegabytesAsASigned32BitNumber) {
    struct Case {
        uint64_t size;
        const char* shown;
    } cases[] = {{0, "0"},
                 {1048575, "0"},
                 {1048576, "1"},
                 {uint64_t{2147483647} * 1048576, "2147483647"},
                 {uint64_t{2147483648} * 1048576, "-2147483648"},
                 {uint64_t{4294967296} * 1048576 + 5 * 1048576, "5"}};
    for (const Case& c : cases) {
        FileInfoRecord record;
        InitFileInfo(record);
        record.originalSize = c.size;
        record.encrypted = 1;
        record.crcEnabled = 0;  // set by InitFileInfo
        const std::string text = BuildFileInfoText(record);
        EXPECT_NE(text.find(std::string("Total size:\t\t") + c.shown + " MBs\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Encrypted?\t\tYes\nCompressed?\t\tNo\nCRC check?\t\tNo\n"), std::string::npos);
        FreeFileInfo(record);
    }
}

// A strong set records a random checksum for older readers; the line says
// what really protects it, whatever the record claims of a CRC.
TEST(FileInfoText, CrcLineSaysWhatChecksTheContent) {
    struct Case {
        uint8_t encrypted, cipherKind, crcEnabled;
        const char* shown;
    } cases[] = {{1, kCipherStrong, 1, "Yes (authenticated)"},
                 {1, kCipherStrong, 0, "Yes (authenticated)"},
                 {0, kCipherStrong, 1, "Yes"},  // not encrypted: the kind means nothing
                 {1, kCipherXor, 1, "Yes"},
                 {1, kCipherBlowfish, 0, "No"},
                 {0, kCipherXor, 0, "No"}};
    for (const Case& c : cases) {
        FileInfoRecord record;
        InitFileInfo(record);
        record.encrypted = c.encrypted;
        record.cipherKind = c.cipherKind;
        record.crcEnabled = c.crcEnabled;
        const std::string text = BuildFileInfoText(record);
        EXPECT_NE(text.find(std::string("\nCRC check?\t\t") + c.shown + "\n"), std::string::npos)
            << int(c.encrypted) << " " << int(c.cipherKind) << " " << int(c.crcEnabled) << ": " << text;
        FreeFileInfo(record);
    }
}

TEST_F(FileInfoView, SmallSetShowsZeroMegabytes) {
    PieceSetPlan plan;
    plan.data = SampleBytes(1048575, 52);
    Write(dir.Path(), plan);
    View();
    EXPECT_NE(page.fileInformation.find("Total size:\t\t0 MBs\n"), std::string::npos);
}

TEST_F(FileInfoView, FilesWithoutARecordAtTheStartCannotBeDescribed) {
    PieceSetPlan plan;
    plan.data = SampleBytes(3000, 53);
    plan.pieceBytes = 1000;
    const PieceSet set = Write(dir.Path(), plan);
    // A later piece, and a self-joining executable (record at its end).
    const std::string exe = dir.File("set.000.exe");
    std::vector<uint8_t> image = SampleBytes(4000, 54);
    const std::vector<uint8_t> first = ReadWholeFile(set.First());
    image.insert(image.end(), first.begin() + set.recordLength, first.end());
    image.insert(image.end(), first.begin(), first.begin() + set.recordLength);
    WriteWholeFile(exe, image);

    for (const std::string& path : {set.pieces[1], exe}) {
        SCOPED_TRACE(path);
        page.source = path;
        page.fileInformation = "before";
        EXPECT_EQ(View(), FileInfoResult::Unavailable);
        EXPECT_EQ(page.fileInformation, msg::kFileInfoUnavailable);
        EXPECT_TRUE(prompter.messages.empty());
    }
}

TEST_F(FileInfoView, RenamedFirstPieceLeavesTheBoxAlone) {
    PieceSetPlan plan;
    plan.data = SampleBytes(3000, 55);
    plan.firstPieceName = "renamed.bin";
    Write(dir.Path(), plan);
    page.fileInformation = "before";
    EXPECT_EQ(View(), FileInfoResult::NotAFirstPiece);
    EXPECT_EQ(page.fileInformation, "before");
    EXPECT_EQ(page.fileInformationWrites, 0);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(FileInfoView, FolderNamedLikeAPieceIsEnough) {
    for (const char* folder : {"old.000", "old-000"}) {
        PieceSetPlan plan;
        plan.data = SampleBytes(3000, 56);
        plan.firstPieceName = "renamed.bin";
        Write(dir.File(folder), plan);
        page.fileInformation.clear();
        EXPECT_EQ(View(), FileInfoResult::Shown) << folder;
        EXPECT_EQ(page.fileInformation.rfind("Base filename:\t\tset\n", 0), 0u) << folder;
    }
}

TEST_F(FileInfoView, MissingOrEmptySourceIsReported) {
    WriteWholeFile(dir.File("empty.000"), {});
    for (const std::string& path : {std::string(), dir.File("absent.000"), dir.File("empty.000")}) {
        SCOPED_TRACE(path);
        page.source = path;
        page.fileInformation = "before";
        prompter.messages.clear();
        EXPECT_EQ(View(), FileInfoResult::Refused);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, msg::kSourceFilesNotFound);
        EXPECT_EQ(prompter.messages[0].caption, msg::kError);
        EXPECT_EQ(prompter.messages[0].style, unsigned{kStyleOk | kIconError});
        EXPECT_EQ(page.fileInformation, "before");
    }
}

TEST_F(FileInfoView, PathOver259IsRefusedNotCut) {
    page.source = dir.File(std::string(260, 'x'));
    page.fileInformation = "before";
    EXPECT_EQ(View(), FileInfoResult::Refused);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, msg::kJoinSourceTooLong);
    EXPECT_EQ(page.fileInformation, "before");
}

}  // namespace
