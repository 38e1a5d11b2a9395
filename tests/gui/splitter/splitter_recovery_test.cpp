// Recovery data through Splitter.exe: the Options page's percentage and its
// limits, the Split page's job writing the files, the Join page rebuilding
// a lost piece without asking (and naming it) and asking, as always, for
// what the data cannot rebuild.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/gui/splitter/splitter_driver.h"
#include "tests/support/temp_dir.h"

namespace {

using guidriver::MessageBoxInfo;
using guidriver::SetItemText;
using splitter::Program;

constexpr int kSource = 1000, kDestination = 1001, kBaseName = 1002, kSplitButton = 1005, kSizeOrCount = 1008;
constexpr int kJoinButton = 1012, kRecoveryPercent = 1060;
constexpr size_t kSourceBytes = 5000000;

// Splits `source` into 1000 KB pieces named set.* in `folder` with the
// given percentage; returns the message box that ends the job.
MessageBoxInfo Split(Program& program, const std::string& source, const std::string& folder, const char* percent) {
    SetItemText(program.Options(), kRecoveryPercent, percent);
    program.ShowPage(0);
    HWND split = program.Split();
    SetItemText(split, kSource, source);
    SetItemText(split, kDestination, folder);
    SetItemText(split, kBaseName, "set");
    SetItemText(split, kSizeOrCount, "1000");
    guidriver::PressButton(split, kSplitButton);
    HWND box = nullptr;
    for (int i = 0; i < 600 && box == nullptr; ++i) {
        box = ::FindWindowA("#32770", "Success");
        if (box == nullptr) box = ::FindWindowA("#32770", "Error");
        if (box == nullptr) ::Sleep(100);
    }
    if (box == nullptr) return {};
    char caption[64] = {};
    ::GetWindowTextA(box, caption, sizeof caption);
    return program.Answer(caption, IDOK, 60000);
}

class OptionsRecoveryLimits : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

// 0 to 100 are taken; anything above is refused before a file is written.
TEST_P(OptionsRecoveryLimits, TheSplitTakesZeroToAHundred) {
    TempDir dir;
    const std::string source = dir.File("data.bin");
    WriteWholeFile(source, SampleBytes(kSourceBytes, 4));
    const std::string out = dir.File("out");
    ASSERT_TRUE(platform::MakeFolder(out));
    Program program;
    ASSERT_TRUE(program.Start("", dir.Path()));
    EXPECT_EQ(guidriver::ItemText(program.Options(), kRecoveryPercent), "0");
    const MessageBoxInfo box = Split(program, source, out, GetParam().first);
    if (GetParam().second) {
        EXPECT_EQ(box.text, "Splitting complete.");
        const bool wanted = std::string(GetParam().first) != "0";
        EXPECT_EQ(platform::QueryPathKind(out + "\\set.par2") == platform::PathKind::File, wanted);
    } else {
        EXPECT_EQ(box.text, "Incorrect value set for 'recovery data' entered!");
        EXPECT_TRUE(splitter::FilesIn(out).empty());
    }
    EXPECT_TRUE(program.Quit());
}

INSTANTIATE_TEST_SUITE_P(Values, OptionsRecoveryLimits,
                         ::testing::Values(std::make_pair("0", true), std::make_pair("100", true),
                                           std::make_pair("101", false), std::make_pair("999", false)));

TEST(JoinPageRecovery, RebuildsALostPieceWithoutAskingAndAsksForWhatItCannot) {
    TempDir dir;
    const std::string source = dir.File("data.bin");
    WriteWholeFile(source, SampleBytes(kSourceBytes, 5));
    const std::string pieces = dir.File("pieces");
    const std::string out = dir.File("out");
    ASSERT_TRUE(platform::MakeFolder(pieces) && platform::MakeFolder(out));
    Program program;
    ASSERT_TRUE(program.Start("", dir.Path()));
    ASSERT_EQ(Split(program, source, pieces, "25").text, "Splitting complete.");
    const std::vector<uint8_t> second = ReadWholeFile(pieces + "\\set.001");
    ASSERT_TRUE(platform::RemoveFile(pieces + "\\set.001"));

    program.ShowPage(1);
    SetItemText(program.Join(), kSource, pieces + "\\set.000");
    SetItemText(program.Join(), kDestination, out);
    guidriver::PressButton(program.Join(), kJoinButton);
    // The rebuild is named before the join goes on.
    EXPECT_EQ(program.Answer("Warning", IDOK, 60000).text, "Rebuilt from recovery data: set.001");
    EXPECT_EQ(program.Answer("Success", IDOK, 60000).text, "Files joined");
    EXPECT_EQ(ReadWholeFile(pieces + "\\set.001"), second);
    EXPECT_TRUE(splitter::SameBytes(source, out + "\\data.bin"));

    // Three of five pieces gone: more than a quarter can rebuild.
    for (const char* name : {"\\set.001", "\\set.002", "\\set.003"}) ASSERT_TRUE(platform::RemoveFile(pieces + name));
    EXPECT_TRUE(program.WaitForText(program.Join(), kJoinButton, "&Join"));
    guidriver::PressButton(program.Join(), kJoinButton);
    HWND ask = program.WaitForDialog("Error", 60000);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(guidriver::ReadMessageBox(ask).text,
              "File: " + pieces + "\\set.001 not found, please enter disk having this file");
    guidriver::PressButton(ask, IDNO);
    EXPECT_EQ(program.Answer("Warning", IDOK, 60000).text, "Aborted");
    EXPECT_EQ(platform::QueryPathKind(pieces + "\\set.000"), platform::PathKind::File);
    EXPECT_EQ(platform::QueryPathKind(pieces + "\\set.par2"), platform::PathKind::File);
    EXPECT_TRUE(program.Quit());
}

}  // namespace
