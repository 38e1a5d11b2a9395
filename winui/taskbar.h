// A window's taskbar button (ITaskbarList3, Windows 7 and later): a job's
// progress on it, or its error state. The shell announces the button with
// the registered message "TaskbarButtonCreated" (again after Explorer
// restarts); until then, and wherever the interface is missing, every call
// does nothing. Used on the window's own thread.
#pragma once

#include <windows.h>

#include <cstdint>

struct ITaskbarList3;

namespace winui {

class TaskbarButton {
public:
    TaskbarButton();
    ~TaskbarButton();
    TaskbarButton(const TaskbarButton&) = delete;
    TaskbarButton& operator=(const TaskbarButton&) = delete;

    // Whether `message` is the shell's word that the button exists.
    bool IsButtonCreated(UINT message) const { return message != 0 && message == m_createdMessage; }
    // On that message: takes the interface for `window`'s button.
    void Connect(HWND window);

    // `done` of `total` (a total of 0 shows an empty bar).
    void SetProgress(uint64_t done, uint64_t total);
    void SetError();
    // Back to a plain button.
    void Clear();

private:
    void SetState(int flags);

    UINT m_createdMessage;
    HWND m_window = nullptr;
    ITaskbarList3* m_list = nullptr;
    int m_state = 0;  // the flags last set
};

}  // namespace winui
