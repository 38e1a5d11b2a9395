// The password of --password-file: the file's first line.
#pragma once

#include <string>

#include "common/secret_string.h"

// Reads the first line of `path` without its line end (LF or CR LF). False
// when the file cannot be opened or read.
bool ReadPasswordFile(const std::string& path, SecretString& password);
