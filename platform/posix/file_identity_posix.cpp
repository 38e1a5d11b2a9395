// File identity and kind from stat: device and inode.
#include <sys/stat.h>

#include "platform/file_identity.h"

namespace platform {

namespace {

FileKind KindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    if (S_ISLNK(st.st_mode)) return FileKind::Link;
    return FileKind::Other;
}

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity identity;
    identity.volume = static_cast<uint64_t>(st.st_dev);
    identity.index = static_cast<uint64_t>(st.st_ino);
    return identity;
}

}  // namespace

FileKind QueryFileKind(const std::string& path, bool followLinks) {
    struct stat st;
    int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return r == 0 ? KindOf(st) : FileKind::Missing;
}

FileKind QueryFileKind(const File& file) {
    struct stat st;
    if (!file.IsOpen() || ::fstat(static_cast<int>(file.NativeHandle()), &st) != 0) return FileKind::Missing;
    return KindOf(st);
}

bool QueryFileIdentity(const std::string& path, FileIdentity& identity) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    identity = IdentityOf(st);
    return true;
}

bool QueryFileIdentity(const File& file, FileIdentity& identity) {
    struct stat st;
    if (!file.IsOpen() || ::fstat(static_cast<int>(file.NativeHandle()), &st) != 0) return false;
    identity = IdentityOf(st);
    return true;
}

}  // namespace platform
