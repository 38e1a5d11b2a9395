#include "cli/terminal_prompter.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "cli/exit_status.h"
#include "engine/messages.h"

namespace {

// A console with string streams and scripted terminal input.
struct ScriptedConsole {
    std::ostringstream out;
    std::ostringstream err;
    std::deque<std::string> lines;    // answers; none left = end of input
    std::deque<std::string> secrets;  // passwords; likewise
    int secretPrompts = 0;
    Console console{out, err, false, false, 0,
                    [this](std::string& line) {
                        if (lines.empty()) return false;
                        line = lines.front();
                        lines.pop_front();
                        return true;
                    },
                    [this](const std::string& prompt, std::string& secret) {
                        EXPECT_EQ(prompt, kPasswordLabel);
                        ++secretPrompts;
                        if (secrets.empty()) return false;
                        secret = secrets.front();
                        secrets.pop_front();
                        return true;
                    }};
};

class PrompterTest : public testing::Test {
protected:
    TerminalPrompter& Make(PromptPolicy policy = {}) {
        m_prompter = std::make_unique<TerminalPrompter>(t.console, m_line, std::move(policy));
        return *m_prompter;
    }
    ScriptedConsole t;

private:
    std::ostringstream m_progress;
    ProgressLine m_line{m_progress, false, 0};
    std::unique_ptr<TerminalPrompter> m_prompter;
};

TEST_F(PrompterTest, MessagesBecomeCaptionedLinesOnTheirStream) {
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.Message(msg::kSplitComplete, msg::kSuccess, kStyleOk), Answer::Ok);
    EXPECT_EQ(t.out.str(), "Success: Splitting complete.\n");
    EXPECT_EQ(t.err.str(), "");
    EXPECT_FALSE(p.Record().errorShown);

    p.Message(msg::kJoinFailedPlain, msg::kFailure, kIconError);
    p.Message(msg::kAborted, msg::kWarning, kIconWarning);
    p.Message(msg::kSourceNotOpened, msg::kError, kIconError);
    EXPECT_EQ(t.err.str(),
              "Failure: Failure joining files, one or more split files is corrupt\n"
              "Failure: Joined file is not identical to original file!\n"
              "Warning: Aborted\n"
              "Error: Could not open/find source file! Aborting\n");
    EXPECT_TRUE(p.Record().failureShown);
    EXPECT_TRUE(p.Record().errorShown);
    EXPECT_EQ(t.out.str(), "Success: Splitting complete.\n");
}

TEST_F(PrompterTest, WithoutATerminalQuestionsAreAnsweredNo) {
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.Message(msg::kCreateDestination, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(t.err.str(), "Error: Specified destination folder not found, create it? [y/N] n\n");
    EXPECT_TRUE(p.Record().declined);
    EXPECT_FALSE(p.Record().errorShown);  // a question is no error report
}

TEST_F(PrompterTest, YesAnswersOnlyTheFolderQuestion) {
    PromptPolicy policy;
    policy.yesCreatesFolder = true;
    TerminalPrompter& p = Make(policy);
    EXPECT_EQ(p.Message(msg::kCreateDestination, msg::kError, kStyleYesNo), Answer::Yes);
    EXPECT_FALSE(p.Record().declined);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_TRUE(p.Record().declined);
}

TEST_F(PrompterTest, OnATerminalTheAnswerDecides) {
    t.console.stdinIsTerminal = true;
    t.lines = {"y", " YES ", "", "no", "yess"};
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::Yes);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::Yes);
    EXPECT_FALSE(p.Record().declined);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);  // end of input
    EXPECT_TRUE(p.Record().declined);
    EXPECT_EQ(t.err.str().find("Error: Insufficient disk space in your destination folder, please insert a "
                               "disk with sufficient space! [y/N] "),
              0u);
}

struct FilePasswordCase {
    std::string line;
    bool accepted;
    const char* message;  // on stderr
};

class FilePassword : public testing::TestWithParam<FilePasswordCase> {};

TEST_P(FilePassword, LengthRulesOfThePrompt) {
    ScriptedConsole t;
    std::ostringstream progress;
    ProgressLine line(progress, false, 0);
    PromptPolicy policy;
    policy.passwordFromFile = GetParam().line;
    policy.programName = "kelmora";
    TerminalPrompter p(t.console, line, policy);
    std::string password = p.AskPassword();
    EXPECT_EQ(password, GetParam().accepted ? GetParam().line : "");
    EXPECT_EQ(p.Record().cancelled, !GetParam().accepted);
    EXPECT_EQ(t.err.str(), GetParam().message);
    EXPECT_EQ(t.secretPrompts, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FilePassword,
                         testing::Values(FilePasswordCase{"secret", true, ""},
                                         FilePasswordCase{"   ", true, ""},
                                         FilePasswordCase{std::string(99, 'p'), true, ""},
                                         FilePasswordCase{std::string(100, 'p'), false,
                                                          "kelmora: Password too long!\n"},
                                         FilePasswordCase{"", false, "kelmora: Incorrect Password!\n"}));

TEST_F(PrompterTest, TerminalPasswordIsAskedAgainUntilAcceptable) {
    t.console.stdinIsTerminal = true;
    t.secrets = {"", std::string(100, 'x'), "right"};
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.AskPassword(), "right");
    EXPECT_EQ(t.secretPrompts, 3);
    EXPECT_EQ(t.err.str(), "kelmora: Incorrect Password!\nkelmora: Password too long!\n");
    EXPECT_FALSE(p.Record().cancelled);
}

TEST_F(PrompterTest, EndOfInputCancelsThePasswordPrompt) {
    t.console.stdinIsTerminal = true;
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.AskPassword(), "");
    EXPECT_TRUE(p.Record().cancelled);
}

TEST_F(PrompterTest, NoTerminalAndNoFileMeansNoPassword) {
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.AskPassword(), "");
    EXPECT_EQ(t.err.str(), "Error: No password entered!\n");
    EXPECT_TRUE(p.Record().passwordMissing);
    EXPECT_EQ(ExitStatusFor(JobOutcome::Aborted, p.Record(), false), kExitError);
}

struct StatusCase {
    JobOutcome outcome;
    PromptRecord record;
    bool interrupted;
    int status;
};

class ExitStatusTable : public testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatusTable, Maps) {
    EXPECT_EQ(ExitStatusFor(GetParam().outcome, GetParam().record, GetParam().interrupted), GetParam().status);
}

PromptRecord With(bool PromptRecord::*field) {
    PromptRecord r;
    r.*field = true;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatusTable,
    testing::Values(StatusCase{JobOutcome::Succeeded, {}, false, 0},
                    StatusCase{JobOutcome::Failed, {}, false, 1},
                    StatusCase{JobOutcome::Aborted, {}, false, 3},
                    StatusCase{JobOutcome::Stopped, {}, false, 3},
                    StatusCase{JobOutcome::VerifyFailed, {}, false, 4},
                    // A helper's error before a silent end still is an error.
                    StatusCase{JobOutcome::Aborted, With(&PromptRecord::errorShown), false, 1},
                    StatusCase{JobOutcome::Aborted, With(&PromptRecord::declined), false, 3},
                    StatusCase{JobOutcome::Failed, With(&PromptRecord::declined), false, 3},
                    StatusCase{JobOutcome::Aborted, With(&PromptRecord::cancelled), false, 3},
                    StatusCase{JobOutcome::Failed, With(&PromptRecord::failureShown), false, 4},
                    StatusCase{JobOutcome::Succeeded, {}, true, 3},
                    StatusCase{JobOutcome::Failed, {}, true, 3}));

}  // namespace
