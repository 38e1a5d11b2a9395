// Raw file calls over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/native_io.h"

namespace platform {
namespace native {

namespace {

// One call moves at most this much; the callers loop.
constexpr size_t kMaxChunk = size_t{1} << 30;

int Fd(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

intptr_t OpenFile(const std::string& path, OpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        // Not blocking in the open: a pipe without a writer would wait
        // there for ever. Taken off again below.
        case OpenMode::Read: flags |= O_RDONLY | O_NONBLOCK; break;
        case OpenMode::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        case OpenMode::WriteKeep: flags |= O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK; break;
        // O_EXCL refuses a link at the name, even one that leads nowhere.
        case OpenMode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
        case OpenMode::Update: flags |= O_RDWR | O_NOFOLLOW | O_NONBLOCK; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kInvalidHandle;
    if (flags & O_NONBLOCK) {
        int now = ::fcntl(fd, F_GETFL);
        if (now != -1) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    if (mode == OpenMode::Read) {
        // A folder opens for reading here but not on Windows: refuse it alike.
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            errno = EISDIR;
            return kInvalidHandle;
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    } else if (mode == OpenMode::Append) {
        // So that the position reports where the next byte goes.
        ::lseek(fd, 0, SEEK_END);
    }
    return fd;
}

intptr_t DuplicateStandard(StandardStream stream) {
    const int fd = ::fcntl(stream == StandardStream::Input ? STDIN_FILENO : STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? kInvalidHandle : fd;
}

bool CloseFile(intptr_t handle) {
    // No retry on EINTR: the descriptor is gone either way on Linux.
    return ::close(Fd(handle)) == 0;
}

bool ReadSome(intptr_t handle, void* buffer, size_t n, size_t& got) {
    got = 0;
    if (n == 0) return true;
    for (;;) {
        ssize_t r = ::read(Fd(handle), buffer, n < kMaxChunk ? n : kMaxChunk);
        if (r >= 0) {
            got = static_cast<size_t>(r);
            return true;
        }
        if (errno != EINTR) return false;
    }
}

bool ReadAt(intptr_t handle, uint64_t offset, void* buffer, size_t n, size_t& got) {
    got = 0;
    if (n == 0) return true;
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return false;
    }
    for (;;) {
        ssize_t r = ::pread(Fd(handle), buffer, n < kMaxChunk ? n : kMaxChunk, static_cast<off_t>(offset));
        if (r >= 0) {
            got = static_cast<size_t>(r);
            return true;
        }
        if (errno != EINTR) return false;
    }
}

bool WriteAll(intptr_t handle, const void* data, size_t n, size_t& done) {
    done = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (done < n) {
        size_t chunk = n - done < kMaxChunk ? n - done : kMaxChunk;
        ssize_t w = ::write(Fd(handle), bytes + done, chunk);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

bool SeekTo(intptr_t handle, uint64_t offset) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return false;
    }
    return ::lseek(Fd(handle), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool CurrentPosition(intptr_t handle, uint64_t& position) {
    off_t at = ::lseek(Fd(handle), 0, SEEK_CUR);
    if (at < 0) return false;
    position = static_cast<uint64_t>(at);
    return true;
}

bool FileSize(intptr_t handle, uint64_t& size) {
    struct stat st;
    if (::fstat(Fd(handle), &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool TruncateToZero(intptr_t handle) {
    return ::ftruncate(Fd(handle), 0) == 0 && ::lseek(Fd(handle), 0, SEEK_SET) == 0;
}

bool TruncateAt(intptr_t handle, uint64_t length) {
    if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return false;
    }
    const off_t at = static_cast<off_t>(length);
    return ::ftruncate(Fd(handle), at) == 0 && ::lseek(Fd(handle), at, SEEK_SET) == at;
}

bool SyncHandle(intptr_t handle) {
    int r;
    do {
        r = ::fsync(Fd(handle));
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

void AdviseWillNeed(intptr_t handle, uint64_t offset, uint64_t length) {
    const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > largest) return;
    ::posix_fadvise(Fd(handle), static_cast<off_t>(offset), static_cast<off_t>(std::min(length, largest - offset)),
                    POSIX_FADV_WILLNEED);
}

void StartWriteBack(intptr_t handle, uint64_t offset) {
#ifdef __linux__
    if (offset <= static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        ::sync_file_range(Fd(handle), static_cast<off_t>(offset), 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)offset;
#endif
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RenameReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFolder(const std::string& folder) {
    int fd;
    do {
        fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    bool ok = SyncHandle(fd);
    // A file system that cannot sync a folder says EINVAL: it has nothing
    // more to give, so that is not a failure of this folder.
    if (!ok && errno == EINVAL) ok = true;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

uint64_t KernelCopy(intptr_t in, intptr_t out, uint64_t n) {
    uint64_t copied = 0;
#ifdef __linux__
    int savedErrno = errno;
    while (copied < n) {
        uint64_t left = n - copied;
        size_t chunk = left < kMaxChunk ? static_cast<size_t>(left) : kMaxChunk;
        ssize_t r = ::copy_file_range(Fd(in), nullptr, Fd(out), nullptr, chunk, 0);
        if (r < 0 && errno == EINTR) continue;
        // EXDEV, ENOSYS, EINVAL, EBADF (append mode), 0 from pseudo files,
        // or a real error: the buffered copy takes over and reports it.
        if (r <= 0) break;
        copied += static_cast<uint64_t>(r);
    }
    errno = savedErrno;
#else
    (void)in;
    (void)out;
    (void)n;
#endif
    return copied;
}

void SetLastError(ErrorCode code) { errno = static_cast<int>(code); }
ErrorCode DiskFullError() { return ENOSPC; }
ErrorCode BadHandleError() { return EBADF; }
ErrorCode DeviceError() { return EIO; }

}  // namespace native

#ifdef __linux__
const bool kCopiesInKernel = true;
#else
const bool kCopiesInKernel = false;
#endif
}  // namespace platform
