// Two programs at once on one set, links at the partial name, a failed join
// beside a good file, an output that cannot be created: what the real
// program does to the files, and what it says.

#include "tests/cli/kelmora_fixture.h"

namespace fs = std::filesystem;

namespace {

class KelmoraJoinGuard : public Kelmora {
protected:
    // A four-piece plain set of x.bin in set/, the output folder out/.
    void SetUp() override {
        source = MakeSource("x.bin", 3500000, 71);
        ASSERT_EQ(Run({"split", "x.bin", "--size", "1M", "--dest", "set", "--yes"}).status, 0);
        fs::create_directory(F("out"));
    }
    // The partial output in out/, or "" when there is none.
    std::string Partial() const {
        for (const auto& entry : fs::directory_iterator(F("out"))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".x.bin.", 0) == 0) return "out/" + name;
        }
        return std::string();
    }

    std::vector<uint8_t> source;
};

// Join A waits at the prompt for a piece held back, its partial output
// open; join B of the same set and folder, resuming, is refused at once and
// touches nothing; A then ends as if alone, deleting the pieces.
TEST_F(KelmoraJoinGuard, ASecondJoinOfTheSetIsRefusedWhileTheFirstRuns) {
    fs::rename(F("set/S_x.003"), F("held"));
    PtySession first(kKelmora, {"join", "set/S_x.000", "--dest", "out", "--delete-pieces"}, dir.Path());
    ASSERT_TRUE(first.WaitFor("set/S_x.003 not found")) << first.Transcript();
    const std::string partial = Partial();
    ASSERT_FALSE(partial.empty());
    const uint64_t size = SizeOf(partial);

    const ProgramResult second = Run({"join", "set/S_x.000", "--dest", "out", "--resume", "--delete-pieces"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "Error: File: " + partial +
                              " is being written by another join of these split files right now! Wait for that "
                              "join to end. Aborting\n");
    EXPECT_EQ(SizeOf(partial), size);
    EXPECT_EQ(Listing("set").size(), 3u) << "no piece deleted";

    fs::rename(F("held"), F("set/S_x.003"));
    first.Type("y\n");
    EXPECT_EQ(first.Finish(), 0) << first.Transcript();
    EXPECT_NE(first.Transcript().find("Success: Files joined"), std::string::npos) << first.Transcript();
    ExpectSame("out/x.bin", source);
    EXPECT_TRUE(Listing("set").empty());
    EXPECT_TRUE(Partial().empty());
}

// What an aborted join left, and then a file the user keeps in its place
// under another name or behind a link: --resume writes through neither.
TEST_F(KelmoraJoinGuard, ResumeNeverWritesThroughALinkAtThePartialName) {
    fs::rename(F("set/S_x.002"), F("held"));
    ASSERT_EQ(Run({"join", "set/S_x.000", "--dest", "out"}).status, 3);  // "Aborted" at the missing piece
    fs::rename(F("held"), F("set/S_x.002"));
    const std::string partial = Partial();
    ASSERT_FALSE(partial.empty());
    const std::vector<uint8_t> precious = SampleBytes(2000000, 72);

    for (const bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        WriteWholeFile(F("precious"), precious);
        fs::remove(F(partial));
        if (hard) {
            fs::create_hard_link(F("precious"), F(partial));
        } else {
            fs::create_symlink(F("precious"), F(partial));
        }
        const ProgramResult resumed = Run({"join", "set/S_x.000", "--dest", "out", "--resume"});
        ExpectSame("precious", precious);
        if (hard) {
            EXPECT_EQ(resumed.status, 1);
            EXPECT_NE(resumed.err.find("has more than one name (a hard link)"), std::string::npos) << resumed.err;
            EXPECT_FALSE(Exists("out/x.bin"));
        } else {
            // The stale link goes; the join starts afresh.
            EXPECT_EQ(resumed.status, 0) << resumed.err;
            ExpectSame("out/x.bin", source);
            EXPECT_TRUE(Partial().empty());
        }
    }
}

// One flipped byte: the good file of that name stays, and the message says
// where the failed join's bytes are.
TEST_F(KelmoraJoinGuard, AFailedJoinLeavesTheFileThereAlone) {
    std::vector<uint8_t> piece = ReadWholeFile(F("set/S_x.001"));
    piece[5000] ^= 0x01;
    WriteWholeFile(F("set/S_x.001"), piece);
    const std::vector<uint8_t> good = SampleBytes(1000, 73);
    WriteWholeFile(F("out/x.bin"), good);

    const ProgramResult r = Run({"join", "set/S_x.000", "--dest", "out", "--yes", "--delete-pieces"});
    EXPECT_EQ(r.status, 4);
    const std::string partial = Partial();
    ASSERT_FALSE(partial.empty());
    EXPECT_EQ(r.err, "Failure: Failure joining files, one or more split files is corrupt\n"
                     "Failure: Joined file is not identical to original file!\n"
                     "Failure: The joined bytes are kept as " + partial +
                         "; the existing file of that name was left as it was.\n");
    ExpectSame("out/x.bin", good);
    EXPECT_EQ(SizeOf(partial), source.size());
    EXPECT_EQ(Listing("set").size(), 4u);
}

// The box's own words, then the file and why it could not be made.
TEST_F(KelmoraJoinGuard, AnOutputThatCannotBeCreatedIsNamedWithItsReason) {
    fs::create_directory(F("out/x.bin"));
    const ProgramResult r = Run({"join", "set/S_x.000", "--dest", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Files not found! Aborting\n"
                     "Error: File: out/x.bin could not be created: a folder or a device has that name\n");
}

}  // namespace
