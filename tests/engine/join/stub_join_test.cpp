// The self-joining program's join, over sets written the way the split
// writes them, with a small stand-in image in front: every kind of set,
// the numbered pieces from the working folder, the output rules, damage,
// missing pieces, silent mode and the fixed pauses.
#include "engine/join/stub_join.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/file_info.h"
#include "common/piece_names.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "platform/platform.h"
#include "tests/engine/join/stub_fixture.h"
#include "tests/support/fake_views.h"
#include "tests/support/piece_set_builder.h"
#include "tests/support/platform_seams.h"
#include "tests/support/temp_dir.h"

namespace {

struct KindCase {
    const char* name;
    bool compressed;
    bool encrypted;
    uint8_t cipherKind;
    size_t size;
    uint64_t pieceBytes;
};

class StubJoinKindTest : public StubJoinTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(StubJoinKindTest, RebuildsTheOriginal) {
    const KindCase& c = GetParam();
    plan.data = SampleBytes(c.size, 7);
    plan.compressed = c.compressed;
    plan.encrypted = c.encrypted;
    plan.cipherKind = c.cipherKind;
    plan.password = c.encrypted ? "pass word" : "";
    plan.crc = true;
    plan.pieceBytes = c.pieceBytes;
    plan.blockBytes = 300000;
    const PieceSet set = Write();
    const StubJoinResult result = Join(set, plan.password);
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_EQ(result.outputPath, plan.originalName);
    EXPECT_EQ(Output(), plan.data);
    EXPECT_TRUE(prompter.messages.empty());
    ASSERT_FALSE(view.texts.empty());
    EXPECT_EQ(view.texts.back(), msg::kStubVerifying);
    if (!plan.data.empty()) {
        EXPECT_EQ(view.texts[view.texts.size() - 2], "100% Complete");
    }
    // A Blowfish set pauses 10 ms after each chunk; no other set pauses so
    // soon (the fixed pause comes after 50 MiB of a piece).
    const bool blowfish = c.encrypted && c.cipherKind == kCipherBlowfish;
    EXPECT_EQ(!sleeps.empty(), blowfish);
    for (unsigned ms : sleeps) EXPECT_EQ(ms, 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StubJoinKindTest,
    ::testing::Values(
        KindCase{"PlainInTheProgramAlone", false, false, kCipherXor, 5000, 1 << 20},
        KindCase{"PlainThreePieces", false, false, kCipherXor, 2500000, 1 << 20},
        KindCase{"PlainPieceBoundary", false, false, kCipherXor, 2 << 20, 1 << 20},
        KindCase{"Empty", false, false, kCipherXor, 0, 1 << 20},
        KindCase{"XorAcrossPieces", false, true, kCipherXor, 2500001, 1 << 20},
        KindCase{"BlowfishPaddedTail", false, true, kCipherBlowfish, 2500003, 1 << 20},
        KindCase{"Compressed", true, false, kCipherXor, 2500000, 700000},
        KindCase{"CompressedXor", true, true, kCipherXor, 2500000, 700000},
        KindCase{"CompressedBlowfish", true, true, kCipherBlowfish, 1200005, 700000}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST_F(StubJoinTest, NumberedPiecesComeFromTheBaseNameNotTheProgramsName) {
    plan.data = SampleBytes(2500000, 3);
    sfx.exeName = "renamed.exe";
    const PieceSet set = Write();
    EXPECT_EQ(Join(set).outcome, JobOutcome::Succeeded);
    EXPECT_EQ(Output(), plan.data);
}

TEST_F(StubJoinTest, MissingPieceAnsweredYesOnceItIsThere) {
    plan.data = SampleBytes(2500000, 4);
    const PieceSet set = Write();
    const std::string kept = dir.File("kept.002");
    std::filesystem::rename(set.pieces[2], kept);
    prompter.answers = {Answer::Yes, Answer::Yes};
    int asked = 0;
    prompter.onMessage = [&](const RecordedMessage&) {
        if (++asked == 2) std::filesystem::rename(kept, set.pieces[2]);
    };
    EXPECT_EQ(Join(set).outcome, JobOutcome::Succeeded);
    EXPECT_EQ(Output(), plan.data);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kPieceMissingFormat, "set.002"));
    EXPECT_EQ(prompter.messages[0].caption, msg::kError);
    EXPECT_EQ(prompter.messages[0].style, unsigned{kStyleYesNo});
}

TEST_F(StubJoinTest, MissingPieceAnsweredNoIsAbortedEvenWhenSilent) {
    plan.data = SampleBytes(2500000, 5);
    sfx.silent = true;
    const PieceSet set = Write();
    std::filesystem::remove(set.pieces[1]);
    prompter.answers = {Answer::No};
    EXPECT_EQ(Join(set).outcome, JobOutcome::Declined);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, msg::kAborted);
    EXPECT_EQ(prompter.messages[1].caption, msg::kWarning);
    EXPECT_EQ(prompter.messages[1].style, unsigned{kStyleOk | kIconWarning});
    // What was joined so far stays, incomplete, under its partial name.
    EXPECT_FALSE(std::filesystem::exists(dir.File(plan.originalName)));
    EXPECT_EQ(ReadWholeFile(Partial()).size(), size_t{1} << 20);
    // Silent: no progress texts, only the closing one never came.
    EXPECT_TRUE(view.texts.empty());
}

struct OutputCase {
    const char* name;
    size_t existingBytes;
    bool overwrite;
    bool silent;
    JobOutcome outcome;
    bool message;
};

class StubOutputTest : public StubJoinTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(StubOutputTest, ExistingOutput) {
    const OutputCase& c = GetParam();
    plan.data = SampleBytes(4000, 9);
    sfx.overwrite = c.overwrite;
    sfx.silent = c.silent;
    const PieceSet set = Write();
    const std::vector<uint8_t> existing(c.existingBytes, 'e');
    WriteWholeFile(dir.File(plan.originalName), existing);
    EXPECT_EQ(Join(set).outcome, c.outcome);
    EXPECT_EQ(Output(), c.outcome == JobOutcome::Succeeded ? plan.data : existing);
    if (c.message) {
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kStubOutputExistsFormat, plan.originalName));
        EXPECT_EQ(prompter.messages[0].style, unsigned{kStyleOk | kIconError});
    } else {
        EXPECT_TRUE(prompter.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StubOutputTest,
    ::testing::Values(OutputCase{"PresentStops", 10, false, false, JobOutcome::RefusedInput, true},
                      OutputCase{"PresentStopsQuietlyWhenSilent", 10, false, true, JobOutcome::RefusedInput, false},
                      OutputCase{"EmptyIsOverwritten", 0, false, false, JobOutcome::Succeeded, false},
                      OutputCase{"OverwriteReplacesIt", 10, true, false, JobOutcome::Succeeded, false}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// A '?' or '*' in the recorded name is no pattern: another file that such
// a pattern would match is not "already found".
TEST_F(StubJoinTest, WildcardsInTheNameMatchNoOtherFile) {
    plan.data = SampleBytes(3000, 3);
    const std::vector<uint8_t> other(10, 'o');
    for (const char* name : {"a?b.txt", "star*.bin"}) {
        SCOPED_TRACE(name);
        plan.originalName = name;
        prompter.messages.clear();
        const PieceSet set = Write();
        WriteWholeFile(dir.File("a1b.txt"), other);
        WriteWholeFile(dir.File("star-other.bin"), other);
        const OutputName expected = OutputNameFor(name);
        const StubJoinResult result = Join(set);
        EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
        EXPECT_EQ(ReadWholeFile(dir.File(expected.name)), plan.data);
        EXPECT_EQ(ReadWholeFile(dir.File("a1b.txt")), other);
        EXPECT_EQ(ReadWholeFile(dir.File("star-other.bin")), other);
        platform::RemoveFile(dir.File(expected.name));
    }
}

TEST_F(StubJoinTest, ExtractPathIsUsedAsItStands) {
    plan.data = SampleBytes(3000, 2);
    std::filesystem::create_directory(dir.File("target"));
    sfx.extractPath = dir.File("target") + platform::kPathSeparator + "out.bin";
    const PieceSet set = Write();
    const StubJoinResult result = Join(set);
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_EQ(result.outputPath, sfx.extractPath);
    EXPECT_EQ(ReadWholeFile(sfx.extractPath), plan.data);
}

TEST_F(StubJoinTest, OutputThatCannotBeCreatedIsAnError) {
    plan.data = SampleBytes(3000, 2);
    sfx.extractPath = dir.File("missing") + platform::kPathSeparator + "out.bin";
    const PieceSet set = Write();
    EXPECT_EQ(Join(set).outcome, JobOutcome::WriteFailed);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kJoinOutputNotCreatedFormat, sfx.extractPath));
    EXPECT_EQ(prompter.messages[0].caption, msg::kError);
}

// A name this system cannot use is written under the join's stand-in, said
// in a warning (not when silent); the set is never refused for it.
TEST_F(StubJoinTest, UnusableRecordedNamesGetTheStandIn) {
    plan.data = SampleBytes(3000, 2);
    for (const bool silent : {false, true}) {
        for (const char* name : {"CON", "nul.txt", "...", "", "a<b?.txt", "plain.txt"}) {
            SCOPED_TRACE(std::string(name) + (silent ? " silent" : ""));
            plan.originalName = name;
            sfx.silent = silent;
            prompter.messages.clear();
            const PieceSet set = Write();
            const OutputName expected = OutputNameFor(name);
            const StubJoinResult result = Join(set);
            EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
            EXPECT_EQ(result.outputPath, expected.name);
            EXPECT_EQ(ReadWholeFile(dir.File(expected.name)), plan.data);
            if (expected.replaced && !silent) {
                ASSERT_EQ(prompter.messages.size(), 1u);
                EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kJoinNameReplacedFormat, expected.name));
                EXPECT_EQ(prompter.messages[0].caption, msg::kWarning);
            } else {
                EXPECT_TRUE(prompter.messages.empty());
            }
            platform::RemoveFile(dir.File(expected.name));
        }
    }
}

TEST_F(StubJoinTest, OutputNamedLikeANumberedPieceIsRefused) {
    plan.data = SampleBytes(2500000, 2);
    plan.originalName = "SET.002";
    const PieceSet set = Write();
    const std::vector<uint8_t> piece = ReadWholeFile(set.pieces[2]);
    const JobOutcome outcome = Join(set).outcome;
    if (platform::kPathsIgnoreCase) {
        EXPECT_EQ(outcome, JobOutcome::RefusedInput);
        EXPECT_EQ(prompter.Last().text, msg::kJoinOutputIsPiece);
    }
    EXPECT_EQ(ReadWholeFile(set.pieces[2]), piece);
}

TEST_F(StubJoinTest, OutputIsNeverTheProgramNorALinksTarget) {
    plan.data = SampleBytes(3000, 2);
    {
        SCOPED_TRACE("the program itself, overwrite set");
        sfx.overwrite = true;
        sfx.extractPath = dir.File("set.exe");
        const PieceSet set = Write();
        ASSERT_EQ(set.First(), sfx.extractPath);
        const std::vector<uint8_t> program = ReadWholeFile(set.First());
        EXPECT_EQ(Join(set).outcome, JobOutcome::RefusedInput);
        EXPECT_EQ(prompter.Last().text, msg::kJoinOutputIsPiece);
        EXPECT_EQ(ReadWholeFile(set.First()), program);
    }
    prompter.messages.clear();
    sfx.overwrite = false;
    sfx.extractPath.clear();
    const PieceSet set = Write();
    // An empty file would be overwritten silently; through a link it is not.
    WriteWholeFile(dir.File("target.bin"), {});
    std::error_code error;
    std::filesystem::create_symlink(dir.File("target.bin"), dir.File(plan.originalName), error);
    if (error) return;  // no links here
    SCOPED_TRACE("a link to an empty file");
    EXPECT_EQ(Join(set).outcome, JobOutcome::RefusedInput);
    EXPECT_EQ(prompter.Last().text, msg::kJoinOutputIsLink);
    EXPECT_TRUE(ReadWholeFile(dir.File("target.bin")).empty());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(plan.originalName)));
}

// The count is read from the set: the output checks look for the pieces
// present, never walk the names of every piece it claims.
TEST_F(StubJoinTest, HugeClaimedCountIsNoLoopBound) {
    plan.data = SampleBytes(2500000, 4);
    plan.pieceCount = INT32_MAX;
    const PieceSet set = Write();
    EXPECT_EQ(Join(set).outcome, JobOutcome::Succeeded);
    EXPECT_EQ(Output(), plan.data);
}

// A failed check over a file of the output's name (the record allows
// replacing it) leaves that file as it was: the joined bytes stay under
// the partial name, which the result names for the window.
TEST_F(StubJoinTest, AFailedCheckReplacesNoFile) {
    plan.data = SampleBytes(1500000, 13);
    plan.encrypted = true;
    plan.password = "right";
    plan.crc = true;
    sfx.overwrite = true;
    const PieceSet set = Write();
    const std::vector<uint8_t> good = SampleBytes(700, 14);
    WriteWholeFile(dir.File(plan.originalName), good);
    const StubJoinResult result = Join(set, "wrong");
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_FALSE(result.checksumMatches);
    EXPECT_EQ(Output(), good);
    ASSERT_FALSE(Partial().empty());
    EXPECT_EQ(std::filesystem::u8path(result.outputPath).filename(), std::filesystem::u8path(Partial()).filename());
    EXPECT_EQ(ReadWholeFile(Partial()).size(), plan.data.size());

    // The right password then replaces it, as the record allows.
    EXPECT_TRUE(Join(set, "right").checksumMatches);
    EXPECT_EQ(Output(), plan.data);
}

// The output is checked before it takes its name, and takes it even when
// the check fails (as a join leaves it) where no file had that name; the
// window only reports.
TEST_F(StubJoinTest, VerifiedBeforeItIsNamed) {
    plan.data = SampleBytes(1500000, 12);
    plan.encrypted = true;
    plan.password = "right";
    plan.crc = true;
    const PieceSet set = Write();
    for (const std::string password : {"wrong", "right"}) {
        SCOPED_TRACE(password);
        const StubJoinResult result = Join(set, password);
        EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
        EXPECT_EQ(result.checksumMatches, password == std::string("right"));
        EXPECT_EQ(Output().size(), plan.data.size());
        EXPECT_TRUE(Partial().empty());
        if (password == std::string("wrong")) std::filesystem::remove(dir.File(plan.originalName));
    }
    EXPECT_EQ(Output(), plan.data);
}

// A set whose writer keyed it with the password's UTF-8 (where this page
// spells it) joins on the second pass, under its name, once.
TEST_F(StubJoinTest, TriesTheOtherFormOfThePasswordWhereTheChecksumTells) {
    plan.data = SampleBytes(1500000, 13);
    plan.encrypted = true;
    plan.password = "p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC";
    plan.crc = true;
    const StubJoinResult result = Join(Write(), plan.password);
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_TRUE(result.checksumMatches);
    EXPECT_TRUE(Partial().empty());
    EXPECT_EQ(Output(), plan.data);
}

// A run cut short (here: a piece missing, No) leaves its partial output;
// the next run takes it up and ends as one run that was never cut short.
TEST_F(StubJoinTest, TakesUpWhatAnInterruptedRunLeft) {
    plan.data = SampleBytes(2500000, 13);
    plan.crc = true;
    const PieceSet set = Write();
    const std::vector<uint8_t> second = ReadWholeFile(set.pieces[2]);
    std::filesystem::remove(set.pieces[2]);
    prompter.answers = {Answer::No};
    ASSERT_EQ(Join(set).outcome, JobOutcome::Declined);
    ASSERT_FALSE(Partial().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File(plan.originalName)));

    WriteWholeFile(set.pieces[2], second);
    prompter.messages.clear();
    const StubJoinResult result = Join(set);
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_TRUE(result.checksumMatches);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(Output(), plan.data);
    EXPECT_TRUE(Partial().empty());
}

// ... and a missing piece ends the walk there, as the join's does.
TEST_F(StubJoinTest, HugeClaimedCountStopsAtTheFirstMissingPiece) {
    plan.data = SampleBytes(2500000, 5);
    plan.pieceCount = INT32_MAX;
    const PieceSet set = Write();
    std::filesystem::remove(set.pieces[2]);
    prompter.answers = {Answer::No};
    EXPECT_EQ(Join(set).outcome, JobOutcome::Declined);
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kPieceMissingFormat, "set.002"));
}

// A base name that fills its field with no terminating zero is read as
// the field's 261 bytes: its piece names are too long, and the program
// says so before it looks for any.
TEST_F(StubJoinTest, BaseNameWithoutItsZeroIsBoundedByItsField) {
    plan.data = SampleBytes(2500000, 5);
    const PieceSet set = Write();
    Loaded loaded;
    Load(set.First(), loaded);
    ASSERT_TRUE(loaded.accepted);
    std::memset(loaded.record.baseName, 'x', kFixedTextBytes);
    EXPECT_TRUE(StubRecordAccepted(true, loaded.record, GetFileSizeByName(set.First())));
    WorkingFolder here(dir.Path());
    EXPECT_EQ(StubJoinWorker(loaded.record, set.First(), SecretString(), prompter, view, pauses).outcome,
              JobOutcome::RefusedInput);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, msg::kJoinPieceNameTooLong);
}

struct FormCase {
    const char* name;
    const char* recorded;
    // The file written where Windows' rules hold; null: refused.
    const char* windowsName;
};

class StubOutputFormTest : public StubJoinTest, public ::testing::WithParamInterface<FormCase> {};

// A bare name, or a plain absolute path whose folders the join's name rule
// keeps: nothing that climbs out of a folder, depends on a drive's current
// folder, skips the path rules or names a stream. The file name itself is
// the join's to say: a stand-in where Windows cannot use it, never a
// refused set.
TEST_P(StubOutputFormTest, BareNamesAndPlainAbsolutePathsByTheJoinsNameRule) {
    const FormCase& c = GetParam();
    plan.data = SampleBytes(3000, 3);
    sfx.extractPath = c.recorded;
    const PieceSet set = Write();
    Loaded loaded;
    Load(set.First(), loaded);
    EXPECT_EQ(loaded.accepted, c.windowsName != nullptr);
    const std::optional<OutputName> windows = StubOutputName(loaded.record, NameRules::Windows);
    ASSERT_EQ(windows.has_value(), c.windowsName != nullptr);
    if (!windows) return;
    EXPECT_EQ(windows->name, c.windowsName);
    EXPECT_EQ(windows->replaced, c.windowsName != std::string(c.recorded));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StubOutputFormTest,
    ::testing::Values(FormCase{"BareName", "out.bin", "out.bin"},
                      FormCase{"DriveAbsolute", "C:\\folder\\out.bin", "C:\\folder\\out.bin"},
                      FormCase{"DriveAbsoluteForwardSlashes", "d:/folder/sub/out.bin", "d:/folder/sub/out.bin"},
                      FormCase{"DriveRoot", "C:\\out.bin", "C:\\out.bin"},
                      // Where a split on Linux recorded it: a name with a colon.
                      FormCase{"ColonInBareName", "backup 12:30.tar", "backup 12_30.tar"},
                      FormCase{"StreamOfBareName", "a.txt:evil", "a.txt_evil"},
                      FormCase{"StreamInAbsolute", "C:\\folder\\a.txt:evil", "C:\\folder\\a.txt_evil"},
                      FormCase{"DriveRelative", "C:out.bin", "C_out.bin"},
                      FormCase{"DeviceName", "C:\\folder\\nul.txt", "C:\\folder\\nul_.txt"},
                      FormCase{"ParentOfWorkingFolder", "..\\out.bin", nullptr},
                      FormCase{"ParentInAbsolute", "C:\\folder\\..\\..\\Windows\\out.bin", nullptr},
                      FormCase{"DotsAndSpacesPart", "C:\\folder\\. .\\out.bin", nullptr},
                      FormCase{"StreamInAFolder", "C:\\folder:evil\\out.bin", nullptr},
                      FormCase{"DeviceAsAFolder", "C:\\con\\out.bin", nullptr},
                      FormCase{"RelativeFolder", "sub\\out.bin", nullptr},
                      FormCase{"RootOfCurrentDrive", "\\out.bin", nullptr},
                      FormCase{"LongPathPrefix", "\\\\?\\C:\\out.bin", nullptr},
                      FormCase{"DevicePrefix", "\\\\.\\C:\\out.bin", nullptr},
                      FormCase{"Unc", "\\\\server\\share\\out.bin", nullptr},
                      FormCase{"DoubledSeparator", "C:\\folder\\\\out.bin", nullptr}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// The set a split on Linux makes of "backup 12:30.tar" (its base name
// holds the colon too) joins under the join's name for it, with the
// join's warning where that is a stand-in.
TEST_F(StubJoinTest, NameWithAColonJoinsUnderTheJoinsStandIn) {
    plan.data = SampleBytes(3000, 5);
    plan.baseName = "S_backup 12:30";
    plan.originalName = "backup 12:30.tar";
    sfx.exeName = "backup.exe";
    const OutputName expected = OutputNameFor(plan.originalName);
    const StubJoinResult result = Join(Write());
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_EQ(result.outputPath, expected.name);
    EXPECT_EQ(ReadWholeFile(dir.File(expected.name)), plan.data);
    if (expected.replaced) {
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kJoinNameReplacedFormat, "backup 12_30.tar"));
        EXPECT_EQ(prompter.messages[0].caption, msg::kWarning);
    } else {
        EXPECT_TRUE(prompter.messages.empty());
    }
}

// Its numbered pieces are looked for under the names this system can give
// them: the join's stand-in where it cannot use the recorded base name.
TEST_F(StubJoinTest, NumberedPiecesOfABaseNameWithAColonByTheJoinsNameRule) {
    plan.data = SampleBytes(2500000, 6);
    plan.baseName = "S_backup 12_30";  // as this system can write it; the record gets the colon
    plan.originalName = "backup.tar";
    sfx.exeName = "backup.exe";
    const PieceSet set = Write();
    std::vector<uint8_t> exe = ReadWholeFile(set.First());
    const size_t colon = exe.size() - set.recordLength + 2 + plan.baseName.find('_', 2);
    ASSERT_EQ(exe[colon], '_');
    exe[colon] = ':';
    WriteWholeFile(set.First(), exe);
    ASSERT_EQ(set.pieces.size(), 3u);
    for (int k = 1; k < 3; ++k) {
        const auto name = BuildPieceName("S_backup 12:30", k, true);
        ASSERT_TRUE(name);
        std::filesystem::rename(std::filesystem::u8path(set.pieces[k]),
                                std::filesystem::u8path(dir.File(OutputNameFor(*name).name)));
    }
    const StubJoinResult result = Join(set);
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_EQ(ReadWholeFile(dir.File(plan.originalName)), plan.data);
    EXPECT_TRUE(prompter.messages.empty());
}

// A refused form is never written nor removed, with the overwrite flag set
// too, and the program says its record is invalid.
TEST_F(StubJoinTest, RefusedFormTouchesNothing) {
    plan.data = SampleBytes(3000, 4);
    sfx.overwrite = true;
    std::filesystem::create_directory(dir.File("sub"));
    const std::vector<uint8_t> victim(50, 'v');
    WriteWholeFile(dir.File("victim.bin"), victim);
    const std::string sep(1, platform::kPathSeparator);
    for (const std::string& recorded :
         {"sub" + sep + ".." + sep + "victim.bin", dir.File("sub") + sep + ".." + sep + "victim.bin"}) {
        SCOPED_TRACE(recorded);
        prompter.messages.clear();
        sfx.extractPath = recorded;
        const PieceSet set = Write();
        Loaded loaded;
        Load(set.First(), loaded);
        EXPECT_FALSE(loaded.accepted);
        WorkingFolder here(dir.Path());
        EXPECT_EQ(StubJoinWorker(loaded.record, set.First(), SecretString(), prompter, view, pauses).outcome,
                  JobOutcome::DamagedSet);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, msg::kStubBadRecord);
        EXPECT_EQ(ReadWholeFile(dir.File("victim.bin")), victim);
    }
}

TEST_F(StubJoinTest, WriteFailureIsNeverJoined) {
    plan.data = SampleBytes(2500000, 6);
    const PieceSet set = Write();
    platform::InjectWriteFaultForTesting(".partial", 1500000);
    const JobOutcome outcome = Join(set).outcome;
    platform::InjectWriteFaultForTesting(std::string(), 0);
    EXPECT_EQ(outcome, JobOutcome::WriteFailed);
    EXPECT_EQ(prompter.Last().text, msg::kJoinWriteFailed);
}

struct DamageCase {
    const char* name;
    bool compressed;
    // Changes the set once written: piece index, new size (or -1), byte to
    // overwrite (offset, value) (or -1).
    int piece;
    long long cutTo;
    long long patchAt;
    uint8_t patchValue;
    JobOutcome outcome;
};

class StubDamageTest : public StubJoinTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(StubDamageTest, ReportedAsDamagedNeverJoined) {
    const DamageCase& c = GetParam();
    plan.data = SampleBytes(2500000, 11);
    plan.compressed = c.compressed;
    plan.blockBytes = 300000;
    plan.pieceBytes = 700000;
    const PieceSet set = Write();
    std::vector<uint8_t> bytes = ReadWholeFile(set.pieces[c.piece]);
    if (c.cutTo >= 0) bytes.resize(static_cast<size_t>(c.cutTo));
    if (c.patchAt >= 0) bytes[static_cast<size_t>(c.patchAt)] = c.patchValue;
    WriteWholeFile(set.pieces[c.piece], bytes);
    const JobOutcome outcome = Join(set).outcome;
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.Last().text, msg::kJoinDamaged);
    EXPECT_EQ(prompter.Last().caption, msg::kError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StubDamageTest,
    ::testing::Values(
        // A block cut short in a numbered piece.
        DamageCase{"BlockCutShort", true, 1, 100000, -1, 0, JobOutcome::DamagedSet},
        // A packed length far beyond the buffers.
        DamageCase{"PackedLengthHuge", true, 1, -1, 3, 0x7F, JobOutcome::DamagedSet},
        // LZO bytes that do not decompress.
        DamageCase{"BlockDoesNotUnpack", true, 1, -1, 8, 0xFF, JobOutcome::DamagedSet},
        // A block header cut in two at the end of a piece.
        DamageCase{"HeaderCut", true, 2, 4, -1, 0, JobOutcome::DamagedSet}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(StubJoinTest, ShortPlainPieceAsksForMoreNeverJoins) {
    plan.data = SampleBytes(2500000, 12);
    const PieceSet set = Write();
    std::vector<uint8_t> bytes = ReadWholeFile(set.pieces[2]);
    bytes.resize(1000);
    WriteWholeFile(set.pieces[2], bytes);
    prompter.answers = {Answer::No};
    EXPECT_EQ(Join(set).outcome, JobOutcome::Declined);
    EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kPieceMissingFormat, "set.003"));
}

TEST(StubRecordAccepted, RejectsWhatCannotBeTheProgramsOwnRecord) {
    TempDir dir;
    PieceSetPlan plan;
    plan.data = SampleBytes(5000, 1);
    SelfJoiningPlan sfx;
    sfx.stub = StandInImage();
    sfx.comment = true;
    sfx.commentText = "hello";
    const PieceSet set = WriteSelfJoiningSet(dir.Path(), plan, sfx);
    const std::vector<uint8_t> good = ReadWholeFile(set.First());

    Loaded loaded;
    Load(set.First(), loaded);
    EXPECT_TRUE(loaded.accepted);

    struct Change {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    } const changes[] = {
        {"cut in the record", [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }},
        {"no record at all", [](std::vector<uint8_t>& b) { b.resize(3000); }},
        {"signature changed", [&](std::vector<uint8_t>& b) { b[good.size() - set.recordLength + 300] ^= 1; }},
        {"a length word that is not the length of the record's walk",
         [&](std::vector<uint8_t>& b) {
             // The walk reads as before; its length word, and the file's
             // last one, claim 8 bytes more, which follow it.
             const uint32_t claimed = set.recordLength + 8;
             for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<uint8_t>(claimed >> (8 * i));
             b.insert(b.end(), 4, 0);
             for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(claimed >> (8 * i)));
         }},
        {"data start beyond the record",
         [&](std::vector<uint8_t>& b) {
             // dataStart sits right behind the piece count (offset 2 + 261 + 4).
             b[good.size() - set.recordLength + 267 + 3] = 0x7F;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<uint8_t> bytes = good;
        change.apply(bytes);
        WriteWholeFile(set.First(), bytes);
        Loaded bad;
        Load(set.First(), bad);
        EXPECT_FALSE(bad.accepted);
    }
}

TEST_F(StubJoinTest, PausesOncePerPieceMarkPassed) {
    plan.data = SampleBytes(2500000, 13);
    pauses.pauseEvery = 300000;
    const PieceSet set = Write();
    const StubJoinResult result = Join(set);
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    // 1 MiB chunks: each full piece passes its first mark once; the last
    // piece (about 400 KB) too; the program's own part (1 MiB) too.
    EXPECT_EQ(result.pauses, 3u);
    EXPECT_EQ(sleeps, (std::vector<unsigned>{750, 750, 750}));
}

TEST_F(StubJoinTest, SilentShowsNoProgress) {
    plan.data = SampleBytes(2500000, 14);
    sfx.silent = true;
    const PieceSet set = Write();
    EXPECT_EQ(Join(set).outcome, JobOutcome::Succeeded);
    EXPECT_EQ(view.texts, std::vector<std::string>{msg::kStubVerifying});
}

// The repair hint is for sets that came with recovery files: the index
// "<baseName>.par2" beside the program or in the working folder; a volume
// alone, another set's index or an empty file is not it.
TEST_F(StubJoinTest, RecoveryDataBesideOnlyWithTheSetsIndex) {
    struct Case {
        const char* name;  // written (with bytes) beside the program, or in "work"
        bool inWork;
        bool beside;
    } cases[] = {{nullptr, false, false},        {"set.par2", false, true},      {"set.par2", true, true},
                 {"other.par2", false, false},   {"set.vol00+01.par2", false, false}, {"set.par2x", false, false}};
    plan.data = SampleBytes(3000, 8);
    const PieceSet set = Write();
    Loaded loaded;
    Load(set.First(), loaded);
    ASSERT_TRUE(loaded.accepted);
    const std::string work = dir.File("work");
    platform::MakeFolder(work);
    for (const Case& c : cases) {
        std::string written;
        if (c.name) {
            written = (c.inWork ? work + "/" : dir.Path() + "/") + c.name;
            WriteWholeFile(written, std::vector<uint8_t>(64, 'p'));
        }
        {
            WorkingFolder here(work);
            EXPECT_EQ(StubRecoveryDataBeside(loaded.record, set.First()), c.beside)
                << (c.name ? c.name : "nothing") << (c.inWork ? " in work" : "");
        }
        if (!written.empty()) std::filesystem::remove(written);
    }
    // Present but empty: nothing came with the set.
    WriteWholeFile(dir.File("set.par2"), {});
    WorkingFolder here(work);
    EXPECT_FALSE(StubRecoveryDataBeside(loaded.record, set.First()));
}

TEST(StubProgressText, TruncatesThePercentage) {
    EXPECT_EQ(StubProgressText(0, 1000), "0% Complete");
    EXPECT_EQ(StubProgressText(999, 1000), "99% Complete");
    EXPECT_EQ(StubProgressText(1000, 1000), "100% Complete");
    EXPECT_EQ(StubProgressText(0, 0), "100% Complete");
}

}  // namespace
