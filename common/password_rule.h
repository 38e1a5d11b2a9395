// What every program accepts as a password (the split, the join's prompt,
// the self-joining program's, the command line's and its password files)
// and what the prompts say otherwise: one rule, so that a password one of
// them takes, every one takes.
#pragma once

#include <cstddef>
#include <string>

#include "common/secret_string.h"

inline constexpr size_t kMaxPasswordChars = 99;

inline constexpr const char* kIncorrectPassword = "Incorrect Password!";
inline constexpr const char* kPasswordTooLong = "Password too long!";
// A zero byte would end the password there for the cipher, silently.
inline constexpr const char* kPasswordHasZeroByte = "Password contains a zero byte!";

enum class PasswordCheck { Acceptable, Empty, TooLong, ZeroByte };

// 1 to 99 characters (spaces count) of the password as typed (UTF-8), and
// no zero byte. Characters, not the bytes a set stores for them: those
// differ with the code page of the system (one byte for "ж" in one, two
// in UTF-8 in another), and older programs, which held 99 bytes of a
// code page, never made a password of more than 99 characters.
PasswordCheck CheckPassword(const SecretString& typed);

// The prompt's refusal of what was typed, shown with the program's name as
// caption while the prompt stays open; nullptr when it is accepted.
const char* PromptRefusal(const SecretString& typed);
