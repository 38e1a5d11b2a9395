#include "tests/support/fake_views.h"

Answer FakePrompter::Message(const std::string& text, const std::string& caption, unsigned style) {
    RecordedMessage m{text, caption, style, Answer::Ok};
    if (onMessage) onMessage(m);
    if ((style & 0xF) == kStyleYesNo || (style & 0xF) == kStyleYesNoCancel) {
        m.answer = Answer::No;
        if (!answers.empty()) {
            m.answer = answers.front();
            answers.pop_front();
        }
    }
    messages.push_back(m);
    return m.answer;
}

PasswordReply FakePrompter::AskPassword(SecretString& password) {
    ++passwordPrompts;
    if (passwords.empty()) return whenOut;
    password = SecretString(passwords.front());
    passwords.pop_front();
    return PasswordReply::Given;
}
