// The password of --password-file: the file's first line.
#pragma once

#include <string>

#include "common/secret_string.h"

enum class PasswordFileRead { Read, NotRead, NotText };

// Reads the first line of `path` without its line end (LF or CR LF) and
// without a UTF-8 byte-order mark in front of it, in UTF-8 by the text rule (valid UTF-8 as it is, else the ANSI code page).
// NotRead when the file cannot be opened or read; NotText when a byte is
// no character in either.
PasswordFileRead ReadPasswordFile(const std::string& path, SecretString& password);
