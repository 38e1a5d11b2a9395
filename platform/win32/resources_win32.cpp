// The program's own resources, and replacing resources of another
// executable (the SFX writer's icon).
#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool LoadOwnResource(const char* type, int id, int language, const uint8_t*& data, size_t& size) {
    data = nullptr;
    size = 0;
    HMODULE self = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceExA(self, type, MAKEINTRESOURCEA(id), static_cast<WORD>(language));
    if (found == nullptr) found = ::FindResourceA(self, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) return false;
    DWORD length = ::SizeofResource(self, found);
    HGLOBAL loaded = ::LoadResource(self, found);
    if (loaded == nullptr) return false;
    const void* bytes = ::LockResource(loaded);
    if (bytes == nullptr) return false;
    data = static_cast<const uint8_t*>(bytes);
    size = length;
    return true;
}

bool ResourceUpdateSupported() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL queried = ::GetVersionExA(&version);
#pragma GCC diagnostic pop
    if (!queried) return false;
    // 95, 98 and ME report 4.0/4.10/4.90 (NT 4.0 also 4.0): none can update.
    bool oldSystem = version.dwMajorVersion == 4 &&
                     (version.dwMinorVersion == 0 || version.dwMinorVersion == 10 || version.dwMinorVersion == 90);
    return !oldSystem;
}

bool ReplaceResource(const std::string& exePath, int type, int id, int language, const void* data,
                     size_t size) {
    if (size > MAXDWORD) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    HANDLE update = ::BeginUpdateResourceA(exePath.c_str(), FALSE);
    if (update == nullptr) return false;
    if (!::UpdateResourceA(update, MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id), static_cast<WORD>(language),
                           const_cast<void*>(data), static_cast<DWORD>(size))) {
        DWORD error = ::GetLastError();
        ::EndUpdateResourceA(update, TRUE);  // discard
        ::SetLastError(error);
        return false;
    }
    return ::EndUpdateResourceA(update, FALSE) != 0;
}

}  // namespace platform
