// The password prompt both Windows programs show: template 129, the
// length rule checked on OK, the outcome kept until the object goes.
#pragma once

#include <windows.h>

#include <string>

#include "common/secret_string.h"
#include "engine/ui.h"
#include "winui/dialog.h"

class CEnterPassword : public winui::Dialog {
public:
    CEnterPassword();

    // Shows the prompt modally (no owner) and returns the accepted password,
    // or an empty string after Cancel, Esc or the close box.
    SecretString Ask();

private:
    bool OnInitDialog() override;
    void OnOk() override;
    void OnCancel() override;

    SecretString m_password;
};

// The engine's prompter over real windows: message boxes owned by `owner`
// (none when null) and CEnterPassword for the password.
class WindowPrompter : public IPrompter {
public:
    explicit WindowPrompter(HWND owner = nullptr) : m_owner(owner) {}
    Answer Message(const std::string& text, const std::string& caption, unsigned style) override;
    PasswordReply AskPassword(SecretString& password) override;

private:
    HWND m_owner;
};
