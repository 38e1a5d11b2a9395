#include "app/split_page.h"

#include "app/file_pickers.h"
#include "app/sfx_options.h"
#include "app/texts.h"
#include "common/paths.h"
#include "dialogs/enter_password.h"
#include "engine/messages.h"
#include "engine/split_job.h"
#include "resources/splitter_ids.h"
#include "winui/controls.h"

namespace {

constexpr int kTabOrder[] = {IDC_SOURCE,   IDC_BROWSE,    IDC_DESTINATION,   IDC_CHOOSE,
                             IDC_BASE_NAME, IDC_BY_SIZE,  IDC_BY_NUMBER,     IDC_SIZE_OR_COUNT,
                             IDC_SELF_JOINING, IDC_ENCRYPT, IDC_SPLIT_PASSWORD, IDC_SPLIT_BUTTON};

constexpr const char* kSizeLabel = "Files size:";
constexpr const char* kNumberLabel = "Files number:";

int ControlOf(Field field) {
    switch (field) {
        case Field::Source: return IDC_SOURCE;
        case Field::Destination: return IDC_DESTINATION;
        case Field::BaseName: return IDC_BASE_NAME;
        case Field::SizeOrCount: return IDC_SIZE_OR_COUNT;
        case Field::Password: return IDC_SPLIT_PASSWORD;
    }
    return IDC_SOURCE;
}

}  // namespace

CSplit::CSplit(PageServices services, SfxSettings& sfx, const IStubImage& stub)
    : JobPage(IDD_SPLIT, services, IDC_SPLIT_BUTTON, msg::kSplitButton), m_sfx(sfx), m_stub(stub) {}

bool CSplit::OnInitDialog() {
    HWND page = Handle();
    const StartRequest& start = m_services.start;
    if (start.action == StartRequest::Action::Split && start.hasPath) {
        winui::SetItemText(page, IDC_SOURCE, start.path);
        winui::SetItemText(page, IDC_DESTINATION, paths::Folder(start.path));
        winui::SetItemText(page, IDC_BASE_NAME, DefaultBaseName(start.path));
    }
    for (const texts::HoverText& hover : texts::kSplitHoverTexts) m_services.tooltips.Add(Item(hover.id), hover.text);
    winui::SetChecked(page, IDC_BY_SIZE, true);
    winui::SetChecked(page, IDC_UNIT_KB, true);
    HWND presets = Item(IDC_PRESETS);
    const auto& list = SizePresets();
    for (size_t i = 0; i < list.size(); ++i) {
        const LRESULT at = ::SendMessageA(presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list[i].label));
        if (at >= 0) ::SendMessageA(presets, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    }
    ::SendMessageA(presets, CB_SETCURSEL, 0, 0);
    winui::SetItemText(page, IDC_SIZE_OR_COUNT, "1350");
    SetTabOrder();
    AcceptDroppedFiles();
    return true;
}

void CSplit::TakeSource(const std::string& path) {
    winui::SetItemText(Handle(), IDC_SOURCE, path);
    winui::SetItemText(Handle(), IDC_BASE_NAME, DefaultBaseName(path));
}

// A file dropped on the page is taken as Browse takes it; of several, the first.
void CSplit::OnDropFiles(const std::vector<std::string>& paths) { TakeSource(paths.front()); }

void CSplit::SetTabOrder() {
    HWND after = HWND_TOP;
    for (int id : kTabOrder) {
        HWND control = Item(id);
        ::SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control;
    }
}

bool CSplit::OnCommand(int id, int code, HWND) {
    HWND page = Handle();
    if (id == IDC_PRESETS) {
        if (code != CBN_SELCHANGE) return false;
        ApplyPreset();
        return true;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
        case IDC_SPLIT_BUTTON:
            OnJobButton();
            return true;
        case IDC_BY_SIZE:
            winui::SetItemText(page, IDC_SIZE_LABEL, kSizeLabel);
            ShowUnits(true);
            ApplyPreset();
            return true;
        case IDC_BY_NUMBER:
            winui::SetItemText(page, IDC_SIZE_LABEL, kNumberLabel);
            winui::SetItemText(page, IDC_SIZE_OR_COUNT, "");
            ShowUnits(false);
            return true;
        case IDC_BROWSE: {
            OpenFileOptions options;
            const std::string path = PickFile(page, options);
            if (!path.empty()) TakeSource(path);
            return true;
        }
        case IDC_CHOOSE:
            winui::SetItemText(page, IDC_DESTINATION, "");
            winui::SetItemText(page, IDC_DESTINATION, PickFolder(page, texts::kChooseFolderTitle));
            return true;
        case IDC_ENCRYPT: {
            const bool shown = winui::IsChecked(page, IDC_ENCRYPT);
            winui::ShowItem(page, IDC_SPLIT_PASSWORD, shown);
            winui::ShowItem(page, IDC_PASSWORD_LABEL, shown);
            return true;
        }
        case IDC_SELF_JOINING:
            // The extension is never kept for a self-joining set; the box
            // keeps its tick while greyed.
            winui::EnableItem(page, IDC_KEEP_EXTENSION, !winui::IsChecked(page, IDC_SELF_JOINING));
            return true;
        case IDC_SFX_OPTIONS: {
            CSFXOptions dialog(m_sfx);
            dialog.RunModal(::GetAncestor(page, GA_ROOT));
            return true;
        }
        default:
            return false;
    }
}

void CSplit::ShowUnits(bool shown) {
    winui::ShowItem(Handle(), IDC_UNIT_KB, shown);
    winui::ShowItem(Handle(), IDC_UNIT_MB, shown);
}

void CSplit::ApplyPreset() {
    HWND page = Handle();
    HWND presets = Item(IDC_PRESETS);
    const LRESULT selected = ::SendMessageA(presets, CB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    const auto index = static_cast<size_t>(::SendMessageA(presets, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    const auto& list = SizePresets();
    if (index >= list.size()) return;
    const SizePreset& preset = list[index];
    winui::SetItemText(page, IDC_SIZE_OR_COUNT, preset.sizeText);
    winui::SetChecked(page, IDC_UNIT_KB, preset.unitKb);
    winui::SetChecked(page, IDC_UNIT_MB, !preset.unitKb);
    ShowUnits(true);
    winui::SetItemText(page, IDC_SIZE_LABEL, kSizeLabel);
    winui::SetChecked(page, IDC_BY_NUMBER, false);
    winui::SetChecked(page, IDC_BY_SIZE, true);
}

void CSplit::RunWorker() {
    JobPrompter prompter = WorkerPrompter();
    SplitContext context{*this, m_services.options, prompter, WorkerProgress(), m_sfx, m_stub};
    SplitThreadEntry(context);
}

void CSplit::FocusField(Field field) { FocusControl(ControlOf(field)); }
bool CSplit::BySize() { return winui::IsChecked(Handle(), IDC_BY_SIZE); }
std::string CSplit::SizeOrCountText() { return winui::ItemText(Handle(), IDC_SIZE_OR_COUNT); }
void CSplit::ClearSizeOrCount() { winui::SetItemText(Handle(), IDC_SIZE_OR_COUNT, ""); }
bool CSplit::UnitKb() { return winui::IsChecked(Handle(), IDC_UNIT_KB); }
bool CSplit::Encrypt() { return winui::IsChecked(Handle(), IDC_ENCRYPT); }
SecretString CSplit::Password() { return winui::SecretText(Item(IDC_SPLIT_PASSWORD)); }
std::string CSplit::SourcePath() { return winui::ItemText(Handle(), IDC_SOURCE); }
std::string CSplit::DestinationFolder() { return winui::ItemText(Handle(), IDC_DESTINATION); }
std::string CSplit::BaseName() { return winui::ItemText(Handle(), IDC_BASE_NAME); }
bool CSplit::Compress() { return winui::IsChecked(Handle(), IDC_COMPRESS); }
bool CSplit::SelfJoining() { return winui::IsChecked(Handle(), IDC_SELF_JOINING); }
bool CSplit::KeepExtension() { return winui::IsChecked(Handle(), IDC_KEEP_EXTENSION); }
