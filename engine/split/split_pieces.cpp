#include "engine/split/split_pieces.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/lzo_block.h"
#include "common/piece_names.h"
#include "engine/destination.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "engine/split/split_buffers.h"
#include "platform/file_identity.h"

PieceWriter::PieceWriter(const SplitPlan& plan, FileInfoRecord& record, IPrompter& prompter, WrittenFiles& written,
                         platform::IFileEvents* events)
    : m_plan(plan), m_record(record), m_prompter(prompter), m_files(written) {
    m_piece.ReportTo(events);
}

PieceStep PieceWriter::Fail(const char* text, PieceStep step) {
    ShowJobError(m_prompter, text);
    return step;
}

PieceStep PieceWriter::Abort() {
    ShowAborted(m_prompter);
    return PieceStep::Declined;
}

PieceStep PieceWriter::Put(const uint8_t* data, size_t n) {
    if (n != 0 && !m_piece.Write(data, n)) return Fail(msg::kWriteFailed);
    return PieceStep::Ok;
}

PieceStep PieceWriter::PutCopy(platform::File& source, uint64_t n, uint64_t& copied, uint8_t* scratch,
                               size_t scratchBytes) {
    bool writeOk = true;
    copied = n == 0 ? 0 : platform::CopyRange(source, m_piece, n, writeOk, scratch, scratchBytes);
    if (!writeOk) return Fail(msg::kWriteFailed);
    return PieceStep::Ok;
}

// Creates a piece; never through a link, never over the source.
PieceStep PieceWriter::CreatePiece(const std::string& name) {
    std::vector<platform::FileIdentity> keep;
    if (m_plan.sourceExists) keep.push_back(m_plan.sourceIdentity);
    switch (platform::OpenForOverwrite(m_piece, name, keep)) {
        case platform::OverwriteResult::Opened: {
            platform::FileIdentity identity;
            if (!platform::QueryFileIdentity(m_piece, identity)) {
                m_piece.Close();
                return Fail(msg::kPieceNotCreated);
            }
            m_files.AddFile(name, identity);
            return PieceStep::Ok;
        }
        case platform::OverwriteResult::Protected: return Fail(msg::kPieceIsSource, PieceStep::Refused);
        case platform::OverwriteResult::IsLink: return Fail(msg::kPieceIsLink, PieceStep::Refused);
        default: return Fail(msg::kPieceNotCreated);
    }
}

PieceStep PieceWriter::OpenFirstPiece() {
    std::optional<std::string> name =
        m_plan.selfJoining ? std::optional<std::string>(m_plan.exePath) : BuildPieceName(m_plan.basePath, 0, false);
    if (!name) return Fail(msg::kPieceNameTooLong, PieceStep::Refused);
    if (!CheckPieceSpace(*name, 0, SpaceTotal(), m_plan.pieceSize, m_prompter)) return Abort();
    // The executable already holds the stub; its record comes when it closes.
    if (m_plan.selfJoining) {
        if (!m_piece.Open(*name, platform::OpenMode::Append)) return Fail(msg::kPieceNotCreated);
    } else {
        PieceStep created = CreatePiece(*name);
        if (created != PieceStep::Ok) return created;
    }
    if (!m_plan.selfJoining && !SerializeFileInfo(&m_piece, std::string(), m_record, true)) {
        return Fail(msg::kWriteFailed);
    }
    m_index = 0;
    m_capacity = m_plan.pieceSize - m_plan.stubSize;
    m_written = 0;
    return PieceStep::Ok;
}

// Closes the current piece; the executable gets its record right after.
// A first piece whose record is complete only at the end stays open for
// it instead.
PieceStep PieceWriter::ClosePiece() {
    if (m_index > 0 || (!m_plan.selfJoining && !m_plan.RecordCompletedAtEnd())) {
        if (!m_piece.Flush() || !CloseBehind()) return Fail(msg::kWriteFailed);
        return PieceStep::Ok;
    }
    // The disk starts on this piece while the next one is written; the
    // sync at the end then has little left to wait for.
    m_piece.StartWriteBack();
    if (m_plan.RecordCompletedAtEnd() && m_index == 0) {
        if (!m_piece.Flush()) return Fail(msg::kWriteFailed);
        m_first = std::move(m_piece);
        return PieceStep::Ok;
    }
    if (!m_piece.Close()) return Fail(msg::kWriteFailed);
    if (m_plan.selfJoining && m_index == 0 && !m_recordWritten) {
        if (!SerializeFileInfo(nullptr, m_plan.exePath, m_record, true)) return Fail(msg::kWriteFailed);
        m_recordWritten = true;
    }
    return PieceStep::Ok;
}

bool PieceWriter::CloseBehind() {
    if (!m_closer) m_closer = std::make_unique<WorkerPool>(1);
    // Shared: a task is copied into the pool's queue.
    auto piece = std::make_shared<platform::File>(std::move(m_piece));
    m_closing.push_back(m_closer->Submit([piece] {
        piece->StartWriteBack();
        return piece->Close();
    }));
    // Closed in order; a piece written faster than the disk takes it waits here.
    while (m_closing.size() > 2) {
        if (!m_closing.front().Get()) m_closeFailed = true;
        m_closing.pop_front();
    }
    return !m_closeFailed;
}

bool PieceWriter::ClosedBehind() {
    while (!m_closing.empty()) {
        if (!m_closing.front().Get()) m_closeFailed = true;
        m_closing.pop_front();
    }
    return !m_closeFailed;
}

PieceStep PieceWriter::ChangePiece() {
    PieceStep closed = ClosePiece();
    if (closed != PieceStep::Ok) return closed;
    if (m_index == INT32_MAX) return Fail(msg::kTooManyPieces, PieceStep::Refused);
    ++m_index;
    std::optional<std::string> name = BuildPieceName(m_plan.basePath, m_index, m_plan.selfJoining);
    if (!name) return Fail(msg::kPieceNameTooLong, PieceStep::Refused);
    if (!CheckPieceSpace(*name, m_index, SpaceTotal(), m_plan.pieceSize, m_prompter)) return Abort();
    PieceStep created = CreatePiece(*name);
    if (created != PieceStep::Ok) return created;
    m_capacity = m_plan.pieceSize;
    m_written = 0;
    return PieceStep::Ok;
}

PieceStep PieceWriter::WriteStream(const uint8_t* data, size_t n) {
    const uint64_t room = Room();
    if (n < room) {
        m_written += n;
        return Put(data, n);
    }
    // Fill this piece exactly; the rest opens the next one (when the stream
    // ends right here, that next piece stays empty).
    const size_t first = static_cast<size_t>(room);
    PieceStep step = Put(data, first);
    if (step == PieceStep::Ok) step = ChangePiece();
    if (step != PieceStep::Ok) return step;
    m_written = n - first;
    return Put(data + first, n - first);
}

PieceStep PieceWriter::CopyStream(platform::File& source, uint64_t n, uint64_t& copied, uint8_t* scratch,
                                  size_t scratchBytes) {
    copied = 0;
    const uint64_t room = Room();
    if (n < room) {
        PieceStep step = PutCopy(source, n, copied, scratch, scratchBytes);
        m_written += copied;
        return step;
    }
    // As in WriteStream: this piece filled exactly, the rest into the next.
    PieceStep step = PutCopy(source, room, copied, scratch, scratchBytes);
    m_written += copied;
    if (step != PieceStep::Ok || copied < room) return step;
    step = ChangePiece();
    if (step != PieceStep::Ok) return step;
    uint64_t rest = 0;
    step = PutCopy(source, n - room, rest, scratch, scratchBytes);
    m_written = rest;
    copied += rest;
    return step;
}

PieceStep PieceWriter::WriteBlock(uint8_t* block, uint32_t packedLength, uint32_t unpackedLength) {
    if (packedLength >= Room()) {
        PieceStep step = ChangePiece();
        if (step != PieceStep::Ok) return step;
    }
    StoreLe32(block, packedLength);
    StoreLe32(block + 4, unpackedLength);
    // Only the packed bytes count towards the piece size.
    m_written += packedLength;
    return Put(block, kBlockHeaderRoom + packedLength);
}

PieceStep PieceWriter::WriteUnit(const uint8_t* data, size_t n) {
    // A piece smaller than a chunk still takes one.
    if (n > Room() && m_written > 0) {
        PieceStep step = ChangePiece();
        if (step != PieceStep::Ok) return step;
    }
    m_written += n;
    return Put(data, n);
}

PieceStep PieceWriter::Finish() {
    const PieceStep closed = ClosePiece();
    if (!ClosedBehind() && closed == PieceStep::Ok) return Fail(msg::kWriteFailed);
    return closed;
}

PieceStep PieceWriter::CompleteRecord() {
    // The executable was opened to append: its record goes behind its
    // share of the stream, as it would have when the piece was closed.
    const bool placed = m_plan.selfJoining || m_first.Seek(0);
    if (!placed || !SerializeFileInfo(&m_first, std::string(), m_record, true) || !m_first.Close())
        return Fail(msg::kWriteFailed);
    return PieceStep::Ok;
}
