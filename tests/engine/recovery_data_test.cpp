// Recovery data in the jobs, with scripted views: the split writes them
// (and refuses a percentage out of range, and reports a failed write
// without touching the pieces); the join rebuilds what they cover, names
// each rebuild and asks nothing, and asks as always for what they cannot;
// verify and repair report by them. Data of another set, or data made to
// hang the reader or the decoder, never rewrite a set that holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/par2/creator.h"
#include "common/par2/packet_reader.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "engine/join_job.h"
#include "engine/recovery/recovery_files.h"
#include "tests/engine/join/join_fixture.h"
#include "tests/engine/split/split_test_fixture.h"
#include "tests/support/forged_recovery.h"

namespace {

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Our own recovery files for `paths`, as BASE.par2 and its volumes.
par2::CreateStatus Protect(const std::vector<std::string>& paths, const std::string& basePath, uint32_t recovery) {
    par2::CreateRequest request;
    request.paths = paths;
    request.basePath = basePath;
    request.sliceSize = 65536;
    request.recoveryCount = recovery;
    return par2::CreateRecoveryFiles(request, {}, nullptr).status;
}

class JoinWithRecoveryData : public JoinTest {
protected:
    // Five pieces of 256 KiB (the first with its record) and recovery data
    // for a little more than one piece.
    void SetUp() override {
        PieceSetPlan plan;
        plan.data = SampleBytes(5 * 262144 - 1000, 31);
        plan.pieceBytes = 262144;
        data = plan.data;
        set = Write(plan);
        ASSERT_EQ(Protect(set.pieces, In(pieces, "set"), 7), par2::CreateStatus::Done);
        for (const std::string& piece : set.pieces) originals.push_back(ReadWholeFile(piece));
    }
    void Flip(size_t piece, size_t at) {
        std::vector<uint8_t> bytes = ReadWholeFile(set.pieces[piece]);
        bytes[at] ^= 0x40;
        WriteWholeFile(set.pieces[piece], bytes);
    }
    void ExpectOriginalPieces() const {
        for (size_t i = 0; i < set.pieces.size(); ++i) EXPECT_EQ(ReadWholeFile(set.pieces[i]), originals[i]) << i;
    }

    PieceSet set;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> originals;
};

ExpectedMessage Rebuilt(const std::string& names) {
    return {PathMessage(msg::kStatusRebuiltFormat, names), msg::kWarning, kStyleOk | kIconWarning};
}

TEST_F(JoinWithRecoveryData, RebuildsAMissingPieceWithoutAskingThenJoins) {
    platform::RemoveFile(set.pieces[2]);
    EXPECT_EQ(Join(), JobOutcome::Succeeded);
    ExpectMessages({Rebuilt("set.002"), {msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation}});
    EXPECT_EQ(ReadWholeFile(Output()), data);
    ExpectOriginalPieces();
    EXPECT_TRUE(Has(progress.statuses, msg::kStatusCheckingRecovery));
    EXPECT_TRUE(Has(progress.statuses, msg::kStatusRebuildingPieces));
    EXPECT_TRUE(Has(progress.statuses, PathMessage(msg::kStatusRebuiltFormat, "set.002")));
}

// The record itself is in the recovery data's care: the first piece is
// rebuilt before the join reads it.
TEST_F(JoinWithRecoveryData, RebuildsADamagedFirstPieceBeforeReadingItsRecord) {
    Flip(0, 10);
    Flip(0, 200000);
    EXPECT_EQ(Join(), JobOutcome::Succeeded);
    ExpectMessages({Rebuilt("set.000"), {msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation}});
    EXPECT_EQ(ReadWholeFile(Output()), data);
    ExpectOriginalPieces();
}

TEST_F(JoinWithRecoveryData, AsksAsAlwaysForWhatItCannotRebuildAndChangesNothing) {
    platform::RemoveFile(set.pieces[1]);
    Flip(3, 5);
    Flip(3, 100000);
    Flip(3, 200000);
    Flip(4, 7);  // 4 + 3 + 1 slices lost, 7 recovery slices
    EXPECT_EQ(Join(), JobOutcome::Declined);
    ExpectMessages({{MissingPrompt(set.pieces[1]), msg::kError, kStyleYesNo},
                    {msg::kAborted, msg::kWarning, kStyleOk | kIconWarning}});
    EXPECT_TRUE(Has(progress.statuses, msg::kRecoveryCannotRebuild));
    EXPECT_FALSE(Exists(set.pieces[1]));
    EXPECT_NE(ReadWholeFile(set.pieces[3]), originals[3]);
    EXPECT_EQ(ReadWholeFile(set.pieces[2]), originals[2]);
    for (const std::string& name : platform::ListFolderFiles(pieces)) EXPECT_EQ(name.find(".rebuild"), std::string::npos);
}

TEST_F(JoinWithRecoveryData, VerifyReportsEachPieceAndRepairRebuilds) {
    platform::RemoveFile(set.pieces[4]);
    JoinContext context{page, options, prompter, progress, threads};
    page.job.Begin();
    EXPECT_EQ(VerifyThreadEntry(context), JobOutcome::VerifyFailed);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              "set.000: good\nset.001: good\nset.002: good\nset.003: good\nset.004: missing\n" +
                  std::string(msg::kSetRepairable));
    page.job.Begin();
    EXPECT_EQ(RepairThreadEntry(context), JobOutcome::Succeeded);
    EXPECT_EQ(prompter.Last().text, std::string(msg::kPiecesRepaired) + "\nset.004");
    ExpectOriginalPieces();
    page.job.Begin();
    EXPECT_EQ(VerifyThreadEntry(context), JobOutcome::Succeeded);
    EXPECT_EQ(prompter.Last().caption, msg::kSuccess);
    EXPECT_NE(prompter.Last().text.find(msg::kSetVerifiedByRecovery), std::string::npos);
}

// Recovery data of an earlier version of the set, whose pieces were then
// replaced by the later version's: the set's own checksum holds, so the
// data are another set's. Join, verify and repair say so and rewrite
// nothing; the later version is what is joined.
class RecoveryDataOfAnotherSet : public JoinTest {
protected:
    void SetUp() override {
        PieceSetPlan plan;
        plan.crc = true;
        plan.pieceBytes = 262144;
        plan.data = SampleBytes(4 * 262144 - 500, 8);
        const PieceSet older = Write(plan);
        ASSERT_EQ(Protect(older.pieces, In(pieces, "set"), 20), par2::CreateStatus::Done);
        for (size_t i = 0; i < 8; ++i) plan.data[600000 + i] ^= 0x11;  // in the third piece (and the record's checksum)
        newer = plan.data;
        for (const std::string& piece : older.pieces) platform::RemoveFile(piece);
        names = Write(plan).pieces;
        for (const std::string& piece : names) pieceBytes.push_back(ReadWholeFile(piece));
    }
    void ExpectNewerPieces() const {
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadWholeFile(names[i]), pieceBytes[i]) << i;
    }
    const ExpectedMessage kAnother{PathMessage(msg::kRecoveryOfAnotherSetFormat, "set.000, set.002"), msg::kWarning,
                                   kStyleOk | kIconWarning};
    std::vector<uint8_t> newer;
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> pieceBytes;
};

TEST_F(RecoveryDataOfAnotherSet, JoinVerifyAndRepairKeepTheSetAsItIs) {
    EXPECT_EQ(Join(), JobOutcome::Succeeded);
    ExpectMessages({kAnother, {msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation}});
    EXPECT_EQ(ReadWholeFile(Output()), newer);
    ExpectNewerPieces();

    JoinContext context{page, options, prompter, progress, threads};
    prompter.messages.clear();
    page.job.Begin();
    EXPECT_EQ(VerifyThreadEntry(context), JobOutcome::Succeeded);
    ExpectMessages({kAnother, {msg::kSetVerified, msg::kSuccess, kStyleOk | kIconInformation}});

    prompter.messages.clear();
    page.job.Begin();
    EXPECT_EQ(RepairThreadEntry(context), JobOutcome::Succeeded);
    ExpectMessages({kAnother});
    ExpectNewerPieces();
}

// Recovery files made to hang the reader or the decoder are refused at
// once, and the join goes on as without them.
struct HostileData {
    const char* name;
    ForgedRecovery forged;
    bool removeSecondPiece;
    JobOutcome outcome;
    bool tooMuchWork;  // said so
};

class HostileRecoveryData : public JoinTest, public ::testing::WithParamInterface<HostileData> {};

TEST_P(HostileRecoveryData, IsRefusedQuicklyAndTheJoinGoesOn) {
    PieceSetPlan plan;
    plan.pieceBytes = 32768;
    plan.data = SampleBytes(3 * 32768 + 5000, 4);
    const PieceSet set = Write(plan);
    ForgedRecovery forged = GetParam().forged;
    forged.paths = set.pieces;
    WriteWholeFile(In(pieces, "set.par2"), ForgeRecoveryFile(forged));
    if (GetParam().removeSecondPiece) platform::RemoveFile(set.pieces[1]);
    EXPECT_EQ(Join(), GetParam().outcome);
    std::vector<ExpectedMessage> expected;
    if (GetParam().tooMuchWork) expected.push_back({msg::kRecoveryTooMuchWork, msg::kWarning, kStyleOk | kIconWarning});
    if (GetParam().removeSecondPiece) {
        expected.push_back({MissingPrompt(set.pieces[1]), msg::kError, kStyleYesNo});
        expected.push_back({msg::kAborted, msg::kWarning, kStyleOk | kIconWarning});
    } else {
        expected.push_back({msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation});
    }
    ExpectMessages(expected);
}

ForgedRecovery Forged(uint64_t sliceSize, uint32_t recoverySlices, void (*tamper)(par2::ProtectedFile&)) {
    ForgedRecovery forged;
    forged.sliceSize = sliceSize;
    forged.recoverySlices = recoverySlices;
    forged.tamper = tamper;
    return forged;
}

void WrongMd5(par2::ProtectedFile& file) { file.md5[0] ^= 1; }

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRecoveryData,
    ::testing::Values(
        // Every file "damaged", each in one slice of a terabyte that would
        // be hashed as zeros to its end.
        HostileData{"SlicesOfATerabyte", Forged(uint64_t{1} << 40, 0, WrongMd5), false, JobOutcome::Succeeded, false},
        // Four-byte slices, as many recovery slices: one missing piece
        // asks for a matrix of 8,192 squared and far more coefficients.
        HostileData{"DecodingBeyondWhatTheSetNeeds", Forged(4, 32768, nullptr), true, JobOutcome::Declined, true}),
    [](const ::testing::TestParamInfo<HostileData>& info) { return std::string(info.param.name); });

class SplitWithRecoveryData : public SplitHarness {};

TEST_F(SplitWithRecoveryData, WritesRecoveryFilesThatProtectEveryPiece) {
    MakeSource(1300000);
    options.recoveryPercentText = "20";
    EXPECT_EQ(Run(), JobOutcome::Succeeded);
    EXPECT_EQ(Texts(), std::vector<std::string>{msg::kSplitComplete});
    EXPECT_TRUE(Has(progress.statuses, msg::kStatusWritingRecovery));
    EXPECT_EQ(progress.status, msg::kStatusComplete);
    par2::PacketReader reader;
    ASSERT_TRUE(reader.AddFile(Out("part.par2")));
    const std::vector<par2::RecoverySet> sets = reader.CompleteSets();
    ASSERT_EQ(sets.size(), 1u);
    std::vector<std::string> names;
    for (const par2::ProtectedFile& file : sets[0].files) names.push_back(file.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"part.000", "part.001", "part.002"}));
    // A 500 KB piece fills its slices but for a few bytes: one lost costs
    // only its own.
    const uint64_t slice = sets[0].sliceSize, perPiece = par2::SlicesFor(512000, slice);
    EXPECT_LT(perPiece * slice - 512000, 4 * perPiece);
}

class RecoveryPercentLimits : public SplitHarness, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(RecoveryPercentLimits, ZeroToAHundredAreTakenTheRestRefusedBeforeWriting) {
    MakeSource(600000);
    options.recoveryPercentText = GetParam().first;
    const JobOutcome outcome = Run();
    if (GetParam().second) {
        EXPECT_EQ(outcome, JobOutcome::Succeeded);
    } else {
        EXPECT_EQ(outcome, JobOutcome::RefusedInput);
        EXPECT_EQ(Texts(), std::vector<std::string>{msg::kBadRecoveryPercent});
        EXPECT_TRUE(OutFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Values, RecoveryPercentLimits,
                         ::testing::Values(std::make_pair("0", true), std::make_pair("1", true),
                                           std::make_pair("100", true), std::make_pair("101", false),
                                           std::make_pair("-1", false)));

// Stop while the recovery data are being written: no message, no recovery
// file left, the pieces whole.
TEST_F(SplitWithRecoveryData, StopDuringTheRecoveryStepLeavesThePiecesAndNoRecoveryFiles) {
    MakeSource(1300000);
    options.recoveryPercentText = "50";
    progress.onPosition = [&](uint32_t) {
        if (progress.status == msg::kStatusWritingRecovery) page.job.Stop();
    };
    EXPECT_EQ(Run(), JobOutcome::Stopped);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"part.000", "part.001", "part.002"}));
}

// The set is complete when recovery data fail: said so, pieces kept whole,
// no recovery file left, the source kept.
TEST_F(SplitWithRecoveryData, AFailedRecoveryWriteIsReportedAndThePiecesStay) {
    const std::vector<uint8_t> source = MakeSource(1300000);
    options.recoveryPercentText = "20";
    options.deleteSourceAfterSplit = true;
    platform::InjectWriteFaultForTesting(".par2", 100);
    EXPECT_EQ(Run(), JobOutcome::WriteFailed);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text.find("Recovery data could not be written to "), 0u) << prompter.messages[0].text;
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"part.000", "part.001", "part.002"}));
    EXPECT_EQ(ReadWholeFile(page.source), source);
}

}  // namespace
