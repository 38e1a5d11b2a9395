// The piece loop every join walks, once the start steps have opened the
// first piece (positioned where its stream starts) and the output; and the
// join's own end steps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "engine/join/join_stream.h"
#include "engine/job.h"
#include "engine/job_contexts.h"
#include "engine/join/partial_output.h"
#include "engine/settings.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/platform.h"

// A piece this join opened, as it was when opened: only such files are
// deleted afterwards.
struct ReadPiece {
    std::string path;
    platform::FileIdentity identity;
};

struct JoinFiles {
    std::string firstPiecePath;
    std::string outputPath;   // the joined file's name, given at the end
    std::string partialPath;  // the name it is written under until then
    platform::File piece;     // the first piece, just behind the record
    platform::File output;    // at partialPath; not opened when verifying
    // Held on the partial output from its creation to the job's end: a
    // second join of the set is refused while this one runs.
    platform::FileLock lock;
    // False for a stand-in name: it never takes the name of a file there.
    bool replaceExisting = true;
    // Why the output could not be created, in the system's words, for the
    // front ends that show a detail line.
    std::string refusalDetail;
    // A resumed join: what the partial output held, checked as the join goes.
    std::unique_ptr<PartialOutput> partial;
    // Bytes of the first piece that belong to the stream, from where it is
    // positioned: a file whose stream ends before the file does.
    uint64_t firstPieceBytes = UINT64_MAX;
    platform::FileIdentity outputIdentity;
    std::vector<ReadPiece> read;  // the first piece and every piece opened after it
    // A self-joining program as the first piece: where its stream starts,
    // and how its pieces are named (else they are named from the first).
    std::optional<uint64_t> programStreamStart;
    std::function<std::optional<std::string>(int)> pieceName;
    // Verify only: the rebuilt stream goes into a CRC-32, nothing is written.
    bool verifyOnly = false;
    // The output is a stream (standard output): written and checksummed on
    // the way, as it cannot be read back.
    bool toStream = false;
    // A failed check is not reported, and the output keeps its partial
    // name: the join tries the password's other form first. The walk then
    // sets mismatchHeld.
    bool holdMismatch = false;
    bool mismatchHeld = false;
};

// Piece `index` of the set `files` reads.
std::optional<std::string> PieceNameOf(const JoinFiles& files, int index);

// What the loop leaves to the program walking the set: how pieces are named,
// paced and reported, how errors are shown, and how the walk ends.
class IPieceWalk {
public:
    virtual ~IPieceWalk() = default;
    // False once the user stopped the job.
    virtual bool Running() const = 0;
    // The name of piece `index` (1, 2, ...); none when it would be too long.
    virtual std::optional<std::string> PieceName(int index) const = 0;
    // After each chunk is read, before it is decoded: piece `index`, `pieceBytes`
    // of it taken so far, `setBytes` read of the whole set (packed bytes when
    // compressed), `written` bytes of the output before this chunk.
    virtual void ChunkRead(int index, uint64_t pieceBytes, uint64_t setBytes, uint64_t written) = 0;
    // After each chunk is written, with the bytes of the output so far.
    virtual void ChunkWritten(uint64_t written) = 0;
    virtual void PauseAfterBlowfishChunk() = 0;
    // Reports a failure (piece and output are closed) and returns `outcome`.
    virtual JobOutcome Fail(const std::string& text, JobOutcome outcome) = 0;
    // The stream is rebuilt, or the walk was stopped: closes the files and
    // runs the end steps. `crc` is the running CRC-32 of what a verification
    // rebuilt.
    virtual JobOutcome End(uint32_t crc) = 0;
};

// The loop: every piece in turn, chunk by chunk, trimmed to the recorded size.
JobOutcome WalkPieces(IPieceWalk& walk, IPrompter& prompter, const FileInfoRecord& record, uint32_t bufferBytes,
                      StreamDecoder& decoder, JoinFiles& files);

// The join's (or the verification's) walk and end steps.
JobOutcome RunPieceLoop(JoinContext& context, const FileInfoRecord& record, const BufferAndRate& buffer,
                        StreamDecoder& decoder, JoinFiles& files);
