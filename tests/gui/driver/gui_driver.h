// Drives real Windows programs from outside, as a user would: starts a
// program, finds its windows by class and title, reads and sets controls,
// presses buttons and keys, reads and answers message boxes, waits for the
// program to end. Every wait has a deadline; nothing here blocks forever.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace guidriver {

// "Z:\..." for a path of the Linux side as Wine shows it; other paths as
// they are.
std::string WindowsPath(const std::string& path);

// The program's arguments after its name, in UTF-8 (from the wide command
// line: the narrow one has lost what the code page cannot spell).
std::vector<std::string> Arguments();

class Process {
public:
    Process() = default;
    ~Process();  // ends the program if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` with `arguments` in `workingFolder` (empty: ours).
    bool Start(const std::string& program, const std::string& arguments, const std::string& workingFolder);
    DWORD Id() const { return m_info.dwProcessId; }
    bool Running() const;
    // True when the program ended within `milliseconds`.
    bool WaitForExit(DWORD milliseconds);
    DWORD ExitCode() const;
    void Kill();

private:
    PROCESS_INFORMATION m_info = {};
};

// A top-level window of a process as a test sees it.
struct WindowInfo {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    bool visible = false;
};

// The process's visible top-level windows, and all of them.
std::vector<WindowInfo> TopLevelWindows(DWORD processId, bool visibleOnly = true);

// Waits for a visible top-level window of the process whose class and
// title match (an empty class or title matches any). Null on timeout or
// when the process ends first.
HWND WaitForWindow(const Process& process, const std::string& className, const std::string& title,
                   DWORD timeoutMs);
// Waits for any visible top-level window of the process that is not one
// of `known`; null on timeout or exit.
HWND WaitForNewWindow(const Process& process, const std::vector<HWND>& known, DWORD timeoutMs);
// Waits until `window` is gone (destroyed or hidden).
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

std::string ClassName(HWND window);
std::string Text(HWND window);
std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::string& text);
bool ItemVisible(HWND dialog, int id);
// The control that has the keyboard focus in the window's thread.
HWND FocusedControl(HWND window);

// Files dropped on `window` of process `processId` as the shell drops them:
// a DROPFILES block of wide names (GlobalAlloc'd here, then copied into the
// process, where the receiver's DragQueryFile and DragFinish take it, as the
// shell leaves it there), at `point` in the window's client area, and
// WM_DROPFILES posted. False when the block could not be placed.
bool DropFiles(HWND window, DWORD processId, const std::vector<std::string>& paths, POINT point);

// Clicks button `id` as the dialog manager would see a click.
void PressButton(HWND dialog, int id);
// A key pressed with the focus in `window` (goes through the dialog
// manager of the window's thread: Enter, Esc, Tab).
void PressKey(HWND window, UINT virtualKey);

// A message box as shown.
struct MessageBoxInfo {
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // IDOK, IDCANCEL, IDYES, IDNO, ...
    enum class Icon { None, Error, Warning, Information, Question, Other } icon = Icon::None;
};
bool IsMessageBox(HWND window);
MessageBoxInfo ReadMessageBox(HWND box);
const char* IconName(MessageBoxInfo::Icon icon);

// What the screen shows in `rect` (screen coordinates): 0xRRGGBB pixels,
// rows top down.
std::vector<uint32_t> ScreenPixels(const RECT& rect);

// Saves what the screen shows as a 24-bit .bmp file.
bool SaveScreen(const std::string& path);

// Client-area size in pixels and screen position of a window.
RECT WindowRect(HWND window);

}  // namespace guidriver
