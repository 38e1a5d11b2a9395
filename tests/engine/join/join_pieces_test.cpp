// The join's piece loop and end steps over sets written by hand: every
// stream format, short and padded sets, missing pieces, stops, deletion.
#include <atomic>
#include <filesystem>

#include "engine/job_report.h"
#include "tests/engine/join/join_fixture.h"
#include "tests/support/platform_seams.h"

namespace {

struct FormatCase {
    const char* name;
    bool compressed;
    bool encrypted;
    uint8_t cipherKind;
};

class JoinFormats : public JoinTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(JoinFormats, RebuildsTheFileAndVerifiesIt) {
    PieceSetPlan plan;
    plan.data = SampleBytes(1300000, 11);
    plan.compressed = GetParam().compressed;
    plan.encrypted = GetParam().encrypted;
    plan.cipherKind = GetParam().cipherKind;
    plan.password = "Pa55wrd";  // 7 characters: chunks do not end on a password boundary
    plan.crc = true;
    plan.pieceBytes = 500000;  // whole Blowfish blocks per piece
    const PieceSet set = Write(plan);
    ASSERT_GE(set.pieces.size(), 2u);
    prompter.passwords = {plan.password};

    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    EXPECT_EQ(ReadWholeFile(Output()), plan.data);
    EXPECT_EQ(prompter.passwordPrompts, plan.encrypted ? 1 : 0);
    ASSERT_GE(progress.statuses.size(), 3u);
    const size_t n = progress.statuses.size();
    EXPECT_EQ(progress.statuses[n - 3], msg::kStatusComplete);
    EXPECT_EQ(progress.statuses[n - 2], msg::kStatusVerifying);
    EXPECT_EQ(progress.statuses[n - 1], msg::kStatusComplete);
    EXPECT_EQ(progress.position, progress.upper);
    for (const auto& piece : set.pieces) EXPECT_TRUE(Exists(piece)) << "kept unless asked";
}

INSTANTIATE_TEST_SUITE_P(Table, JoinFormats,
                         ::testing::Values(FormatCase{"Plain", false, false, kCipherXor},
                                           FormatCase{"Compressed", true, false, kCipherXor},
                                           FormatCase{"Xor", false, true, kCipherXor},
                                           FormatCase{"Blowfish", false, true, kCipherBlowfish},
                                           FormatCase{"CompressedXor", true, true, kCipherXor},
                                           FormatCase{"CompressedBlowfish", true, true, kCipherBlowfish},
                                           FormatCase{"UnknownCipherLeavesBytes", false, true, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kind no program writes passes its bytes on as they are (the row above):
// only with a checksum to vouch for them. Without one the set is refused
// where its stream starts, before anything is written.
TEST_F(JoinTest, UnknownCipherWithoutAChecksumIsRefused) {
    PieceSetPlan plan;
    plan.data = SampleBytes(300000, 9);
    plan.pieceBytes = 100000;
    plan.encrypted = true;
    plan.crc = false;
    plan.cipherKind = 7;
    plan.password = "pw";
    const PieceSet set = Write(plan);
    prompter.passwords = {plan.password};
    EXPECT_EQ(Join(), JobOutcome::DamagedSet);
    ExpectError(DamagedAtMessage(set.First(), set.recordLength));
    EXPECT_FALSE(Exists(Output()));
    for (const auto& piece : set.pieces) EXPECT_TRUE(Exists(piece));
}

TEST_F(JoinTest, EmptyOriginalGivesEmptyOutputAndComparesTheEmptyChecksum) {
    for (uint32_t recorded : {0u, 0x1234u}) {
        SCOPED_TRACE(recorded);
        PieceSetPlan plan;
        plan.crc = true;
        plan.originalCrc = recorded;
        plan.pieceCount = 3;
        Write(plan);
        WriteWholeFile(Output(), SampleBytes(100, 1));
        prompter.messages.clear();

        if (recorded == 0) {
            ASSERT_EQ(Join(), JobOutcome::Succeeded);
            ExpectJoined();
            EXPECT_TRUE(ReadWholeFile(Output()).empty());
        } else {
            // The failed join's empty file stays beside the one it found.
            ASSERT_EQ(Join(), JobOutcome::VerifyFailed);
            const std::string partial = Partial();
            ASSERT_FALSE(partial.empty());
            ExpectMessages({{std::string(msg::kJoinFailedPlain) + "\n" + PathMessage(msg::kJoinFailedKeptFormat, partial),
                             msg::kFailure, kStyleOk | kIconError}});
            EXPECT_EQ(ReadWholeFile(Output()), SampleBytes(100, 1));
            EXPECT_TRUE(ReadWholeFile(partial).empty());
            platform::RemoveFile(partial);
        }
    }
}

TEST_F(JoinTest, OnePieceSetAsksForNothingMore) {
    PieceSetPlan plan;
    plan.data = SampleBytes(700000, 12);
    plan.pieceBytes = 1 << 20;
    plan.pieceCount = 5;  // planned more; the data say otherwise
    ASSERT_EQ(Write(plan).pieces.size(), 1u);

    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    EXPECT_EQ(ReadWholeFile(Output()), plan.data);
}

TEST_F(JoinTest, BlowfishPaddingIsTrimmedAndNoFurtherPieceIsAsked) {
    for (size_t size : {size_t{1001}, size_t{1000008 + 3}}) {
        SCOPED_TRACE(size);
        PieceSetPlan plan;
        plan.data = SampleBytes(size, 13);
        plan.encrypted = true;
        plan.cipherKind = kCipherBlowfish;
        plan.password = "fish";
        plan.pieceBytes = 500000;
        plan.pieceCount = 9;
        const PieceSet set = Write(plan);
        uint64_t stream = GetFileSizeByName(set.First()) - set.recordLength;
        for (size_t k = 1; k < set.pieces.size(); ++k) stream += GetFileSizeByName(set.pieces[k]);
        ASSERT_GT(stream, size) << "the pieces carry padding";
        prompter.passwords = {"fish"};
        prompter.messages.clear();

        ASSERT_EQ(Join(), JobOutcome::Succeeded);
        ExpectJoined();
        EXPECT_EQ(ReadWholeFile(Output()), plan.data);
    }
}

TEST_F(JoinTest, ShortSetAsksForTheNextIndexAfterTheCount) {
    PieceSetPlan plan;
    plan.data = SampleBytes(25000, 14);
    plan.pieceBytes = 10000;
    plan.originalSize = 25010;
    const PieceSet set = Write(plan);
    ASSERT_EQ(set.pieces.size(), 3u);
    const std::string next = In(pieces, "set.003");

    EXPECT_EQ(Join(), JobOutcome::Declined);
    ExpectMessages({{MissingPrompt(next), msg::kError, kStyleYesNo},
                    {msg::kAborted, msg::kWarning, kStyleOk | kIconWarning}});
    EXPECT_FALSE(Exists(Output()));
    EXPECT_EQ(ReadWholeFile(Partial()), plan.data) << "the part joined stays, under its partial name";
}

TEST_F(JoinTest, MissingMiddlePieceSuppliedAtThePromptJoinsWithoutLoss) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        PieceSetPlan plan;
        plan.data = SampleBytes(1000000, 15);
        plan.compressed = compressed;
        plan.pieceBytes = compressed ? 1 : 300000;  // compressed: one block per piece
        plan.blockBytes = 300000;
        const PieceSet set = Write(plan);
        ASSERT_GE(set.pieces.size(), 3u);
        const std::vector<uint8_t> middle = ReadWholeFile(set.pieces[1]);
        platform::RemoveFile(set.pieces[1]);

        // First Yes while still missing asks again; the second finds it.
        int prompts = 0;
        prompter.onMessage = [&](const RecordedMessage& m) {
            if (m.caption == msg::kError && ++prompts == 2) WriteWholeFile(set.pieces[1], middle);
        };
        prompter.answers = {Answer::Yes, Answer::Yes};
        prompter.messages.clear();

        ASSERT_EQ(Join(), JobOutcome::Succeeded);
        ExpectMessages({{MissingPrompt(set.pieces[1]), msg::kError, kStyleYesNo},
                        {MissingPrompt(set.pieces[1]), msg::kError, kStyleYesNo},
                        {msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation}});
        EXPECT_EQ(ReadWholeFile(Output()), plan.data);
        prompter.onMessage = nullptr;
    }
}

TEST_F(JoinTest, EmptyPieceCountsAsMissing) {
    PieceSetPlan plan;
    plan.data = SampleBytes(30000, 16);
    plan.pieceBytes = 10000;
    const PieceSet set = Write(plan);
    const std::vector<uint8_t> middle = ReadWholeFile(set.pieces[1]);
    WriteWholeFile(set.pieces[1], {});
    prompter.onMessage = [&](const RecordedMessage&) { WriteWholeFile(set.pieces[1], middle); };
    prompter.answers = {Answer::Yes};

    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    EXPECT_EQ(prompter.messages.front().text, MissingPrompt(set.pieces[1]));
    EXPECT_EQ(ReadWholeFile(Output()), plan.data);
}

struct PasswordCase {
    const char* name;
    uint8_t cipherKind;
    bool compressed;
};

class JoinWrongPassword : public JoinTest, public ::testing::WithParamInterface<PasswordCase> {
protected:
    PieceSet WriteEncrypted(bool crc) {
        PieceSetPlan plan;
        plan.data = SampleBytes(600000, 17);
        plan.encrypted = true;
        plan.cipherKind = GetParam().cipherKind;
        plan.compressed = GetParam().compressed;
        plan.password = "right";
        plan.crc = crc;
        plan.pieceBytes = 200000;
        m_data = plan.data;
        return Write(plan);
    }
    std::vector<uint8_t> m_data;
};

TEST_P(JoinWrongPassword, WithChecksumFailsAndKeepsThePieces) {
    const PieceSet set = WriteEncrypted(true);
    options.deletePiecesAfterJoin = true;
    prompter.passwords = {"wrong"};

    EXPECT_EQ(Join(), JobOutcome::VerifyFailed);
    ExpectMessages({{msg::kJoinFailedEncrypted, msg::kFailure, kStyleOk | kIconError}});
    const std::vector<uint8_t> joined = ReadWholeFile(Output());
    EXPECT_EQ(joined.size(), m_data.size()) << "written in full";
    EXPECT_NE(joined, m_data);
    for (const auto& piece : set.pieces) EXPECT_TRUE(Exists(piece));
}

TEST_P(JoinWrongPassword, WithoutChecksumGoesUnnoticed) {
    WriteEncrypted(false);
    prompter.passwords = {"wrong"};

    EXPECT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    const std::vector<uint8_t> joined = ReadWholeFile(Output());
    EXPECT_EQ(joined.size(), m_data.size());
    EXPECT_NE(joined, m_data);
}

// The key is made of the password's stored form (here Windows-1252's
// bytes, or the UTF-8 where those bytes would read as another text); a set
// whose writer stored the other form is joined on a second pass where the
// checksum tells, and either way one result is said.
TEST_P(JoinWrongPassword, TriesTheOtherFormOfThePasswordOnceWhereTheChecksumTells) {
    const std::string umlauts = "p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC";
    const std::string mojibake = "\xC3\x83\xC2\xA9";  // "Ã©": its page bytes are é's UTF-8
    struct Case {
        std::string typed;
        std::string stored;
        JobOutcome outcome;
    };
    const Case cases[] = {
        {umlauts, "p\xE4ssw\xF6rd\x80", JobOutcome::Succeeded},
        {umlauts, umlauts, JobOutcome::Succeeded},
        {umlauts, "p\xC3\xA4ss", JobOutcome::VerifyFailed},
        {mojibake, mojibake, JobOutcome::Succeeded},
        // As older programs keyed it.
        {mojibake, "\xC3\xA9", JobOutcome::Succeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " stored as " + c.stored);
        PieceSetPlan plan;
        plan.data = SampleBytes(300000, 23);
        plan.encrypted = true;
        plan.cipherKind = GetParam().cipherKind;
        plan.compressed = GetParam().compressed;
        plan.password = c.stored;
        plan.crc = true;
        plan.pieceBytes = 200000;
        Write(plan);
        prompter.messages.clear();
        prompter.passwords = {c.typed};

        EXPECT_EQ(Join(), c.outcome);
        EXPECT_EQ(prompter.passwordPrompts, 1);
        if (c.outcome == JobOutcome::Succeeded) {
            ExpectJoined();
            EXPECT_EQ(ReadWholeFile(Output()), plan.data);
        } else {
            ExpectMessages({{msg::kJoinFailedEncrypted, msg::kFailure, kStyleOk | kIconError}});
            EXPECT_EQ(ReadWholeFile(Output()).size(), plan.data.size()) << "named, as a failed check leaves it";
        }
        EXPECT_TRUE(Partial().empty());
        std::filesystem::remove(Output());
        prompter.passwordPrompts = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JoinWrongPassword,
                         ::testing::Values(PasswordCase{"Xor", kCipherXor, false},
                                           PasswordCase{"Blowfish", kCipherBlowfish, false},
                                           PasswordCase{"CompressedXor", kCipherXor, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoinTest, CorruptPlainSetFailsWithThePlainText) {
    PieceSetPlan plan;
    plan.data = SampleBytes(50000, 18);
    plan.crc = true;
    plan.pieceBytes = 20000;
    const PieceSet set = Write(plan);
    std::vector<uint8_t> second = ReadWholeFile(set.pieces[1]);
    second[100] ^= 0x5A;
    WriteWholeFile(set.pieces[1], second);
    options.deletePiecesAfterJoin = true;

    EXPECT_EQ(Join(), JobOutcome::VerifyFailed);
    ExpectMessages({{msg::kJoinFailedPlain, msg::kFailure, kStyleOk | kIconError}});
    for (const auto& piece : set.pieces) EXPECT_TRUE(Exists(piece));
}

// A compressed set is read block by block; a plain one is copied by the
// kernel in chunks of whole buffers up to 8 MiB (here 20 of 400 KB).
TEST_F(JoinTest, StopDuringTheCopyEndsAfterTheChunkInFlight) {
    struct Case {
        bool compressed;
        size_t size;
        size_t joined;
    };
    for (const Case& c : {Case{true, 5 * 409600 + 123, 3 * 409600}, Case{false, 30 * 409600 + 123, 20 * 409600}}) {
        SCOPED_TRACE(c.compressed);
        PieceSetPlan plan;
        plan.data = SampleBytes(c.size, 19);
        plan.compressed = c.compressed;
        plan.crc = true;
        plan.pieceBytes = 32 << 20;
        Write(plan);
        options.deletePiecesAfterJoin = true;
        prompter.messages.clear();
        StopAtProgress stopper(page.job, 2 * 409600);

        EXPECT_EQ(Join(stopper), JobOutcome::Stopped);
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_FALSE(Exists(Output()));
        const std::vector<uint8_t> joined = ReadWholeFile(Partial());
        ASSERT_EQ(joined.size(), c.joined);
        EXPECT_TRUE(std::equal(joined.begin(), joined.end(), plan.data.begin()));
        for (const auto& s : stopper.statuses) EXPECT_NE(s, msg::kStatusComplete);
        EXPECT_TRUE(Exists(page.source));
        platform::RemoveFile(Partial());
    }
}

TEST_F(JoinTest, StopDuringVerificationEndsWithoutAMessage) {
    PieceSetPlan plan;
    plan.data = SampleBytes(300000, 20);
    plan.crc = true;
    Write(plan);
    options.deletePiecesAfterJoin = true;
    StopAtProgress stopper(page.job, msg::kStatusVerifying);

    EXPECT_EQ(Join(stopper), JobOutcome::Stopped);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(stopper.statuses.back(), msg::kStatusVerifying);
    // Complete and synced, but not verified: it keeps its partial name.
    EXPECT_FALSE(Exists(Output()));
    EXPECT_EQ(ReadWholeFile(Partial()), plan.data);
    EXPECT_TRUE(Exists(page.source));
}

TEST_F(JoinTest, StopWhileAskingForAPieceEndsOnceItIsOpened) {
    PieceSetPlan plan;
    plan.data = SampleBytes(30000, 21);
    plan.pieceBytes = 10000;
    const PieceSet set = Write(plan);
    const std::vector<uint8_t> middle = ReadWholeFile(set.pieces[1]);
    platform::RemoveFile(set.pieces[1]);
    prompter.onMessage = [&](const RecordedMessage&) {
        WriteWholeFile(set.pieces[1], middle);
        page.job.Stop();
    };
    prompter.answers = {Answer::Yes};

    EXPECT_EQ(Join(), JobOutcome::Stopped);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_FALSE(Exists(Output()));
    EXPECT_EQ(ReadWholeFile(Partial()).size(), 10000u);
}

TEST_F(JoinTest, DeletionRemovesExactlyTheCountedPieces) {
    PieceSetPlan plan;
    plan.data = SampleBytes(30000, 22);
    plan.pieceBytes = 10000;
    plan.pieceCount = 5;
    const PieceSet set = Write(plan);  // 0..2 hold data
    WriteWholeFile(In(pieces, "set.003"), {});  // the empty last piece a split may leave
    WriteWholeFile(In(pieces, "set.005"), {1, 2, 3});  // beyond the count
    WriteWholeFile(In(pieces, "notes.txt"), {4});
    options.deletePiecesAfterJoin = true;

    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    for (const auto& piece : set.pieces) EXPECT_FALSE(Exists(piece));
    EXPECT_FALSE(Exists(In(pieces, "set.003")));
    EXPECT_TRUE(Exists(In(pieces, "set.005")));
    EXPECT_TRUE(Exists(In(pieces, "notes.txt")));
    EXPECT_EQ(ReadWholeFile(Output()), plan.data);
}

TEST_F(JoinTest, DeleteBoxIsReadWhenTheJoinHasFinished) {
    PieceSetPlan plan;
    plan.data = SampleBytes(900000, 23);
    const PieceSet set = Write(plan);
    // Ticked while the copy runs.
    class TickDelete : public FakeProgress {
    public:
        explicit TickDelete(FakeOptions& o) : m_options(o) {}
        void SetPosition(uint32_t p) override {
            FakeProgress::SetPosition(p);
            if (p > 0) m_options.deletePiecesAfterJoin = true;
        }
        FakeOptions& m_options;
    } ticker(options);

    ASSERT_EQ(Join(ticker), JobOutcome::Succeeded);
    EXPECT_FALSE(Exists(set.First()));
}

class WriteFaultGuard {
public:
    WriteFaultGuard(const std::string& suffix, uint64_t after) {
        platform::InjectWriteFaultForTesting(suffix, after);
    }
    ~WriteFaultGuard() { platform::InjectWriteFaultForTesting("", 0); }
};

TEST_F(JoinTest, FailedOutputWriteIsReportedAndNothingIsDeleted) {
    for (bool compressed : {false, true}) {
        for (uint64_t after : {uint64_t{0}, uint64_t{409600 + 17}, uint64_t{999999}}) {
            SCOPED_TRACE(std::to_string(compressed) + " after " + std::to_string(after));
            PieceSetPlan plan;
            plan.data = SampleBytes(1000000, 24);
            plan.compressed = compressed;
            plan.pieceBytes = 600000;
            const PieceSet set = Write(plan);
            options.deletePiecesAfterJoin = true;
            prompter.messages.clear();
            {
                WriteFaultGuard fault(".partial", after);
                EXPECT_EQ(Join(), JobOutcome::WriteFailed);
            }
            ExpectError(msg::kJoinWriteFailed);
            for (const auto& piece : set.pieces) EXPECT_TRUE(Exists(piece));
            EXPECT_FALSE(Exists(Output()));
            EXPECT_LE(GetFileSizeByName(Partial()), after);
            platform::RemoveFile(Partial());
        }
    }
}

}  // namespace
