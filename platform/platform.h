// The operating-system seam: everything the engines need of the OS, and
// nothing else. One POSIX and one Win32 implementation; error codes are the
// platform's own (errno, GetLastError()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_events.h"

namespace platform {

using ErrorCode = unsigned long;

// The error code of the last failed call on this thread.
ErrorCode LastError();

// The system's own words for an error code, in UTF-8, on one line.
std::string ErrorText(ErrorCode code);

// '\\' on Windows, '/' on POSIX. Naming rules that speak of "backslash"
// mean this character.
extern const char kPathSeparator;

// Whether file names differ only in letter case name the same file (true on
// Windows).
extern const bool kPathsIgnoreCase;

// The platform's separator, or '/', which Windows accepts as well.
inline bool IsPathSeparator(char c) { return c == kPathSeparator || c == '/'; }

enum class StandardStream { Input, Output };

enum class OpenMode {
    Read,           // existing file, binary, sequential
    WriteTruncate,  // create or truncate
    Append,         // create if missing, write at the end
    WriteKeep,      // create if missing, keep the contents; never through a
                    // symbolic link (see OpenForOverwrite)
    CreateNew,      // create; fails when anything (a link too) has the name
    Update,         // existing file, read and write, contents kept; never
                    // through a symbolic link
};

// A binary file owned by one object; closed exactly once (by Close() or the
// destructor). Writes are buffered; Close() reports whether everything
// written reached the file.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, OpenMode mode);
    // The process's standard input or output (a pipe, a terminal, a
    // redirected file), binary, through a handle of its own: closing it
    // leaves the stream itself open.
    bool OpenStandard(StandardStream stream);
    bool IsOpen() const { return m_handle != kInvalid; }

    // Reads up to n bytes; fewer only at the end of the file or on an error
    // (then ReadFailed() is true). Returns the count read.
    size_t Read(void* buffer, size_t n);
    bool ReadFailed() const { return m_readFailed; }
    // Reads up to n bytes at `offset`, from any number of threads at once;
    // fewer only at the end of the file; false on an error. Leaves
    // ReadFailed() alone. The position moves on Windows: give these reads
    // a File of their own.
    bool ReadAt(uint64_t offset, void* buffer, size_t n, size_t& got) const;

    // Writes all n bytes or returns false (the file may then hold part).
    bool Write(const void* data, size_t n);

    // Flushes and closes; false when a buffered write or the close failed.
    // Closing a file that is not open returns true.
    bool Close();

    // Bytes written through this object since Open().
    uint64_t BytesWritten() const { return m_written; }

    // Moves the read position (used by the trailer-record reader). Pending
    // writes are flushed first.
    bool Seek(uint64_t offset);

    // Writes out the gathered small writes; false when that write failed.
    bool Flush();

    // Cuts the file to zero bytes and moves to its start.
    bool Truncate();
    // Cuts the file to `length` bytes (pending writes go first) and moves
    // to its new end.
    bool TruncateAt(uint64_t length);

    // Writes out what is buffered and asks the OS to put the file's data
    // on the disk (fsync, FlushFileBuffers); false when either failed.
    bool Sync();

    // Tells the OS that `length` bytes from `offset` on will be read soon,
    // so that it reads them in the background (POSIX: posix_fadvise
    // WILLNEED). Windows reads ahead on its own for files opened to read.
    void AdviseWillNeed(uint64_t offset, uint64_t length);

    // Asks the OS to start writing the file's bytes from `offset` on to
    // the disk now, without waiting for them (Linux: sync_file_range), so
    // that a later Sync() finds little left to do. No promise of anything:
    // elsewhere it does nothing.
    void StartWriteBack(uint64_t offset = 0);

    // Tells `events` (or nobody: null) of this file's writes and syncs,
    // from now on and across later opens.
    void ReportTo(IFileEvents* events) { m_events = events; }

    // Size of the file, pending writes included (they are flushed first).
    bool QuerySize(uint64_t& size);
    // Offset of the next byte read, or of the next byte written.
    bool QueryPosition(uint64_t& position) const;

    // The OS handle, for the platform's own helpers.
    intptr_t NativeHandle() const { return m_handle; }

private:
    friend uint64_t CopyRange(File& in, File& out, uint64_t n, bool& writeOk, uint8_t* scratch,
                              size_t scratchBytes);

    static constexpr intptr_t kInvalid = -1;
    bool FlushBuffer();
    void Reset();
    bool Accept(const void* data, size_t n);
    bool FailWrite(ErrorCode error);

    intptr_t m_handle = kInvalid;
    IFileEvents* m_events = nullptr;
    std::string m_path;
    bool m_readFailed = false;
    bool m_writeFailed = false;
    ErrorCode m_writeError = 0;  // why the first failed write failed
    uint64_t m_written = 0;
    // Small writes are gathered here; large ones go straight through.
    std::string m_pending;
};

// Copies up to n bytes from the current position of `in` to the end of
// `out` inside the kernel where the OS offers that; otherwise through a
// buffer: `scratch` when given (any size above 0), else one of its own.
// Returns the bytes copied; a short count means end of input or an error
// (in.ReadFailed() or a false return of out's writes: `writeOk`).
uint64_t CopyRange(File& in, File& out, uint64_t n, bool& writeOk, uint8_t* scratch, size_t scratchBytes);
inline uint64_t CopyRange(File& in, File& out, uint64_t n, bool& writeOk) {
    return CopyRange(in, out, n, writeOk, nullptr, 0);
}
// Whether CopyRange copies in the kernel here (Linux), so that the bytes of
// a plain copy need not pass through the program's buffers at all.
extern const bool kCopiesInKernel;

bool RemoveFile(const std::string& path, IFileEvents* events = nullptr);

// Gives `from` the name `to`, replacing a file there, in one step of the
// file system (rename; MoveFileEx, written through). Both in one folder.
bool RenameReplacing(const std::string& from, const std::string& to, IFileEvents* events = nullptr);

// Hides the file at `path` from the usual listings, or shows it again
// (Windows: its hidden attribute). POSIX hides names that start with a
// dot and has nothing to set: true.
bool SetFileHidden(const std::string& path, bool hidden);

// Puts the folder's entries (names created, renamed, removed) on the disk.
// POSIX: fsync of the folder; Windows keeps names in its journal and the
// rename is written through, so there is nothing to do.
bool SyncFolder(const std::string& folder, IFileEvents* events = nullptr);

// The names (not paths) of the plain files directly in `folder`.
std::vector<std::string> ListFolderFiles(const std::string& folder);

enum class PathKind { Missing, Folder, File };
PathKind QueryPathKind(const std::string& path);

// Creates one folder level; false when that fails (also when the path
// already exists).
bool MakeFolder(const std::string& path);

// Bytes available to the caller on the volume that holds `folder`.
bool FreeBytesAvailable(const std::string& folder, uint64_t& bytes);

// True when the volume that holds `folder` can be taken out while a job
// runs (a floppy, a memory card, an optical disc), so that a file written
// there may be gone once the user has changed the disk; also when that
// cannot be told. A volume without a device of its own (memory, network,
// a container's layers) stays in place.
bool IsRemovableMedia(const std::string& folder);

// Size of the file named `path` exactly ('*' and '?' are no wildcards; a
// folder has size 0), the way the piece discovery looks files up. False
// when there is none.
bool FindFileSize(const std::string& path, uint64_t& size);

// The system's real ANSI code page (Windows: its system locale's, not the
// UTF-8 a program's manifest may ask for); 0 where the system has none
// (POSIX: the program picks a table, see common/text_rule.h).
unsigned AnsiCodePage();
// `bytes` of that page in UTF-8; none when a byte has no character there.
// POSIX: always none.
std::optional<std::string> AnsiToUtf8(const std::string& bytes);
// `utf8` in that page; none unless each character has its own there (no
// best fit). POSIX: always none.
std::optional<std::string> Utf8ToAnsi(const std::string& utf8);

// The program's arguments, after its name, in UTF-8 (Windows: from the
// wide command line, whatever the code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

void SleepMs(unsigned milliseconds);

// Wall clock in whole seconds since the epoch.
int64_t NowSeconds();

// Full path of the running program.
std::string OwnProgramPath();


}  // namespace platform

namespace platform {

// The bytes of a resource of the running program (Windows: FindResource /
// LoadResource of type `type`, id `id`, language `language`). POSIX has no
// resources: returns false.
bool LoadOwnResource(const char* type, int id, int language, const uint8_t*& data, size_t& size);

}  // namespace platform

namespace platform {

// The terminal, for the command-line program.
bool StdinIsTerminal();
bool StderrIsTerminal();
// Width in columns of the terminal on standard error; 0 when unknown.
int StderrColumns();

// Shows `prompt` on standard error and reads one line from the terminal on
// standard input without echoing it, handing each byte to `take` (so that no
// copy of the secret is left here); the line end is dropped. False when
// standard input is not a terminal, on Ctrl+C, or at the end of input before
// anything was typed; the caller then discards what it took.
bool ReadPasswordFromTerminal(const std::string& prompt, const std::function<void(char)>& take);

// Calls `handler` on the first Ctrl+C (POSIX: from the signal handler, so it
// may only store to lock-free atomics; Windows: from the console's control
// thread). A second Ctrl+C ends the program as usual. Blocking terminal
// reads return early when it arrives.
void InstallInterruptHandler(void (*handler)());

}  // namespace platform
