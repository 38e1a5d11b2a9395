// File: buffering and bookkeeping over the raw calls of native_io.h, the
// same on every OS.
#include <algorithm>
#include <vector>

#include "platform/native_io.h"
#include "platform/platform.h"
#include "platform/test_seams.h"

namespace platform {

namespace {

// Writes smaller than this are gathered; larger ones go straight through.
constexpr size_t kWriteBufferBytes = 64 * 1024;
// ...in calls of at most this much: on Linux's page cache (natively and
// under Wine) a write of a whole MiB or more into a fresh file took about
// three times as long per byte as one of half a MiB; smaller gained nothing.
constexpr size_t kLargeWriteBytes = 512 * 1024;
constexpr size_t kCopyBufferBytes = 1024 * 1024;

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : m_handle(other.m_handle),
      m_events(other.m_events),
      m_path(std::move(other.m_path)),
      m_readFailed(other.m_readFailed),
      m_writeFailed(other.m_writeFailed),
      m_writeError(other.m_writeError),
      m_written(other.m_written),
      m_pending(std::move(other.m_pending)) {
    other.Reset();
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        m_events = other.m_events;
        m_path = std::move(other.m_path);
        m_readFailed = other.m_readFailed;
        m_writeFailed = other.m_writeFailed;
        m_writeError = other.m_writeError;
        m_written = other.m_written;
        m_pending = std::move(other.m_pending);
        other.Reset();
    }
    return *this;
}

void File::Reset() {
    m_handle = kInvalid;
    m_path.clear();
    m_readFailed = false;
    m_writeFailed = false;
    m_writeError = 0;
    m_written = 0;
    m_pending.clear();
    m_pending.shrink_to_fit();
}

bool File::Open(const std::string& path, OpenMode mode) {
    Close();
    Reset();
    m_handle = native::OpenFile(path, mode);
    if (m_handle == kInvalid) return false;
    m_path = path;
    return true;
}

bool File::OpenStandard(StandardStream stream) {
    Close();
    Reset();
    m_handle = native::DuplicateStandard(stream);
    if (m_handle == kInvalid) return false;
    m_path = stream == StandardStream::Input ? "<standard input>" : "<standard output>";
    return true;
}

size_t File::Read(void* buffer, size_t n) {
    if (!IsOpen()) {
        m_readFailed = true;
        native::SetLastError(native::BadHandleError());
        return 0;
    }
    // A file open for reading and writing reads what was written.
    if (!m_pending.empty() && !FlushBuffer()) {
        m_readFailed = true;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < n) {
        size_t got = 0;
        if (!native::ReadSome(m_handle, out + total, n - total, got)) {
            m_readFailed = true;
            break;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

bool File::ReadAt(uint64_t offset, void* buffer, size_t n, size_t& got) const {
    got = 0;
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    while (got < n) {
        size_t some = 0;
        if (!native::ReadAt(m_handle, offset + got, out + got, n - got, some)) return false;
        if (some == 0) break;
        got += some;
    }
    return true;
}

bool File::FailWrite(ErrorCode error) {
    if (!m_writeFailed) {
        m_writeFailed = true;
        m_writeError = error;
    }
    m_pending.clear();
    native::SetLastError(m_writeError);
    return false;
}

bool File::FlushBuffer() {
    if (m_pending.empty()) return true;
    size_t done = 0;
    bool ok = native::WriteAll(m_handle, m_pending.data(), m_pending.size(), done);
    if (!ok) return FailWrite(LastError());
    m_pending.clear();
    return true;
}

bool File::Accept(const void* data, size_t n) {
    if (n == 0) return true;
    if (m_pending.size() + n <= kWriteBufferBytes) {
        if (m_pending.capacity() < kWriteBufferBytes) m_pending.reserve(kWriteBufferBytes);
        m_pending.append(static_cast<const char*>(data), n);
        m_written += n;
        return true;
    }
    if (!FlushBuffer()) return false;
    if (n < kWriteBufferBytes) return Accept(data, n);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t at = 0; at < n;) {
        size_t done = 0;
        const bool ok = native::WriteAll(m_handle, bytes + at, std::min(n - at, kLargeWriteBytes), done);
        m_written += done;
        at += done;
        if (!ok) return FailWrite(LastError());
    }
    return true;
}

bool File::Write(const void* data, size_t n) {
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    if (m_writeFailed) return FailWrite(m_writeError);
    if (m_events != nullptr && n > 0) m_events->Wrote(m_path, n);

    uint64_t limit = 0;
    bool faulted = WriteFaultLimit(m_path, limit) && m_written + n > limit;
    if (faulted) {
        // The injected fault behaves like a full disk: everything up to the
        // limit reaches the file, the write that passes it fails.
        size_t allowed = m_written < limit ? static_cast<size_t>(limit - m_written) : 0;
        if (Accept(data, allowed)) FlushBuffer();
        return FailWrite(native::DiskFullError());
    }
    return Accept(data, n);
}

bool File::Flush() {
    if (!IsOpen()) return true;
    if (m_writeFailed) return FailWrite(m_writeError);
    return FlushBuffer();
}

bool File::Close() {
    if (!IsOpen()) return true;
    bool flushed = Flush();
    ErrorCode error = flushed ? 0 : LastError();
    bool closed = native::CloseFile(m_handle);
    if (!closed && flushed) error = LastError();
    m_handle = kInvalid;
    m_pending.clear();
    m_pending.shrink_to_fit();
    if (flushed && closed) return true;
    native::SetLastError(error);
    return false;
}

bool File::Seek(uint64_t offset) {
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    return Flush() && native::SeekTo(m_handle, offset);
}

bool File::Truncate() {
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    m_pending.clear();
    m_written = 0;
    // An empty file is left alone: truncating it anyway makes some file
    // systems (ext4) write the whole new content out when it is closed.
    uint64_t size = 0;
    if (native::FileSize(m_handle, size) && size == 0) return native::SeekTo(m_handle, 0);
    return native::TruncateToZero(m_handle);
}

bool File::TruncateAt(uint64_t length) {
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    if (!Flush() || !native::TruncateAt(m_handle, length)) return false;
    m_written = length;
    return true;
}

bool File::Sync() {
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    if (!Flush()) return false;
    if (m_events != nullptr && !m_events->Syncing(m_path)) {
        native::SetLastError(native::DeviceError());
        return false;
    }
    return native::SyncHandle(m_handle);
}

void File::AdviseWillNeed(uint64_t offset, uint64_t length) {
    if (IsOpen() && length > 0) native::AdviseWillNeed(m_handle, offset, length);
}

void File::StartWriteBack(uint64_t offset) {
    if (IsOpen() && FlushBuffer()) native::StartWriteBack(m_handle, offset);
}

bool File::QuerySize(uint64_t& size) {
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    return Flush() && native::FileSize(m_handle, size);
}

bool File::QueryPosition(uint64_t& position) const {
    if (!IsOpen()) {
        native::SetLastError(native::BadHandleError());
        return false;
    }
    if (!native::CurrentPosition(m_handle, position)) return false;
    position += m_pending.size();
    return true;
}

namespace {

uint64_t BufferedCopy(File& in, File& out, uint64_t n, bool& writeOk, uint8_t* scratch, size_t scratchBytes) {
    std::vector<uint8_t> own;
    if (scratch == nullptr || scratchBytes == 0) {
        own.resize(static_cast<size_t>(std::min<uint64_t>(n, kCopyBufferBytes)));
        scratch = own.data();
        scratchBytes = own.size();
    }
    uint64_t copied = 0;
    while (copied < n) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(n - copied, scratchBytes));
        size_t got = in.Read(scratch, want);
        if (got > 0 && !out.Write(scratch, got)) {
            writeOk = false;
            break;
        }
        copied += got;
        if (got < want) break;
    }
    return copied;
}

}  // namespace

bool RemoveFile(const std::string& path, IFileEvents* events) {
    if (events != nullptr && !events->Removing(path)) {
        native::SetLastError(native::DeviceError());
        return false;
    }
    return native::RemoveFile(path);
}

bool RenameReplacing(const std::string& from, const std::string& to, IFileEvents* events) {
    if (events != nullptr && !events->Renaming(from, to)) {
        native::SetLastError(native::DeviceError());
        return false;
    }
    return native::RenameReplacing(from, to);
}

bool SyncFolder(const std::string& folder, IFileEvents* events) {
    if (events != nullptr && !events->SyncingFolder(folder)) {
        native::SetLastError(native::DeviceError());
        return false;
    }
    return native::SyncFolder(folder);
}

uint64_t CopyRange(File& in, File& out, uint64_t n, bool& writeOk, uint8_t* scratch, size_t scratchBytes) {
    writeOk = true;
    if (!out.IsOpen() || out.m_writeFailed) {
        writeOk = out.Write(nullptr, 0);
        return 0;
    }
    // The kernel copy bypasses out's buffer: write that out first.
    if (!out.Flush()) {
        writeOk = false;
        return 0;
    }
    uint64_t copied = 0;
    uint64_t limit = 0;
    // A file under an injected fault is copied through Write, which applies it.
    if (in.IsOpen() && !WriteFaultLimit(out.m_path, limit)) {
        copied = native::KernelCopy(in.m_handle, out.m_handle, n);
        out.m_written += copied;
        if (out.m_events != nullptr && copied > 0) out.m_events->Wrote(out.m_path, copied);
    }
    if (copied < n) copied += BufferedCopy(in, out, n - copied, writeOk, scratch, scratchBytes);
    return copied;
}

}  // namespace platform
