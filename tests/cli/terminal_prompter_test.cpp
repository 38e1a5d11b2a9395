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
                    [this](const std::string& prompt, SecretString& secret) {
                        EXPECT_EQ(prompt, kPasswordLabel);
                        ++secretPrompts;
                        if (secrets.empty()) return false;
                        secret = SecretString(secrets.front());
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

    p.Message(msg::kJoinFailedPlain, msg::kFailure, kIconError);
    p.Message(msg::kAborted, msg::kWarning, kIconWarning);
    p.Message(msg::kSourceNotOpened, msg::kError, kIconError);
    EXPECT_EQ(t.err.str(),
              "Failure: Failure joining files, one or more split files is corrupt\n"
              "Failure: Joined file is not identical to original file!\n"
              "Warning: Aborted\n"
              "Error: Could not open/find source file! Aborting\n");
    EXPECT_EQ(t.out.str(), "Success: Splitting complete.\n");
}

TEST_F(PrompterTest, WithoutATerminalQuestionsAreAnsweredNo) {
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.Message(msg::kCreateDestination, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(t.err.str(), "Error: Specified destination folder not found, create it? [y/N] n\n");
}

TEST_F(PrompterTest, YesAnswersOnlyTheFolderQuestion) {
    PromptPolicy policy;
    policy.yesCreatesFolder = true;
    TerminalPrompter& p = Make(policy);
    EXPECT_EQ(p.Message(msg::kCreateDestination, msg::kError, kStyleYesNo), Answer::Yes);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
}

TEST_F(PrompterTest, OnATerminalTheAnswerDecides) {
    t.console.stdinIsTerminal = true;
    t.lines = {"y", " YES ", "", "no", "yess"};
    TerminalPrompter& p = Make();
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::Yes);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::Yes);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);
    EXPECT_EQ(p.Message(msg::kInsertDisk, msg::kError, kStyleYesNo), Answer::No);  // end of input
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
    policy.passwordFromFile = SecretString(GetParam().line);
    policy.programName = "kelmora";
    TerminalPrompter p(t.console, line, policy);
    SecretString password;
    EXPECT_EQ(p.AskPassword(password), GetParam().accepted ? PasswordReply::Given : PasswordReply::Cancelled);
    EXPECT_TRUE(password == (GetParam().accepted ? GetParam().line.c_str() : ""));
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
    SecretString password;
    EXPECT_EQ(p.AskPassword(password), PasswordReply::Given);
    EXPECT_TRUE(password == "right");
    EXPECT_EQ(t.secretPrompts, 3);
    EXPECT_EQ(t.err.str(), "kelmora: Incorrect Password!\nkelmora: Password too long!\n");
}

TEST_F(PrompterTest, EndOfInputCancelsThePasswordPrompt) {
    t.console.stdinIsTerminal = true;
    TerminalPrompter& p = Make();
    SecretString password;
    EXPECT_EQ(p.AskPassword(password), PasswordReply::Cancelled);
    EXPECT_TRUE(password.empty());
}

TEST_F(PrompterTest, NoTerminalAndNoFileMeansNoPassword) {
    TerminalPrompter& p = Make();
    SecretString password;
    EXPECT_EQ(p.AskPassword(password), PasswordReply::Unavailable);
    EXPECT_TRUE(password.empty());
    EXPECT_EQ(t.err.str(), "Error: No password entered!\n");
}

struct StatusCase {
    JobOutcome outcome;
    int status;
};

class ExitStatusTable : public testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatusTable, ComesFromTheOutcomeAlone) {
    EXPECT_EQ(ExitStatusFor(GetParam().outcome), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatusTable,
    testing::Values(StatusCase{JobOutcome::Succeeded, 0}, StatusCase{JobOutcome::Declined, 3},
                    StatusCase{JobOutcome::PasswordCancelled, 3}, StatusCase{JobOutcome::Stopped, 3},
                    StatusCase{JobOutcome::NoPassword, 1}, StatusCase{JobOutcome::RefusedInput, 1},
                    StatusCase{JobOutcome::ReadFailed, 1}, StatusCase{JobOutcome::WriteFailed, 1},
                    StatusCase{JobOutcome::DamagedSet, 1}, StatusCase{JobOutcome::Failed, 1},
                    StatusCase{JobOutcome::VerifyFailed, 4}));

TEST(ExitStatus, OfTheFileInformationView) {
    EXPECT_EQ(ExitStatusFor(FileInfoResult::Shown), kExitSuccess);
    for (FileInfoResult r : {FileInfoResult::Unavailable, FileInfoResult::NotAFirstPiece, FileInfoResult::Refused})
        EXPECT_EQ(ExitStatusFor(r), kExitError);
}

}  // namespace
