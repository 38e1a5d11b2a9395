// Runs the built kelmora on real files: exit statuses, message lines and
// their streams, the info view, options reaching the jobs, passwords and
// the terminal behaviour.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "tests/cli/kelmora_fixture.h"
#include "tests/cli/program_runner.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char kWrongPasswordLines[] =
    "Failure: Failure joining files, either one or more split files is corrupt, or you entered an "
    "incorrect password\n"
    "Failure: Joined file is not identical to original file!\n";

TEST_F(Kelmora, HelpAndVersionGoToStdout) {
    ProgramResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kelmora split SOURCE"), std::string::npos);
    EXPECT_NE(help.out.find("kelmora join FIRST_PIECE"), std::string::npos);
    EXPECT_NE(help.out.find("kelmora info FIRST_PIECE"), std::string::npos);
    EXPECT_EQ(help.err, "");
    for (const char* command : {"split", "join", "info"}) {
        ProgramResult r = Run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.out.find(std::string("Usage: kelmora ") + command), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    ProgramResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kelmora ") + KMR_EXPECTED_VERSION + "\n");
}

class UsageErrors : public Kelmora, public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UsageErrors, ExitTwoWithAShortUsageOnStderr) {
    MakeSource("a.bin", 1000);
    ProgramResult r = Run(GetParam());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("kelmora: "), 0u) << r.err;
    EXPECT_NE(r.err.find("Usage: kelmora split SOURCE"), std::string::npos) << r.err;
    EXPECT_EQ(Listing("."), std::vector<std::string>{"a.bin"});  // nothing was started
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"split"},
                    std::vector<std::string>{"split", "a.bin", "--size"},
                    std::vector<std::string>{"split", "a.bin", "--size", "1", "--count", "2"},
                    std::vector<std::string>{"split", "a.bin", "--preset", "floppy", "--count", "2"},
                    std::vector<std::string>{"split", "a.bin", "--crc", "--no-crc"},
                    std::vector<std::string>{"split", "a.bin", "--password", "x"},
                    std::vector<std::string>{"split", "a.bin", "--preset", "tape"},
                    std::vector<std::string>{"join"}, std::vector<std::string>{"join", "a.bin", "--sfx"},
                    std::vector<std::string>{"info", "a.bin", "b.bin"},
                    std::vector<std::string>{"frobnicate", "a.bin"}));

TEST_F(Kelmora, SplitWithTheDefaults) {
    fs::create_directory(F("data"));
    MakeSource("data/movie.part1.avi", 3000000);
    ProgramResult r = Run({"split", "data/movie.part1.avi"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Success: Splitting complete.\n");
    EXPECT_EQ(r.err, "");
    // 1350 KB pieces, named S_ and the name up to its first '.', beside the source.
    EXPECT_EQ(Listing("data"), (std::vector<std::string>{"S_movie.000", "S_movie.001", "S_movie.002",
                                                         "movie.part1.avi"}));
    EXPECT_EQ(SizeOf("data/S_movie.000"), kRecord + 1382400);
    EXPECT_EQ(SizeOf("data/S_movie.001"), 1382400u);
    EXPECT_EQ(SizeOf("data/S_movie.002"), 235200u);
    // Verification is on by default.
    EXPECT_NE(Run({"info", "data/S_movie.000"}).out.find("CRC check?\t\tYes\n"), std::string::npos);
}

TEST_F(Kelmora, BareNamesUseTheCurrentFolder) {
    std::vector<uint8_t> source = MakeSource("clip.bin", 2621440);
    ProgramResult split = Run({"split", "clip.bin", "--size", "1M"});
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(SizeOf("S_clip.000"), kRecord + kMiB);
    EXPECT_EQ(SizeOf("S_clip.001"), kMiB);
    EXPECT_EQ(SizeOf("S_clip.002"), kMiB / 2);
    fs::remove(F("clip.bin"));
    ProgramResult join = Run({"join", "S_clip.000"});
    EXPECT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(join.out, "Success: Files joined\n");
    EXPECT_EQ(join.err, "");
    ExpectSame("clip.bin", source);
}

TEST_F(Kelmora, InfoShowsTheSixLines) {
    fs::create_directory(F("data"));
    MakeSource("data/movie.part1.avi", 1572864);
    ASSERT_EQ(Run({"split", "data/movie.part1.avi", "--compress"}).status, 0);
    ProgramResult r = Run({"info", "data/S_movie.000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Base filename:\t\tS_movie\n"
              "Output filename:\tmovie.part1.avi\n"
              "Total size:\t\t1 MBs\n"
              "Encrypted?\t\tNo\n"
              "Compressed?\t\tYes\n"
              "CRC check?\t\tYes\n");
    EXPECT_EQ(r.err, "");

    WriteText("pw", "sesame\n");
    ASSERT_EQ(Run({"split", "data/movie.part1.avi", "--encrypt", "--cipher", "simple", "--password-file", "pw", "--no-crc",
                   "--base", "other", "--size", "700"})
                  .status,
              0);
    EXPECT_EQ(Run({"info", "data/other.000"}).out,
              "Base filename:\t\tother\n"
              "Output filename:\tmovie.part1.avi\n"
              "Total size:\t\t1 MBs\n"
              "Encrypted?\t\tYes\n"
              "Compressed?\t\tNo\n"
              "CRC check?\t\tNo\n");

    // The strong cipher (the default): its chunks are the check.
    ASSERT_EQ(Run({"split", "data/movie.part1.avi", "--encrypt", "--password-file", "pw", "--base", "strong"}).status,
              0);
    EXPECT_NE(Run({"info", "data/strong.000"}).out.find("Encrypted?\t\tYes\nCompressed?\t\tNo\n"
                                                         "CRC check?\t\tYes (authenticated)\n"),
              std::string::npos);
}

struct InfoFailure {
    std::string file;
    std::string err;  // the start of stderr
};

class InfoFailures : public Kelmora, public testing::WithParamInterface<InfoFailure> {};

TEST_P(InfoFailures, ExitOneWithTheReasonOnStderr) {
    MakeSource("x.bin", 2000000);
    ASSERT_EQ(Run({"split", "x.bin"}).status, 0);
    fs::copy_file(F("S_x.000"), F("renamed.bin"));
    ProgramResult r = Run({"info", GetParam().file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, GetParam().err.size()), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InfoFailures,
    testing::Values(InfoFailure{"S_x.001", "File info could not be retrieved!\n"},
                    InfoFailure{"renamed.bin", "kelmora: 'renamed.bin' is not named like a first piece"},
                    InfoFailure{"missing.000", "Error: Source files not found! Aborting\n"}));

// A self-joining set is taken by its program by every command, so that a
// recipient without Windows can look at it, check it and join it.
struct ProgramSetCase {
    const char* name;
    std::vector<std::string> options;  // of the split, besides --sfx
    const char* info;                  // the last three lines of info
};

class SelfJoiningSetByItsProgram : public Kelmora, public testing::WithParamInterface<ProgramSetCase> {};

TEST_P(SelfJoiningSetByItsProgram, InfoVerifyAndJoin) {
    const std::vector<uint8_t> source = MakeSource("x.bin", 2500000, 8);
    WriteText("pw", "sesame\n");
    std::vector<std::string> split = {"split", "x.bin", "--size", "1M", "--sfx", "--dest", "set", "--yes"};
    split.insert(split.end(), GetParam().options.begin(), GetParam().options.end());
    ASSERT_EQ(Run(split).status, 0);
    const std::vector<std::string> pw = {"--password-file", "pw"};

    const ProgramResult info = Run({"info", "set/S_x.exe"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, std::string("Base filename:\t\tS_x\nOutput filename:\tx.bin\nTotal size:\t\t2 MBs\n") +
                            GetParam().info);
    std::vector<std::string> verify = {"verify", "set/S_x.exe"};
    verify.insert(verify.end(), pw.begin(), pw.end());
    const ProgramResult verified = Run(verify);
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, "Success: Set verified\n");
    std::vector<std::string> join = {"join", "set/S_x.exe", "--dest", "out", "--yes", "--delete-pieces"};
    join.insert(join.end(), pw.begin(), pw.end());
    const ProgramResult joined = Run(join);
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, "Success: Files joined\n");
    ExpectSame("out/x.bin", source);
    EXPECT_TRUE(Listing("set").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelfJoiningSetByItsProgram,
    testing::Values(ProgramSetCase{"Plain", {}, "Encrypted?\t\tNo\nCompressed?\t\tNo\nCRC check?\t\tYes\n"},
                    ProgramSetCase{"CompressedSimpleCipher",
                                   {"--compress", "--encrypt", "--cipher", "simple", "--password-file", "pw"},
                                   "Encrypted?\t\tYes\nCompressed?\t\tYes\nCRC check?\t\tYes\n"},
                    ProgramSetCase{"Strong", {"--encrypt", "--password-file", "pw"},
                                   "Encrypted?\t\tYes\nCompressed?\t\tNo\nCRC check?\t\tYes (authenticated)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Kelmora, JoinKeepsOrDeletesThePieces) {
    std::vector<uint8_t> source = MakeSource("x.bin", 3000000);
    ASSERT_EQ(Run({"split", "x.bin", "--dest", "set", "--yes"}).status, 0);
    ProgramResult keep = Run({"join", "set/S_x.000", "--dest", "out1", "--yes"});
    EXPECT_EQ(keep.status, 0) << keep.err;
    EXPECT_EQ(keep.out, "Success: Files joined\n");
    EXPECT_EQ(keep.err, "");
    ExpectSame("out1/x.bin", source);
    EXPECT_EQ(Listing("set").size(), 3u);

    ProgramResult drop = Run({"join", "set/S_x.000", "--dest", "out2", "--yes", "--delete-pieces"});
    EXPECT_EQ(drop.status, 0) << drop.err;
    ExpectSame("out2/x.bin", source);
    EXPECT_TRUE(Listing("set").empty());
}

TEST_F(Kelmora, DeleteSourceOnlyWhenAsked) {
    MakeSource("x.bin", 100000);
    ASSERT_EQ(Run({"split", "x.bin", "--dest", "a", "--yes"}).status, 0);
    EXPECT_TRUE(Exists("x.bin"));
    ASSERT_EQ(Run({"split", "x.bin", "--dest", "b", "--yes", "--delete-source"}).status, 0);
    EXPECT_FALSE(Exists("x.bin"));
    EXPECT_TRUE(Exists("b/S_x.000"));
}

TEST_F(Kelmora, YesCreatesTheFolderAndNoTerminalMeansNo) {
    std::vector<uint8_t> source = MakeSource("x.bin", 500000);
    ProgramResult no = Run({"split", "x.bin", "--dest", "new/deeper"});
    EXPECT_EQ(no.status, 3);
    EXPECT_EQ(no.err, kCreateQuestion);
    EXPECT_EQ(no.out, "");
    EXPECT_FALSE(Exists("new"));

    ProgramResult yes = Run({"split", "x.bin", "--dest", "new/deeper", "--yes"});
    EXPECT_EQ(yes.status, 0);
    EXPECT_EQ(yes.err, "");
    EXPECT_TRUE(Exists("new/deeper/S_x.000"));

    ProgramResult joinNo = Run({"join", "new/deeper/S_x.000", "--dest", "out"});
    EXPECT_EQ(joinNo.status, 3);
    EXPECT_EQ(joinNo.err, kCreateQuestion);
    EXPECT_FALSE(Exists("out"));
    ASSERT_EQ(Run({"join", "new/deeper/S_x.000", "--dest", "out", "--yes"}).status, 0);
    ExpectSame("out/x.bin", source);
}

TEST_F(Kelmora, PasswordFilesWithLfCrLfOrNoLineEnd) {
    std::vector<uint8_t> source = MakeSource("x.bin", 2500000);
    WriteText("pw-lf", "open sesame\nsecond line\n");
    WriteText("pw-crlf", "open sesame\r\n");
    WriteText("pw-bare", "open sesame");
    // The simple cipher: the same password gives the same set.
    ASSERT_EQ(Run({"split", "x.bin", "--compress", "--encrypt", "--cipher", "simple", "--password-file", "pw-lf",
                   "--dest", "a", "--yes"})
                  .status,
              0);
    ASSERT_EQ(Run({"split", "x.bin", "--compress", "--encrypt", "--cipher", "simple", "--password-file", "pw-crlf",
                   "--dest", "b", "--yes"})
                  .status,
              0);
    // The same password, so the same set.
    ASSERT_EQ(Listing("a"), Listing("b"));
    for (const std::string& piece : Listing("a"))
        EXPECT_TRUE(ReadWholeFile(F("a/" + piece)) == ReadWholeFile(F("b/" + piece))) << piece;

    for (const char* file : {"pw-lf", "pw-crlf", "pw-bare"}) {
        std::string out = std::string("out-") + file;
        ProgramResult r = Run({"join", "a/S_x.000", "--password-file", file, "--dest", out, "--yes"});
        EXPECT_EQ(r.status, 0) << file << ": " << r.err;
        EXPECT_EQ(r.err, "");
        ExpectSame(out + "/x.bin", source);
    }
}

// A password file as Notepad saves it, with a byte-order mark: the mark is
// no part of the password, so the set is the one the same password typed
// anywhere else makes, and joins with it.
TEST_F(Kelmora, PasswordFileByteOrderMarkIsLeftOut) {
    std::vector<uint8_t> source = MakeSource("x.bin", 700000);
    WriteText("pw", "open sesame\n");
    WriteText("pw-mark", "\xEF\xBB\xBFopen sesame\r\n");
    for (const char* cipher : {"simple", "strong"}) {
        SCOPED_TRACE(cipher);
        const std::string set = std::string("set-") + cipher;
        ASSERT_EQ(Run({"split", "x.bin", "--encrypt", "--cipher", cipher, "--password-file", "pw-mark", "--dest", set,
                       "--yes"})
                      .status,
                  0);
        for (const char* file : {"pw", "pw-mark"}) {
            const std::string out = set + "-out-" + file;
            ProgramResult r = Run({"join", set + "/S_x.000", "--password-file", file, "--dest", out, "--yes"});
            EXPECT_EQ(r.status, 0) << file << ": " << r.err;
            ExpectSame(out + "/x.bin", source);
        }
    }
}

struct PasswordLengthCase {
    const char* name;
    const char* character;  // UTF-8
    size_t count;
    const char* cipher;
};

class PasswordLengths : public Kelmora, public testing::WithParamInterface<PasswordLengthCase> {};

// 1 to 99 characters however many bytes they take: what the split takes,
// the join takes from the same file; one more, and both refuse it.
TEST_P(PasswordLengths, TheSplitAndTheJoinAgree) {
    const PasswordLengthCase& c = GetParam();
    std::string password;
    for (size_t i = 0; i < c.count; ++i) password += c.character;
    std::vector<uint8_t> source = MakeSource("x.bin", 300000);
    WriteText("pw", password + "\n");
    WriteText("short", "sesame\n");
    const ProgramResult split =
        Run({"split", "x.bin", "--encrypt", "--cipher", c.cipher, "--password-file", "pw", "--dest", "set", "--yes"});
    ASSERT_EQ(Run({"split", "x.bin", "--encrypt", "--cipher", c.cipher, "--password-file", "short", "--dest", "other",
                   "--yes"})
                  .status,
              0);
    const ProgramResult join = Run({"join", "other/S_x.000", "--password-file", "pw", "--dest", "out", "--yes"});
    if (c.count > 99) {
        EXPECT_EQ(split.status, 1);
        EXPECT_EQ(split.err, "Error: Password too long!\n");
        EXPECT_EQ(join.status, 3);
        EXPECT_EQ(join.err, "kelmora: Password too long!\n");
        return;
    }
    ASSERT_EQ(split.status, 0) << split.err;
    ProgramResult joined = Run({"join", "set/S_x.000", "--password-file", "pw", "--dest", "joined", "--yes"});
    EXPECT_EQ(joined.status, 0) << joined.err;
    ExpectSame("joined/x.bin", source);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordLengths,
    testing::Values(PasswordLengthCase{"Ascii99Simple", "p", 99, "simple"},
                    PasswordLengthCase{"Ascii100Strong", "p", 100, "strong"},
                    PasswordLengthCase{"Latin99Simple", "\xC3\xA9", 99, "simple"},
                    PasswordLengthCase{"Latin99Strong", "\xC3\xA9", 99, "strong"},
                    PasswordLengthCase{"Latin100Simple", "\xC3\xA9", 100, "simple"},
                    PasswordLengthCase{"Cyrillic99Simple", "\xD0\xB6", 99, "simple"},
                    PasswordLengthCase{"Cyrillic99Strong", "\xD0\xB6", 99, "strong"},
                    PasswordLengthCase{"Cyrillic100Strong", "\xD0\xB6", 100, "strong"}),
    [](const testing::TestParamInfo<PasswordLengthCase>& info) { return info.param.name; });

TEST_F(Kelmora, WrongPasswordFailsVerificationAndKeepsThePieces) {
    MakeSource("x.bin", 2500000);
    WriteText("pw", "right\n");
    WriteText("wrong", "wrong\n");
    ASSERT_EQ(Run({"split", "x.bin", "--encrypt", "--cipher", "simple", "--password-file", "pw", "--crc", "--dest",
                   "set", "--yes"})
                  .status,
              0);
    ProgramResult r =
        Run({"join", "set/S_x.000", "--password-file", "wrong", "--dest", "out", "--yes", "--delete-pieces"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, kWrongPasswordLines);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Listing("set").size(), 2u);
    EXPECT_EQ(SizeOf("out/x.bin"), 2500000u);  // written in full, as joined
}

// The strong cipher (the default) finds a wrong password before the output
// exists, and a changed byte where it is; neither writes a joined file.
TEST_F(Kelmora, StrongSetsRefuseAWrongPasswordAndAChangedByte) {
    const std::vector<uint8_t> source = MakeSource("x.bin", 2500000);
    WriteText("pw", "right\n");
    WriteText("wrong", "wrong\n");
    ASSERT_EQ(Run({"split", "x.bin", "--encrypt", "--password-file", "pw", "--dest", "set", "--yes"}).status, 0);
    ASSERT_EQ(Listing("set").size(), 2u);

    const auto run = [&](const std::string& command, const char* password) {
        std::vector<std::string> args = {command, "set/S_x.000", "--password-file", password};
        if (command == "join") args.insert(args.end(), {"--dest", "out", "--yes"});
        return Run(args);
    };
    for (const char* command : {"join", "verify"}) {
        ProgramResult r = run(command, "wrong");
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "Error: Wrong password! Nothing was joined\n") << command;
        EXPECT_FALSE(Exists("out/x.bin")) << command;
    }

    std::vector<uint8_t> second = ReadWholeFile(F("set/S_x.001"));
    second.at(100000) ^= 1;
    WriteWholeFile(F("set/S_x.001"), second);
    for (const char* command : {"join", "verify"}) {
        ProgramResult r = run(command, "pw");
        // The verification's own verdict (4), as for a checksum mismatch.
        EXPECT_EQ(r.status, std::string(command) == "verify" ? 4 : 1) << command;
        EXPECT_NE(r.err.find("S_x.001 is damaged at offset "), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("joined"), std::string::npos) << r.out;
        EXPECT_FALSE(Exists("out/x.bin")) << command;
    }
    second.at(100000) ^= 1;
    WriteWholeFile(F("set/S_x.001"), second);
    // The damaged join left its partial output in out/.
    ASSERT_EQ(Run({"join", "set/S_x.000", "--password-file", "pw", "--dest", "good", "--yes"}).status, 0);
    ExpectSame("good/x.bin", source);
}

struct StatusCase {
    std::vector<std::string> args;
    int status;
    std::string err;  // all of stderr
};

// Each case runs beside src.bin, a plain set in set/ (3 pieces) and an
// encrypted one in enc/.
class ExitStatuses : public Kelmora, public testing::WithParamInterface<StatusCase> {
protected:
    void SetUp() override {
        MakeSource("src.bin", 3000000);
        WriteText("pw", "sesame\n");
        WriteText("empty-pw", "\n");
        WriteText("long-pw", std::string(100, 'x') + "\n");
        ASSERT_EQ(Run({"split", "src.bin", "--dest", "set", "--yes"}).status, 0);
        ASSERT_EQ(Run({"split", "src.bin", "--dest", "enc", "--yes", "--encrypt", "--password-file", "pw"}).status,
                  0);
        fs::remove(F("set/S_src.001"));
    }
};

TEST_P(ExitStatuses, ClassAndMessage) {
    ProgramResult r = Run(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists("out/src.bin"));  // no job here gets as far as an output
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatuses,
    testing::Values(
        StatusCase{{"split", "missing.bin"}, 1, "Error: Could not open/find source file! Aborting\n"},
        StatusCase{{"split", "src.bin", "--size", "0"}, 1, "Error: Incorrect value for 'files size' entered!\n"},
        StatusCase{{"split", "src.bin", "--count", "-2"}, 1, "Error: Incorrect value for 'files number' entered!\n"},
        StatusCase{{"split", "src.bin", "--buffer-kb", "399"}, 1, "Error: 'buffer size' can't be less than 400 KB!\n"},
        StatusCase{{"split", "src.bin", "--rate", "200"}, 1,
                   "Error: Incorrect value set for 'disk transfer rate' entered!\n"},
        StatusCase{{"split", "src.bin", "--dest", "src.bin"}, 1,
                   "Error: Incorrect destination folder specified! Aborting.\n"},
        StatusCase{{"split", "src.bin", "--encrypt"}, 1, "Error: No password entered!\n"},
        StatusCase{{"split", "src.bin", "--encrypt", "--password-file", "empty-pw"}, 1,
                   "Error: No password entered!\n"},
        StatusCase{{"split", "src.bin", "--encrypt", "--password-file", "long-pw"}, 1,
                   "Error: Password too long!\n"},
        StatusCase{{"split", "src.bin", "--encrypt", "--password-file", "nope"}, 1,
                   "kelmora: cannot read the password file 'nope'\n"},
        StatusCase{{"join", "src.bin", "--dest", "out", "--yes"}, 1, "Error: Incorrect input file!\n"},
        StatusCase{{"join", "enc/S_src.000", "--dest", "out", "--yes"}, 1, "Error: No password entered!\n"},
        StatusCase{{"join", "enc/S_src.000", "--dest", "out", "--yes", "--password-file", "empty-pw"}, 3,
                   "kelmora: Incorrect Password!\n"},
        StatusCase{{"join", "enc/S_src.000", "--dest", "out", "--yes", "--password-file", "long-pw"}, 3,
                   "kelmora: Password too long!\n"},
        StatusCase{{"split", "src.bin", "--dest", "out"}, 3, kCreateQuestion},
        StatusCase{{"join", "set/S_src.000", "--dest", "out2", "--yes"}, 3,
                   "Error: File: set/S_src.001 not found, please enter disk having this file [y/N] n\n"
                   "Warning: Aborted\n"}));

struct PresetCase {
    const char* name;
    uint64_t pieceBytes;
    bool realSplit;  // cut a real file (cheap presets only)
};

class Presets : public Kelmora, public testing::WithParamInterface<PresetCase> {};

// The job refuses a buffer that is not smaller than the piece; one KB less
// passes that check and the job goes on to the (declined) folder question.
// That pins the piece size without writing hundreds of megabytes.
TEST_P(Presets, GiveTheirPieceSize) {
    const PresetCase& c = GetParam();
    MakeSource("x.bin", 1000);
    std::string kb = std::to_string(c.pieceBytes / 1024);
    std::string kbLess = std::to_string(c.pieceBytes / 1024 - 1);
    ProgramResult refused = Run({"split", "x.bin", "--preset", c.name, "--buffer-kb", kb, "--dest", "new"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: You can't set a 'buffer size' bigger than the chunck size!\n");
    ProgramResult passed = Run({"split", "x.bin", "--preset", c.name, "--buffer-kb", kbLess, "--dest", "new"});
    EXPECT_EQ(passed.status, 3);
    EXPECT_EQ(passed.err, kCreateQuestion);

    if (!c.realSplit) return;
    fs::resize_file(F("x.bin"), c.pieceBytes + 1000);
    ProgramResult split = Run({"split", "x.bin", "--preset", c.name, "--no-crc"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(SizeOf("S_x.000"), kRecord + c.pieceBytes);
    EXPECT_EQ(SizeOf("S_x.001"), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Table, Presets,
                         testing::Values(PresetCase{"floppy", 1382400, true}, PresetCase{"zip100", 98 * kMiB, true},
                                         PresetCase{"zip250", 245 * kMiB, false},
                                         PresetCase{"cd650", 648 * kMiB, false},
                                         PresetCase{"cd700", 699 * kMiB, false}));

TEST_F(Kelmora, DvdPresetIsBeyondTheSelfJoiningLimit) {
    MakeSource("x.bin", 1000);
    ProgramResult r = Run({"split", "x.bin", "--preset", "dvd", "--sfx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: You can't create a self extracting file with a size bigger than 4000 MB!\n"
              "Error: Please decrease your file size below 4000 MB or uncheck create self extracting file.\n");
    // 4000 MB itself is allowed.
    EXPECT_EQ(Run({"split", "x.bin", "--size", "4000M", "--sfx", "--dest", "new"}).err, kCreateQuestion);
}

struct FlagCase {
    std::vector<std::string> args;
    std::vector<std::string> pieces;  // all of out/
};

class OptionsReachTheJob : public Kelmora, public testing::WithParamInterface<FlagCase> {};

TEST_P(OptionsReachTheJob, InThePiecesMade) {
    MakeSource("movie.avi", 3000000);
    std::vector<std::string> args = {"split", "movie.avi", "--dest", "out", "--yes"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProgramResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Listing("out"), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionsReachTheJob,
    testing::Values(FlagCase{{"--base", "part", "--keep-ext"}, {"part-000.avi", "part-001.avi", "part-002.avi"}},
                    FlagCase{{"--keep-ext"}, {"S_movie-000.avi", "S_movie-001.avi", "S_movie-002.avi"}},
                    FlagCase{{"--count", "2"}, {"S_movie.000", "S_movie.001"}},
                    FlagCase{{"--size", "2", "M"}, {"S_movie.000", "S_movie.001"}},
                    FlagCase{{"--sfx"}, {"S_movie.001", "S_movie.002", "S_movie.exe"}}));

TEST_F(Kelmora, CountSplitsIntoEqualPieces) {
    MakeSource("x.bin", 3000000);
    ASSERT_EQ(Run({"split", "x.bin", "--count", "2"}).status, 0);
    // 3,000,000 / 2 + 1 raised to a multiple of 8.
    EXPECT_EQ(SizeOf("S_x.000"), kRecord + 1500008);
    EXPECT_EQ(SizeOf("S_x.001"), 3000000u - 1500008);
}

// On a terminal of its own.

struct AnswerCase {
    const char* typed;
    int status;
};

class FolderQuestionOnATerminal : public Kelmora, public testing::WithParamInterface<AnswerCase> {};

TEST_P(FolderQuestionOnATerminal, IsAskedAndAnswered) {
    MakeSource("x.bin", 8 * kMiB, 3);
    PtySession session(kKelmora, {"split", "x.bin", "--dest", "new"}, dir.Path());
    ASSERT_TRUE(session.WaitFor("Error: Specified destination folder not found, create it? [y/N] "))
        << session.Transcript();
    session.Type(GetParam().typed);
    EXPECT_EQ(session.Finish(), GetParam().status) << session.Transcript();
    EXPECT_EQ(Exists("new/S_x.000"), GetParam().status == 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FolderQuestionOnATerminal,
                         testing::Values(AnswerCase{"y\n", 0}, AnswerCase{"Yes\n", 0}, AnswerCase{"\n", 3},
                                         AnswerCase{"n\n", 3}, AnswerCase{"\x04", 3}));

TEST_F(Kelmora, ProgressLineOnATerminal) {
    MakeSource("x.bin", 8 * kMiB, 4);
    PtySession session(kKelmora, {"split", "x.bin", "--compress"}, dir.Path());
    ASSERT_EQ(session.Finish(), 0) << session.Transcript();
    const std::string& shown = session.Transcript();
    EXPECT_EQ(shown.find("\r[------------------------]   0%"), 0u) << shown;
    // The checksum, on by default, is made during the copy on a fixed disk:
    // no pass of its own before it.
    EXPECT_EQ(shown.find("Initializing..."), std::string::npos) << shown;
    EXPECT_NE(shown.find("%  Elapsed: 00:00:"), std::string::npos) << shown;
    // One line, ended once, before the message.
    const std::string done = "\r[########################] 100%  Complete";
    size_t complete = shown.find(done);
    ASSERT_NE(complete, std::string::npos) << shown;
    size_t lineEnd = shown.find_first_not_of(' ', complete + done.size());
    EXPECT_EQ(shown.substr(lineEnd), "\r\nSuccess: Splitting complete.\r\n");
    EXPECT_EQ(shown.find('\n'), lineEnd + 1);
    EXPECT_EQ(shown.find('\t'), std::string::npos);
}

TEST_F(Kelmora, PasswordsTypedOnTheTerminalAreNotEchoed) {
    std::vector<uint8_t> source = MakeSource("x.bin", 3 * kMiB, 5);
    {
        PtySession split(kKelmora, {"split", "x.bin", "--encrypt", "--compress", "--dest", "set", "--yes"},
                         dir.Path());
        ASSERT_TRUE(split.WaitFor("Encryption password: ")) << split.Transcript();
        split.Type("Geheim 42\n");
        EXPECT_EQ(split.Finish(), 0) << split.Transcript();
        EXPECT_EQ(split.Transcript().find("Geheim"), std::string::npos) << split.Transcript();
        EXPECT_TRUE(split.EchoOn());
    }
    PtySession join(kKelmora, {"join", "set/S_x.000", "--dest", "out", "--yes"}, dir.Path());
    ASSERT_TRUE(join.WaitFor("Encryption password: ")) << join.Transcript();
    join.Type("\n");
    ASSERT_TRUE(join.WaitFor("kelmora: Incorrect Password!")) << join.Transcript();
    ASSERT_TRUE(join.WaitFor("Encryption password: ")) << join.Transcript();
    join.Type("Geheim 42\n");
    EXPECT_EQ(join.Finish(), 0) << join.Transcript();
    EXPECT_EQ(join.Transcript().find("Geheim"), std::string::npos) << join.Transcript();
    EXPECT_TRUE(join.EchoOn());
    ExpectSame("out/x.bin", source);
}

TEST_F(Kelmora, CtrlCAtAPromptStops) {
    MakeSource("x.bin", 3000000);
    ASSERT_EQ(Run({"split", "x.bin", "--dest", "set", "--yes"}).status, 0);
    fs::remove(F("set/S_x.002"));
    {
        PtySession join(kKelmora, {"join", "set/S_x.000", "--dest", "out", "--yes"}, dir.Path());
        ASSERT_TRUE(join.WaitFor("not found, please enter disk having this file [y/N] ")) << join.Transcript();
        join.Type("\x03");
        EXPECT_EQ(join.Finish(), 3) << join.Transcript();
        EXPECT_NE(join.Transcript().find("Stopped!"), std::string::npos) << join.Transcript();
    }
    PtySession split(kKelmora, {"split", "x.bin", "--encrypt", "--dest", "enc", "--yes"}, dir.Path());
    ASSERT_TRUE(split.WaitFor("Encryption password: ")) << split.Transcript();
    split.Type("abc\x03");
    EXPECT_EQ(split.Finish(), 3) << split.Transcript();
    EXPECT_NE(split.Transcript().find("Stopped!"), std::string::npos) << split.Transcript();
    EXPECT_TRUE(split.EchoOn());
    EXPECT_FALSE(Exists("enc"));
}

}  // namespace

namespace {

// verify: the join's statuses and texts, nothing written, any thread count.
TEST_F(Kelmora, VerifyReportsWithTheJoinsStatuses) {
    MakeSource("x.bin", 3000000, 5);
    ASSERT_EQ(Run({"split", "x.bin", "--compress", "--crc", "--size", "1M", "--dest", "set", "--yes"}).status, 0);
    ASSERT_EQ(Run({"split", "x.bin", "--compress", "--no-crc", "--size", "1M", "--dest", "bare", "--yes"}).status,
              0);
    const std::vector<std::string> before = Listing(".");

    for (const char* threads : {"1", "16"}) {
        ProgramResult r = Run({"verify", "set/S_x.000", "--threads", threads});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Success: Set verified\n");
        EXPECT_EQ(r.err, "");
    }
    ProgramResult bare = Run({"verify", "bare/S_x.000"});
    EXPECT_EQ(bare.status, 5);  // read to the end, but not verified
    EXPECT_EQ(bare.err,
              "Warning: Set read to its end, but no checksum was recorded in it: its contents could not be "
              "verified\n");

    // The second piece's blocks are zeros behind its first header.
    std::vector<uint8_t> second = ReadWholeFile(F("set/S_x.001"));
    std::fill(second.begin() + 8, second.end(), uint8_t{0});
    WriteWholeFile(F("set/S_x.001"), second);
    ProgramResult damaged = Run({"verify", "set/S_x.000"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "Error: File: set/S_x.001 is damaged at offset 0! Aborting\n");
    EXPECT_EQ(damaged.out, "");

    fs::remove(F("bare/S_x.001"));
    ProgramResult missing = Run({"verify", "bare/S_x.000"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err,
              "Error: File: bare/S_x.001 not found, please enter disk having this file [y/N] n\nWarning: Aborted\n");
    EXPECT_EQ(Listing("."), before);
}

TEST_F(Kelmora, ThreadsTakeOneToSixteen) {
    for (const char* bad : {"0", "17", "x", "-1", ""}) {
        ProgramResult r = Run({"join", "set/S_x.000", "--threads", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("'--threads' takes a number from 1 to 16"), std::string::npos) << r.err;
    }
}

// What only the program shows: signals at the prompt, pipes and devices as
// sources, memory under a limit, and what reaches the terminal.
class KelmoraSafety : public Kelmora {
protected:
    // The program under a limit of its address space; false when even
    // --version does not run so (a sanitizer build reserves far more).
    bool RunLimited(const std::vector<std::string>& args, ProgramResult& result, unsigned limitKib = 1500000) {
        const std::string limited = "ulimit -v " + std::to_string(limitKib) + " && exec \"$0\" \"$@\"";
        std::vector<std::string> probe = {"-c", limited, kKelmora, "--version"};
        if (RunProgram("/bin/sh", probe, dir.Path()).status != 0) return false;
        std::vector<std::string> full = {"-c", limited, kKelmora};
        full.insert(full.end(), args.begin(), args.end());
        result = RunProgram("/bin/sh", full, dir.Path());
        return true;
    }

    // A first piece whose record holds a text of `claimed` bytes, nearly all
    // of it a hole in the file, then `data` as the whole stream.
    void WriteClaimingFirstPiece(const std::string& name, uint32_t claimed, const std::vector<uint8_t>& data,
                                 const std::string& baseName = "set") {
        FileInfoRecord r;
        InitFileInfo(r);
        SetRecordSignature(r);
        SetFixedText(r.baseName, baseName);
        SetFixedText(r.originalName, "claimed.bin");
        r.pieceCount = 1;
        r.originalSize = data.size();
        r.crcEnabled = 0;
        r.licenseText.Assign("L", 1);
        {
            platform::File out;
            ASSERT_TRUE(out.Open(F(name), platform::OpenMode::WriteTruncate));
            ASSERT_TRUE(SerializeFileInfo(&out, F(name), r, true));
            ASSERT_TRUE(out.Close());
        }
        FreeFileInfo(r);
        std::vector<uint8_t> image = ReadWholeFile(F(name));
        const size_t textAt = 612;
        for (int i = 0; i < 4; ++i) image[608 + i] = static_cast<uint8_t>(claimed >> (8 * i));
        const std::vector<uint8_t> head(image.begin(), image.begin() + textAt);
        std::vector<uint8_t> tail(image.begin() + textAt + 1, image.end());
        const uint32_t length = kEmptyRecordLength + claimed;
        for (int i = 0; i < 4; ++i) tail[tail.size() - 4 + i] = static_cast<uint8_t>(length >> (8 * i));
        tail.insert(tail.end(), data.begin(), data.end());
        WriteWholeFile(F(name), head);
        fs::resize_file(F(name), textAt + uint64_t{claimed});
        std::ofstream(F(name), std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
};

class SignalAtThePasswordPrompt : public KelmoraSafety, public testing::WithParamInterface<int> {};

TEST_P(SignalAtThePasswordPrompt, LeavesTheEchoOnAndEndsAsTheSignalWould) {
    const int signal = GetParam();
    // SIGQUIT would leave a core file behind.
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    MakeSource("x.bin", 100000);
    PtySession split(kKelmora, {"split", "x.bin", "--encrypt", "--dest", "enc", "--yes"}, dir.Path());
    ASSERT_TRUE(split.WaitFor("Encryption password: ")) << split.Transcript();
    split.Type("half");
    split.Signal(signal);
    EXPECT_EQ(split.Finish(), 128 + signal) << split.Transcript();
    EXPECT_TRUE(split.EchoOn());
    EXPECT_FALSE(Exists("enc"));
}

INSTANTIATE_TEST_SUITE_P(Table, SignalAtThePasswordPrompt, testing::Values(SIGTERM, SIGQUIT, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Term" : info.param == SIGQUIT ? "Quit" : "Hangup");
                         });

struct SourceCase {
    const char* name;
    const char* source;  // "fifo" is made here, with a writer when asked
    bool writer;
};

class NotAFileSource : public KelmoraSafety, public testing::WithParamInterface<SourceCase> {};

TEST_P(NotAFileSource, IsRefusedAndKept) {
    const SourceCase& c = GetParam();
    std::string source = c.source;
    pid_t writer = -1;
    if (source == "fifo") {
        ASSERT_EQ(::mkfifo(F("fifo").c_str(), 0600), 0);
        if (c.writer) {
            const std::string fifo = F("fifo");
            writer = ::fork();
            if (writer == 0) {
                // Blocks until a reader comes, which must never happen.
                std::FILE* f = std::fopen(fifo.c_str(), "wb");
                if (f) std::fputs("data from a pipe", f);
                ::_exit(0);
            }
        }
    }
    const ProgramResult r = Run({"split", source, "--dest", "set", "--delete-source", "--yes"});
    if (writer > 0) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("The source is not a regular file"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists("set"));
    if (source == "fifo") {
        EXPECT_EQ(fs::status(F("fifo")).type(), fs::file_type::fifo);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NotAFileSource,
                         testing::Values(SourceCase{"PipeWithAWriter", "fifo", true},
                                         SourceCase{"PipeWithoutAWriter", "fifo", false},
                                         SourceCase{"EndlessDevice", "/dev/zero", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Memory follows what the job can fill, not a number typed or read.
TEST_F(KelmoraSafety, HugeBuffersAndTextsFitInLittleMemory) {
    const std::vector<uint8_t> source = MakeSource("x.bin", 2500000, 9);
    ProgramResult r;
    if (!RunLimited({"split", "x.bin", "--size", "5000000K", "--buffer-kb", "4194303", "--dest", "set", "--yes"},
                    r)) {
        GTEST_SKIP() << "this build does not run under an address-space limit";
    }
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(RunLimited({"split", "x.bin", "--size", "5000000K", "--buffer-kb", "4194303", "--compress",
                            "--dest", "packed", "--yes"},
                           r));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* set : {"set", "packed"}) {
        ASSERT_TRUE(RunLimited({"join", std::string(set) + "/S_x.000", "--buffer-kb", "4194303", "--dest",
                                std::string(set) + "-out", "--yes"},
                               r));
        EXPECT_EQ(r.status, 0) << set << ": " << r.err;
        ExpectSame(std::string(set) + "-out/x.bin", source);
    }

    const std::vector<uint8_t> data = SampleBytes(1000, 10);
    WriteClaimingFirstPiece("claim.000", 0xFFFFF000u, data);
    ASSERT_TRUE(RunLimited({"info", "claim.000"}, r));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Output filename:\tclaimed.bin\n"), std::string::npos) << r.out;
    ASSERT_TRUE(RunLimited({"join", "claim.000", "--dest", "claim-out", "--yes"}, r));
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectSame("claim-out/claimed.bin", data);
}

// A record that claims 3.5 GB, so that a buffer of 3 GB is worth having:
// under a limit below it the buffers are said to be missing, before any
// output exists; under one that takes them, the job runs (no second buffer
// of that size is asked for) and ends at the missing next piece.
TEST_F(KelmoraSafety, JoinBuffersThatCannotBeHadAreReportedBeforeTheOutput) {
    FileInfoRecord r;
    InitFileInfo(r);
    SetRecordSignature(r);
    SetFixedText(r.originalName, "big.bin");
    r.pieceCount = 2;
    r.originalSize = uint64_t{3500} * kMiB;
    r.crcEnabled = 0;
    {
        platform::File out;
        ASSERT_TRUE(out.Open(F("big.000"), platform::OpenMode::WriteTruncate));
        ASSERT_TRUE(SerializeFileInfo(&out, F("big.000"), r, true));
        ASSERT_TRUE(out.Write("0123456789", 10));
        ASSERT_TRUE(out.Close());
    }
    ProgramResult result;
    if (!RunLimited({"join", "big.000", "--buffer-kb", "3000000", "--dest", "small", "--yes"}, result)) {
        GTEST_SKIP() << "this build does not run under an address-space limit";
    }
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Error: Not enough memory for the join buffers! Aborting"), std::string::npos)
        << result.err;
    EXPECT_FALSE(Exists("small/big.bin"));

    ASSERT_TRUE(RunLimited({"join", "big.000", "--buffer-kb", "3000000", "--dest", "large", "--yes"}, result,
                           4500000));
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("not found, please enter disk having this file"), std::string::npos) << result.err;
    // What was joined stays under the partial name, for --resume.
    EXPECT_FALSE(Exists("large/big.bin"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(F("large"))) left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".big.bin.", 0), 0u) << left[0];
    EXPECT_EQ(SizeOf("large/" + left[0]), 10u);
}

TEST_F(KelmoraSafety, NoControlCharacterFromASetReachesTheTerminal) {
    WriteClaimingFirstPiece("ctl.000", 1, SampleBytes(10, 11), "base\x1b]2;owned\x07\x1b[2J");
    const ProgramResult r = Run({"info", "ctl.000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Base filename:\t\tbase\\x1B]2;owned\\x07\\x1B[2J\n"), std::string::npos) << r.out;
    for (const std::string& stream : {r.out, r.err}) {
        EXPECT_FALSE(std::any_of(stream.begin(), stream.end(), [](char ch) {
            return (static_cast<unsigned char>(ch) < 32 && ch != '\n' && ch != '\t') || ch == 127;
        }));
    }
}

TEST_F(KelmoraSafety, PasswordWithAZeroByteIsRefused) {
    MakeSource("x.bin", 100000);
    WriteText("pw", std::string("ab\0cd\n", 6));
    const ProgramResult r = Run({"split", "x.bin", "--encrypt", "--password-file", "pw", "--dest", "set", "--yes"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Password contains a zero byte!"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists("set"));
}

}  // namespace

namespace {

// The help's words as one line: where its lines break follows the layout.
std::string Flowed(const std::string& text) {
    std::string flowed;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (space && (flowed.empty() || flowed.back() == ' ')) continue;
        flowed += space ? ' ' : c;
    }
    return flowed;
}

TEST_F(Kelmora, HelpSaysWhatTheSimpleCipherIsWorth) {
    const ProgramResult r = Run({"split", "--help"});
    EXPECT_EQ(r.status, 0);
    const std::string help = Flowed(r.out);
    EXPECT_NE(help.find("easy to crack"), std::string::npos) << r.out;
    EXPECT_NE(help.find("does not protect it from anyone who tries"), std::string::npos) << r.out;
}

}  // namespace
