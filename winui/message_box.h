// Message boxes: owned by a window, or by none (then the box stands alone,
// as a worker's boxes do). Styles are the MB_* flags.
#pragma once

#include <windows.h>

#include <string>

namespace winui {

// The button pressed (IDOK, IDYES, IDNO, ...).
int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT style);

// The running program's file name without its folder and extension, the
// caption its own boxes carry.
std::string ProgramName();

}  // namespace winui
