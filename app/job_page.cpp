#include "app/job_page.h"

#include <process.h>

#include "app/window_messages.h"
#include "engine/messages.h"
#include "winui/controls.h"
#include "winui/ui_call.h"

Answer JobPrompter::Message(const std::string& text, const std::string& caption, unsigned style) {
    if ((style & MB_ICONMASK) == MB_ICONERROR) winui::CallOnUiThread(m_page, [this] { m_taskbar.SetError(); });
    return WindowPrompter::Message(text, caption, style);
}

JobPage::JobPage(int templateId, PageServices services, int buttonId, const char* idleLabel)
    : winui::PropertyPage(templateId),
      m_services(services),
      m_progress(*this, m_job, services.progress),
      m_buttonId(buttonId),
      m_idleLabel(idleLabel) {}

void JobPage::OnJobButton() {
    if (m_job.Running()) {
        m_job.Stop();
        SetJobButtonText(m_idleLabel);
        m_services.progress.SetStatus(msg::kStatusStopped);
        m_services.taskbar.Clear();
        // The stopped worker may still finish its buffer: no second one
        // until it has returned.
        if (m_job.Busy()) winui::EnableItem(Handle(), m_buttonId, false);
        return;
    }
    if (!m_job.Begin()) return;
    // Labelled before the worker exists, so a worker that ends at once
    // always has the last word.
    SetJobButtonText(msg::kStopButton);
    if (::_beginthread(WorkerEntry, 0, this) == static_cast<uintptr_t>(-1)) {
        m_job.End();
        SetJobButtonText(m_idleLabel);
    }
}

void __cdecl JobPage::WorkerEntry(void* page) {
    auto* self = static_cast<JobPage*>(page);
    self->RunWorker();
    ::PostMessageA(self->Handle(), window_messages::kWorkerEnded, 0, 0);
}

void JobPage::SetJobButtonText(const std::string& text) { winui::SetItemText(Handle(), m_buttonId, text); }

void JobPage::FocusControl(int id) {
    ::SendMessageA(Handle(), window_messages::kFocusField, reinterpret_cast<WPARAM>(Item(id)), 0);
}

bool JobPage::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
    if (message == window_messages::kFocusField) {
        ::SetFocus(reinterpret_cast<HWND>(wParam));
        ::SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, 1);
        result = TRUE;
        return true;
    }
    if (message == window_messages::kWorkerEnded) {
        if (!m_job.Busy()) winui::EnableItem(Handle(), m_buttonId, true);
        m_services.taskbar.Clear();
        result = TRUE;
        return true;
    }
    return false;
}
