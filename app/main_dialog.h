// The main window: the sheet with the Split, Join and Options pages, the
// progress bar and status line both jobs write, Exit, About and Help.
#pragma once

#include <windows.h>

#include "app/command_line.h"
#include "app/join_page.h"
#include "app/options_page.h"
#include "app/split_page.h"
#include "app/tooltips.h"
#include "engine/sfx/sfx_settings.h"
#include "engine/ui.h"
#include "winui/dialog.h"
#include "winui/property_sheet.h"
#include "winui/taskbar.h"

class CMainDialog : public winui::Dialog, public IProgressView {
public:
    CMainDialog(const StartRequest& start, const IStubImage& stub);
    ~CMainDialog() override;

    // Shows the window and serves it until it closes.
    void Run();

    // IProgressView, for both jobs' workers.
    void SetRange(uint32_t upper) override;
    void SetPosition(uint32_t position) override;
    void SetStatus(const std::string& text) override;

private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnCancel() override;
    // The window has no OK: Enter in a field does not close it.
    void OnOk() override {}
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    void OnDestroy() override;

    // Keys the window takes before the dialog manager sees them.
    bool PreTranslate(MSG& message);
    void AppendAboutItem();
    void ShowAbout();
    bool PaintMinimized();

    const StartRequest& m_start;
    HICON m_icon;
    HICON m_smallIcon;
    TooltipWindow m_tooltips;
    HACCEL m_accelerators = nullptr;
    // Mirrors the progress bar while a job runs.
    winui::TaskbarButton m_taskbar;
    uint32_t m_range = 0;
    SfxSettings m_sfx;
    COptionsDlg m_options;
    CJoin m_join;
    CSplit m_split;
    winui::PropertySheet m_sheet;
};
