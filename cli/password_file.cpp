#include "cli/password_file.h"

#include <fstream>


namespace {

// Far beyond the 99 characters a password may have; a longer line is
// refused as too long all the same.
constexpr size_t kMaxLineBytes = 4096;

}  // namespace

bool ReadPasswordFile(const std::string& path, SecretString& password) {
    password.Wipe();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // A CR is held back until it is known not to end the line.
    bool carriageReturn = false;
    char c = 0;
    for (size_t n = 0; n < kMaxLineBytes && in.get(c) && c != '\n'; ++n) {
        if (carriageReturn) password.Append('\r');
        carriageReturn = c == '\r';
        if (!carriageReturn) password.Append(c);
    }
    if (in.bad()) {
        password.Wipe();
        return false;
    }
    return true;
}
