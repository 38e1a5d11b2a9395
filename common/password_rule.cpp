#include "common/password_rule.h"

PasswordLength CheckPasswordLength(size_t length) {
    if (length == 0) return PasswordLength::Empty;
    if (length > kMaxPasswordChars) return PasswordLength::TooLong;
    return PasswordLength::Acceptable;
}

bool HoldsZeroByte(const SecretString& password) {
    for (size_t i = 0; i < password.size(); ++i)
        if (password.c_str()[i] == '\0') return true;
    return false;
}

const char* PromptRefusal(const SecretString& typed) {
    switch (CheckPasswordLength(typed.size())) {
    case PasswordLength::Empty: return kIncorrectPassword;
    case PasswordLength::TooLong: return kPasswordTooLong;
    case PasswordLength::Acceptable: break;
    }
    return HoldsZeroByte(typed) ? kPasswordHasZeroByte : nullptr;
}
