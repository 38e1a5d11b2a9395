#include "cli/password_file.h"

#include <fstream>

#include "cli/terminal_prompter.h"

namespace {

// Far beyond the 99 characters a password may have; a longer line is
// refused as too long all the same.
constexpr size_t kMaxLineBytes = 4096;

}  // namespace

bool ReadPasswordFile(const std::string& path, std::string& password) {
    password.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char c = 0;
    while (password.size() < kMaxLineBytes && in.get(c) && c != '\n') password.push_back(c);
    if (in.bad()) {
        WipeString(password);
        return false;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}
