#include "app/join_page.h"

#include "app/file_pickers.h"
#include "app/texts.h"
#include "dialogs/enter_password.h"
#include "engine/file_info_view.h"
#include "engine/join_job.h"
#include "engine/messages.h"
#include "common/paths.h"
#include "resources/splitter_ids.h"
#include "winui/aligned_lines.h"
#include "winui/controls.h"

CJoin::CJoin(PageServices services) : JobPage(IDD_JOIN, services, IDC_JOIN_BUTTON, msg::kJoinButton) {}

bool CJoin::OnInitDialog() {
    HWND page = Handle();
    const StartRequest& start = m_services.start;
    const bool fill = start.ShowsJoinPage() && start.hasPath;
    if (fill) {
        winui::SetItemText(page, IDC_SOURCE, start.path);
        winui::SetItemText(page, IDC_DESTINATION, paths::Folder(start.path));
    }
    winui::SetItemText(page, IDC_FILE_INFO, "");
    for (const texts::HoverText& hover : texts::kJoinHoverTexts) m_services.tooltips.Add(Item(hover.id), hover.text);
    AcceptDroppedFiles();
    return true;
}

// A file dropped on the page is taken as Browse takes it; of several, the first.
void CJoin::OnDropFiles(const std::vector<std::string>& paths) { winui::SetItemText(Handle(), IDC_SOURCE, paths.front()); }

void CJoin::RunStartRequest() {
    const StartRequest& start = m_services.start;
    if (!start.hasPath) return;
    if (start.action == StartRequest::Action::Join) OnJobButton();
    if (start.action == StartRequest::Action::View) OnViewFileInformation();
}

bool CJoin::OnCommand(int id, int code, HWND) {
    if (code != BN_CLICKED) return false;
    HWND page = Handle();
    switch (id) {
        case IDC_JOIN_BUTTON:
            OnJobButton();
            return true;
        case IDC_BROWSE: {
            OpenFileOptions options;
            options.mustExist = true;
            const std::string path = PickFile(page, options);
            if (!path.empty()) winui::SetItemText(page, IDC_SOURCE, path);
            return true;
        }
        case IDC_CHOOSE:
            winui::SetItemText(page, IDC_DESTINATION, "");
            winui::SetItemText(page, IDC_DESTINATION, PickFolder(page, texts::kChooseFolderTitle));
            return true;
        case IDC_VIEW_INFO:
            OnViewFileInformation();
            return true;
        default:
            return false;
    }
}

bool CJoin::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    if (message == WM_DRAWITEM && wParam == IDC_FILE_INFO) {
        winui::DrawAlignedLines(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        result = TRUE;
        return true;
    }
    return JobPage::OnMessage(message, wParam, lParam, result);
}

void CJoin::OnViewFileInformation() {
    WindowPrompter prompter(Handle());
    ViewFileInformation(*this, prompter);
}

void CJoin::RunWorker() {
    JobPrompter prompter = WorkerPrompter();
    JoinContext context{*this, m_services.options, prompter, WorkerProgress()};
    JoinThreadEntry(context);
}

void CJoin::FocusField(Field field) {
    FocusControl(field == Field::Destination ? IDC_DESTINATION : IDC_SOURCE);
}

std::string CJoin::SourcePath() { return winui::ItemText(Handle(), IDC_SOURCE); }
std::string CJoin::DestinationFolder() { return winui::ItemText(Handle(), IDC_DESTINATION); }
void CJoin::SetFileInformation(const std::string& text) { winui::SetItemText(Handle(), IDC_FILE_INFO, text); }
