// The piece loop every join walks (the join's, the verification's and the
// self-joining program's): the pieces in order, asked for when missing, each
// chunk decoded and written; and the join's own walk over it: progress,
// pauses, its end steps and the deletion of the pieces it read.
#include "engine/join/join_run.h"

#include <algorithm>
#include <vector>

#include "common/crc32.h"
#include "common/paths.h"
#include "common/piece_names.h"
#include "engine/job_report.h"
#include "engine/join/join_end.h"
#include "engine/join/wait_for_piece.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/join/read_ahead.h"
#include "engine/throttle.h"
#include "platform/file_identity.h"

namespace {

// How the copy of one piece ended.
enum class PieceEnd { Exhausted, Complete, Stopped, Damaged, ReadFailed, WriteFailed };

class PieceLoop {
public:
    PieceLoop(IPieceWalk& walk, IPrompter& prompter, const FileInfoRecord& record, uint32_t bufferBytes,
              StreamDecoder& decoder, JoinFiles& files)
        : m_walk(walk),
          m_prompter(prompter),
          m_record(record),
          m_bufferBytes(bufferBytes),
          m_decoder(decoder),
          m_files(files),
          m_pieceLimit(files.firstPieceBytes) {
        const StreamFormat format = StreamFormatOf(record);
        // Raw bytes need no trip through our buffer.
        m_strong = format.OwnChunks();
        m_direct = !files.verifyOnly && !files.toStream && !format.compressed && !format.cipher;
        m_pauseAfterChunk = format.cipher && format.cipher->PausesAfterChunk();
    }

    JobOutcome Run();

private:
    bool Running() const { return m_walk.Running(); }
    bool Checking() const { return m_files.partial && m_files.partial->Checking(); }
    // A strong set ends with its end chunk, which binds the recorded size:
    // a size read from the record alone would let a cut set pass as whole.
    bool Rebuilt() const { return m_strong ? m_endOfSet : m_written == m_record.originalSize; }
    PieceEnd EndOfStrongSet();
    PieceEnd CopyPiece() { return m_direct ? CopyDirect() : CopyDecoded(); }
    PieceEnd CopyDecoded();
    PieceEnd CopyDirect();
    bool WriteTrimmed(const uint8_t* data, uint32_t length);
    void Account(uint64_t chunkLength, uint64_t consumed);
    JobOutcome Fail(const std::string& text, JobOutcome outcome);
    JobOutcome Damaged();
    JobOutcome EndSteps() { return m_walk.End(m_crc); }

    IPieceWalk& m_walk;
    IPrompter& m_prompter;
    const FileInfoRecord& m_record;
    const uint32_t m_bufferBytes;
    StreamDecoder& m_decoder;
    JoinFiles& m_files;
    bool m_direct = false;
    bool m_pauseAfterChunk = false;
    bool m_strong = false;
    bool m_endOfSet = false;
    uint64_t m_written = 0;
    uint64_t m_read = 0;
    int m_pieceCounter = 0;
    std::string m_pieceName;       // the piece being read
    uint64_t m_pieceLimit;         // its bytes that belong to the stream
    uint64_t m_pieceRead = 0;      // of them, taken so far
    uint64_t m_chunkOffset = 0;    // where its current chunk starts
    uint32_t m_crc = 0xFFFFFFFFu;  // of the bytes rebuilt, when verifying
    PieceReadAhead m_readAhead;
};

// Plain sets are copied in chunks this large (whole buffers), whatever the
// buffer: fewer, longer calls keep a cold disk streaming. The pacing and the
// progress still count each buffer.
constexpr uint64_t kDirectCopyBytes = uint64_t{8} << 20;

JobOutcome PieceLoop::Run() {
    if (m_record.originalSize == 0 && !m_strong) return EndSteps();

    m_pieceName = m_files.firstPiecePath;
    for (;;) {
        m_readAhead.Start(m_files.piece, m_walk.PieceName(m_pieceCounter + 1));
        switch (CopyPiece()) {
            case PieceEnd::Stopped: return EndSteps();
            case PieceEnd::Damaged: return Damaged();
            case PieceEnd::ReadFailed: return Fail(msg::kJoinReadFailed, JobOutcome::ReadFailed);
            case PieceEnd::WriteFailed: return Fail(msg::kJoinWriteFailed, JobOutcome::WriteFailed);
            case PieceEnd::Exhausted:
            case PieceEnd::Complete: break;
        }
        m_files.piece.Close();
        ++m_pieceCounter;
        m_pieceLimit = UINT64_MAX;
        m_pieceRead = 0;
        if (!Running() || Rebuilt()) return EndSteps();

        // The count in the record is not a limit: a short set asks for the
        // next index until the size is reached.
        const auto name = m_walk.PieceName(m_pieceCounter);
        if (!name) return Fail(msg::kJoinPieceNameTooLong, JobOutcome::RefusedInput);
        if (!WaitForPiece(*name, m_prompter)) {
            m_files.output.Close();
            return ShowAborted(m_prompter);
        }
        if (!m_files.piece.Open(*name, platform::OpenMode::Read))
            return Fail(PathMessage(msg::kJoinPieceNotOpenedFormat, *name), JobOutcome::ReadFailed);
        // The output may have been given a piece's name by a link made or
        // a disk inserted after it was created.
        ReadPiece piece{*name, {}};
        if (!platform::QueryFileIdentity(m_files.piece, piece.identity))
            return Fail(PathMessage(msg::kJoinPieceNotOpenedFormat, *name), JobOutcome::ReadFailed);
        if (piece.identity == m_files.outputIdentity) return Fail(msg::kJoinOutputIsPiece, JobOutcome::RefusedInput);
        m_files.read.push_back(piece);
        m_pieceName = *name;
    }
}

void PieceLoop::Account(uint64_t chunkLength, uint64_t consumed) {
    m_read += chunkLength;
    m_pieceRead += consumed;
    m_walk.ChunkRead(m_pieceCounter, m_pieceRead, m_read, m_written);
}

PieceEnd PieceLoop::CopyDecoded() {
    if (!Running()) return PieceEnd::Stopped;
    // Nothing of this piece is read yet: the stream starts here.
    m_chunkOffset = 0;
    m_files.piece.QueryPosition(m_chunkOffset);
    const uint64_t start = m_chunkOffset;
    ChunkStatus status = m_decoder.ReadChunk(m_files.piece, m_pieceLimit);
    while (status == ChunkStatus::Data) {
        m_readAhead.Advance(start + m_pieceRead);
        if (!Running()) return PieceEnd::Stopped;
        Account(m_decoder.ChunkLength(), m_decoder.Consumed());
        if (!m_decoder.Decode()) return PieceEnd::Damaged;
        if (m_pauseAfterChunk) m_walk.PauseAfterBlowfishChunk();
        // A strong set is never trimmed: more than the recorded size is damage.
        if (m_strong && m_decoder.Length() > m_record.originalSize - m_written) return PieceEnd::Damaged;
        if (!WriteTrimmed(m_decoder.Data(), m_decoder.Length())) return PieceEnd::WriteFailed;
        m_walk.ChunkWritten(m_written);
        if (m_strong && m_decoder.EndOfSet()) return EndOfStrongSet();
        if (!m_strong && m_written == m_record.originalSize) return PieceEnd::Complete;
        m_chunkOffset += m_decoder.Consumed();
        if (m_pieceRead >= m_pieceLimit) return PieceEnd::Exhausted;
        status = m_decoder.ReadChunk(m_files.piece, m_pieceLimit - m_pieceRead);
    }
    if (status == ChunkStatus::Damaged) return PieceEnd::Damaged;
    if (status == ChunkStatus::ReadFailed) return PieceEnd::ReadFailed;
    return PieceEnd::Exhausted;
}

// Plain sets: the kernel copies each chunk; the stop check, the pacing,
// the progress report and the trimming happen per chunk as for any set.
PieceEnd PieceLoop::CopyDirect() {
    for (;;) {
        if (!Running()) return PieceEnd::Stopped;
        const uint64_t want = std::min<uint64_t>(m_record.originalSize - m_written, m_pieceLimit - m_pieceRead);
        if (want == 0) return PieceEnd::Exhausted;
        if (Checking()) {
            // The bytes to compare pass through our buffer.
            const size_t got = m_files.piece.Read(m_decoder.Scratch(),
                                                  static_cast<size_t>(std::min<uint64_t>(want, m_bufferBytes)));
            if (m_files.piece.ReadFailed()) return PieceEnd::ReadFailed;
            if (got == 0) return PieceEnd::Exhausted;
            Account(got, got);
            if (!WriteTrimmed(m_decoder.Scratch(), static_cast<uint32_t>(got))) return PieceEnd::WriteFailed;
            m_walk.ChunkWritten(m_written);
            if (m_written == m_record.originalSize) return PieceEnd::Complete;
            continue;
        }
        const uint64_t chunk =
            std::min<uint64_t>(want, std::max<uint64_t>(kDirectCopyBytes / m_bufferBytes, 1) * m_bufferBytes);
        uint64_t position = 0;
        if (m_files.piece.QueryPosition(position)) m_readAhead.Advance(position);
        bool writeOk = true;
        // Where the OS cannot copy in the kernel, the chunks pass through
        // the decoder's buffer.
        const uint64_t copied = platform::CopyRange(m_files.piece, m_files.output, chunk, writeOk, m_decoder.Scratch(),
                                                    m_decoder.ScratchBytes());
        if (!writeOk) return PieceEnd::WriteFailed;
        if (m_files.piece.ReadFailed()) return PieceEnd::ReadFailed;
        if (copied == 0) return PieceEnd::Exhausted;
        // Counted buffer by buffer, as if read so.
        for (uint64_t counted = 0; counted < copied;) {
            const uint64_t step = std::min<uint64_t>(m_bufferBytes, copied - counted);
            Account(step, step);
            m_written += step;
            counted += step;
            m_walk.ChunkWritten(m_written);
        }
        if (m_written == m_record.originalSize) return PieceEnd::Complete;
    }
}

// The end chunk opened: the size it binds is what was written, and nothing
// follows it in the piece.
PieceEnd PieceLoop::EndOfStrongSet() {
    m_endOfSet = true;
    if (m_written != m_record.originalSize) return PieceEnd::Damaged;
    m_chunkOffset += m_decoder.Consumed();
    if (m_pieceRead >= m_pieceLimit) return PieceEnd::Complete;
    switch (m_decoder.ReadChunk(m_files.piece, m_pieceLimit - m_pieceRead)) {
        case ChunkStatus::End: return PieceEnd::Complete;
        case ChunkStatus::ReadFailed: return PieceEnd::ReadFailed;
        default: return PieceEnd::Damaged;
    }
}

bool PieceLoop::WriteTrimmed(const uint8_t* data, uint32_t length) {
    // Blowfish pads the stream to whole blocks; the size in the record ends it.
    const uint64_t left = m_record.originalSize - m_written;
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, left));
    if (Checking()) {
        // What a resumed output already holds is not written again.
        size_t same = 0;
        if (!m_files.partial->Compare(data, count, same)) return false;
        m_written += same;
        data += same;
        count -= static_cast<uint32_t>(same);
    }
    // Only a recorded checksum is compared at the end.
    if ((m_files.verifyOnly || m_files.toStream) && m_record.crcEnabled) m_crc = Crc32Update(m_crc, data, count);
    if (!m_files.verifyOnly && count > 0 && !m_files.output.Write(data, count)) return false;
    m_written += count;
    return true;
}

JobOutcome PieceLoop::Fail(const std::string& text, JobOutcome outcome) {
    m_files.piece.Close();
    m_files.output.Close();
    return m_walk.Fail(text, outcome);
}

// The join says the set is damaged; a verification, and the join of a
// strong set (whose every chunk is checked), also say where. A strong
// chunk that fails its authentication is the verification's own verdict.
JobOutcome PieceLoop::Damaged() {
    if (!m_files.verifyOnly && !m_strong) return Fail(msg::kJoinDamaged, JobOutcome::DamagedSet);
    const JobOutcome outcome = m_files.verifyOnly && m_strong ? JobOutcome::VerifyFailed : JobOutcome::DamagedSet;
    return Fail(DamagedAtMessage(m_pieceName, m_chunkOffset), outcome);
}

// The join's and the verification's walk: pieces named after the first,
// the transfer-rate throttle, the progress bar, the end steps.
class JoinWalk : public IPieceWalk {
public:
    JoinWalk(JoinContext& context, const FileInfoRecord& record, const BufferAndRate& buffer, JoinFiles& files)
        : m_context(context), m_record(record), m_files(files), m_throttle(buffer.bufferBytes, buffer.rate, context.sleep) {
        PrepareProgress(m_context.progress, m_progress, m_record.originalSize);
        m_progress.startTime = platform::NowSeconds();
        m_progress.lastSecondShown = 1;
    }

    bool Running() const override { return m_context.page.Job().Running(); }
    std::optional<std::string> PieceName(int index) const override {
        return PieceNameOf(m_files, index);
    }
    void ChunkRead(int, uint64_t, uint64_t setBytes, uint64_t written) override {
        m_throttle.Account(setBytes);
        // Reported before the chunk is counted, as the bar always trails the disk.
        ReportProgress(m_context.progress, m_progress, written, m_record.originalSize);
    }
    void ChunkWritten(uint64_t written) override {
        // The disk starts on the output while the join goes on, so that the
        // sync at the end has little left to wait for.
        if (!m_files.verifyOnly && !m_files.toStream && written >= m_writeBackMark + kWriteBackStep) {
            m_files.output.StartWriteBack(m_writeBackMark);
            m_writeBackMark = written;
        }
    }
    void PauseAfterBlowfishChunk() override { m_throttle.PauseAfterBlowfishChunk(); }
    JobOutcome Fail(const std::string& text, JobOutcome outcome) override {
        return ShowJobError(m_context.prompter, text, outcome);
    }
    JobOutcome End(uint32_t crc) override { return m_files.verifyOnly ? VerifyEndSteps(crc) : EndSteps(crc); }

private:
    JobOutcome EndSteps(uint32_t crc);
    bool HoldMismatch() {
        m_files.mismatchHeld = m_files.holdMismatch;
        return m_files.holdMismatch;
    }
    JobOutcome VerifyEndSteps(uint32_t crc);
    bool DeletePieces();

    JoinContext& m_context;
    const FileInfoRecord& m_record;
    JoinFiles& m_files;
    Throttle m_throttle;
    ProgressState m_progress;
    static constexpr uint64_t kWriteBackStep = uint64_t{64} << 20;
    uint64_t m_writeBackMark = 0;
};

// A verification ends with the checksum of what it rebuilt; it has no
// file to read back and nothing to delete.
JobOutcome JoinWalk::VerifyEndSteps(uint32_t crc) {
    m_files.piece.Close();
    if (!Running()) return JobOutcome::Stopped;
    ReportProgress(m_context.progress, m_progress, m_record.originalSize, m_record.originalSize);
    // A strong set's chunks were each authenticated; its recorded checksum
    // is there for older readers only.
    const Cipher* cipher = CipherOf(m_record);
    if (cipher && cipher->Authenticates()) {
        m_context.prompter.Message(msg::kSetVerified, msg::kSuccess, kStyleOk | kIconInformation);
        return JobOutcome::Succeeded;
    }
    if (!m_record.crcEnabled) {
        m_context.prompter.Message(msg::kVerifyNoChecksum, msg::kWarning, kStyleOk | kIconWarning);
        return JobOutcome::NotVerified;
    }
    if ((crc ^ 0xFFFFFFFFu) != m_record.originalCrc) {
        if (HoldMismatch()) return JobOutcome::VerifyFailed;
        m_context.prompter.Message(m_record.encrypted ? msg::kJoinFailedEncrypted : msg::kJoinFailedPlain,
                                   msg::kFailure, kStyleOk | kIconError);
        return JobOutcome::VerifyFailed;
    }
    m_context.prompter.Message(msg::kSetVerified, msg::kSuccess, kStyleOk | kIconInformation);
    return JobOutcome::Succeeded;
}

JobOutcome JoinWalk::EndSteps(uint32_t crc) {
    m_files.piece.Close();
    if (!Running()) {
        // Left as it is, under its partial name, for a join to resume.
        m_files.output.Close();
        return JobOutcome::Stopped;
    }
    JoinEndSteps steps;
    steps.onDisk = [this] {
        ReportProgress(m_context.progress, m_progress, m_record.originalSize, m_record.originalSize);
    };
    steps.verifying = [this] { m_context.progress.SetStatus(msg::kStatusVerifying); };
    steps.verified = [this] { m_context.progress.SetStatus(msg::kStatusComplete); };
    steps.running = &m_context.page.Job().RunningFlag();
    steps.events = m_context.fileEvents;
    // Never over a piece that was read: a name may have been given to one
    // since the join began.
    std::vector<platform::FileIdentity> read;
    for (const ReadPiece& piece : m_files.read) read.push_back(piece.identity);
    const JoinEnd end = FinishJoinOutput(m_files, m_record, crc, read, steps);
    if (end.outcome == JobOutcome::Stopped || m_files.mismatchHeld) return end.outcome;
    if (end.outcome != JobOutcome::Succeeded) return ShowJobError(m_context.prompter, end.refusal, end.outcome);
    if (!end.matches) {
        std::string failure = m_record.encrypted ? msg::kJoinFailedEncrypted : msg::kJoinFailedPlain;
        if (end.keptAsPartial) failure += "\n" + PathMessage(msg::kJoinFailedKeptFormat, m_files.partialPath);
        m_context.prompter.Message(failure, msg::kFailure, kStyleOk | kIconError);
        return JobOutcome::VerifyFailed;
    }
    // Read only now: the box may change while the job runs. What reads a
    // stream may still fail, so its pieces stay.
    if (!m_files.toStream && m_context.options.DeletePiecesAfterJoin() && !DeletePieces())
        return JobOutcome::Stopped;
    m_context.prompter.Message(msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation);
    return JobOutcome::Succeeded;
}

// Only the files this join read, and only while their names still lead to
// them: a name the record merely claims, or one that now names another
// file, is left alone. A stop ends it (false).
bool JoinWalk::DeletePieces() {
    for (const ReadPiece& piece : m_files.read) {
        if (!Running()) return false;
        platform::FileIdentity now;
        // A piece already gone is no error.
        if (platform::QueryFileIdentity(piece.path, now) && now == piece.identity)
            platform::RemoveFile(piece.path, m_context.fileEvents);
    }
    // The empty piece a split leaves after an exact fit was never read, and
    // holds nothing: it goes too, but nothing with a byte in it. It stands
    // past the recorded count (the count is of pieces with bytes).
    for (int32_t i = static_cast<int32_t>(m_files.read.size()); i <= m_record.pieceCount; ++i) {
        if (!Running()) return false;
        const auto name = PieceNameOf(m_files, i);
        uint64_t size = 0;
        if (!name || platform::QueryFileKind(*name, false) != platform::FileKind::Regular ||
            !platform::FindFileSize(*name, size) || size != 0) {
            break;
        }
        platform::RemoveFile(*name, m_context.fileEvents);
    }
    return true;
}

}  // namespace

std::optional<std::string> PieceNameOf(const JoinFiles& files, int index) {
    return files.pieceName ? files.pieceName(index) : DerivePieceName(files.firstPiecePath, index);
}

JobOutcome WalkPieces(IPieceWalk& walk, IPrompter& prompter, const FileInfoRecord& record, uint32_t bufferBytes,
                      StreamDecoder& decoder, JoinFiles& files) {
    PieceLoop loop(walk, prompter, record, bufferBytes, decoder, files);
    return loop.Run();
}

JobOutcome RunPieceLoop(JoinContext& context, const FileInfoRecord& record, const BufferAndRate& buffer,
                        StreamDecoder& decoder, JoinFiles& files) {
    JoinWalk walk(context, record, buffer, files);
    return WalkPieces(walk, context.prompter, record, buffer.bufferBytes, decoder, files);
}
