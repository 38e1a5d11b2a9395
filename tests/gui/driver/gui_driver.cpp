#include "tests/gui/driver/gui_driver.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace guidriver {

namespace {

constexpr DWORD kPollMs = 25;

// The driver's texts are UTF-8, as the programs' own; windows are read
// and written in UTF-16, so that no code page stands between.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

std::string Utf8(const wchar_t* wide, size_t length) {
    if (length == 0) return std::string();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::string WindowTitle(HWND window) {
    wchar_t title[512] = {};
    const int n = ::GetWindowTextW(window, title, 512);
    return Utf8(title, n > 0 ? static_cast<size_t>(n) : 0);
}

// Message boxes: the text is static 0xFFFF; the icon a static of its own.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kMessageBoxIconIds[] = {0x0440, 0x0014};

bool Matches(const WindowInfo& window, const std::string& className, const std::string& title) {
    return (className.empty() || window.className == className) && (title.empty() || window.title == title);
}

// The pixels of `window` as the screen shows it, 32-bit rows top down.
std::vector<uint32_t> CapturePixels(HDC source, int x, int y, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = ::CreateCompatibleDC(source);
    HBITMAP bitmap = ::CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    ::GdiFlush();
    std::copy(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + pixels.size(), pixels.begin());
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Which standard icon a message box shows: its pixels on the screen against
// each standard icon drawn here on the same background.
MessageBoxInfo::Icon RecogniseIcon(HWND control) {
    RECT rect;
    ::GetWindowRect(control, &rect);
    const int width = std::min<int>(rect.right - rect.left, ::GetSystemMetrics(SM_CXICON));
    const int height = std::min<int>(rect.bottom - rect.top, ::GetSystemMetrics(SM_CYICON));
    if (width <= 0 || height <= 0) return MessageBoxInfo::Icon::Other;
    HDC screen = ::GetDC(nullptr);
    const std::vector<uint32_t> shown = CapturePixels(screen, rect.left, rect.top, width, height);
    const COLORREF background = ::GetPixel(screen, rect.left, rect.top);

    struct Candidate {
        LPCSTR id;
        MessageBoxInfo::Icon icon;
    } const candidates[] = {{IDI_HAND, MessageBoxInfo::Icon::Error},
                            {IDI_EXCLAMATION, MessageBoxInfo::Icon::Warning},
                            {IDI_ASTERISK, MessageBoxInfo::Icon::Information},
                            {IDI_QUESTION, MessageBoxInfo::Icon::Question}};
    MessageBoxInfo::Icon best = MessageBoxInfo::Icon::Other;
    size_t fewest = shown.size() / 10;  // more differing pixels than this: no match
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP canvas = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, canvas);
    for (const Candidate& candidate : candidates) {
        RECT all = {0, 0, width, height};
        HBRUSH brush = ::CreateSolidBrush(background);
        ::FillRect(memory, &all, brush);
        ::DeleteObject(brush);
        ::DrawIconEx(memory, 0, 0, ::LoadIconA(nullptr, candidate.id), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
        const std::vector<uint32_t> drawn = CapturePixels(memory, 0, 0, width, height);
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != drawn[i] ? 1 : 0;
        if (differing < fewest) {
            fewest = differing;
            best = candidate.icon;
        }
    }
    ::SelectObject(memory, old);
    ::DeleteObject(canvas);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return best;
}

}  // namespace

std::string WindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string result = "Z:" + path;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8(wide[i], std::wcslen(wide[i])));
    if (wide != nullptr) ::LocalFree(wide);
    return args;
}

Process::~Process() {
    Kill();
    if (m_info.hThread != nullptr) ::CloseHandle(m_info.hThread);
    if (m_info.hProcess != nullptr) ::CloseHandle(m_info.hProcess);
}

bool Process::Start(const std::string& program, const std::string& arguments, const std::string& workingFolder) {
    std::string commandLine = "\"" + WindowsPath(program) + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring wideLine = Wide(commandLine);
    const std::wstring folder = Wide(WindowsPath(workingFolder));
    if (::CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &m_info) != 0)
        return true;
    // Rare under a loaded Wine; the code tells which of its reasons it was.
    std::fprintf(stderr, "could not start %s (error %lu)\n", commandLine.c_str(), ::GetLastError());
    return false;
}

bool Process::Running() const {
    return m_info.hProcess != nullptr && ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(DWORD milliseconds) {
    return m_info.hProcess != nullptr && ::WaitForSingleObject(m_info.hProcess, milliseconds) == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (m_info.hProcess != nullptr) ::GetExitCodeProcess(m_info.hProcess, &code);
    return code;
}

void Process::Kill() {
    if (Running()) {
        ::TerminateProcess(m_info.hProcess, 99);
        ::WaitForSingleObject(m_info.hProcess, 5000);
    }
}

std::string ClassName(HWND window) {
    char name[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

std::string Text(HWND window) {
    if (window == nullptr) return std::string();
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return std::string();
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                          5000, &got);
    return Utf8(text.data(), std::min<size_t>(got, length));
}

std::string ItemText(HWND dialog, int id) { return Text(::GetDlgItem(dialog, id)); }

void SetItemText(HWND dialog, int id, const std::string& text) {
    DWORD_PTR ignored = 0;
    const std::wstring wide = Wide(text);
    ::SendMessageTimeoutW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                          SMTO_ABORTIFHUNG, 5000, &ignored);
}

bool ItemVisible(HWND dialog, int id) {
    HWND item = ::GetDlgItem(dialog, id);
    return item != nullptr && (::GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

HWND FocusedControl(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

std::vector<WindowInfo> TopLevelWindows(DWORD processId, bool visibleOnly) {
    struct Search {
        DWORD processId;
        bool visibleOnly;
        std::vector<WindowInfo> found;
    } search{processId, visibleOnly, {}};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner != s->processId) return TRUE;
            WindowInfo info;
            info.handle = window;
            info.visible = ::IsWindowVisible(window) != 0;
            if (s->visibleOnly && !info.visible) return TRUE;
            info.className = ClassName(window);
            info.title = WindowTitle(window);
            s->found.push_back(info);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const Process& process, const std::string& className, const std::string& title,
                   DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        for (const WindowInfo& window : TopLevelWindows(process.Id()))
            if (Matches(window, className, title)) return window.handle;
        if (!process.Running() || ::GetTickCount() - start > timeoutMs) return nullptr;
        ::Sleep(kPollMs);
    }
}

HWND WaitForNewWindow(const Process& process, const std::vector<HWND>& known, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        for (const WindowInfo& window : TopLevelWindows(process.Id())) {
            if (std::find(known.begin(), known.end(), window.handle) == known.end()) return window.handle;
        }
        if (!process.Running() || ::GetTickCount() - start > timeoutMs) return nullptr;
        ::Sleep(kPollMs);
    }
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (::IsWindow(window) && ::IsWindowVisible(window)) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(kPollMs);
    }
    return true;
}

void PressButton(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PressKey(HWND window, UINT virtualKey) {
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    ::PostMessageA(window, WM_KEYDOWN, virtualKey, scan | 1);
    ::PostMessageA(window, WM_KEYUP, virtualKey, scan | 1 | (1u << 30) | (1u << 31));
}

bool IsMessageBox(HWND window) {
    return ClassName(window) == "#32770" && ::GetDlgItem(window, kMessageBoxTextId) != nullptr;
}

MessageBoxInfo ReadMessageBox(HWND box) {
    MessageBoxInfo info;
    info.caption = WindowTitle(box);
    info.text = ItemText(box, kMessageBoxTextId);
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        if (ItemVisible(box, id)) info.buttons.push_back(id);
    }
    info.icon = MessageBoxInfo::Icon::None;
    for (int id : kMessageBoxIconIds) {
        HWND control = ::GetDlgItem(box, id);
        DWORD_PTR icon = 0;
        if (control == nullptr || !ItemVisible(box, id) ||
            !::SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon) || icon == 0)
            continue;
        info.icon = RecogniseIcon(control);
    }
    return info;
}

const char* IconName(MessageBoxInfo::Icon icon) {
    switch (icon) {
        case MessageBoxInfo::Icon::None: return "none";
        case MessageBoxInfo::Icon::Error: return "error";
        case MessageBoxInfo::Icon::Warning: return "warning";
        case MessageBoxInfo::Icon::Information: return "information";
        case MessageBoxInfo::Icon::Question: return "question";
        case MessageBoxInfo::Icon::Other: return "icon";
    }
    return "?";
}

bool SaveScreen(const std::string& path) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    const std::vector<uint32_t> pixels = CapturePixels(screen, 0, 0, width, height);
    ::ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const DWORD bytes = static_cast<DWORD>(pixels.size() * 4);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    HANDLE out = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = ::WriteFile(out, &file, sizeof file, &written, nullptr) && written == sizeof file;
    ok = ok && ::WriteFile(out, &info, sizeof info, &written, nullptr) && written == sizeof info;
    ok = ok && ::WriteFile(out, pixels.data(), bytes, &written, nullptr) && written == bytes;
    return ::CloseHandle(out) && ok;
}

std::vector<uint32_t> ScreenPixels(const RECT& rect) {
    HDC screen = ::GetDC(nullptr);
    std::vector<uint32_t> pixels =
        CapturePixels(screen, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

RECT WindowRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

bool DropFiles(HWND window, DWORD processId, const std::vector<std::string>& paths, POINT point) {
    std::wstring names;
    for (const std::string& path : paths) names += Wide(WindowsPath(path)) + L'\0';
    names += L'\0';
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL block = ::GlobalAlloc(GHND, bytes);
    if (block == nullptr) return false;
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = point;
    drop->fNC = FALSE;
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    // A global handle means nothing in another process: the block goes
    // there as fixed memory, which the receiver's GlobalLock takes as it is.
    bool placed = false;
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    void* there = process ? ::VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) : nullptr;
    if (there != nullptr && ::WriteProcessMemory(process, there, drop, bytes, nullptr))
        placed = ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0) != 0;
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    if (process != nullptr) ::CloseHandle(process);
    return placed;
}

}  // namespace guidriver
