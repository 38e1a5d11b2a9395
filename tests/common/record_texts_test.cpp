// The record's texts by their stored lengths: kept up to 16 MiB, skipped
// (and never held) by the readers that show none, refused when the file
// does not hold them, never written longer than a reader accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kLicenseLengthAt = 608;

// A valid 644-byte record image with no texts.
Bytes EmptyRecordImage() {
    FileInfoRecord r;
    InitFileInfo(r);
    SetRecordSignature(r);
    SetFixedText(r.originalName, "clip.mpg");
    r.pieceCount = 2;
    r.originalSize = 1234;
    TempDir dir;
    const std::string path = dir.File("image");
    platform::File out;
    EXPECT_TRUE(out.Open(path, platform::OpenMode::WriteTruncate));
    EXPECT_TRUE(SerializeFileInfo(&out, path, r, true));
    EXPECT_TRUE(out.Close());
    return ReadWholeFile(path);
}

void Put32(Bytes& image, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct TextCase {
    const char* name;
    uint32_t licenseLength;
    bool fileHoldsIt;  // the file is long enough (sparse) for the text
    bool keptOk;       // reading with the texts
    bool skippedOk;    // reading without them
};

class RecordTexts : public ::testing::TestWithParam<TextCase> {};

// The licence text's length word is set to the case's length; the file
// holds that many zero bytes behind it (sparse), then the rest of the record.
TEST_P(RecordTexts, AreKeptOrSkippedByTheirLength) {
    const TextCase& c = GetParam();
    Bytes image = EmptyRecordImage();
    ASSERT_EQ(image.size(), kEmptyRecordLength);
    Put32(image, kLicenseLengthAt, c.licenseLength);
    Put32(image, image.size() - 4, kEmptyRecordLength + c.licenseLength);
    TempDir dir;
    const std::string path = dir.File("set.000");
    const Bytes head(image.begin(), image.begin() + kLicenseLengthAt + 4);
    const Bytes tail(image.begin() + kLicenseLengthAt + 4, image.end());
    WriteWholeFile(path, head);
    const uint64_t tailAt = head.size() + uint64_t{c.licenseLength};
    if (c.fileHoldsIt) {
        std::filesystem::resize_file(path, tailAt);
        std::FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), f), tail.size());
        std::fclose(f);
    }

    for (const ::RecordTexts mode : {::RecordTexts::Keep, ::RecordTexts::Skip}) {
        const bool keep = mode == ::RecordTexts::Keep;
        SCOPED_TRACE(keep ? "kept" : "skipped");
        FileInfoRecord r;
        InitFileInfo(r);
        platform::File in;
        ASSERT_TRUE(in.Open(path, platform::OpenMode::Read));
        const bool ok = SerializeFileInfo(&in, path, r, false, mode);
        EXPECT_EQ(ok, keep ? c.keptOk : c.skippedOk);
        if (ok) {
            EXPECT_EQ(r.pieceCount, 2);
            EXPECT_EQ(r.originalSize, 1234u);
            EXPECT_EQ(r.licenseText.length, keep ? c.licenseLength : 0u);
            EXPECT_EQ(r.licenseText.data == nullptr, !keep);
            uint64_t position = 0;
            ASSERT_TRUE(in.QueryPosition(position));
            EXPECT_EQ(position, tailAt + tail.size());  // at the first stream byte
        } else {
            EXPECT_EQ(r.pieceCount, -1);
        }
        FreeFileInfo(r);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordTexts,
    ::testing::Values(TextCase{"Small", 300, true, true, true},
                      TextCase{"AtTheLimit", kMaxRecordTextBytes, true, true, true},
                      TextCase{"OneOverTheLimit", kMaxRecordTextBytes + 1, true, false, true},
                      // What a hostile first piece claims: 4 GiB, nearly all of it a hole.
                      TextCase{"FourGibibytes", 0xFFFFF000u, true, false, true},
                      TextCase{"LongerThanTheFile", 300, false, false, false},
                      TextCase{"FourGibibytesLongerThanTheFile", 0xFFFFF000u, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordTextsWritten, NoneLongerThanAReaderAccepts) {
    TempDir dir;
    const std::string path = dir.File("set.000");
    for (const uint32_t length : {kMaxRecordTextBytes, kMaxRecordTextBytes + 1}) {
        FileInfoRecord r;
        InitFileInfo(r);
        SetRecordSignature(r);
        r.pieceCount = 1;
        const std::vector<char> text(length, 'x');
        r.commentText.Assign(text.data(), length);
        platform::File out;
        ASSERT_TRUE(out.Open(path, platform::OpenMode::WriteTruncate));
        const bool written = SerializeFileInfo(&out, path, r, true);
        ASSERT_TRUE(out.Close());
        EXPECT_EQ(written, length <= kMaxRecordTextBytes) << length;
        EXPECT_EQ(std::filesystem::file_size(path), written ? kEmptyRecordLength + length : 0u) << length;
        FreeFileInfo(r);
    }
}

}  // namespace
