// Paths, folders, volumes, time and the program's own path on POSIX.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/test_seams.h"

namespace platform {

const char kPathSeparator = '/';

bool SetFileHidden(const std::string&, bool) { return true; }
const bool kPathsIgnoreCase = false;

ErrorCode LastError() { return static_cast<ErrorCode>(errno); }

std::string ErrorText(ErrorCode code) {
    char buffer[256] = {};
    // The GNU form returns its text, which may not be the buffer.
    return ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}

PathKind QueryPathKind(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool FreeBytesAvailable(const std::string& folder, uint64_t& bytes) {
    bool answer = false;
    if (ApplyFreeSpaceOverride(folder, bytes, answer)) return answer;  // test seam
    struct statvfs vfs;
    if (::statvfs(folder.c_str(), &vfs) != 0) return false;
    uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    bytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    return true;
}

namespace {

// The kernel's "removable" flag of a block device's folder in sysfs; a
// partition has it on the disk that holds it, one folder up.
bool SysfsSaysRemovable(const std::string& deviceFolder) {
    for (const char* flag : {"/removable", "/../removable"}) {
        std::ifstream in(deviceFolder + flag);
        char value = 0;
        if (in.get(value)) return value == '1';
    }
    return false;
}

}  // namespace

bool IsRemovableMedia(const std::string& folder) {
    bool answer = false;
    if (ApplyRemovableMediaOverride(folder, answer)) return answer;  // test seam
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return true;
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    char resolved[PATH_MAX];
    // No block device: memory, a network share, an overlay.
    if (::realpath(link.c_str(), resolved) == nullptr) return false;
    return SysfsSaysRemovable(resolved);
}

bool FindFileSize(const std::string& path, uint64_t& size) {
    // The name is taken literally: '*' and '?' are ordinary characters here.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        size = static_cast<uint64_t>(st.st_size);
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        size = 0;  // a search reports folders with size 0
        return true;
    }
    errno = ENOENT;
    return false;
}

void SleepMs(unsigned milliseconds) {
    struct timespec left;
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::string OwnProgramPath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
