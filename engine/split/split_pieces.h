// Writes the stream into the pieces of a set: creates each piece when the
// one before is full (after the disk-space check), puts the record where
// the set needs it, and checks every write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "common/file_info.h"
#include "engine/split/split_plan.h"
#include "engine/ui.h"
#include "engine/worker_pool.h"
#include "engine/written_files.h"
#include "platform/platform.h"

// How a piece operation went; the user has been told when it is not Ok.
enum class PieceStep { Ok, Declined, Refused, ReadFailed, WriteFailed };

class PieceWriter {
public:
    // Every piece created goes into `written`; `events` hears of its writes.
    PieceWriter(const SplitPlan& plan, FileInfoRecord& record, IPrompter& prompter, WrittenFiles& written,
                platform::IFileEvents* events);

    // Piece 0: the plain set's first piece with the record at its start, or
    // the executable (already holding the stub), opened for appending.
    PieceStep OpenFirstPiece();
    // Stream bytes; a buffer that fills the piece carries on in the next one.
    PieceStep WriteStream(const uint8_t* data, size_t n);
    // The next n bytes of `source`, copied as WriteStream would write them
    // (in the kernel where the system can, else through `scratch`). Ok with
    // fewer `copied`: the source ended early or its read failed (told by
    // source.ReadFailed(), not yet to the user).
    PieceStep CopyStream(platform::File& source, uint64_t n, uint64_t& copied, uint8_t* scratch, size_t scratchBytes);
    // One compressed block: `block` holds kBlockHeaderRoom free bytes, then
    // the packed bytes. Blocks never straddle pieces.
    PieceStep WriteBlock(uint8_t* block, uint32_t packedLength, uint32_t unpackedLength);
    // Bytes that a reader takes whole (the strong cipher's header, a sealed
    // chunk): they never straddle pieces.
    PieceStep WriteUnit(const uint8_t* data, size_t n);
    // The source is exhausted: closes the current piece; a self-joining set
    // gets its record if the executable has not had it yet.
    PieceStep Finish();
    // A record completed at the end (SplitPlan::RecordCompletedAtEnd):
    // writes it, now complete, into the first piece, which stayed open for
    // it: over the one at the start of a plain set, at the end of the
    // executable of a self-joining one. Then closes that piece.
    PieceStep CompleteRecord();

    int32_t PieceIndex() const { return m_index; }

private:
    PieceStep ChangePiece();
    PieceStep CreatePiece(const std::string& name);
    PieceStep Put(const uint8_t* data, size_t n);
    PieceStep PutCopy(platform::File& source, uint64_t n, uint64_t& copied, uint8_t* scratch, size_t scratchBytes);
    PieceStep Fail(const char* text, PieceStep step = PieceStep::WriteFailed);
    PieceStep Abort();
    PieceStep ClosePiece();
    // A full piece's write-back is started and the piece closed on a thread
    // of its own: starting it can wait for the disk, and the copy need not.
    // False when a piece closed so far failed to close.
    bool CloseBehind();
    // Waits for the pieces closed behind; false when one failed to close.
    bool ClosedBehind();
    uint64_t Room() const { return m_capacity > m_written ? m_capacity - m_written : 0; }
    // The length the disk-space check plans by: a stream may fill every piece.
    uint64_t SpaceTotal() const { return m_plan.fromStream ? UINT64_MAX : m_plan.sourceSize; }

    const SplitPlan& m_plan;
    FileInfoRecord& m_record;
    IPrompter& m_prompter;
    WrittenFiles& m_files;
    platform::File m_piece;
    platform::File m_first;  // the first piece kept for its record, once the next is open
    int32_t m_index = 0;
    uint64_t m_capacity = 0;  // stream bytes the current piece takes
    uint64_t m_written = 0;   // stream bytes counted into it
    bool m_recordWritten = false;
    std::unique_ptr<WorkerPool> m_closer;
    std::deque<WorkerPool::Result<bool>> m_closing;
    bool m_closeFailed = false;
};
