#include "dialogs/enter_password.h"

#include <vector>

#include "engine/messages.h"
#include "resources/resource_ids.h"
#include "winui/message_box.h"

namespace {

constexpr size_t kMaxPasswordChars = 99;

void Wipe(std::string& text) {
    volatile char* p = text.empty() ? nullptr : &text[0];
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// The field's text without a copy left behind in freed memory.
std::string ReadSecretField(HWND field) {
    const LRESULT length = ::SendMessageA(field, WM_GETTEXTLENGTH, 0, 0);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (!text.empty()) {
        const LRESULT got = ::SendMessageA(field, WM_GETTEXT, text.size() + 1, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    return text;
}

}  // namespace

CEnterPassword::CEnterPassword() : winui::Dialog(IDD_ENTER_PASSWORD) {}

CEnterPassword::~CEnterPassword() { Wipe(m_password); }

std::string CEnterPassword::Ask() {
    Wipe(m_password);
    RunModal(nullptr);
    std::string result = m_password;
    Wipe(m_password);
    return result;
}

bool CEnterPassword::OnInitDialog() {
    ::SetFocus(Item(IDC_PASSWORD));
    return false;
}

void CEnterPassword::OnOk() {
    std::string typed = ReadSecretField(Item(IDC_PASSWORD));
    const char* refusal = nullptr;
    if (typed.empty()) {
        refusal = msg::kIncorrectPassword;
    } else if (typed.size() > kMaxPasswordChars) {
        refusal = msg::kPasswordTooLong;
    }
    if (refusal != nullptr) {
        Wipe(typed);
        winui::ShowMessage(Handle(), refusal, winui::ProgramName(), MB_OK);
        return;
    }
    Wipe(m_password);
    m_password = typed;
    Wipe(typed);
    End(IDOK);
}

void CEnterPassword::OnCancel() {
    Wipe(m_password);
    End(IDCANCEL);
}

Answer WindowPrompter::Message(const std::string& text, const std::string& caption, unsigned style) {
    return static_cast<Answer>(winui::ShowMessage(m_owner, text, caption, style));
}

std::string WindowPrompter::AskPassword() {
    CEnterPassword prompt;
    return prompt.Ask();
}
