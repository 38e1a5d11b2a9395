#include "cli/terminal_prompter.h"

#include <algorithm>
#include <cctype>

#include "engine/messages.h"

namespace {

constexpr size_t kMaxPasswordChars = 99;

bool IsYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    answer.erase(0, answer.find_first_not_of(" \t"));
    answer.erase(answer.find_last_not_of(" \t") + 1);
    return answer == "y" || answer == "yes";
}

}  // namespace

void WipeString(std::string& secret) {
    volatile char* bytes = &secret[0];
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
    secret.clear();
}

TerminalPrompter::TerminalPrompter(Console& console, ProgressLine& line, PromptPolicy policy)
    : m_console(console), m_line(line), m_policy(std::move(policy)) {}

TerminalPrompter::~TerminalPrompter() {
    if (m_policy.passwordFromFile) WipeString(*m_policy.passwordFromFile);
}

Answer TerminalPrompter::Message(const std::string& text, const std::string& caption, unsigned style) {
    if ((style & 0xF) == kStyleYesNo) return Ask(text, caption);
    if (caption == msg::kError) m_record.errorShown = true;
    if (caption == msg::kFailure) m_record.failureShown = true;
    Show(text, caption);
    return Answer::Ok;
}

void TerminalPrompter::Show(const std::string& text, const std::string& caption) {
    m_line.Break();
    std::ostream& stream = caption == msg::kSuccess ? m_console.out : m_console.err;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        stream << caption << ": " << text.substr(start, end - start) << "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    stream.flush();
}

Answer TerminalPrompter::Ask(const std::string& text, const std::string& caption) {
    if (m_policy.yesCreatesFolder && text == msg::kCreateDestination) return Answer::Yes;
    m_line.Break();
    m_console.err << caption << ": " << text << " [y/N] " << std::flush;
    bool yes = false;
    if (m_console.stdinIsTerminal) {
        std::string answer;
        if (m_console.readLine(answer)) {
            yes = IsYes(answer);
        } else {
            m_console.err << "\n";
        }
    } else {
        m_console.err << "n\n";  // nobody to ask
    }
    m_console.err.flush();
    if (!yes) m_record.declined = true;
    return yes ? Answer::Yes : Answer::No;
}

bool TerminalPrompter::Acceptable(const std::string& password) {
    if (password.empty()) {
        Show(kIncorrectPassword, m_policy.programName);
        return false;
    }
    if (password.size() > kMaxPasswordChars) {
        Show(msg::kPasswordTooLong, m_policy.programName);
        return false;
    }
    return true;
}

std::string TerminalPrompter::AskPassword() {
    if (m_policy.passwordFromFile) {
        // A file cannot be asked again: a refused line cancels the prompt.
        if (Acceptable(*m_policy.passwordFromFile)) return *m_policy.passwordFromFile;
        m_record.cancelled = true;
        return std::string();
    }
    if (!m_console.stdinIsTerminal) {
        Show(msg::kNoPassword, msg::kError);
        m_record.passwordMissing = true;
        return std::string();
    }
    m_line.Break();
    for (;;) {
        std::string typed;
        if (!m_console.readSecret(kPasswordLabel, typed)) {
            m_record.cancelled = true;
            return std::string();
        }
        if (Acceptable(typed)) return typed;
        WipeString(typed);
    }
}
