// The lock of a job's file: LockFileEx on a handle of its own, over one
// byte far past any end of file, so that the job's own reads and writes
// through its other handles are never blocked by it.
#include <windows.h>

#include "platform/file_lock.h"
#include "platform/wide_text.h"

namespace platform {

namespace {

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD kLockOffsetHigh = 0x40000000u;  // 2^62: beyond every file

bool IsRegularFile(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

}  // namespace

FileLock::Result FileLock::Acquire(const std::string& path) {
    Release();
    // Sharing deletion lets the job rename the file while the lock holds.
    const HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Result::Failed;
    if (!IsRegularFile(h)) {
        ::CloseHandle(h);
        return Result::Failed;
    }
    OVERLAPPED where = {};
    where.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        const bool busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
        ::CloseHandle(h);
        return busy ? Result::Busy : Result::Failed;
    }
    m_handle = reinterpret_cast<intptr_t>(h);
    return Result::Locked;
}

void FileLock::Release() {
    if (m_handle == -1) return;
    // Closing the handle lets go of its lock.
    ::CloseHandle(H(m_handle));
    m_handle = -1;
}

bool FileLock::QueryIdentity(FileIdentity& identity) const {
    BY_HANDLE_FILE_INFORMATION info;
    if (m_handle == -1 || !::GetFileInformationByHandle(H(m_handle), &info)) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

uint32_t FileLock::LinkCount() const {
    BY_HANDLE_FILE_INFORMATION info;
    if (m_handle == -1 || !::GetFileInformationByHandle(H(m_handle), &info)) return 0;
    return info.nNumberOfLinks;
}

}  // namespace platform
