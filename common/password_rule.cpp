#include "common/password_rule.h"

PasswordLength CheckPasswordLength(size_t length) {
    if (length == 0) return PasswordLength::Empty;
    if (length > kMaxPasswordChars) return PasswordLength::TooLong;
    return PasswordLength::Acceptable;
}

const char* PromptRefusal(const SecretString& typed) {
    switch (CheckPasswordLength(typed.size())) {
    case PasswordLength::Empty: return kIncorrectPassword;
    case PasswordLength::TooLong: return kPasswordTooLong;
    case PasswordLength::Acceptable: break;
    }
    return nullptr;
}
