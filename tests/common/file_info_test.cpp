#include "common/file_info.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/platform_seams.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::File;
using platform::OpenMode;
using Bytes = std::vector<uint8_t>;

void Put(Bytes& image, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(Bytes& image, size_t offset, const std::string& text) {
    std::memcpy(image.data() + offset, text.data(), text.size());
}

uint32_t Get32(const Bytes& image, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t{image[offset + i]} << (8 * i);
    return value;
}

// -1 when equal, else the first offset where they differ.
long FirstDifference(const Bytes& a, const Bytes& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void SetText(CountedText& text, const std::string& value) {
    text.Assign(value.data(), static_cast<uint32_t>(value.size()));
}

// The record with texts of 10, 5, 0, 0 and 3 bytes. The single-byte flags
// get distinct values (not just 0/1) so that two swapped fields show.
FileInfoRecord ExampleRecord() {
    FileInfoRecord r;
    InitFileInfo(r);
    SetFixedText(r.baseName, "movie");
    r.pieceCount = 0x0A0B0C0D;
    r.dataStart = 0x1122334455667788ull;
    r.originalSize = 0x8877665544332211ull;
    r.encrypted = 0x21;
    SetRecordSignature(r);
    SetFixedText(r.originalName, "clip.mpg");
    r.originalCrc = 0xDEADBEEFu;
    r.crcEnabled = 0x22;
    r.cipherKind = 0x23;
    r.reservedByte = 0x99;  // never stored: written as 0
    r.overwriteExisting = 0x24;
    r.compressed = 0x25;
    r.licenseEnabled = 0x31323334;
    r.commentEnabled = 0x41424344;
    r.silentJoin = 0x51525354;
    r.autorunEnabled = 0x61626364;
    SetText(r.licenseText, "0123456789");
    SetText(r.licenseTitle, "Title");
    SetText(r.autorunCommand, "run");
    return r;
}

// ExampleRecord() as stored, built by hand from the layout.
Bytes ExampleImage() {
    Bytes image(662, 0);
    image[0] = 3;
    image[1] = 1;
    PutText(image, 2, "movie");
    Put(image, 263, 0x0A0B0C0D, 4);
    Put(image, 267, 0x1122334455667788ull, 8);
    Put(image, 275, 0x8877665544332211ull, 8);
    image[283] = 0x21;
    PutText(image, 284, "KMR-Splitter-Quil's-Tools");
    PutText(image, 334, "clip.mpg");
    Put(image, 595, 0xDEADBEEFu, 4);
    image[599] = 0x22;
    image[600] = 0x23;
    image[601] = 0;
    image[602] = 0x24;
    image[603] = 0x25;
    Put(image, 604, 0x31323334, 4);
    Put(image, 608, 10, 4);
    PutText(image, 612, "0123456789");
    Put(image, 622, 5, 4);
    PutText(image, 626, "Title");
    Put(image, 631, 0x41424344, 4);
    Put(image, 635, 0, 4);
    Put(image, 639, 0, 4);
    Put(image, 643, 0x51525354, 4);
    Put(image, 647, 0x61626364, 4);
    Put(image, 651, 3, 4);
    PutText(image, 655, "run");
    Put(image, 658, 662, 4);
    return image;
}

// The record as stored. Two records hold the same fields exactly when their
// images agree: a field the walk gains is compared without a line here.
Bytes ImageOf(FileInfoRecord& r) {
    TempDir dir;
    const std::string path = dir.File("image.000");
    File out;
    EXPECT_TRUE(out.Open(path, OpenMode::WriteTruncate));
    EXPECT_TRUE(SerializeFileInfo(&out, "", r, true));
    EXPECT_TRUE(out.Close());
    return ReadWholeFile(path);
}

void ExpectSameFields(FileInfoRecord& a, FileInfoRecord& b) {
    const Bytes imageA = ImageOf(a);
    const Bytes imageB = ImageOf(b);
    EXPECT_EQ(FirstDifference(imageA, imageB), -1) << "first differing offset of the stored images";
}

void ExpectNoTexts(const FileInfoRecord& r) {
    EXPECT_FALSE(r.licenseText.data);
    EXPECT_FALSE(r.licenseTitle.data);
    EXPECT_FALSE(r.commentText.data);
    EXPECT_FALSE(r.commentTitle.data);
    EXPECT_FALSE(r.autorunCommand.data);
}

class FileInfoTest : public ::testing::Test {
protected:
    // The record written through an open file, as stored.
    Bytes Stored(FileInfoRecord& r) {
        const std::string path = m_dir.File("written.000");
        File out;
        EXPECT_TRUE(out.Open(path, OpenMode::WriteTruncate));
        EXPECT_TRUE(SerializeFileInfo(&out, "", r, true));
        EXPECT_TRUE(out.Close());
        return ReadWholeFile(path);
    }

    // Reads a record from the start of a file holding `bytes`; `position`
    // is where the file stands afterwards.
    bool ReadAtStart(const Bytes& bytes, FileInfoRecord& r, uint64_t& position) {
        const std::string path = m_dir.File("read.000");
        WriteWholeFile(path, bytes);
        InitFileInfo(r);
        File in;
        EXPECT_TRUE(in.Open(path, OpenMode::Read));
        bool ok = SerializeFileInfo(&in, "", r, false);
        EXPECT_TRUE(in.QueryPosition(position));
        return ok;
    }

    bool ReadFromEnd(const Bytes& bytes, FileInfoRecord& r) {
        const std::string path = m_dir.File("set.exe");
        WriteWholeFile(path, bytes);
        InitFileInfo(r);
        return SerializeFileInfo(nullptr, path, r, false);
    }

    TempDir m_dir;
};

TEST_F(FileInfoTest, RecordWithoutTextsIs644BytesEndingInItsLength) {
    FileInfoRecord r;
    InitFileInfo(r);
    SetRecordSignature(r);
    r.pieceCount = 1;
    Bytes expected(644, 0);
    expected[0] = 3;
    expected[1] = 1;
    expected[263] = 1;
    PutText(expected, 284, "KMR-Splitter-Quil's-Tools");
    expected[599] = 1;  // crcEnabled as InitFileInfo leaves it
    expected[640] = 0x84;
    expected[641] = 0x02;

    const Bytes stored = Stored(r);
    EXPECT_EQ(FirstDifference(stored, expected), -1);
    EXPECT_EQ(r.recordLength, 644u);
    ASSERT_EQ(stored.size(), 644u);
    EXPECT_EQ(Get32(stored, 640), 644u);
}

TEST_F(FileInfoTest, StoredLayoutOfTheExampleRecord) {
    FileInfoRecord r = ExampleRecord();
    const Bytes stored = Stored(r);
    EXPECT_EQ(stored.size(), 662u);
    EXPECT_EQ(FirstDifference(stored, ExampleImage()), -1) << "first differing offset";
    EXPECT_EQ(r.recordLength, 662u);
    EXPECT_EQ(Get32(stored, 622), 5u);
    EXPECT_EQ(Get32(stored, 631), 0x41424344u);
}

TEST_F(FileInfoTest, ReadingRestoresTheFieldsAndStopsAtTheFirstStreamByte) {
    FileInfoRecord written = ExampleRecord();
    const Bytes stored = Stored(written);
    const Bytes stream = {'S', 'T', 'R'};

    const std::string path = m_dir.File("set.000");
    WriteWholeFile(path, Concat(stored, stream));
    FileInfoRecord read;
    InitFileInfo(read);
    File in;
    ASSERT_TRUE(in.Open(path, OpenMode::Read));
    ASSERT_TRUE(SerializeFileInfo(&in, "", read, false));
    ExpectSameFields(read, written);
    EXPECT_EQ(read.reservedByte, 0);
    uint64_t position = 0;
    ASSERT_TRUE(in.QueryPosition(position));
    EXPECT_EQ(position, read.recordLength);
    uint8_t first = 0;
    ASSERT_EQ(in.Read(&first, 1), 1u);
    EXPECT_EQ(first, 'S');
}

TEST_F(FileInfoTest, LongTextsRoundTrip) {
    FileInfoRecord written = ExampleRecord();
    const Bytes big = SampleBytes(200'000, 11);  // more than one read piece
    written.commentText.Assign(reinterpret_cast<const char*>(big.data()), static_cast<uint32_t>(big.size()));
    SetText(written.commentTitle, std::string("with\0zero", 9));
    const Bytes stored = Stored(written);
    EXPECT_EQ(stored.size(), 662u + big.size() + 9);

    FileInfoRecord read;
    uint64_t position = 0;
    ASSERT_TRUE(ReadAtStart(stored, read, position));
    ExpectSameFields(read, written);
    EXPECT_EQ(read.commentText.data[read.commentText.length], '\0');
    EXPECT_EQ(position, stored.size());
}

TEST_F(FileInfoTest, SelfJoiningExecutableIsReadFromItsEnd) {
    const std::string exe = m_dir.File("set.exe");
    const Bytes stubAndStream = SampleBytes(5000, 12);
    WriteWholeFile(exe, stubAndStream);
    FileInfoRecord written = ExampleRecord();
    ASSERT_TRUE(SerializeFileInfo(nullptr, exe, written, true));
    const Bytes whole = ReadWholeFile(exe);
    EXPECT_EQ(FirstDifference(whole, Concat(stubAndStream, ExampleImage())), -1);

    FileInfoRecord read;
    InitFileInfo(read);
    ASSERT_TRUE(SerializeFileInfo(nullptr, exe, read, false));
    ExpectSameFields(read, written);

    // From the start, the same file is the stub's bytes, not a record.
    uint64_t position = 0;
    EXPECT_FALSE(ReadAtStart(whole, read, position));
    EXPECT_EQ(read.pieceCount, -1);
}

struct SignatureCase {
    const char* name;
    size_t offset;
    char value;
    bool accepted;
};

class FileInfoSignature : public FileInfoTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(FileInfoSignature, ComparedOverItsFirst26Bytes) {
    const SignatureCase& c = GetParam();
    FileInfoRecord written = ExampleRecord();
    Bytes stored = Stored(written);
    stored[c.offset] = static_cast<uint8_t>(c.value);

    FileInfoRecord read;
    uint64_t position = 0;
    EXPECT_EQ(ReadAtStart(stored, read, position), c.accepted);
    if (c.accepted) return;
    EXPECT_EQ(read.pieceCount, -1);
    EXPECT_EQ(position, 334u) << "the walk goes no further than the signature";
    ExpectNoTexts(read);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileInfoSignature,
                         ::testing::Values(SignatureCase{"FirstCharacter", 284, 'k', false},
                                           SignatureCase{"LastCharacter", 308, 'S', false},
                                           SignatureCase{"TerminatorNotZero", 309, 'X', false},
                                           SignatureCase{"PaddingIsNotCompared", 310, 'X', true},
                                           SignatureCase{"LastPaddingByte", 333, 'X', true}),
                         [](const ::testing::TestParamInfo<SignatureCase>& info) { return info.param.name; });

TEST_F(FileInfoTest, PieceCountMustBePositive) {
    for (int32_t count : {0, -1, -5, INT32_MIN}) {
        FileInfoRecord written = ExampleRecord();
        written.pieceCount = count;
        const Bytes stored = Stored(written);
        FileInfoRecord read;
        uint64_t position = 0;
        EXPECT_FALSE(ReadAtStart(stored, read, position)) << count;
        EXPECT_EQ(read.pieceCount, -1) << count;
    }
}

TEST_F(FileInfoTest, OtherFilesFailAtTheSignature) {
    FileInfoRecord written = ExampleRecord();
    const Bytes record = Stored(written);
    const Bytes stream = SampleBytes(5000, 13);
    // A middle piece is pure stream; an arbitrary file is anything, here a
    // record that does not start at the beginning.
    for (const Bytes& other : {stream, Concat(Bytes{0}, record)}) {
        FileInfoRecord read;
        uint64_t position = 0;
        EXPECT_FALSE(ReadAtStart(other, read, position));
        EXPECT_EQ(read.pieceCount, -1);
        EXPECT_EQ(position, 334u);
        ExpectNoTexts(read);
    }
}

TEST_F(FileInfoTest, TruncatedRecordsAreRefusedAndKeepTheTextsRead) {
    FileInfoRecord written = ExampleRecord();
    const Bytes stored = Stored(written);
    for (size_t cut : {0, 1, 2, 262, 283, 300, 333, 334, 500, 600, 607, 608, 610, 612, 615, 621, 622, 625, 626, 630,
                       631, 634, 643, 650, 655, 657, 658, 661}) {
        FileInfoRecord read;
        uint64_t position = 0;
        EXPECT_FALSE(ReadAtStart(Bytes(stored.begin(), stored.begin() + cut), read, position)) << cut;
        EXPECT_EQ(read.pieceCount, -1) << cut;
        EXPECT_EQ(read.licenseText.Str(), cut >= 622 ? "0123456789" : "") << cut;
        EXPECT_EQ(read.licenseTitle.Str(), cut >= 631 ? "Title" : "") << cut;
        EXPECT_EQ(read.autorunCommand.Str(), cut >= 658 ? "run" : "") << cut;
        FreeFileInfo(read);
    }
}

TEST_F(FileInfoTest, TextLengthsBeyondTheFileAreRefusedUnread) {
    FileInfoRecord written = ExampleRecord();
    const Bytes stored = Bytes(Stored(written));
    // The five length words of the example record.
    for (size_t word : {608, 622, 635, 639, 651}) {
        const uint32_t remaining = static_cast<uint32_t>(stored.size() - (word + 4));
        for (uint32_t length : {remaining + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            Bytes bad = stored;
            Put(bad, word, length, 4);
            FileInfoRecord read;
            uint64_t position = 0;
            EXPECT_FALSE(ReadAtStart(bad, read, position)) << word << " " << length;
            EXPECT_EQ(read.pieceCount, -1);
            EXPECT_EQ(position, word + 4) << "no text byte is read for a length that cannot be there";
        }
    }
}

TEST_F(FileInfoTest, TrailerLengthChecks) {
    FileInfoRecord written = ExampleRecord();
    const Bytes record = Stored(written);
    const Bytes stub = SampleBytes(700, 14);
    auto withLength = [&](uint32_t length) {
        Bytes b = stub;
        Put(b, b.size() - 4, length, 4);
        return b;
    };
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"Empty", {}},
        {"ThreeBytes", {0x84, 0x02, 0}},
        {"OnlyTheLengthWord", {0x84, 0x02, 0, 0}},
        {"LengthBelow644", withLength(643)},
        {"LengthBeyondTheFile", withLength(701)},
        {"LengthIsTheFileButNoRecord", withLength(700)},
        {"RecordCutAtTheFront", Bytes(record.begin() + 1, record.end())},
        {"BytesBehindTheRecord", Concat(record, {0})},
    };
    for (const auto& c : cases) {
        FileInfoRecord read;
        EXPECT_FALSE(ReadFromEnd(c.second, read)) << c.first;
        EXPECT_EQ(read.pieceCount, -1) << c.first;
    }
    FileInfoRecord read;
    InitFileInfo(read);
    EXPECT_FALSE(SerializeFileInfo(nullptr, m_dir.File("missing.exe"), read, false));
    EXPECT_EQ(read.pieceCount, -1);
}

TEST_F(FileInfoTest, FailedWritesAreReported) {
    const std::string piece = m_dir.File("set.000");
    const std::string exe = m_dir.File("set.exe");
    const Bytes stub = SampleBytes(3000, 15);
    WriteWholeFile(exe, stub);
    platform::InjectWriteFaultForTesting("set.000", 100);
    {
        FileInfoRecord r = ExampleRecord();
        File out;
        ASSERT_TRUE(out.Open(piece, OpenMode::WriteTruncate));
        EXPECT_FALSE(SerializeFileInfo(&out, "", r, true));
    }
    platform::InjectWriteFaultForTesting("set.exe", 100);
    {
        FileInfoRecord r = ExampleRecord();
        EXPECT_FALSE(SerializeFileInfo(nullptr, exe, r, true));
    }
    platform::InjectWriteFaultForTesting("", 0);
    EXPECT_EQ(ReadWholeFile(piece).size(), 100u);
    EXPECT_EQ(ReadWholeFile(exe).size(), stub.size() + 100);

    FileInfoRecord r = ExampleRecord();
    EXPECT_FALSE(SerializeFileInfo(nullptr, m_dir.File("no-folder") + platform::kPathSeparator + "set.exe", r, true));
}

TEST_F(FileInfoTest, ARecordWithoutItsSignatureIsNotWritten) {
    FileInfoRecord r = ExampleRecord();
    r.signature[25] = '!';
    const std::string path = m_dir.File("set.exe");
    EXPECT_FALSE(SerializeFileInfo(nullptr, path, r, true));
    EXPECT_EQ(platform::QueryPathKind(path), platform::PathKind::Missing);
    File out;
    ASSERT_TRUE(out.Open(m_dir.File("set.000"), OpenMode::WriteTruncate));
    EXPECT_FALSE(SerializeFileInfo(&out, "", r, true));
    EXPECT_EQ(out.BytesWritten(), 0u);
}

TEST(FileInfoLifecycle, InitSetsDefaultsAndFreeReleasesOnlyTexts) {
    FileInfoRecord r = ExampleRecord();
    r.recordLength = 5;
    FreeFileInfo(r);
    ExpectNoTexts(r);
    EXPECT_EQ(r.licenseText.length, 0u);
    EXPECT_EQ(r.autorunCommand.length, 0u);
    EXPECT_EQ(r.pieceCount, 0x0A0B0C0D);
    EXPECT_EQ(r.recordLength, 5u);
    EXPECT_STREQ(r.originalName, "clip.mpg");

    r = ExampleRecord();
    InitFileInfo(r);
    FileInfoRecord fresh;
    fresh.versionMajor = 3;
    fresh.versionMinor = 1;
    fresh.crcEnabled = 1;
    ExpectNoTexts(r);
    EXPECT_EQ(r.reservedByte, 0);
    EXPECT_EQ(r.signature[0], '\0');
    // Only a signed record is written; with the signature the same on both,
    // the images compare every other field.
    SetRecordSignature(r);
    SetRecordSignature(fresh);
    ExpectSameFields(r, fresh);
}

TEST(FileInfoFixedText, FitsWithItsTerminatorOrIsRefused) {
    FileInfoRecord r;
    InitFileInfo(r);
    ASSERT_TRUE(SetFixedText(r.baseName, std::string(260, 'a')));
    EXPECT_EQ(r.baseName[259], 'a');
    EXPECT_EQ(r.baseName[260], '\0');
    EXPECT_FALSE(SetFixedText(r.baseName, std::string(261, 'b')));
    EXPECT_EQ(r.baseName[0], 'a');  // untouched
    EXPECT_FALSE(SetFixedText(r.baseName, std::string("in\0side", 7)));
    ASSERT_TRUE(SetFixedText(r.baseName, "short"));
    EXPECT_STREQ(r.baseName, "short");
    for (size_t i = 5; i < kFixedTextBytes; ++i) ASSERT_EQ(r.baseName[i], '\0') << i;  // padded, not left over
}

TEST(FileInfoText, AnEmptyTextIsAbsent) {
    CountedText text;
    text.Assign("abc", 3);
    EXPECT_EQ(text.Str(), "abc");
    EXPECT_EQ(text.data[3], '\0');
    text.Assign("abc", 0);
    EXPECT_FALSE(text.data);
    EXPECT_EQ(text.length, 0u);
}

TEST(FileInfoSize, GetFileSizeByName) {
    TempDir dir;
    EXPECT_EQ(GetFileSizeByName(dir.File("missing")), 0u);
    WriteWholeFile(dir.File("f"), SampleBytes(1234, 16));
    EXPECT_EQ(GetFileSizeByName(dir.File("f")), 1234u);
}

}  // namespace
