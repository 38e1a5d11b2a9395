#include "cli/password_file.h"

#include <fstream>
#include <functional>

#include "platform/line_bytes.h"

namespace {

// Far beyond the 99 characters a password may have; a longer line is
// refused as too long all the same.
constexpr size_t kMaxLineBytes = 4096;

}  // namespace

bool ReadPasswordFile(const std::string& path, SecretString& password) {
    password.Wipe();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::function<void(char)> take = [&password](char c) { password.Append(c); };
    platform::LineBytes line(take);
    char c = 0;
    for (size_t n = 0; n < kMaxLineBytes && in.get(c); ++n)
        if (!line.Put(c)) break;
    if (in.bad()) {
        password.Wipe();
        return false;
    }
    return true;
}
