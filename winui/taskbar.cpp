#include "winui/taskbar.h"

#include <shobjidl.h>

namespace winui {

TaskbarButton::TaskbarButton() : m_createdMessage(::RegisterWindowMessageW(L"TaskbarButtonCreated")) {}

TaskbarButton::~TaskbarButton() {
    if (m_list != nullptr) m_list->Release();
}

void TaskbarButton::Connect(HWND window) {
    m_window = window;
    if (m_list != nullptr) {
        // A new button (Explorer restarted): it shows nothing yet.
        m_state = TBPF_NOPROGRESS;
        return;
    }
    ITaskbarList3* list = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&list))) ||
        list == nullptr)
        return;
    if (FAILED(list->HrInit())) {
        list->Release();
        return;
    }
    m_list = list;
    m_state = TBPF_NOPROGRESS;
}

void TaskbarButton::SetState(int flags) {
    if (m_list == nullptr || flags == m_state) return;
    if (SUCCEEDED(m_list->SetProgressState(m_window, static_cast<TBPFLAG>(flags)))) m_state = flags;
}

void TaskbarButton::SetProgress(uint64_t done, uint64_t total) {
    if (m_list == nullptr) return;
    // The error state stays until it is cleared; a value alone would turn
    // a plain button green.
    if (m_state == TBPF_NOPROGRESS) SetState(TBPF_NORMAL);
    if (total != 0) m_list->SetProgressValue(m_window, done, total);
}

void TaskbarButton::SetError() { SetState(TBPF_ERROR); }

void TaskbarButton::Clear() { SetState(TBPF_NOPROGRESS); }

}  // namespace winui
