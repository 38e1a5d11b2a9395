// The lock of a job's file: flock on a descriptor of its own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"

namespace platform {

FileLock::Result FileLock::Acquire(const std::string& path) {
    Release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Result::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result::Failed;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    m_handle = fd;
    return Result::Locked;
}

void FileLock::Release() {
    if (m_handle == -1) return;
    ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

bool FileLock::QueryIdentity(FileIdentity& identity) const {
    struct stat st;
    if (m_handle == -1 || ::fstat(static_cast<int>(m_handle), &st) != 0) return false;
    identity.volume = static_cast<uint64_t>(st.st_dev);
    identity.index = static_cast<uint64_t>(st.st_ino);
    return true;
}

uint32_t FileLock::LinkCount() const {
    struct stat st;
    if (m_handle == -1 || ::fstat(static_cast<int>(m_handle), &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_nlink);
}

}  // namespace platform
