#include "tests/gui/splitter/splitter_driver.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "resources/splitter_ids.h"

namespace splitter {

namespace {

constexpr DWORD kPollMs = 25;

// The page of the sheet that carries control `id`.
HWND PageWith(HWND sheet, int id) {
    for (HWND child = ::GetWindow(sheet, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (guidriver::ClassName(child) == "#32770" && ::GetDlgItem(child, id) != nullptr) return child;
    }
    return nullptr;
}

HWND SheetOf(HWND main) {
    for (HWND child = ::GetWindow(main, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (guidriver::ClassName(child) == "#32770") return child;
    }
    return nullptr;
}

}  // namespace

bool Program::Start(const std::string& arguments, const std::string& folder) {
    if (!m_process.Start(KMR_SPLITTER, arguments, folder)) return false;
    m_pages.main = guidriver::WaitForWindow(m_process, "#32770", kMainTitle, kWaitMs);
    if (m_pages.main == nullptr) return false;
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < kWaitMs) {
        m_pages.sheet = SheetOf(m_pages.main);
        if (m_pages.sheet != nullptr) {
            m_pages.split = PageWith(m_pages.sheet, IDC_SPLIT_BUTTON);
            m_pages.join = PageWith(m_pages.sheet, IDC_JOIN_BUTTON);
            m_pages.options = PageWith(m_pages.sheet, IDC_PRIORITY);
            if (m_pages.split && m_pages.join && m_pages.options) return true;
        }
        ::Sleep(kPollMs);
    }
    return false;
}

HWND Program::ShownPage() const {
    for (HWND page : {m_pages.split, m_pages.join, m_pages.options})
        if (page != nullptr && ::IsWindowVisible(page)) return page;
    return nullptr;
}

void Program::ShowPage(int index) {
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(m_pages.sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, kWaitMs,
                          &ignored);
}

std::string Program::Status() const { return guidriver::ItemText(m_pages.main, IDC_STATUS); }

int Program::ProgressPosition() const {
    DWORD_PTR position = 0;
    ::SendMessageTimeoutA(::GetDlgItem(m_pages.main, IDC_PROGRESS), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &position);
    return static_cast<int>(position);
}

HWND Program::WaitForDialog(const std::string& caption, DWORD timeoutMs) {
    return guidriver::WaitForWindow(m_process, "#32770", caption, timeoutMs);
}

guidriver::MessageBoxInfo Program::Answer(const std::string& caption, int answer, DWORD timeoutMs) {
    HWND box = WaitForDialog(caption, timeoutMs);
    if (box == nullptr || !guidriver::IsMessageBox(box)) return {};
    ::Sleep(150);  // painted, so its icon can be read
    guidriver::MessageBoxInfo info = guidriver::ReadMessageBox(box);
    guidriver::PressButton(box, answer);
    guidriver::WaitForWindowGone(box, kWaitMs);
    return info;
}

bool Program::EnterPassword(const std::string& password) {
    HWND prompt = WaitForDialog("Enter Encryption Password");
    if (prompt == nullptr) return false;
    guidriver::SetItemText(prompt, IDC_PASSWORD, password);
    guidriver::PressButton(prompt, IDOK);
    return guidriver::WaitForWindowGone(prompt, kWaitMs);
}

bool Program::WaitForText(HWND page, int id, const std::string& text, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (guidriver::ItemText(page, id) != text) {
        if (::GetTickCount() - start > timeoutMs || !m_process.Running()) return false;
        ::Sleep(kPollMs);
    }
    return true;
}

bool Program::Quit() {
    if (!m_process.Running()) return true;
    PressAlt(m_pages.main, 'X');
    return m_process.WaitForExit(kWaitMs);
}

// The click is posted, as a click that opens a modal dialog would keep a
// sent one waiting. A highlight posted behind it tells when the program has
// handled it (its queue is handled in order, in a modal loop too): a check
// straight after a click would otherwise race the program on a busy machine.
void Click(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    ::PostMessageA(button, BM_CLICK, 0, 0);
    ::PostMessageA(button, BM_SETSTATE, TRUE, 0);
    const DWORD start = ::GetTickCount();
    DWORD_PTR state = 0;
    while (::IsWindow(button) && ::GetTickCount() - start < kWaitMs &&
           ::SendMessageTimeoutA(button, BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &state) &&
           !(state & BST_PUSHED))
        ::Sleep(10);
    ::SendMessageTimeoutA(button, BM_SETSTATE, FALSE, 0, SMTO_ABORTIFHUNG, kWaitMs, &state);
    ::Sleep(50);
}

bool Checked(HWND dialog, int id) {
    DWORD_PTR state = 0;
    ::SendMessageTimeoutA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &state);
    return state == BST_CHECKED;
}

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != 0; }

void SelectEntry(HWND dialog, int id, int index) {
    HWND combo = ::GetDlgItem(dialog, id);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, kWaitMs, &ignored);
    ::SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo),
                          SMTO_ABORTIFHUNG, kWaitMs, &ignored);
}

void ClickWithMouse(HWND dialog, int id) {
    RECT rect = guidriver::WindowRect(::GetDlgItem(dialog, id));
    ::SetForegroundWindow(::GetAncestor(dialog, GA_ROOT));
    ::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ::Sleep(100);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, clicks, sizeof clicks[0]);
    ::Sleep(200);
}

void PressAlt(HWND window, UINT virtualKey) {
    // Accelerators look at the keyboard's state, so the keys must be real
    // input to the window in front.
    ::SetForegroundWindow(window);
    ::Sleep(100);
    INPUT keys[4] = {};
    const WORD sequence[4][2] = {{VK_MENU, 0}, {static_cast<WORD>(virtualKey), 0},
                                 {static_cast<WORD>(virtualKey), KEYEVENTF_KEYUP}, {VK_MENU, KEYEVENTF_KEYUP}};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = sequence[i][0];
        keys[i].ki.dwFlags = sequence[i][1];
    }
    ::SendInput(4, keys, sizeof keys[0]);
    ::Sleep(100);
}

void PressKeys(const std::vector<WORD>& keys) {
    for (WORD key : keys) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(2, input, sizeof input[0]);
        ::Sleep(150);
    }
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    if (!left || !right) return false;
    return std::equal(std::istreambuf_iterator<char>(left), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(right), std::istreambuf_iterator<char>());
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(5);
    }
    return true;
}

bool MakeSparse(const std::string& path, long long size) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    return sized;
}

}  // namespace splitter
