#include "app/shell_open.h"

#include <windows.h>
#include <ole2.h>
#include <intshcut.h>
#include <shellapi.h>

#include "app/file_pickers.h"
#include "app/product.h"
#include "platform/platform.h"

namespace {

bool ShellOpen(const std::string& file) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOW;
    return ::ShellExecuteExA(&info) != FALSE;
}

bool OpenThroughShortcut(const std::string& url) {
    IUniformResourceLocatorA* locator = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IUniformResourceLocatorA, reinterpret_cast<void**>(&locator))) ||
        locator == nullptr)
        return false;
    bool opened = false;
    if (SUCCEEDED(locator->SetURL(url.c_str(), IURL_SETURL_FL_GUESS_PROTOCOL))) {
        URLINVOKECOMMANDINFOA command = {};
        command.dwcbSize = sizeof command;
        command.dwFlags = 0;
        command.hwndParent = nullptr;
        command.pcszVerb = "open";
        opened = SUCCEEDED(locator->InvokeCommand(&command));
    }
    locator->Release();
    return opened;
}

}  // namespace

bool OpenUrl(const std::string& url) { return OpenThroughShortcut(url) || ShellOpen(url); }

void OpenHelp() {
    const std::string program = platform::OwnProgramPath();
    if (program.empty()) return;
    ShellOpen(ProgramFolder() + "\\" + product::kHelpFile);
}
