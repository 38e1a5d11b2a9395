// Message boxes and questions of the jobs on the terminal. Each message
// becomes "Caption: text" lines ("Success" on stdout unless the policy
// keeps stdout for data, the rest on stderr);
// a question is asked when stdin is a terminal and otherwise answered No.
#pragma once

#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/progress_line.h"
#include "common/secret_string.h"
#include "engine/ui.h"

// The password prompt's label.
inline constexpr const char* kPasswordLabel = "Encryption password:";

struct PromptPolicy {
    // --yes: Yes to "Specified destination folder not found, create it?".
    bool yesCreatesFolder = false;
    // First line of --password-file, when given.
    std::optional<SecretString> passwordFromFile;
    // Caption of the password prompt's own messages.
    std::string programName = "kelmora";
    // Standard output carries data or JSON: "Success" goes to stderr too.
    bool messagesToStderr = false;
};

class TerminalPrompter : public IPrompter {
public:
    TerminalPrompter(Console& console, ProgressLine& line, PromptPolicy policy);
    TerminalPrompter(const TerminalPrompter&) = delete;
    TerminalPrompter& operator=(const TerminalPrompter&) = delete;

    Answer Message(const std::string& text, const std::string& caption, unsigned style) override;
    Answer MessageWithDetail(const std::string& text, const std::string& detail, const std::string& caption,
                             unsigned style) override;
    PasswordReply AskPassword(SecretString& password) override;

private:
    Answer Ask(const std::string& text, const std::string& caption);
    void Show(const std::string& text, const std::string& caption);
    // True when the password's length is acceptable; otherwise says why.
    bool Acceptable(const SecretString& password);

    Console& m_console;
    ProgressLine& m_line;
    PromptPolicy m_policy;
};
