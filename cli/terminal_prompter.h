// Message boxes and questions of the jobs on the terminal. Each message
// becomes "Caption: text" lines ("Success" on stdout, the rest on stderr);
// a question is asked when stdin is a terminal and otherwise answered No.
// What was shown is recorded, for the exit status.
#pragma once

#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/progress_line.h"
#include "engine/ui.h"

// The password prompt's own texts.
inline constexpr const char* kPasswordLabel = "Encryption password:";
inline constexpr const char* kIncorrectPassword = "Incorrect Password!";

struct PromptPolicy {
    // --yes: Yes to "Specified destination folder not found, create it?".
    bool yesCreatesFolder = false;
    // First line of --password-file, when given.
    std::optional<std::string> passwordFromFile;
    // Caption of the password prompt's own messages.
    std::string programName = "kelmora";
};

struct PromptRecord {
    bool errorShown = false;       // a message with caption "Error"
    bool failureShown = false;     // a message with caption "Failure"
    bool declined = false;         // a question answered No
    bool cancelled = false;        // the password prompt gave nothing
    bool passwordMissing = false;  // no password file and no terminal to ask
};

class TerminalPrompter : public IPrompter {
public:
    TerminalPrompter(Console& console, ProgressLine& line, PromptPolicy policy);
    ~TerminalPrompter() override;
    TerminalPrompter(const TerminalPrompter&) = delete;
    TerminalPrompter& operator=(const TerminalPrompter&) = delete;

    Answer Message(const std::string& text, const std::string& caption, unsigned style) override;
    std::string AskPassword() override;

    const PromptRecord& Record() const { return m_record; }

private:
    Answer Ask(const std::string& text, const std::string& caption);
    void Show(const std::string& text, const std::string& caption);
    // The password when its length is acceptable; otherwise says why.
    bool Acceptable(const std::string& password);

    Console& m_console;
    ProgressLine& m_line;
    PromptPolicy m_policy;
    PromptRecord m_record;
};

// Overwrites a secret before its memory is given back.
void WipeString(std::string& secret);
