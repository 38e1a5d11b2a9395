// Paths, folders, volumes, time and the program's own path on Windows.
#include <windows.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/test_seams.h"
#include "platform/wide_text.h"

namespace platform {

const char kPathSeparator = '\\';
const bool kPathsIgnoreCase = true;

ErrorCode LastError() { return ::GetLastError(); }

std::string ErrorText(ErrorCode code) {
    wchar_t buffer[512] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               static_cast<DWORD>(code), 0, buffer, 512, nullptr);
    // The system ends its texts with a line break.
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
    if (n == 0) return "error " + std::to_string(code);
    return Utf8FromWide(buffer, n);
}

bool SetFileHidden(const std::string& path, bool hidden) {
    const std::wstring wide = WideFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    DWORD wanted = hidden ? (attributes | FILE_ATTRIBUTE_HIDDEN) : (attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
    // A file with no other attribute is "normal", which the call wants said.
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return wanted == attributes || ::SetFileAttributesW(wide.c_str(), wanted) != 0;
}

PathKind QueryPathKind(const std::string& path) {
    DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool MakeFolder(const std::string& path) { return ::CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr) != 0; }

bool FreeBytesAvailable(const std::string& folder, uint64_t& bytes) {
    bool answer = false;
    if (ApplyFreeSpaceOverride(folder, bytes, answer)) return answer;  // test seam
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(WideFromUtf8(folder).c_str(), &available, nullptr, nullptr)) return false;
    bytes = available.QuadPart;
    return true;
}

bool IsRemovableMedia(const std::string& folder) {
    bool answer = false;
    if (ApplyRemovableMediaOverride(folder, answer)) return answer;  // test seam
    std::vector<char> root(MAX_PATH + 1);
    if (!::GetVolumePathNameA(folder.c_str(), root.data(), static_cast<DWORD>(root.size()))) return true;
    switch (::GetDriveTypeA(root.data())) {
        case DRIVE_FIXED:
        case DRIVE_REMOTE:
        case DRIVE_RAMDISK: return false;
        default: return true;  // removable, optical, or not known
    }
}

bool FindFileSize(const std::string& path, uint64_t& size) {
    // The name itself, never a search: FindFirstFile would take '*' and '?'
    // as wildcards and answer for another file.
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!::GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &found)) return false;
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size = folder ? 0 : (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    return true;
}

void SleepMs(unsigned milliseconds) { ::Sleep(milliseconds); }

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::string OwnProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) return Utf8FromWide(buffer.data(), n);
        buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
    }
}

}  // namespace platform
