// Raw file calls over Win32 handles.
#include <windows.h>

#include "platform/native_io.h"
#include "platform/wide_text.h"

namespace platform {
namespace native {

namespace {

// One call moves at most this much; the callers loop.
constexpr size_t kMaxChunk = size_t{1} << 30;

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

intptr_t OpenFile(const std::string& path, OpenMode mode) {
    DWORD access = GENERIC_WRITE;
    DWORD disposition = CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (mode == OpenMode::Read) {
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    } else if (mode == OpenMode::Append) {
        disposition = OPEN_ALWAYS;
    } else if (mode == OpenMode::WriteKeep) {
        // The link itself is opened, never its target: the caller refuses it.
        disposition = OPEN_ALWAYS;
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    } else if (mode == OpenMode::CreateNew) {
        // Fails on any name that exists, a reparse point included.
        disposition = CREATE_NEW;
    } else if (mode == OpenMode::Update) {
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = OPEN_EXISTING;
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    // The sharing the C library's streams use.
    HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, flags,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return kInvalidHandle;
    if (mode == OpenMode::Append) {
        LARGE_INTEGER zero;
        zero.QuadPart = 0;
        if (!::SetFilePointerEx(h, zero, nullptr, FILE_END)) {
            DWORD error = ::GetLastError();
            ::CloseHandle(h);
            ::SetLastError(error);
            return kInvalidHandle;
        }
    }
    return reinterpret_cast<intptr_t>(h);
}

bool CloseFile(intptr_t handle) { return ::CloseHandle(H(handle)) != 0; }

intptr_t DuplicateStandard(StandardStream stream) {
    const HANDLE standard = ::GetStdHandle(stream == StandardStream::Input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    if (standard == nullptr || standard == INVALID_HANDLE_VALUE) return kInvalidHandle;
    HANDLE own = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, standard, process, &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) return kInvalidHandle;
    return reinterpret_cast<intptr_t>(own);
}

bool ReadSome(intptr_t handle, void* buffer, size_t n, size_t& got) {
    got = 0;
    if (n == 0) return true;
    DWORD read = 0;
    DWORD want = static_cast<DWORD>(n < kMaxChunk ? n : kMaxChunk);
    if (!::ReadFile(H(handle), buffer, want, &read, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) return true;
        return false;
    }
    got = read;
    return true;
}

bool WriteAll(intptr_t handle, const void* data, size_t n, size_t& done) {
    done = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (done < n) {
        DWORD chunk = static_cast<DWORD>(n - done < kMaxChunk ? n - done : kMaxChunk);
        DWORD written = 0;
        if (!::WriteFile(H(handle), bytes + done, chunk, &written, nullptr)) {
            done += written;
            return false;
        }
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += written;
    }
    return true;
}

bool SeekTo(intptr_t handle, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (to.QuadPart < 0) {
        ::SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    return ::SetFilePointerEx(H(handle), to, nullptr, FILE_BEGIN) != 0;
}

bool CurrentPosition(intptr_t handle, uint64_t& position) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER at;
    if (!::SetFilePointerEx(H(handle), zero, &at, FILE_CURRENT)) return false;
    position = static_cast<uint64_t>(at.QuadPart);
    return true;
}

bool FileSize(intptr_t handle, uint64_t& size) {
    LARGE_INTEGER s;
    if (!::GetFileSizeEx(H(handle), &s)) return false;
    size = static_cast<uint64_t>(s.QuadPart);
    return true;
}

bool TruncateToZero(intptr_t handle) {
    return SeekTo(handle, 0) && ::SetEndOfFile(H(handle)) != 0;
}

bool TruncateAt(intptr_t handle, uint64_t length) {
    return SeekTo(handle, length) && ::SetEndOfFile(H(handle)) != 0;
}

bool SyncHandle(intptr_t handle) { return ::FlushFileBuffers(H(handle)) != 0; }

// The cache manager reads ahead (sequential scan) and writes behind on its own.
void AdviseWillNeed(intptr_t, uint64_t, uint64_t) {}
void StartWriteBack(intptr_t, uint64_t) {}

bool ReadAt(intptr_t handle, uint64_t offset, void* buffer, size_t n, size_t& got) {
    got = 0;
    if (n == 0) return true;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(H(handle), buffer, static_cast<DWORD>(n < kMaxChunk ? n : kMaxChunk), &read, &at)) {
        return ::GetLastError() == ERROR_HANDLE_EOF;
    }
    got = read;
    return true;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WideFromUtf8(path).c_str()) != 0; }

bool RenameReplacing(const std::string& from, const std::string& to) {
    return ::MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// NTFS keeps its names in its journal and the rename above is written
// through; a folder handle cannot be flushed without administrator rights.
bool SyncFolder(const std::string&) { return true; }

uint64_t KernelCopy(intptr_t, intptr_t, uint64_t) { return 0; }

void SetLastError(ErrorCode code) { ::SetLastError(static_cast<DWORD>(code)); }
ErrorCode DiskFullError() { return ERROR_DISK_FULL; }
ErrorCode BadHandleError() { return ERROR_INVALID_HANDLE; }
ErrorCode DeviceError() { return ERROR_IO_DEVICE; }

}  // namespace native

const bool kCopiesInKernel = false;
}  // namespace platform
