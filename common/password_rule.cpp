#include "common/password_rule.h"

namespace {

// Code points: every byte but a UTF-8 continuation byte starts one.
size_t Characters(const SecretString& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text.c_str()[i]) & 0xC0) != 0x80) ++count;
    return count;
}

bool HoldsZeroByte(const SecretString& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text.c_str()[i] == '\0') return true;
    return false;
}

}  // namespace

PasswordCheck CheckPassword(const SecretString& typed) {
    if (typed.empty()) return PasswordCheck::Empty;
    if (Characters(typed) > kMaxPasswordChars) return PasswordCheck::TooLong;
    return HoldsZeroByte(typed) ? PasswordCheck::ZeroByte : PasswordCheck::Acceptable;
}

const char* PromptRefusal(const SecretString& typed) {
    switch (CheckPassword(typed)) {
    case PasswordCheck::Empty: return kIncorrectPassword;
    case PasswordCheck::TooLong: return kPasswordTooLong;
    case PasswordCheck::ZeroByte: return kPasswordHasZeroByte;
    case PasswordCheck::Acceptable: break;
    }
    return nullptr;
}
