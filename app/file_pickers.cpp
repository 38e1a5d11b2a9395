#include "app/file_pickers.h"

#include <commdlg.h>
#include <shlobj.h>

#include "common/paths.h"
#include "platform/platform.h"

namespace {

void BackToProgramFolder() { ::SetCurrentDirectoryA(ProgramFolder().c_str()); }

}  // namespace

std::string ProgramFolder() { return paths::Folder(platform::OwnProgramPath()); }

std::string PickFile(HWND owner, const OpenFileOptions& options) {
    // "Name\0pattern\0\0": the filter is a double-terminated list.
    std::string filter = std::string(options.filterName) + '\0' + options.filterPattern + '\0' + '\0';
    const std::string initialFolder = ProgramFolder();
    char file[MAX_PATH] = {};
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrInitialDir = initialFolder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | (options.mustExist ? OFN_FILEMUSTEXIST : 0);
    if (!::GetOpenFileNameA(&dialog)) return std::string();
    BackToProgramFolder();
    return file;
}

std::string PickFolder(HWND owner, const char* title) {
    char display[MAX_PATH] = {};
    BROWSEINFOA browse = {};
    browse.hwndOwner = owner;
    browse.pidlRoot = nullptr;  // the desktop
    browse.pszDisplayName = display;
    browse.lpszTitle = title;
    browse.ulFlags = 0;
    std::string result;
    if (PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderA(&browse)) {
        char path[MAX_PATH] = {};
        if (::SHGetPathFromIDListA(chosen, path)) result = path;
        ::CoTaskMemFree(chosen);
    }
    BackToProgramFolder();
    return result;
}
