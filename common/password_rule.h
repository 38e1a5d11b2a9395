// What every password prompt accepts (the join's dialog, the self-joining
// program's, the command line's) and what it says otherwise.
#pragma once

#include <cstddef>
#include <string>

#include "common/secret_string.h"

inline constexpr size_t kMaxPasswordChars = 99;

inline constexpr const char* kIncorrectPassword = "Incorrect Password!";
inline constexpr const char* kPasswordTooLong = "Password too long!";
// A zero byte would end the password there for the cipher, silently.
inline constexpr const char* kPasswordHasZeroByte = "Password contains a zero byte!";

enum class PasswordLength { Acceptable, Empty, TooLong };

// 1 to 99 characters; spaces count.
PasswordLength CheckPasswordLength(size_t length);

// Whether the password holds a zero byte (which no prompt accepts).
bool HoldsZeroByte(const SecretString& password);

// The prompt's refusal of what was typed, shown with the program's name as
// caption while the prompt stays open; nullptr when it is accepted.
const char* PromptRefusal(const SecretString& typed);
