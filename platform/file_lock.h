// An exclusive lock on a file that a job writes, held for the job's life,
// so that a second job on the same file is refused at once instead of
// writing into it beside the first (flock; LockFileEx). The lock has a
// handle of its own: the file may be closed, read, renamed or removed by
// its other handles while the lock holds.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_identity.h"

namespace platform {

class FileLock {
public:
    enum class Result {
        Locked,   // held now
        Busy,     // another job (of this or another program) holds it
        Failed,   // no regular file at the name (a link is never followed)
    };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file at `path` and locks it without waiting. Any lock held
    // before is let go of first.
    Result Acquire(const std::string& path);
    void Release();
    bool Held() const { return m_handle != -1; }

    // Of the file locked: its identity and the number of names it has.
    bool QueryIdentity(FileIdentity& identity) const;
    uint32_t LinkCount() const;

private:
    intptr_t m_handle = -1;
};

}  // namespace platform
