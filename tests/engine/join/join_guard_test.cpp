// What a join writes is its own: the partial output is locked for the
// job's life (a second join of the set is refused, the first goes on),
// never taken up through another name, and a failed join or a stand-in
// name never takes the place of a file that is there.
#include <filesystem>
#include <functional>

#include "engine/job_report.h"
#include "common/output_name.h"
#include "tests/engine/join/join_fixture.h"
#include "tests/support/file_event_log.h"

namespace {

namespace fs = std::filesystem;

// Runs `act` once, the first time the bar passes `at`: while the job is
// in its copy, its partial output open.
class DuringCopy : public FakeProgress {
public:
    DuringCopy(uint32_t at, std::function<void()> act) : m_at(at), m_act(std::move(act)) {}
    void SetPosition(uint32_t p) override {
        FakeProgress::SetPosition(p);
        if (p >= m_at && m_act) std::exchange(m_act, nullptr)();
    }

private:
    uint32_t m_at;
    std::function<void()> m_act;
};

// A second job on the same set and destination, with views of its own.
struct SecondJoin {
    FakeJoinPage page;
    FakeOptions options;
    FakePrompter prompter;
    FakeProgress progress;
    JobOutcome outcome = JobOutcome::Failed;

    void Run(const JoinTest& first, bool resume, bool ask) {
        page.source = first.page.source;
        page.destination = first.page.destination;
        page.resume = resume;
        page.askAboutPartial = ask;
        options.bufferSizeText = "400";
        options.rateText = "199";
        options.deletePiecesAfterJoin = true;
        JoinContext context{page, options, prompter, progress};
        page.job.Begin();
        outcome = JoinThreadEntry(context);
    }
};

class JoinBeside : public JoinTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// The second join (resuming, or asking what to do with the partial output)
// is refused at once, asks nothing and touches nothing; the first, which
// deletes the pieces at its end, joins the whole file.
TEST_P(JoinBeside, TheSecondIsRefusedAndTheFirstIsUndisturbed) {
    const auto [resume, ask] = GetParam();
    PieceSetPlan plan;
    plan.data = SampleBytes(2000000, 61);
    plan.pieceBytes = 500000;
    plan.crc = true;
    const PieceSet set = Write(plan);
    options.deletePiecesAfterJoin = true;
    SecondJoin second;
    std::string partialSeen;
    DuringCopy during(900000, [&] {
        partialSeen = Partial();
        second.Run(*this, resume, ask);
    });

    ASSERT_EQ(Join(during), JobOutcome::Succeeded);
    ASSERT_FALSE(partialSeen.empty());
    EXPECT_EQ(second.outcome, JobOutcome::RefusedInput);
    ASSERT_EQ(second.prompter.messages.size(), 1u);
    EXPECT_EQ(second.prompter.messages[0].text, PathMessage(msg::kJoinPartialBusyFormat, partialSeen));
    EXPECT_EQ(second.prompter.messages[0].caption, msg::kError);
    ExpectJoined();
    EXPECT_TRUE(ReadWholeFile(Output()) == plan.data);
    for (const auto& piece : set.pieces) EXPECT_FALSE(Exists(piece)) << piece;
    EXPECT_TRUE(Partial().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, JoinBeside, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Resuming" : "Fresh") +
                                    (std::get<1>(info.param) ? "Asking" : "");
                         });

class JoinLeftOver : public JoinTest {
protected:
    // A stopped join of a three-piece set: its partial output stays.
    void LeaveAPartial() {
        plan.data = SampleBytes(900000, 62);
        plan.pieceBytes = 400000;
        plan.crc = true;
        Write(plan);
        StopAtProgress stopper(page.job, 409600);
        ASSERT_EQ(Join(stopper), JobOutcome::Stopped);
        partial = Partial();
        ASSERT_FALSE(partial.empty());
        before = ReadWholeFile(partial);
        ASSERT_FALSE(before.empty());
        prompter.messages.clear();
    }

    PieceSetPlan plan;
    std::string partial;
    std::vector<uint8_t> before;
};

// Without the window's question the next join of the set refuses to start
// over it, naming it, until asked to resume.
TEST_F(JoinLeftOver, IsReportedUnlessResumed) {
    LeaveAPartial();
    EXPECT_EQ(Join(), JobOutcome::RefusedInput);
    ExpectError(PathMessage(msg::kJoinPartialFoundFormat, partial));
    EXPECT_EQ(ReadWholeFile(partial), before);
    EXPECT_FALSE(Exists(Output()));

    prompter.messages.clear();
    page.resume = true;
    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    EXPECT_EQ(ReadWholeFile(Output()), plan.data);
    EXPECT_TRUE(Partial().empty());
}

// The window's question about an unfinished join: Yes continues it, No
// removes it and joins afresh, Cancel leaves everything as it was.
struct QuestionCase {
    const char* name;
    Answer answer;
    JobOutcome outcome;
};

const QuestionCase kQuestionCases[] = {
    {"YesContinues", Answer::Yes, JobOutcome::Succeeded},
    {"NoStartsAfresh", Answer::No, JobOutcome::Succeeded},
    {"CancelLeavesIt", Answer::Cancel, JobOutcome::Declined},
};

class JoinQuestion : public JoinLeftOver, public ::testing::WithParamInterface<QuestionCase> {
public:
    void TestBody() override {}
};

TEST_P(JoinQuestion, AnswersWhatToDoWithTheUnfinishedJoin) {
    const QuestionCase& c = GetParam();
    LeaveAPartial();
    // Bytes that a resumed join compares and mends, a fresh one never reads.
    std::vector<uint8_t> marked = before;
    marked[100] ^= 0x55;
    WriteWholeFile(partial, marked);
    page.askAboutPartial = true;
    prompter.answers = {c.answer};
    FileEventLog log;
    fileEvents = &log;

    EXPECT_EQ(Join(), c.outcome);
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages[0].text, PathMessage(msg::kJoinPartialQuestionFormat, partial));
    EXPECT_EQ(prompter.messages[0].caption, msg::kQuestion);
    EXPECT_EQ(prompter.messages[0].style, kStyleYesNoCancel | kIconQuestion);
    EXPECT_EQ(prompter.messages[0].text.find("--"), std::string::npos) << "a window names no option";
    if (c.answer == Answer::Cancel) {
        EXPECT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(ReadWholeFile(partial), marked);
        EXPECT_FALSE(Exists(Output()));
        return;
    }
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.Last().text, msg::kFilesJoined);
    EXPECT_TRUE(ReadWholeFile(Output()) == plan.data);
    EXPECT_TRUE(Partial().empty());
    // Only a fresh start removes what the stopped join left.
    const bool removed = std::any_of(log.events.begin(), log.events.end(), [&](const FileEvent& e) {
        return e.kind == FileEvent::Kind::Remove && e.path == partial;
    });
    EXPECT_EQ(removed, c.answer == Answer::No) << log.Describe(out);
}

INSTANTIATE_TEST_SUITE_P(Table, JoinQuestion, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A partial output with another name (a hard link to a file the user
// keeps) is never written through, resumed or asked about.
TEST_F(JoinLeftOver, AHardLinkedPartialIsRefused) {
    LeaveAPartial();
    const std::string precious = dir.File("precious.bin");
    const std::vector<uint8_t> kept = SampleBytes(5000, 63);
    platform::RemoveFile(partial);
    WriteWholeFile(precious, kept);
    std::error_code ec;
    fs::create_hard_link(fs::u8path(precious), fs::u8path(partial), ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();

    for (bool ask : {false, true}) {
        SCOPED_TRACE(ask ? "asking" : "resuming");
        page.resume = !ask;
        page.askAboutPartial = ask;
        prompter.answers = {Answer::No};
        prompter.messages.clear();
        EXPECT_EQ(Join(), JobOutcome::RefusedInput);
        ExpectError(PathMessage(msg::kJoinPartialLinkedFormat, partial));
        EXPECT_EQ(ReadWholeFile(precious), kept);
        EXPECT_EQ(ReadWholeFile(partial), kept);
        EXPECT_FALSE(Exists(Output()));
    }
}

// A symbolic link at the partial name is a stale temporary: it goes, its
// target stays as it is, and the join writes a new file.
TEST_F(JoinLeftOver, ASymbolicLinkAtThePartialNameIsRemovedNotFollowed) {
    LeaveAPartial();
    const std::string precious = dir.File("precious.bin");
    const std::vector<uint8_t> kept = SampleBytes(5000, 64);
    WriteWholeFile(precious, kept);
    platform::RemoveFile(partial);
    std::error_code ec;
    fs::create_symlink(fs::u8path(precious), fs::u8path(partial), ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

    page.resume = true;
    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    EXPECT_EQ(ReadWholeFile(precious), kept);
    EXPECT_TRUE(ReadWholeFile(Output()) == plan.data);
    EXPECT_TRUE(Partial().empty());
}

// A join whose check fails leaves a file of the output's name as it was
// and says where its own bytes are; where there was none, the joined file
// takes the name, as it always did.
struct FailedCase {
    const char* name;
    bool encrypted;
    bool fileThere;
};

const FailedCase kFailedCases[] = {
    {"FlippedByteOverAFile", false, true},
    {"WrongPasswordOverAFile", true, true},
    {"FlippedByteNoFileThere", false, false},
    {"WrongPasswordNoFileThere", true, false},
};

class JoinFailedCheck : public JoinTest, public ::testing::WithParamInterface<FailedCase> {
public:
    void TestBody() override {}
};

TEST_P(JoinFailedCheck, ReplacesNothing) {
    const FailedCase& c = GetParam();
    PieceSetPlan plan;
    plan.data = SampleBytes(700000, 65);
    plan.pieceBytes = 300000;
    plan.crc = true;
    plan.encrypted = c.encrypted;
    plan.cipherKind = kCipherXor;
    plan.password = "right";
    const PieceSet set = Write(plan);
    if (!c.encrypted) {
        std::vector<uint8_t> piece = ReadWholeFile(set.pieces[1]);
        piece[1000] ^= 0x01;
        WriteWholeFile(set.pieces[1], piece);
    }
    prompter.passwords = {"wrong", "wrong"};
    const std::vector<uint8_t> good = SampleBytes(4000, 66);
    if (c.fileThere) WriteWholeFile(Output(), good);
    options.deletePiecesAfterJoin = true;

    ASSERT_EQ(Join(), JobOutcome::VerifyFailed);
    const std::string failure = c.encrypted ? msg::kJoinFailedEncrypted : msg::kJoinFailedPlain;
    ASSERT_FALSE(prompter.messages.empty());
    if (c.fileThere) {
        const std::string partial = Partial();
        ASSERT_FALSE(partial.empty());
        EXPECT_EQ(prompter.Last().text, failure + "\n" + PathMessage(msg::kJoinFailedKeptFormat, partial));
        EXPECT_EQ(ReadWholeFile(Output()), good);
        EXPECT_EQ(ReadWholeFile(partial).size(), plan.data.size());
    } else {
        EXPECT_EQ(prompter.Last().text, failure);
        EXPECT_EQ(ReadWholeFile(Output()).size(), plan.data.size());
        EXPECT_TRUE(Partial().empty());
    }
    EXPECT_EQ(prompter.Last().caption, msg::kFailure);
    for (const auto& piece : set.pieces) EXPECT_TRUE(Exists(piece)) << piece;
}

INSTANTIATE_TEST_SUITE_P(Table, JoinFailedCheck, ::testing::ValuesIn(kFailedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that fall onto one stand-in: each stand-in that would name a file
// there gets a free one beside it; only a set's own recorded name
// replaces a file of that name.
struct CollisionCase {
    const char* name;
    std::vector<const char*> recorded;  // joined one after another
    NameRules rules;
    std::vector<const char*> written;   // the file each join ends as
};

const CollisionCase kCollisionCases[] = {
    {"WindowsColonQuestionMarkUnderscore", {"a:b.txt", "a?b.txt", "a_b.txt"}, NameRules::Windows,
     {"a_b.txt", "a_b (2).txt", "a_b.txt"}},
    {"WindowsUnderscoreFirst", {"a_b.txt", "a:b.txt", "a?b.txt"}, NameRules::Windows,
     {"a_b.txt", "a_b (2).txt", "a_b (3).txt"}},
    {"WindowsTrailingDotAndSpace", {"trail.", "trail "}, NameRules::Windows, {"trail_", "trail_ (2)"}},
    {"PosixFolderParts", {"precious.txt", "x/precious.txt", "y/precious.txt"}, NameRules::Posix,
     {"precious.txt", "precious (2).txt", "precious (3).txt"}},
    {"NoExtensionDotFile", {"x/.profile", "y/.profile"}, NameRules::Posix, {".profile", ".profile (2)"}},
};

class StandInCollision : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(StandInCollision, GetsAFreeNameBeside) {
    const CollisionCase& c = GetParam();
    std::vector<std::string> there;
    const NameTaken taken = [&there](const std::string& n) {
        return std::find(there.begin(), there.end(), n) != there.end();
    };
    for (size_t i = 0; i < c.recorded.size(); ++i) {
        const OutputName name = OutputNameFor(c.recorded[i], c.rules, taken);
        EXPECT_EQ(name.name, c.written[i]) << c.recorded[i];
        EXPECT_EQ(name.replaced, name.name != c.recorded[i]) << c.recorded[i];
        there.push_back(name.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StandInCollision, ::testing::ValuesIn(kCollisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The join itself: a stand-in that would replace a file there is written
// beside it, said in the warning; the file keeps its bytes.
TEST_F(JoinTest, AStandInNeverReplacesAFileThere) {
    const bool windows = SystemNameRules() == NameRules::Windows;
    const std::string recorded = windows ? "a:b.txt" : "x/a_b.txt";
    const std::vector<uint8_t> precious = SampleBytes(3000, 67);
    WriteWholeFile(Output("a_b.txt"), precious);
    PieceSetPlan plan;
    plan.data = SampleBytes(5000, 68);
    plan.originalName = recorded;
    Write(plan);

    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectMessages({{PathMessage(msg::kJoinNameReplacedFormat, "a_b (2).txt"), msg::kWarning, kStyleOk | kIconWarning},
                    {msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation}});
    EXPECT_EQ(ReadWholeFile(Output("a_b.txt")), precious);
    EXPECT_EQ(ReadWholeFile(Output("a_b (2).txt")), plan.data);
}

}  // namespace
