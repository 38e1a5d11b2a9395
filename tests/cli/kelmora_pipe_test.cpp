// kelmora in pipes: a split of standard input, a join to standard output,
// with real pipes and tar at both ends; and small pieces, whose buffer
// follows the piece size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/kelmora_fixture.h"

namespace {

// A tree for tar: files of several sizes, one empty, in two folders.
class KelmoraPipes : public Kelmora {
protected:
    void SetUp() override {
        std::filesystem::create_directories(F("photos/2024"));
        MakeSource("photos/a.jpg", 700000, 1);
        MakeSource("photos/2024/b.jpg", 1234567, 2);
        MakeSource("photos/2024/empty", 0, 3);
        WriteText("pw", "pipe word\n");
    }
    // The archive tar makes of the tree, for comparison.
    std::vector<uint8_t> Archive() {
        EXPECT_EQ(Shell("tar cf archive.tar photos").status, 0);
        return ReadWholeFile(F("archive.tar"));
    }
};

struct StreamCase {
    const char* name;
    std::vector<std::string> options;  // of the split, after "split - --name photos.tar"
    std::vector<std::string> join;     // of the join
};

class StreamSets : public KelmoraPipes, public testing::WithParamInterface<StreamCase> {};

TEST_P(StreamSets, TarIntoSplitAndJoinIntoTar) {
    const StreamCase& c = GetParam();
    const std::vector<uint8_t> archive = Archive();
    std::string options;
    for (const std::string& o : c.options) options += " " + o;
    std::string join;
    for (const std::string& o : c.join) join += " " + o;

    const ProgramResult split =
        Shell("tar cf - photos | \"$K\" split - --name photos.tar --size 300K --dest set --yes" + options);
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.out, "Success: Splitting complete.\n");
    EXPECT_EQ(split.err, "");
    // The record, written when the stream ended, has its size and checksum.
    const ProgramResult info = Run({"info", "set/S_photos.000"});
    EXPECT_NE(info.out.find("Output filename:\tphotos.tar\n"), std::string::npos) << info.out;
    // An encrypted set is a strong one (the default cipher): its chunks check it.
    const bool strong = std::find(c.options.begin(), c.options.end(), "--encrypt") != c.options.end();
    EXPECT_NE(info.out.find(strong ? "CRC check?\t\tYes (authenticated)\n" : "CRC check?\t\tYes\n"),
              std::string::npos)
        << info.out;
    const ProgramResult json = Shell("\"$K\" info set/S_photos.000 --json | python3 -c "
                                     "'import json,sys; r=json.load(sys.stdin)[\"record\"]; "
                                     "print(r[\"originalSize\"], r[\"pieceCount\"])'");
    const uint64_t pieceBytes = 300 * 1024;
    const uint64_t pieces = (archive.size() + pieceBytes - 1) / pieceBytes;
    EXPECT_EQ(json.out, std::to_string(archive.size()) + " " + std::to_string(pieces) + "\n") << json.err;
    EXPECT_EQ(Run({"verify", "set/S_photos.000", "--password-file", "pw"}).status, 0);

    std::filesystem::rename(F("photos"), F("original"));
    const ProgramResult joined = Shell("set -e; mkdir back; \"$K\" join set/S_photos.000 --stdout" + join +
                                       " | tar xf - -C back; \"$K\" join set/S_photos.000 --stdout" + join +
                                       " > again.tar");
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, "");  // nothing but the data on standard output
    EXPECT_EQ(joined.err, "Success: Files joined\nSuccess: Files joined\n");
    EXPECT_EQ(ReadWholeFile(F("again.tar")), archive);
    EXPECT_EQ(Shell("diff -r original back/photos").status, 0);
    EXPECT_FALSE(Exists("set/photos.tar"));  // --stdout writes no file
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamSets,
    testing::Values(StreamCase{"Plain", {}, {}}, StreamCase{"Compressed", {"--compress", "--threads", "4"}, {}},
                    StreamCase{"Encrypted", {"--encrypt", "--password-file", "pw"}, {"--password-file", "pw"}},
                    StreamCase{"CompressedEncrypted",
                               {"--compress", "--encrypt", "--password-file", "pw"},
                               {"--password-file", "pw"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Streams of the lengths where the pieces change: empty, one byte, exactly
// one and two pieces, one byte more.
class StreamLengths : public Kelmora, public testing::WithParamInterface<size_t> {};

TEST_P(StreamLengths, JoinBackByteForByte) {
    const size_t length = GetParam();
    const std::vector<uint8_t> data = MakeSource("data.bin", length, 7);
    const ProgramResult split = Run({"split", "-", "--name", "data.bin", "--size", "100K", "--dest", "set", "--yes"},
                                    F("data.bin"));
    ASSERT_EQ(split.status, 0) << split.err;
    // As a split of the file itself: the same pieces, byte for byte.
    ASSERT_EQ(Run({"split", "data.bin", "--size", "100K", "--dest", "file", "--yes"}).status, 0);
    ASSERT_EQ(Listing("set"), Listing("file"));
    for (const std::string& piece : Listing("set"))
        EXPECT_EQ(ReadWholeFile(F("set/" + piece)), ReadWholeFile(F("file/" + piece))) << piece;

    const ProgramResult joined = Shell("\"$K\" join set/S_data.000 --stdout > out.bin");
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(ReadWholeFile(F("out.bin")), data);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamLengths,
                         testing::Values(0, 1, 102400, 204800, 204801, 1000000));

// The checks of a join are the same on standard output: a checksum that
// differs ends with status 4 (the data went out all the same), a damaged
// block or a missing piece with the join's own status and text.
TEST_F(KelmoraPipes, FailuresOnStandardOutput) {
    MakeSource("x.bin", 3000000, 5);
    ASSERT_EQ(Run({"split", "x.bin", "--size", "1M", "--dest", "set", "--yes"}).status, 0);
    std::vector<uint8_t> middle = ReadWholeFile(F("set/S_x.001"));
    middle[5000] ^= 0x40;
    WriteWholeFile(F("set/S_x.001"), middle);
    const ProgramResult mismatch = Shell("\"$K\" join set/S_x.000 --stdout > out.bin");
    EXPECT_EQ(mismatch.status, 4) << mismatch.err;
    EXPECT_EQ(mismatch.err,
              "Failure: Failure joining files, one or more split files is corrupt\n"
              "Failure: Joined file is not identical to original file!\n");
    EXPECT_EQ(SizeOf("out.bin"), 3000000u);

    std::filesystem::remove(F("set/S_x.002"));
    const ProgramResult missing = Shell("\"$K\" join set/S_x.000 --stdout > out.bin");
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err,
              "Error: File: set/S_x.002 not found, please enter disk having this file [y/N] n\nWarning: Aborted\n");

    // Standard output that is one of the pieces (appended to, so the shell
    // left it whole): refused before a byte is written.
    ASSERT_EQ(Run({"split", "x.bin", "--size", "1M", "--dest", "again", "--yes"}).status, 0);
    const std::vector<uint8_t> last = ReadWholeFile(F("again/S_x.002"));
    const ProgramResult own = Shell("\"$K\" join again/S_x.000 --stdout >> again/S_x.002");
    EXPECT_EQ(own.status, 1) << own.err;
    EXPECT_EQ(own.err, "Error: The joined file would overwrite one of the split files! Choose another destination "
                       "folder. Aborting\n");
    EXPECT_EQ(ReadWholeFile(F("again/S_x.002")), last);
}

// Standard input cannot be read twice: a split of it that fails leaves no
// piece behind, whether it failed at its first read or at its third piece;
// what was there before stays.
TEST_F(KelmoraPipes, AFailedSplitOfStandardInputRemovesItsPieces) {
    const ProgramResult unreadable = Shell("\"$K\" split - --name d.bin --size 100K --dest set --yes < photos");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "Error: Could not read from the source file! Aborting\n");
    EXPECT_TRUE(Listing("set").empty());

    MakeSource("d.bin", 500000, 6);
    std::filesystem::create_directories(F("cut/S_d.002"));
    const ProgramResult cut = Shell("\"$K\" split - --name d.bin --size 100K --dest cut --yes < d.bin");
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_EQ(Listing("cut"), std::vector<std::string>{"S_d.002"});
}

// Progress is drawn on the terminal, never into the data.
TEST_F(KelmoraPipes, ProgressStaysOnTheTerminal) {
    const std::vector<uint8_t> data = MakeSource("x.bin", 6 * kMiB, 6);
    ASSERT_EQ(Run({"split", "x.bin", "--size", "1M", "--compress", "--dest", "set", "--yes"}).status, 0);
    PtySession session("/bin/sh", {"-c", "\"$0\" join set/S_x.000 --stdout > out.bin", kKelmora}, dir.Path());
    EXPECT_EQ(session.Finish(), 0) << session.Transcript();
    EXPECT_NE(session.Transcript().find("100%  Complete"), std::string::npos) << session.Transcript();
    EXPECT_NE(session.Transcript().find("Success: Files joined"), std::string::npos) << session.Transcript();
    EXPECT_EQ(ReadWholeFile(F("out.bin")), data);

    PtySession split("/bin/sh", {"-c", "\"$0\" split - --name x.bin --size 1M --dest piped --yes < x.bin", kKelmora},
                     dir.Path());
    EXPECT_EQ(split.Finish(), 0) << split.Transcript();
    EXPECT_NE(split.Transcript().find("Success: Splitting complete."), std::string::npos) << split.Transcript();
    EXPECT_EQ(Listing("piped").size(), 7u);
}

// Small pieces: without --buffer-kb the buffer follows the piece size, for
// plain and compressed sets; a buffer given explicitly keeps the rule.
struct SmallCase {
    const char* size;
    bool compress;
};

class SmallPieces : public Kelmora, public testing::WithParamInterface<SmallCase> {};

TEST_P(SmallPieces, SplitAndJoin) {
    const SmallCase& c = GetParam();
    const std::vector<uint8_t> data = MakeSource("x.bin", 700000, 9);
    std::vector<std::string> args = {"split", "x.bin", "--size", c.size, "--dest", "set", "--yes"};
    if (c.compress) args.push_back("--compress");
    const ProgramResult split = Run(args);
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_GE(Listing("set").size(), 2u);
    ASSERT_EQ(Run({"join", "set/S_x.000", "--dest", "out", "--yes"}).status, 0);
    ExpectSame("out/x.bin", data);

    args.insert(args.end(), {"--buffer-kb", "500"});
    args[5] = "other";
    const ProgramResult explicitBuffer = Run(args);
    EXPECT_EQ(explicitBuffer.status, 1);
    EXPECT_EQ(explicitBuffer.err, "Error: You can't set a 'buffer size' bigger than the chunck size!\n");
    EXPECT_FALSE(Exists("other"));
}

INSTANTIATE_TEST_SUITE_P(Table, SmallPieces,
                         testing::Values(SmallCase{"100K", false}, SmallCase{"100K", true}, SmallCase{"1K", false},
                                         SmallCase{"2K", true}, SmallCase{"499K", false}));

}  // namespace
