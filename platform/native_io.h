// The raw, unbuffered file calls each OS folder provides for the shared
// File code. Internal to platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace native {

constexpr intptr_t kInvalidHandle = -1;

// kInvalidHandle on failure.
intptr_t OpenFile(const std::string& path, OpenMode mode);
bool CloseFile(intptr_t handle);
// A handle of its own on standard input or output; kInvalidHandle on failure.
intptr_t DuplicateStandard(StandardStream stream);

// Reads at most n bytes; `got` 0 with a true result is the end of the file.
bool ReadSome(intptr_t handle, void* buffer, size_t n, size_t& got);
// Reads at most n bytes at `offset`; threads may call it at once. POSIX
// leaves the position alone, Windows moves it.
bool ReadAt(intptr_t handle, uint64_t offset, void* buffer, size_t n, size_t& got);
// Writes all n bytes; on failure `done` tells how many reached the file.
bool WriteAll(intptr_t handle, const void* data, size_t n, size_t& done);

bool SeekTo(intptr_t handle, uint64_t offset);
bool CurrentPosition(intptr_t handle, uint64_t& position);
bool FileSize(intptr_t handle, uint64_t& size);
// Cuts the file to zero bytes and moves to its start.
bool TruncateToZero(intptr_t handle);
// Cuts the file to `length` bytes and moves to its end.
bool TruncateAt(intptr_t handle, uint64_t length);
// The file's data and size on the disk.
bool SyncHandle(intptr_t handle);
// Starts reading the range into the cache; waits for nothing.
void AdviseWillNeed(intptr_t handle, uint64_t offset, uint64_t length);
// Starts writing the bytes from `offset` on to the disk; waits for nothing.
void StartWriteBack(intptr_t handle, uint64_t offset);

bool RemoveFile(const std::string& path);
bool RenameReplacing(const std::string& from, const std::string& to);
bool SyncFolder(const std::string& folder);

// Copies up to n bytes from the position of `in` to the position of `out`
// inside the kernel, moving both positions. Stops early (at the end of the
// input, on an error, or where the OS has no such copy); the caller copies
// the rest through a buffer, which reports any real error.
uint64_t KernelCopy(intptr_t in, intptr_t out, uint64_t n);

void SetLastError(ErrorCode code);
ErrorCode DiskFullError();
ErrorCode BadHandleError();
// What a failing disk reports (EIO, ERROR_IO_DEVICE).
ErrorCode DeviceError();

}  // namespace native

}  // namespace platform
