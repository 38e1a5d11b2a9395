// What the Split and Join pages share: the job state, the Split/Join ↔ Stop
// button, the worker started with _beginthread, the focus requests.
#pragma once

#include <string>

#include "app/job_progress.h"
#include "app/page_services.h"
#include "dialogs/enter_password.h"
#include "engine/job_state.h"
#include "winui/property_sheet.h"

// A worker's prompter: message boxes owned by its page; an error box turns
// the taskbar button red first, so that a minimised window still tells.
class JobPrompter final : public WindowPrompter {
public:
    JobPrompter(HWND page, winui::TaskbarButton& taskbar) : WindowPrompter(page), m_page(page), m_taskbar(taskbar) {}
    Answer Message(const std::string& text, const std::string& caption, unsigned style) override;

private:
    HWND m_page;
    winui::TaskbarButton& m_taskbar;
};

class JobPage : public winui::PropertyPage {
public:
    JobPage(int templateId, PageServices services, int buttonId, const char* idleLabel);

    JobState& State() { return m_job; }

protected:
    // The button: Stop while the job runs, else start a worker that runs
    // `RunWorker` on its own thread.
    void OnJobButton();
    virtual void RunWorker() = 0;

    void SetJobButtonText(const std::string& text);
    // The progress view for this page's worker: silent once stopped.
    IProgressView& WorkerProgress() { return m_progress; }
    JobPrompter WorkerPrompter() { return JobPrompter(Handle(), m_services.taskbar); }
    void FocusControl(int id);
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

    PageServices m_services;

private:
    static void __cdecl WorkerEntry(void* page);

    JobState m_job;
    JobProgressView m_progress;
    int m_buttonId;
    const char* m_idleLabel;
};
