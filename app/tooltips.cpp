#include "app/tooltips.h"

#include <commctrl.h>

TooltipWindow::TooltipWindow()
    : m_hwnd(::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr)) {}

TooltipWindow::~TooltipWindow() {
    if (m_hwnd != nullptr) ::DestroyWindow(m_hwnd);
}

void TooltipWindow::Add(HWND control, const std::string& text) {
    if (m_hwnd == nullptr || control == nullptr) return;
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = ::GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text.c_str());
    ::SendMessageA(m_hwnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}
