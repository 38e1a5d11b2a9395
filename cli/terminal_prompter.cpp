#include "cli/terminal_prompter.h"

#include <algorithm>
#include <cctype>

#include "common/password_rule.h"
#include "common/printable.h"
#include "engine/messages.h"

namespace {

bool IsYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    answer.erase(0, answer.find_first_not_of(" \t"));
    answer.erase(answer.find_last_not_of(" \t") + 1);
    return answer == "y" || answer == "yes";
}

}  // namespace

TerminalPrompter::TerminalPrompter(Console& console, ProgressLine& line, PromptPolicy policy)
    : m_console(console), m_line(line), m_policy(std::move(policy)) {}

Answer TerminalPrompter::Message(const std::string& text, const std::string& caption, unsigned style) {
    if ((style & 0xF) == kStyleYesNo) return Ask(text, caption);
    Show(text, caption);
    return Answer::Ok;
}

Answer TerminalPrompter::MessageWithDetail(const std::string& text, const std::string& detail,
                                           const std::string& caption, unsigned style) {
    return Message(detail.empty() ? text : text + "\n" + detail, caption, style);
}

void TerminalPrompter::Show(const std::string& text, const std::string& caption) {
    m_line.Break();
    std::ostream& stream = caption == msg::kSuccess && !m_policy.messagesToStderr ? m_console.out : m_console.err;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        stream << caption << ": " << EscapeControlCharacters(text.substr(start, end - start), true) << "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    stream.flush();
}

Answer TerminalPrompter::Ask(const std::string& text, const std::string& caption) {
    if (m_policy.yesCreatesFolder && text == msg::kCreateDestination) return Answer::Yes;
    m_line.Break();
    m_console.err << caption << ": " << EscapeControlCharacters(text, true) << " [y/N] " << std::flush;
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
    return yes ? Answer::Yes : Answer::No;
}

bool TerminalPrompter::Acceptable(const SecretString& password) {
    const char* refusal = PromptRefusal(password);
    if (refusal) Show(refusal, m_policy.programName);
    return refusal == nullptr;
}

PasswordReply TerminalPrompter::AskPassword(SecretString& password) {
    if (m_policy.passwordFromFile) {
        // A file cannot be asked again: a refused line cancels the prompt.
        if (!Acceptable(*m_policy.passwordFromFile)) return PasswordReply::Cancelled;
        password = *m_policy.passwordFromFile;
        return PasswordReply::Given;
    }
    if (!m_console.stdinIsTerminal) {
        Show(msg::kNoPassword, msg::kError);
        return PasswordReply::Unavailable;
    }
    m_line.Break();
    for (;;) {
        SecretString typed;
        if (!m_console.readSecret(kPasswordLabel, typed)) return PasswordReply::Cancelled;
        if (Acceptable(typed)) {
            password = std::move(typed);
            return PasswordReply::Given;
        }
    }
}
