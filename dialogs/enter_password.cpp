#include "dialogs/enter_password.h"

#include <utility>

#include "common/password_rule.h"
#include "resources/resource_ids.h"
#include "winui/controls.h"
#include "winui/message_box.h"

CEnterPassword::CEnterPassword() : winui::Dialog(IDD_ENTER_PASSWORD) {}

SecretString CEnterPassword::Ask() {
    m_password.Wipe();
    RunModal(nullptr);
    return std::move(m_password);
}

bool CEnterPassword::OnInitDialog() {
    // Without an owner it would open in the screen's corner.
    winui::CenterWindow(Handle());
    ::SetFocus(Item(IDC_PASSWORD));
    return false;
}

void CEnterPassword::OnOk() {
    SecretString typed = winui::SecretText(Item(IDC_PASSWORD));
    if (const char* refusal = PromptRefusal(typed)) {
        winui::ShowMessage(Handle(), refusal, winui::ProgramName(), MB_OK);
        return;
    }
    m_password = std::move(typed);
    End(IDOK);
}

void CEnterPassword::OnCancel() {
    m_password.Wipe();
    End(IDCANCEL);
}

Answer WindowPrompter::Message(const std::string& text, const std::string& caption, unsigned style) {
    return static_cast<Answer>(winui::ShowMessage(m_owner, text, caption, style));
}

PasswordReply WindowPrompter::AskPassword(SecretString& password) {
    CEnterPassword prompt;
    password = prompt.Ask();
    return password.empty() ? PasswordReply::Cancelled : PasswordReply::Given;
}
