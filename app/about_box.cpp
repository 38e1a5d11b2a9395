#include "app/about_box.h"

#include <cstdio>

#include "app/product.h"
#include "app/shell_open.h"
#include "resources/splitter_ids.h"
#include "winui/controls.h"

CAboutBox::CAboutBox() : winui::Dialog(IDD_ABOUTBOX) {}

bool CAboutBox::OnInitDialog() {
    char version[64];
    std::snprintf(version, sizeof version, product::kVersionFormat, product::kVersion);
    winui::SetItemText(Handle(), IDC_VERSION, version);
    winui::SetItemText(Handle(), IDC_WEB_LINK, product::kWebLinkText);
    winui::SetItemText(Handle(), IDC_MAIL_LINK, product::kMailLinkText);
    winui::CenterWindow(Handle());
    return true;
}

bool CAboutBox::IsLink(HWND control) const {
    return control != nullptr && (control == Item(IDC_WEB_LINK) || control == Item(IDC_MAIL_LINK));
}

bool CAboutBox::OnCommand(int id, int code, HWND control) {
    if (code == STN_CLICKED && id == IDC_WEB_LINK) {
        OpenUrl(product::kWebUrl);
        return true;
    }
    if (code == STN_CLICKED && id == IDC_MAIL_LINK) {
        OpenUrl(product::kMailUrl);
        return true;
    }
    return winui::Dialog::OnCommand(id, code, control);
}

bool CAboutBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    if (message == WM_CTLCOLORSTATIC && IsLink(reinterpret_cast<HWND>(lParam))) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, RGB(0, 0, 255));
        ::SetBkMode(dc, TRANSPARENT);
        result = reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
        return true;
    }
    if (message == WM_SETCURSOR && IsLink(reinterpret_cast<HWND>(wParam))) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_UPARROW));
        ::SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, TRUE);
        result = TRUE;
        return true;
    }
    return false;
}
