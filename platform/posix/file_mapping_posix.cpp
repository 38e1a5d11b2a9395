// FileMapping over open/fstat/mmap; each view is its own mmap.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

FileMapping::~FileMapping() { Close(); }

bool FileMapping::OpenFile(const std::string& path) {
    Close();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_file = fd;
    return true;
}

bool FileMapping::QuerySize(uint64_t& size) {
    struct stat st;
    if (m_file < 0) {
        errno = EBADF;
        return false;
    }
    if (::fstat(static_cast<int>(m_file), &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool FileMapping::CreateMapping() {
    if (m_file >= 0) return true;
    errno = EBADF;
    return false;
}

const uint8_t* FileMapping::MapView(uint64_t offset, size_t length) {
    UnmapView();
    uint64_t size = 0;
    if (!QuerySize(size)) return nullptr;
    // Touching a page past the end would raise SIGBUS; refuse such views
    // the way a mapping object of the file's size would.
    if (length == 0 || offset > size || length > size - offset) {
        errno = EINVAL;
        return nullptr;
    }
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(m_file), static_cast<off_t>(offset));
    if (view == MAP_FAILED) return nullptr;
    ::madvise(view, length, MADV_SEQUENTIAL);
    m_view = view;
    m_viewLength = length;
    return static_cast<const uint8_t*>(view);
}

void FileMapping::UnmapView() {
    if (m_view != nullptr) ::munmap(m_view, m_viewLength);
    m_view = nullptr;
    m_viewLength = 0;
}

void FileMapping::Close() {
    UnmapView();
    if (m_file >= 0) ::close(static_cast<int>(m_file));
    m_file = -1;
    m_mapping = 0;
}

}  // namespace platform
