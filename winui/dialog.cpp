#include "winui/dialog.h"

#include <shellapi.h>

#include "platform/wide_text.h"

#include "winui/ui_call.h"

namespace winui {

HINSTANCE ResourceInstance() { return ::GetModuleHandleA(nullptr); }

Dialog::Dialog(int templateId) : m_templateId(templateId) {}

Dialog::~Dialog() {
    // A modeless window must not outlive the object its procedure calls.
    if (m_hwnd != nullptr && !m_modal) {
        HWND hwnd = m_hwnd;
        ::SetWindowLongPtrA(hwnd, DWLP_USER, 0);
        m_hwnd = nullptr;
        ::DestroyWindow(hwnd);
    }
}

INT_PTR Dialog::RunModal(HWND owner) {
    m_modal = true;
    return ::DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(m_templateId), owner, DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

HWND Dialog::Create(HWND parent) {
    m_modal = false;
    return ::CreateDialogParamA(ResourceInstance(), MAKEINTRESOURCEA(m_templateId), parent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
}

void Dialog::End(INT_PTR result) {
    if (m_hwnd == nullptr) return;
    if (m_modal) {
        ::EndDialog(m_hwnd, result);
    } else {
        ::DestroyWindow(m_hwnd);
    }
}

bool Dialog::OnCommand(int id, int code, HWND) {
    if (code != BN_CLICKED && code != 0) return false;
    if (id == IDOK) {
        OnOk();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool Dialog::OnNotify(const NMHDR&, LRESULT&) { return false; }

bool Dialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

void Dialog::OnDropFiles(const std::vector<std::string>&) {}

void Dialog::AcceptDroppedFiles() { ::DragAcceptFiles(m_hwnd, TRUE); }

namespace {

// The paths a drop carries, read wide: any name the file manager shows.
std::vector<std::string> DroppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        std::wstring name(length + 1, L'\0');
        const UINT copied = ::DragQueryFileW(drop, i, &name[0], length + 1);
        name.resize(copied);
        if (!name.empty()) paths.push_back(platform::Utf8FromWide(name));
    }
    return paths;
}

}  // namespace

void Dialog::Attach(HWND hwnd) {
    m_hwnd = hwnd;
    ::SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
}

Dialog* Dialog::FromHandle(HWND hwnd) {
    return reinterpret_cast<Dialog*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->Attach(hwnd);
    } else {
        self = FromHandle(hwnd);
    }
    return self != nullptr ? self->Dispatch(message, wParam, lParam) : FALSE;
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (!OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) return FALSE;
            ::SetWindowLongPtrA(m_hwnd, DWLP_MSGRESULT, result);
            return TRUE;
        }
        case WM_DROPFILES: {
            HDROP drop = reinterpret_cast<HDROP>(wParam);
            const std::vector<std::string> paths = DroppedPaths(drop);
            ::DragFinish(drop);
            if (!paths.empty()) OnDropFiles(paths);
            return TRUE;
        }
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_NCDESTROY:
            ::SetWindowLongPtrA(m_hwnd, DWLP_USER, 0);
            m_hwnd = nullptr;
            return FALSE;
        default:
            if (message == kUiCallMessage) {
                RunUiCall(lParam);
                return TRUE;
            }
            break;
    }
    INT_PTR result = FALSE;
    return OnMessage(message, wParam, lParam, result) ? result : FALSE;
}

}  // namespace winui
