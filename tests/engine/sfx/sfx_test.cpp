// Self-joining sets: the settings copied into the record, the stub
// written first, and the executable piece laid out byte by byte.
#include <cstring>

#include "common/file_info.h"
#include "engine/messages.h"
#include "engine/sfx/sfx_settings.h"
#include "engine/sfx/sfx_writer.h"
#include "tests/engine/split/split_test_fixture.h"
#include "tests/support/platform_seams.h"

namespace {

constexpr size_t kRecord = 644;

void SetText(CountedText& text, const std::string& value) {
    text.Assign(value.data(), static_cast<uint32_t>(value.size()));
}

TEST(ApplySfxSettings, CopiesEveryFieldAsItsOwnBuffer) {
    SfxSettings settings;
    settings.licenseEnabled = 1;
    SetText(settings.licenseTitle, "Terms");
    SetText(settings.licenseText, "Line one\r\nLine two");
    settings.commentEnabled = 1;
    SetText(settings.commentTitle, "Hello");
    SetText(settings.commentText, "Read me first");
    settings.silentJoin = 1;
    settings.overwriteExisting = 1;
    settings.autorunEnabled = 1;
    SetText(settings.autorunCommand, "notepad %1");
    settings.extractPath = "C:\\target\\film.mpg";

    FileInfoRecord record;
    InitFileInfo(record);
    ASSERT_TRUE(SetFixedText(record.originalName, "film.mpg"));
    ASSERT_TRUE(ApplySfxSettings(record, settings));

    EXPECT_EQ(record.licenseEnabled, 1);
    EXPECT_EQ(record.licenseTitle.Str(), "Terms");
    EXPECT_EQ(record.licenseText.Str(), "Line one\r\nLine two");
    EXPECT_EQ(record.licenseText.length, 18u);
    EXPECT_EQ(record.commentEnabled, 1);
    EXPECT_EQ(record.commentTitle.Str(), "Hello");
    EXPECT_EQ(record.commentText.Str(), "Read me first");
    EXPECT_EQ(record.silentJoin, 1);
    EXPECT_EQ(record.overwriteExisting, 1);
    EXPECT_EQ(record.autorunEnabled, 1);
    EXPECT_EQ(record.autorunCommand.Str(), "notepad %1");
    EXPECT_STREQ(record.originalName, "C:\\target\\film.mpg");
    // Deep copies, each terminated: the dialog may change the settings later.
    EXPECT_NE(record.licenseText.data.get(), settings.licenseText.data.get());
    EXPECT_EQ(record.licenseText.data[18], '\0');
    SetText(settings.licenseText, "changed");
    EXPECT_EQ(record.licenseText.Str(), "Line one\r\nLine two");
    FreeFileInfo(record);
}

TEST(ApplySfxSettings, AbsentTextsStayAbsentAndAnEmptyPathKeepsTheName) {
    SfxSettings settings;
    FileInfoRecord record;
    InitFileInfo(record);
    SetText(record.commentText, "stale");
    ASSERT_TRUE(SetFixedText(record.originalName, "film.mpg"));
    ASSERT_TRUE(ApplySfxSettings(record, settings));
    EXPECT_EQ(record.licenseEnabled, 0);
    EXPECT_EQ(record.commentEnabled, 0);
    EXPECT_EQ(record.licenseText.data, nullptr);
    EXPECT_EQ(record.commentText.data, nullptr);
    EXPECT_EQ(record.commentText.length, 0u);
    EXPECT_STREQ(record.originalName, "film.mpg");
}

TEST(ApplySfxSettings, RefusesAnExtractPathTheRecordCannotHold) {
    SfxSettings settings;
    settings.extractPath = std::string(261, 'x');
    FileInfoRecord record;
    InitFileInfo(record);
    ASSERT_TRUE(SetFixedText(record.originalName, "film.mpg"));
    EXPECT_FALSE(ApplySfxSettings(record, settings));
    EXPECT_STREQ(record.originalName, "film.mpg");
    settings.extractPath = std::string(260, 'x');
    EXPECT_TRUE(ApplySfxSettings(record, settings));
    EXPECT_EQ(std::strlen(record.originalName), 260u);
}

TEST(WriteSfxStub, ReplacesAnyFileWithTheImage) {
    TempDir dir;
    BytesImage image(3000);
    const std::string exe = dir.File("set.exe");
    WriteWholeFile(exe, std::vector<uint8_t>(10000, 0xEE));
    bool written = false;
    EXPECT_EQ(WriteSfxStub(exe, image, written), 3000u);
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadWholeFile(exe), image.Bytes());
}

TEST(WriteSfxStub, TellsWhenTheImageDidNotReachTheFile) {
    TempDir dir;
    BytesImage image(3000);
    bool written = true;
    EXPECT_EQ(WriteSfxStub(dir.File("missing") + platform::kPathSeparator + "set.exe", image, written), 3000u);
    EXPECT_FALSE(written);

    platform::InjectWriteFaultForTesting("set.exe", 1000);
    written = true;
    EXPECT_EQ(WriteSfxStub(dir.File("set.exe"), image, written), 3000u);
    platform::InjectWriteFaultForTesting(std::string(), 0);
    EXPECT_FALSE(written);
}

TEST(WriteSfxStub, WithoutAnImageWritesNothing) {
    TempDir dir;
    BytesImage none(0);
    bool written = true;
    EXPECT_EQ(WriteSfxStub(dir.File("set.exe"), none, written), 0u);
    EXPECT_FALSE(written);
    EXPECT_EQ(platform::QueryPathKind(dir.File("set.exe")), platform::PathKind::Missing);
}

TEST(EmbeddedStubImage, IsAnExecutableImage) {
    const IStubImage& image = EmbeddedStubImage();
    ASSERT_GE(image.Size(), 2u);
    EXPECT_EQ(image.Data()[0], 'M');
    EXPECT_EQ(image.Data()[1], 'Z');
    EXPECT_EQ(&image, &EmbeddedStubImage());
}

// The program every set carries is 32-bit x86, so that it runs on 32-bit
// Windows too.
TEST(EmbeddedStubImage, IsA32BitX86Program) {
    const IStubImage& image = EmbeddedStubImage();
    ASSERT_GE(image.Size(), 0x40u);
    const uint8_t* bytes = image.Data();
    const uint32_t pe = bytes[0x3C] | bytes[0x3D] << 8 | bytes[0x3E] << 16 | uint32_t{bytes[0x3F]} << 24;
    ASSERT_LE(uint64_t{pe} + 26, image.Size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + pe), 4), std::string("PE\0\0", 4));
    EXPECT_EQ(bytes[pe + 4] | bytes[pe + 5] << 8, 0x14C);        // IMAGE_FILE_MACHINE_I386
    EXPECT_EQ(bytes[pe + 24] | bytes[pe + 25] << 8, 0x10B);      // IMAGE_NT_OPTIONAL_HDR32_MAGIC
}

// It travels inside every self-joining set, by mail too.
TEST(EmbeddedStubImage, StaysWithinItsCeiling) {
    EXPECT_LE(EmbeddedStubImage().Size(), uint64_t{KMR_STUB_CEILING});
}

TEST(ReplaceStubIcon, LeavesTheFileAloneWhenItCannotOrNeedNot) {
    TempDir dir;
    BytesImage image(3000);
    const std::string exe = dir.File("set.exe");
    WriteWholeFile(exe, image.Bytes());
    std::vector<uint8_t> icon(22 + 1384, 0x11);
    WriteWholeFile(dir.File("new.ico"), icon);

    SfxSettings settings;
    settings.iconFile = dir.File("new.ico");
    ReplaceStubIcon(exe, settings);  // not enabled
    settings.iconEnabled = 1;
    settings.iconFile = dir.File("absent.ico");
    ReplaceStubIcon(exe, settings);  // no icon file
    // Enabled with a real icon: POSIX cannot update resources, and this
    // image is no PE file either, so nothing may change.
    settings.iconFile = dir.File("new.ico");
    ReplaceStubIcon(exe, settings);
    EXPECT_EQ(ReadWholeFile(exe), image.Bytes());
}

// The executable piece: stub, then P - S stream bytes, then the record.
using SfxLayoutTest = SplitHarness;

TEST_F(SfxLayoutTest, ASmallSourceGivesTheExecutableAlone) {
    std::vector<uint8_t> source = MakeSource(300000);
    page.selfJoining = true;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kSplitComplete});
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"part.exe"});
    std::vector<uint8_t> exe = ReadOut("part.exe");
    ASSERT_EQ(exe.size(), stub.Size() + source.size() + kRecord);
    EXPECT_EQ(Slice(exe, 0, stub.Size()), stub.Bytes());
    EXPECT_EQ(Slice(exe, stub.Size(), source.size()), source);
    StoredRecord r = ParseRecord(exe, stub.Size() + source.size());
    EXPECT_EQ(r.signature, Signature());
    EXPECT_EQ(r.pieceCount, 1);
    EXPECT_EQ(r.dataStart, stub.Size());
    EXPECT_EQ(r.originalSize, source.size());
    EXPECT_EQ(r.baseName, "part");
    EXPECT_EQ(r.originalName, "in.bin");
    EXPECT_EQ(Le32(exe, exe.size() - 4), kRecord);
}

TEST_F(SfxLayoutTest, BySizeTheExecutableHoldsPMinusSStreamBytes) {
    std::vector<uint8_t> source = MakeSource(1300000);
    page.selfJoining = true;
    page.baseName = "report.final";
    page.keepExtension = true;  // has no effect on self-joining sets
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"report.final.001", "report.final.002", "report.final.exe"}));
    const size_t s = stub.Size(), first = 512000 - s;
    std::vector<uint8_t> exe = ReadOut("report.final.exe");
    ASSERT_EQ(exe.size(), s + first + kRecord);
    EXPECT_EQ(Slice(exe, 0, s), stub.Bytes());
    EXPECT_EQ(Slice(exe, s, first), Slice(source, 0, first));
    StoredRecord r = ParseRecord(exe, s + first);
    EXPECT_EQ(r.pieceCount, 3);  // (1,300,000 + S) / 512,000, rounded up
    EXPECT_EQ(r.dataStart, s);
    EXPECT_EQ(r.baseName, "report.final");
    EXPECT_EQ(ReadOut("report.final.001"), Slice(source, first, 512000));
    EXPECT_EQ(ReadOut("report.final.002"), Slice(source, first + 512000, source.size() - first - 512000));
}

TEST_F(SfxLayoutTest, ByNumberTheStubJoinsTheArithmetic) {
    BytesImage packedStub(88064);
    stubImage = &packedStub;
    std::vector<uint8_t> source = MakeSource(10000000);
    page.selfJoining = true;
    page.bySize = false;
    page.sizeOrCount = "3";
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    const size_t p = 3362696, s = 88064;
    std::vector<uint8_t> exe = ReadOut("part.exe");
    ASSERT_EQ(exe.size(), p + kRecord);
    EXPECT_EQ(ParseRecord(exe, p).pieceCount, 3);
    EXPECT_EQ(ReadOut("part.001").size(), p);
    EXPECT_EQ(ReadOut("part.002").size(), 10000000 - (p - s) - p);
    EXPECT_EQ(Slice(exe, s, p - s), Slice(source, 0, p - s));
}

TEST_F(SfxLayoutTest, ExactlyFourThousandMegabytesIsAccepted) {
    MakeSource(1000);
    page.selfJoining = true;
    page.unitKb = false;
    page.sizeOrCount = "4000";
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    std::vector<uint8_t> exe = ReadOut("part.exe");
    EXPECT_EQ(exe.size(), stub.Size() + 1000 + kRecord);
    EXPECT_EQ(ParseRecord(exe, stub.Size() + 1000).pieceCount, 1);
}

TEST_F(SfxLayoutTest, TheRecordCarriesTheSettingsTexts) {
    std::vector<uint8_t> source = MakeSource(1000);
    page.selfJoining = true;
    sfx.licenseEnabled = 1;
    SetText(sfx.licenseText, "0123456789");
    SetText(sfx.licenseTitle, "Title");
    SetText(sfx.autorunCommand, "x %1");
    sfx.extractPath = "restored.bin";
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    std::vector<uint8_t> exe = ReadOut("part.exe");
    const size_t recordLength = kRecord + 10 + 5 + 4;
    ASSERT_EQ(exe.size(), stub.Size() + 1000 + recordLength);
    StoredRecord r = ParseRecord(exe, stub.Size() + 1000);
    EXPECT_EQ(r.recordLength, recordLength);
    EXPECT_EQ(r.licenseEnabled, 1);
    EXPECT_EQ(r.licenseText, "0123456789");
    EXPECT_EQ(r.licenseTitle, "Title");
    EXPECT_EQ(r.autorunCommand, "x %1");
    EXPECT_EQ(r.originalName, "restored.bin");
    EXPECT_EQ(r.bytesRead, recordLength);
}

TEST_F(SfxLayoutTest, CompressedExecutableHoldsWholeBlocksUpToPMinusS) {
    BytesImage bigStub(300000);
    stubImage = &bigStub;
    MakeSource(1300000);
    page.selfJoining = true;
    page.compress = true;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    std::vector<uint8_t> exe = ReadOut("part.exe");
    // Blocks from the stub's end up to the record, their packed bytes under P - S.
    size_t at = bigStub.Size();
    uint64_t packed = 0;
    const size_t recordAt = exe.size() - Le32(exe, exe.size() - 4);
    while (at < recordAt) {
        uint32_t length = Le32(exe, at);
        packed += length;
        at += 8 + length;
    }
    EXPECT_EQ(at, recordAt);
    EXPECT_LT(packed, 512000u - bigStub.Size());
    StoredRecord r = ParseRecord(exe, recordAt);
    EXPECT_EQ(r.compressed, 1);
    EXPECT_EQ(r.dataStart, bigStub.Size());
    EXPECT_TRUE(Exists(Out("part.001")));
}

TEST_F(SfxLayoutTest, TheEmbeddedImageIsWhatGoesFirst) {
    stubImage = &EmbeddedStubImage();
    MakeSource(1000);
    page.selfJoining = true;
    ASSERT_EQ(Run(), JobOutcome::Succeeded);
    std::vector<uint8_t> exe = ReadOut("part.exe");
    const IStubImage& image = EmbeddedStubImage();
    ASSERT_GE(exe.size(), image.Size());
    EXPECT_EQ(0, std::memcmp(exe.data(), image.Data(), image.Size()));
    EXPECT_EQ(ParseRecord(exe, image.Size() + 1000).dataStart, image.Size());
}

}  // namespace
