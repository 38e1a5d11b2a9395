// Stop at each moment a job can be in. The status line ends on "Stopped!"
// and stays so after the stopped worker has returned, whatever it still had
// to report; no message follows, and the button reads its idle label again.
//
// The worker writes its progress text after each buffer, once a second (by
// the wall clock). A Stop pressed just before a second ticks, while a large
// buffer is in flight, lands between the worker's look at its flag and that
// buffer's report: the moment a late text used to replace "Stopped!".
#include <gtest/gtest.h>

#include <functional>

#include "platform/platform.h"
#include "tests/gui/splitter/splitter_driver.h"
#include "tests/support/piece_set_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using guidriver::ItemText;
using guidriver::SetItemText;
using splitter::MakeSparse;
using splitter::Program;
using splitter::WaitUntil;

constexpr int kSource = 1000, kDestination = 1001, kBaseName = 1002, kSplitButton = 1005, kSizeOrCount = 1008;
constexpr int kJoinButton = 1012;
constexpr int kBufferSize = 1000, kDisableCrc = 1015;  // Options page
constexpr const char* kStopped = "Stopped!";
constexpr const char* kBufferKb = "65536";  // a buffer takes a good part of a second under Wine

enum class Moment {
    ChecksummedCopy,    // the split between two buffers, the checksum made on the way
    MidCopy,            // the split between two buffers
    PieceEnd,           // the split as its pieces fill, one a buffer
    AfterQuitQuestion,  // the split, after "Are you sure you want to quit?" was answered No
    JoinMidCopy,        // the join between two chunks
    PasswordPrompt,     // the join waiting in its password prompt
};

struct StopCase {
    const char* name;
    Moment moment;
};

void SetChecked(HWND page, int id, bool checked) {
    if (splitter::Checked(page, id) != checked) splitter::Click(page, id);
    ASSERT_EQ(splitter::Checked(page, id), checked);
}

// Milliseconds into the current second of the clock the jobs time by.
int MillisecondsIntoSecond() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;  // 100 ns
    return static_cast<int>((ticks / 10000) % 1000);
}

// Returns in the last 15 ms of a second, just before the status line's next
// tick. It sleeps to near that window and yields through it rather than
// polling at 5 ms, which a loaded machine stretches past so short a window.
bool WaitForTheEndOfASecond() {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 10000) {
        const int ms = MillisecondsIntoSecond();
        if (ms >= 985) return true;
        ::Sleep(ms < 965 ? static_cast<DWORD>(965 - ms) : 0);
    }
    return false;
}

std::string MakeSparseSource(const TempDir& dir, long long gib) {
    const std::string path = dir.File("large.bin");
    EXPECT_TRUE(MakeSparse(path, gib << 30));
    return path;
}

// A plain set of four 1 GiB pieces of zeros, written small and then
// stretched: its record says 4 GiB. Its join lasts well beyond the Stop.
std::string MakeLargeSet(const std::string& folder) {
    constexpr long long kPiece = 1LL << 30;
    PieceSetPlan plan;
    plan.data.assign(4 << 10, 0);
    plan.pieceBytes = 1 << 10;
    plan.originalSize = 4 * kPiece;
    const PieceSet set = WritePieceSet(folder, plan);
    EXPECT_EQ(set.pieces.size(), 4u);
    for (size_t i = 0; i < set.pieces.size(); ++i)
        EXPECT_TRUE(MakeSparse(set.pieces[i], (i == 0 ? set.recordLength : 0) + kPiece));
    return set.First();
}

void StartSplit(Program& program, const std::string& source, const std::string& pieces, const char* sizeKb) {
    ASSERT_TRUE(platform::MakeFolder(pieces));
    SetItemText(program.Split(), kSource, source);
    SetItemText(program.Split(), kDestination, pieces);
    SetItemText(program.Split(), kBaseName, "large");
    SetItemText(program.Split(), kSizeOrCount, sizeKb);
    guidriver::PressButton(program.Split(), kSplitButton);
    ASSERT_TRUE(program.WaitForText(program.Split(), kSplitButton, "&Stop"));
}

void StartJoin(Program& program, const std::string& first, const std::string& out) {
    ASSERT_TRUE(platform::MakeFolder(out));
    program.ShowPage(1);
    SetItemText(program.Join(), kSource, first);
    SetItemText(program.Join(), kDestination, out);
    guidriver::PressButton(program.Join(), kJoinButton);
    ASSERT_TRUE(program.WaitForText(program.Join(), kJoinButton, "&Stop"));
}

bool ShowsProgress(const Program& program) { return program.Status().rfind("Elapsed: ", 0) == 0; }

// The next message box, whatever its caption, answered OK: its text.
std::string AnswerNextBox(Program& program, DWORD timeoutMs) {
    HWND box = guidriver::WaitForNewWindow(program.Process(), {program.Main()}, timeoutMs);
    if (box == nullptr || !guidriver::IsMessageBox(box)) return "<no message box>";
    const guidriver::MessageBoxInfo info = guidriver::ReadMessageBox(box);
    guidriver::PressButton(box, IDOK);
    guidriver::WaitForWindowGone(box, splitter::kWaitMs);
    return info.caption + ": " + info.text;
}

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, EndsOnStoppedWhateverTheWorkerStillReports) {
    const Moment moment = GetParam().moment;
    TempDir dir;
    Program program;
    ASSERT_TRUE(program.Start("", dir.Path()));
    const bool join = moment == Moment::JoinMidCopy || moment == Moment::PasswordPrompt;
    SetItemText(program.Options(), kBufferSize, kBufferKb);
    SetChecked(program.Options(), kDisableCrc, moment != Moment::ChecksummedCopy);
    const std::string pieces = dir.File("pieces");
    const std::string out = dir.File("out");

    HWND prompt = nullptr;
    bool nearATick = true;  // the Stop waits for the end of a second
    switch (moment) {
        case Moment::ChecksummedCopy:
        case Moment::MidCopy:
        case Moment::AfterQuitQuestion:
            StartSplit(program, MakeSparseSource(dir, 4), pieces, "1048576");
            ASSERT_TRUE(WaitUntil([&] { return ShowsProgress(program); }, 20000)) << program.Status();
            if (moment == Moment::AfterQuitQuestion) {
                guidriver::PressButton(program.Main(), IDCANCEL);
                EXPECT_EQ(program.Answer("Warning", IDNO).text,
                          "You are currently splitting a file\nAre you sure you want to quit?");
            }
            break;
        case Moment::PieceEnd:
            // Two buffers a piece (a piece may not be smaller than the buffer).
            StartSplit(program, MakeSparseSource(dir, 4), pieces, "131072");
            ASSERT_TRUE(WaitUntil([&] { return splitter::FilesIn(pieces).size() >= 3; }, 30000));
            break;
        case Moment::JoinMidCopy:
            ASSERT_TRUE(platform::MakeFolder(pieces));
            StartJoin(program, MakeLargeSet(pieces), out);
            ASSERT_TRUE(WaitUntil([&] { return ShowsProgress(program); }, 20000)) << program.Status();
            break;
        case Moment::PasswordPrompt: {
            PieceSetPlan plan;
            plan.data = SampleBytes(3 << 20, 6);
            plan.encrypted = true;
            plan.password = "pw";
            ASSERT_TRUE(platform::MakeFolder(pieces));
            StartJoin(program, WritePieceSet(pieces, plan).First(), out);
            prompt = program.WaitForDialog("Enter Encryption Password");
            ASSERT_NE(prompt, nullptr);
            nearATick = false;
            break;
        }
    }

    HWND page = join ? program.Join() : program.Split();
    const int button = join ? kJoinButton : kSplitButton;
    const char* idle = join ? "&Join" : "&Split";
    if (nearATick) {
        ASSERT_TRUE(WaitForTheEndOfASecond());
    }
    guidriver::PressButton(page, button);  // Stop
    EXPECT_TRUE(program.WaitForText(page, button, idle, 5000));
    EXPECT_EQ(program.Status(), kStopped);
    if (prompt != nullptr) {
        // The worker goes on only once its question is answered.
        SetItemText(prompt, 1000, "pw");
        guidriver::PressButton(prompt, IDOK);
        ASSERT_TRUE(guidriver::WaitForWindowGone(prompt, splitter::kWaitMs));
    }
    // Enabled again once the stopped worker has returned: whatever it
    // reported has been shown by now.
    ASSERT_TRUE(WaitUntil([&] { return splitter::Enabled(page, button); }, 60000));
    EXPECT_EQ(program.Status(), kStopped);
    EXPECT_EQ(ItemText(page, button), idle);
    EXPECT_EQ(guidriver::TopLevelWindows(program.Process().Id()).size(), 1u) << "a message after the Stop";

    // The page's next job runs and reports as usual.
    SetChecked(program.Options(), kDisableCrc, true);
    const std::string again = dir.File("again");
    if (join) {
        PieceSetPlan plan;
        plan.data = SampleBytes(1 << 20, 7);
        ASSERT_TRUE(platform::MakeFolder(again));
        StartJoin(program, WritePieceSet(again, plan).First(), dir.File("again-out"));
        EXPECT_EQ(AnswerNextBox(program, 60000), "Success: Files joined");
    } else {
        const std::string small = dir.File("small.bin");
        WriteWholeFile(small, SampleBytes(1 << 20, 7));
        SetItemText(program.Options(), kBufferSize, "400");
        StartSplit(program, small, again, "512");
        EXPECT_EQ(AnswerNextBox(program, 60000), "Success: Splitting complete.");
    }
    EXPECT_TRUE(program.WaitForText(page, button, idle));
    EXPECT_EQ(program.Status(), "Complete");
    EXPECT_TRUE(program.Quit());
}

INSTANTIATE_TEST_SUITE_P(Moments, StopTest,
                         ::testing::Values(StopCase{"ChecksummedCopy", Moment::ChecksummedCopy},
                                           StopCase{"MidCopy", Moment::MidCopy},
                                           StopCase{"PieceEnd", Moment::PieceEnd},
                                           StopCase{"AfterQuitQuestion", Moment::AfterQuitQuestion},
                                           StopCase{"JoinMidCopy", Moment::JoinMidCopy},
                                           StopCase{"PasswordPrompt", Moment::PasswordPrompt}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
