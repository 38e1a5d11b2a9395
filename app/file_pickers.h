// The open-file dialog and the folder browser the pages share. Both start in
// the program's folder and leave the process's current folder there.
#pragma once

#include <windows.h>

#include <string>

// The program's own folder.
std::string ProgramFolder();

struct OpenFileOptions {
    const char* filterName = "All files";
    const char* filterPattern = "*.*";
    bool mustExist = false;
};

// The chosen path, or empty after Cancel.
std::string PickFile(HWND owner, const OpenFileOptions& options);
// The chosen folder's path, or empty after Cancel or for a folder without a
// file-system path.
std::string PickFolder(HWND owner, const char* title);
