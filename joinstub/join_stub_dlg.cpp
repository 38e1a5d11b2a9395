#include "joinstub/join_stub_dlg.h"

#include <shellapi.h>

#include "dialogs/enter_password.h"
#include "engine/join/stub_join.h"
#include "engine/messages.h"
#include "engine/sfx/autorun.h"
#include "joinstub/text_dialogs.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "winui/controls.h"
#include "winui/message_box.h"

namespace {

// The progress text set from the worker: a synchronous call into the
// window's thread, as SetDlgItemText does across threads.
class ProgressText final : public IStubJoinView {
public:
    explicit ProgressText(HWND window) : m_window(window) {}
    void SetProgressText(const std::string& text) override {
        if (text == m_shown) return;
        m_shown = text;
        ::SetDlgItemTextA(m_window, IDC_PROGRESS_TEXT, text.c_str());
    }

private:
    HWND m_window;
    std::string m_shown;
};

}  // namespace

CJoinStubDlg::CJoinStubDlg() : winui::Dialog(IDD_JOIN_STUB) { InitFileInfo(m_record); }

CJoinStubDlg::~CJoinStubDlg() {
    FreeFileInfo(m_record);
}

bool CJoinStubDlg::OnInitDialog() {
    if (!StartUp()) {
        End(IDCANCEL);
        return false;
    }
    const HANDLE worker = ::CreateThread(nullptr, 0, WorkerEntry, this, 0, nullptr);
    if (worker == nullptr) {
        winui::ShowMessage(nullptr, msg::kJoinNoMemory, msg::kError, MB_OK | MB_ICONERROR);
        End(IDCANCEL);
        return false;
    }
    // Nothing waits for it: the program ends when this window closes.
    ::CloseHandle(worker);
    return true;
}

bool CJoinStubDlg::StartUp() {
    m_ownPath = platform::OwnProgramPath();
    const bool read = SerializeFileInfo(nullptr, m_ownPath, m_record, false);
    if (!StubRecordAccepted(read, m_record, GetFileSizeByName(m_ownPath))) {
        if (!(SignatureMatches(m_record) && m_record.silentJoin != 0))
            winui::ShowMessage(nullptr, msg::kStubBadRecord, msg::kError, MB_OK | MB_ICONERROR);
        return false;
    }
    if (m_record.silentJoin != 0) {
        m_offScreen = true;
        ::SetWindowPos(Handle(), nullptr, kOffScreen, kOffScreen, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        winui::CenterWindow(Handle());
    }
    if (m_record.commentEnabled != 0) {
        CComments comments(m_record.commentTitle.Str(), m_record.commentText.Str());
        comments.RunModal(nullptr);
    }
    if (m_record.licenseEnabled != 0) {
        CLicenseAgreement licence(m_record.licenseTitle.Str(), m_record.licenseText.Str());
        if (!licence.Accepted()) {
            winui::ShowMessage(nullptr, msg::kStubLicenseRefused, msg::kStubAbortingCaption, MB_OK);
            return false;
        }
    }
    if (m_record.encrypted == 1) {
        CEnterPassword prompt;
        m_password = prompt.Ask();
        if (m_password.empty()) return false;
    }
    return true;
}

DWORD WINAPI CJoinStubDlg::WorkerEntry(void* self) {
    static_cast<CJoinStubDlg*>(self)->Work();
    return 0;
}

void CJoinStubDlg::Work() {
    WindowPrompter prompter(nullptr);
    ProgressText view(Handle());
    const StubJoinResult result = StubJoinWorker(m_record, m_ownPath, m_password, prompter, view);
    m_outputPath = result.outputPath;
    m_checksumMatches = result.checksumMatches;
    ::SendMessageA(Handle(), result.outcome == JobOutcome::Succeeded ? WM_JOIN_DONE : WM_JOIN_FAILED, 0, 0);
}

bool CJoinStubDlg::OnMessage(UINT message, WPARAM, LPARAM lParam, INT_PTR& result) {
    if (message == WM_WINDOWPOSCHANGING && m_offScreen) {
        // Silent: whatever moves or shows the window keeps it out of sight.
        auto* place = reinterpret_cast<WINDOWPOS*>(lParam);
        place->x = kOffScreen;
        place->y = kOffScreen;
        place->cx = 1;
        place->cy = 1;
        place->flags &= ~static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE);
        return false;
    }
    if (message == WM_JOIN_DONE) {
        FinishJoin();
        result = TRUE;
        return true;
    }
    if (message == WM_JOIN_FAILED) {
        End(IDCANCEL);
        result = TRUE;
        return true;
    }
    return false;
}

// The worker has verified the output (before it took its name).
void CJoinStubDlg::FinishJoin() {
    if (m_record.silentJoin == 0) {
        if (!m_checksumMatches) {
            std::string text = m_record.encrypted == 1 ? msg::kJoinFailedEncrypted : msg::kJoinFailedPlain;
            // It does not repair (its size matters); where recovery files
            // came with the set, it says what does.
            if (StubRecoveryDataBeside(m_record, m_ownPath)) text += std::string("\n\n") + msg::kStubRepairHint;
            winui::ShowMessage(nullptr, text, msg::kFailure, MB_OK | MB_ICONERROR);
        } else {
            winui::ShowMessage(nullptr, msg::kFilesJoined, msg::kSuccess, MB_OK | MB_ICONINFORMATION);
        }
    }
    if (m_record.autorunEnabled != 0) RunAutorun();
    End(IDOK);
}

void CJoinStubDlg::RunAutorun() {
    AutorunCommand command;
    if (!ExpandAutorunCommand(m_record.autorunCommand.Str(), AutorunFilePath(m_outputPath, m_ownPath), command))
        return;
    ::ShellExecuteA(nullptr, "open", command.program.c_str(),
                    command.parameters.empty() ? nullptr : command.parameters.c_str(), nullptr, SW_SHOWNORMAL);
}
