#include "common/text_rule.h"

#include <algorithm>
#include <atomic>

#include "common/utf8.h"
#include "platform/platform.h"

namespace {

// The system's own page, asked of the system each time (a text converted
// is a name or a password: there are few).
class SystemAnsiPage : public CodePage {
public:
    unsigned Number() const override { return platform::AnsiCodePage(); }
    std::optional<std::string> ToUtf8(const std::string& bytes) const override { return platform::AnsiToUtf8(bytes); }
    std::optional<std::string> FromUtf8(const std::string& utf8) const override {
        return platform::Utf8ToAnsi(utf8);
    }
};

// Constant-initialised: no guard for a first use on two threads.
const SystemAnsiPage kSystemPage{};

const CodePage& DefaultTable() { return *TableCodePage(1252); }

std::atomic<const CodePage*> g_chosen{nullptr};

void WipeString(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

const CodePage& SystemCodePage() {
    if (platform::AnsiCodePage() != 0) return kSystemPage;
    const CodePage* chosen = g_chosen.load();
    return chosen != nullptr ? *chosen : DefaultTable();
}

bool ChooseCodePage(unsigned number) {
    const CodePage* page = TableCodePage(number);
    if (page == nullptr || platform::AnsiCodePage() != 0) return false;
    g_chosen.store(page);
    return true;
}

std::string StoredText(const std::string& text, const CodePage& page) {
    if (IsAscii(text)) return text;
    std::optional<std::string> ansi = page.FromUtf8(text);
    // Page bytes that are also UTF-8 ("Ã©" in Windows-1252 is é's UTF-8)
    // would be read back as that other text.
    return ansi && !IsValidUtf8(*ansi) ? *ansi : text;
}

ReadText TextFromStored(const std::string& stored, const CodePage& page) {
    if (IsAscii(stored) || IsValidUtf8(stored)) return {stored, true};
    if (std::optional<std::string> whole = page.ToUtf8(stored)) return {*whole, true};
    // Byte by byte, so that only the bytes without a character are lost.
    ReadText read;
    read.exact = false;
    for (char c : stored) {
        const std::optional<std::string> one =
            static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : page.ToUtf8(std::string(1, c));
        read.text += one ? *one : std::string(1, kTextStandIn);
    }
    return read;
}

SecretString StoredPassword(const SecretString& password, const CodePage& page) {
    // Both copies of the secret are wiped before their memory goes.
    std::string text(password.c_str(), password.size());
    std::string stored = StoredText(text, page);
    SecretString result(stored);
    WipeString(stored);
    WipeString(text);
    return result;
}

std::optional<SecretString> OtherPasswordForm(const SecretString& password, const CodePage& page) {
    std::string text(password.c_str(), password.size());
    std::optional<std::string> ansi = IsAscii(text) ? std::nullopt : page.FromUtf8(text);
    WipeString(text);
    if (!ansi) return std::nullopt;
    SecretString pageForm(*ansi);
    WipeString(*ansi);
    // The stored form is one of the two; the other is the one to try.
    const SecretString stored = StoredPassword(password, page);
    const bool storedIsUtf8 = stored.size() == password.size() &&
                              std::equal(stored.c_str(), stored.c_str() + stored.size(), password.c_str());
    if (storedIsUtf8) return pageForm;
    return password;
}
