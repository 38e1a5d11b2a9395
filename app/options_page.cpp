#include "app/options_page.h"

#include <string>

#include "common/ciphers.h"
#include "engine/settings.h"
#include "resources/splitter_ids.h"
#include "winui/controls.h"

namespace {

DWORD PriorityClassOf(int level) {
    switch (PriorityClassForLevel(level)) {
        case PriorityClass::Idle: return IDLE_PRIORITY_CLASS;
        case PriorityClass::BelowNormal: return BELOW_NORMAL_PRIORITY_CLASS;
        case PriorityClass::Normal: return NORMAL_PRIORITY_CLASS;
        case PriorityClass::AboveNormal: return ABOVE_NORMAL_PRIORITY_CLASS;
        case PriorityClass::Realtime: return REALTIME_PRIORITY_CLASS;
    }
    return NORMAL_PRIORITY_CLASS;
}

}  // namespace

COptionsDlg::COptionsDlg() : winui::PropertyPage(IDD_OPTIONS) {}

bool COptionsDlg::OnInitDialog() {
    HWND page = Handle();
    winui::SetChecked(page, IDC_STRONG_CIPHER, true);
    // The Blowfish choice stays off: no split writes it.
    winui::EnableItem(page, IDC_BLOWFISH, false);
    HWND slider = Item(IDC_PRIORITY);
    ::SendMessageA(slider, TBM_SETRANGEMIN, FALSE, -2);
    ::SendMessageA(slider, TBM_SETRANGEMAX, FALSE, 2);
    // One arrow key goes straight to an end of the range.
    ::SendMessageA(slider, TBM_SETLINESIZE, 0, 5);
    // Moved away and back, so that the thumb is placed for the new range.
    ::SendMessageA(slider, TBM_SETPOS, FALSE, 1);
    ::SendMessageA(slider, TBM_SETPOS, TRUE, 0);
    const Settings defaults;
    winui::SetItemText(page, IDC_BUFFER_SIZE, std::to_string(defaults.bufferSizeKb));
    winui::SetItemText(page, IDC_RATE, std::to_string(defaults.diskTransferRate));
    winui::SetChecked(page, IDC_DISABLE_CRC, !defaults.crcChecksEnabled);
    // None by default; the split refuses more than 100.
    winui::SetItemText(page, IDC_RECOVERY_PERCENT, "0");
    ::SendMessageA(Item(IDC_RECOVERY_PERCENT), EM_LIMITTEXT, 3, 0);
    return true;
}

bool COptionsDlg::OnNotifyFromControl(const NMHDR& header, LRESULT& result) {
    if (header.idFrom != IDC_PRIORITY || header.code != NM_CUSTOMDRAW) return false;
    // Every repaint of the slider, each move of the thumb included, applies
    // its position to the whole process.
    const int level = static_cast<int>(::SendMessageA(header.hwndFrom, TBM_GETPOS, 0, 0));
    ::SetPriorityClass(::GetCurrentProcess(), PriorityClassOf(level));
    result = CDRF_DODEFAULT;
    return true;
}

std::string COptionsDlg::BufferSizeText() { return winui::ItemText(Handle(), IDC_BUFFER_SIZE); }
std::string COptionsDlg::RateText() { return winui::ItemText(Handle(), IDC_RATE); }
bool COptionsDlg::CrcChecksEnabled() { return !winui::IsChecked(Handle(), IDC_DISABLE_CRC); }
bool COptionsDlg::DeleteSourceAfterSplit() { return winui::IsChecked(Handle(), IDC_DELETE_SOURCE); }
bool COptionsDlg::DeletePiecesAfterJoin() { return winui::IsChecked(Handle(), IDC_DELETE_PIECES); }
uint8_t COptionsDlg::CipherChosen() {
    // The radio buttons, each the kind it names.
    static const struct {
        int control;
        uint8_t kind;
    } kChoices[] = {{IDC_STRONG_CIPHER, kCipherStrong}, {IDC_SIMPLE_CIPHER, kCipherXor}, {IDC_BLOWFISH, kCipherBlowfish}};
    for (const auto& choice : kChoices)
        if (winui::IsChecked(Handle(), choice.control)) return choice.kind;
    return kCipherXor;
}
std::string COptionsDlg::RecoveryPercentText() { return winui::ItemText(Handle(), IDC_RECOVERY_PERCENT); }
