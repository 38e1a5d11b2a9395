#include "app/main_dialog.h"

#include <commctrl.h>

#include "app/about_box.h"
#include "app/shell_open.h"
#include "app/texts.h"
#include "app/window_messages.h"
#include "engine/messages.h"
#include "resources/splitter_ids.h"
#include "winui/controls.h"
#include "winui/message_box.h"

namespace {

enum PageIndex { kSplitPage, kJoinPage, kOptionsPage };

HICON LoadProgramIcon(int metricX, int metricY) {
    return static_cast<HICON>(::LoadImageA(winui::ResourceInstance(), MAKEINTRESOURCEA(IDI_SPLITTER), IMAGE_ICON,
                                           ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY), 0));
}

}  // namespace

CMainDialog::CMainDialog(const StartRequest& start, const IStubImage& stub)
    : winui::Dialog(IDD_MAIN),
      m_start(start),
      m_icon(LoadProgramIcon(SM_CXICON, SM_CYICON)),
      m_smallIcon(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON)),
      m_join(PageServices{m_tooltips, *this, m_taskbar, m_options, start}),
      m_split(PageServices{m_tooltips, *this, m_taskbar, m_options, start}, m_sfx, stub),
      m_sheet("") {}

CMainDialog::~CMainDialog() {
    if (m_icon != nullptr) ::DestroyIcon(m_icon);
    if (m_smallIcon != nullptr) ::DestroyIcon(m_smallIcon);
}

void CMainDialog::Run() {
    if (Create(nullptr) == nullptr) return;
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (PreTranslate(message)) continue;
        if (Handle() != nullptr && ::IsDialogMessageA(Handle(), &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

bool CMainDialog::PreTranslate(MSG& message) {
    HWND self = Handle();
    if (self == nullptr || (message.hwnd != self && !::IsChild(self, message.hwnd))) return false;
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) return true;
    const bool keyboard = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    if (keyboard && m_accelerators != nullptr && ::TranslateAcceleratorA(self, m_accelerators, &message)) return true;
    // Ctrl+Tab and Ctrl+Page Up/Down turn the sheet's pages.
    const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool pageKey = message.wParam == VK_TAB || message.wParam == VK_PRIOR || message.wParam == VK_NEXT;
    if (message.message == WM_KEYDOWN && control && pageKey && m_sheet.Handle() != nullptr)
        return ::SendMessageA(m_sheet.Handle(), PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&message)) != 0;
    return false;
}

bool CMainDialog::OnInitDialog() {
    AppendAboutItem();
    ::SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    ::SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
    m_accelerators = ::LoadAcceleratorsA(winui::ResourceInstance(), MAKEINTRESOURCEA(IDR_ACCELERATORS));

    m_sheet.AddPage(m_split);
    m_sheet.AddPage(m_join);
    m_sheet.AddPage(m_options);
    const int shown = m_start.ShowsJoinPage() ? kJoinPage : kSplitPage;
    if (m_sheet.CreateChild(Handle(), 0, 0, shown) == nullptr) return true;
    // What the command line asks for runs once the window and all its pages
    // exist: posted, it comes back through the message loop.
    ::PostMessageA(Handle(), window_messages::kRunStartRequest, 0, 0);
    // The first field of the page shown, not the window's first button
    // (the sheet comes after the buttons in the window's own order). Moved
    // as the dialog manager moves it, so the default frame follows.
    HWND source = ::GetDlgItem(shown == kJoinPage ? m_join.Handle() : m_split.Handle(), IDC_SOURCE);
    if (source == nullptr) return true;
    ::SendMessageA(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(source), TRUE);
    return false;
}

void CMainDialog::AppendAboutItem() {
    char text[128] = {};
    if (::LoadStringA(winui::ResourceInstance(), IDS_ABOUTBOX, text, sizeof text) <= 0) return;
    HMENU menu = ::GetSystemMenu(Handle(), FALSE);
    if (menu == nullptr) return;
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, text);
}

void CMainDialog::ShowAbout() {
    CAboutBox about;
    about.RunModal(Handle());
}

bool CMainDialog::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case IDC_MAIN_ABOUT:
            ShowAbout();
            return true;
        case IDC_MAIN_HELP:
        case ID_HELP_COMMAND:
            OpenHelp();
            return true;
        case ID_ACCEL_EXIT:
            End(IDCANCEL);
            return true;
        case ID_ACCEL_SPLIT:
        case ID_ACCEL_JOIN:
            return true;  // in the table, with nothing to do
        default:
            return winui::Dialog::OnCommand(id, code, control);
    }
}

void CMainDialog::OnCancel() {
    const char* question = nullptr;
    if (m_split.State().Running()) {
        question = texts::kQuitWhileSplitting;
    } else if (m_join.State().Running()) {
        question = texts::kQuitWhileJoining;
    }
    if (question != nullptr &&
        winui::ShowMessage(Handle(), question, msg::kWarning, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    End(IDCANCEL);
}

bool CMainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
    if (m_taskbar.IsButtonCreated(message)) {
        m_taskbar.Connect(Handle());
        result = TRUE;
        return true;
    }
    switch (message) {
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) != IDM_ABOUTBOX) return false;
            ShowAbout();
            result = TRUE;
            return true;
        case WM_HELP:
            OpenHelp();
            result = TRUE;
            return true;
        case WM_PAINT:
            if (!PaintMinimized()) return false;
            result = TRUE;
            return true;
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<INT_PTR>(m_icon);
            return true;
        case window_messages::kRunStartRequest:
            m_join.RunStartRequest();
            result = TRUE;
            return true;
        default:
            return false;
    }
}

bool CMainDialog::PaintMinimized() {
    if (!::IsIconic(Handle())) return false;
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(Handle(), &paint);
    ::SendMessageA(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(Handle(), &client);
    const int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_icon);
    ::EndPaint(Handle(), &paint);
    return true;
}

void CMainDialog::OnDestroy() { ::PostQuitMessage(0); }

void CMainDialog::SetRange(uint32_t upper) {
    ::SendDlgItemMessageA(Handle(), IDC_PROGRESS, PBM_SETRANGE32, 0, static_cast<LPARAM>(upper));
    m_range = upper;
}

void CMainDialog::SetPosition(uint32_t position) {
    ::SendDlgItemMessageA(Handle(), IDC_PROGRESS, PBM_SETPOS, position, 0);
    m_taskbar.SetProgress(position, m_range);
}

void CMainDialog::SetStatus(const std::string& text) { winui::SetItemText(Handle(), IDC_STATUS, text); }
