// Splitter.exe as a test sees it: started with a command line, its main
// window and pages found, fields filled and buttons pressed the way the
// dialog manager sees them, its message boxes read and answered.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/gui/driver/gui_driver.h"

namespace splitter {

constexpr DWORD kWaitMs = 20000;
constexpr const char* kMainTitle = "Kelmora";

struct Pages {
    HWND main = nullptr;
    HWND sheet = nullptr;
    HWND split = nullptr;
    HWND join = nullptr;
    HWND options = nullptr;
};

class Program {
public:
    // Starts Splitter.exe with `arguments` in `folder` and waits for its
    // main window and its three pages.
    bool Start(const std::string& arguments, const std::string& folder);
    guidriver::Process& Process() { return m_process; }
    const Pages& Windows() const { return m_pages; }
    HWND Main() const { return m_pages.main; }
    HWND Split() const { return m_pages.split; }
    HWND Join() const { return m_pages.join; }
    HWND Options() const { return m_pages.options; }

    // The page the sheet shows (one of the three handles).
    HWND ShownPage() const;
    void ShowPage(int index);
    std::string Status() const;
    int ProgressPosition() const;

    // Waits for a message box (or any dialog) titled `caption`; null on
    // timeout.
    HWND WaitForDialog(const std::string& caption, DWORD timeoutMs = kWaitMs);
    // Waits for the box, checks text and caption, presses `answer`; returns
    // what the box showed ("" when none came).
    guidriver::MessageBoxInfo Answer(const std::string& caption, int answer, DWORD timeoutMs = kWaitMs);
    // Types into and confirms the password prompt.
    bool EnterPassword(const std::string& password);
    // Waits until `id` on `page` reads `text`.
    bool WaitForText(HWND page, int id, const std::string& text, DWORD timeoutMs = kWaitMs);
    // Closes the program from outside (Alt+X) and waits for the end.
    bool Quit();

private:
    guidriver::Process m_process;
    Pages m_pages;
};

// A click on a check box or radio button, with its automatic state change.
void Click(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
// Selects combo entry `index` as the user would (with the change notice).
void SelectEntry(HWND dialog, int id, int index);
// A real mouse click in the middle of control `id`.
void ClickWithMouse(HWND dialog, int id);
// Alt+key as real keyboard input to `window`, brought to the front.
void PressAlt(HWND window, UINT virtualKey);
// Keys pressed and released, in order, as real input to the front window.
void PressKeys(const std::vector<WORD>& keys);

// Until `done` says so (true) or `timeoutMs` has passed (false).
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);
// A file of `size` bytes of zeros that takes no disk space (made, or
// stretched, at `path`).
bool MakeSparse(const std::string& path, long long size);

// The pieces of a set by name, in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder);
bool SameBytes(const std::string& a, const std::string& b);

}  // namespace splitter
