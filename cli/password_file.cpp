#include "cli/password_file.h"

#include <algorithm>
#include <functional>

#include "common/text_rule.h"
#include "platform/line_bytes.h"
#include "platform/platform.h"

namespace {

// Far beyond the 99 characters a password may have; a longer line is
// refused as too long all the same.
constexpr size_t kMaxLineBytes = 4096;

// The byte-order mark some editors put at the start of a UTF-8 file: no
// part of the password, which is typed without one everywhere else.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr size_t kUtf8MarkBytes = sizeof kUtf8Mark - 1;

}  // namespace

PasswordFileRead ReadPasswordFile(const std::string& path, SecretString& password) {
    password.Wipe();
    platform::File in;
    if (!in.Open(path, platform::OpenMode::Read)) return PasswordFileRead::NotRead;
    SecretString bytes;
    const std::function<void(char)> take = [&bytes](char c) { bytes.Append(c); };
    platform::LineBytes line(take);
    char c = 0;
    for (size_t n = 0; n < kMaxLineBytes && in.Read(&c, 1) == 1; ++n)
        if (!line.Put(c)) break;
    c = 0;
    if (in.ReadFailed()) return PasswordFileRead::NotRead;
    const size_t mark =
        bytes.size() >= kUtf8MarkBytes && std::equal(kUtf8Mark, kUtf8Mark + kUtf8MarkBytes, bytes.c_str())
            ? kUtf8MarkBytes
            : 0;
    ReadText text = TextFromStored(std::string(bytes.c_str() + mark, bytes.size() - mark));
    // A key made of stand-ins would be no one's password.
    const bool exact = text.exact;
    if (exact) password = SecretString(text.text);
    std::fill(text.text.begin(), text.text.end(), '\0');
    return exact ? PasswordFileRead::Read : PasswordFileRead::NotText;
}
