// The split job: set-up from the pages, the CRC pass where one is needed,
// the stub of a self-joining set, the copy loop and its end.
#include "engine/split_job.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/ciphers.h"
#include "common/crc32.h"
#include "common/file_info.h"
#include "common/text_rule.h"
#include "common/paths.h"
#include "common/piece_names.h"
#include "common/strong_cipher.h"
#include "engine/destination.h"
#include "engine/job_entry.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/recovery/recovery_percent.h"
#include "engine/recovery/recovery_write.h"
#include "engine/settings.h"
#include "engine/split/split_buffers.h"
#include "engine/split/split_pieces.h"
#include "engine/split/split_plan.h"
#include "engine/split/range_checksum.h"
#include "engine/split/split_source.h"
#include "engine/split/stream_seal.h"
#include "engine/throttle.h"
#include "engine/worker_pool.h"
#include "engine/written_files.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

namespace {

JobOutcome OutcomeOf(PieceStep step) {
    switch (step) {
    case PieceStep::Ok: return JobOutcome::Succeeded;
    case PieceStep::Declined: return JobOutcome::Declined;
    case PieceStep::Refused: return JobOutcome::RefusedInput;
    case PieceStep::ReadFailed: return JobOutcome::ReadFailed;
    case PieceStep::WriteFailed: break;
    }
    return JobOutcome::WriteFailed;
}

// A folder the check makes is a new name in its parent.
JobOutcome PrepareDestination(SplitContext& c, SplitPlan& plan, WrittenFiles& written) {
    std::vector<std::string> made;
    const JobOutcome outcome = DestinationOutcome(CheckDestinationFolder(c.prompter, plan.folder, &made));
    for (const std::string& folder : made) written.AddFolder(paths::FolderOrCurrent(folder));
    return outcome;
}

// The whole-file CRC before the copy, where it cannot be made during it,
// stopped early by the page's Stop like the copy. Read by a few threads at
// once: one alone reads a cached file far slower than the memory could
// deliver it.
unsigned long ChecksumSource(SplitContext& c, const SplitPlan& plan, uint32_t& crc) {
    crc = 0;
    if (plan.sourceSize == 0 || !plan.crcEnabled || plan.crcDuringCopy) return 0;
    c.progress.SetStatus(msg::kStatusInitializing);
    CCrcChecker checker;
    checker.SetRunningFlag(&c.page.Job().RunningFlag());
    return checker.ChecksumFileParallel(plan.source, crc, kCrcReadThreads);
}

bool FillRecord(SplitContext& c, const SplitPlan& plan, uint32_t crc, FileInfoRecord& record) {
    record.encrypted = plan.encrypt ? 1 : 0;
    SetFixedText(record.baseName, StoredText(plan.recordBaseName));
    SetRecordSignature(record);
    record.originalSize = plan.sourceSize;
    // A stream's record is completed when it ends; until then no join
    // takes the set (a stopped one stays so).
    record.pieceCount = plan.fromStream ? 0 : plan.pieceCount;
    record.originalCrc = crc;
    // The cipher the copy applies, whatever the Options page offers: a set
    // recorded as Blowfish but XORed could never be joined.
    // A set that is not encrypted records the simple one, as always.
    record.cipherKind = plan.encrypt ? plan.cipher->Kind() : kCipherXor;
    SetFixedText(record.originalName, StoredText(plan.recordedName));
    record.dataStart = 0;
    record.crcEnabled = plan.crcEnabled ? 1 : 0;
    // A checksum that an older reader checks and fails.
    if (plan.encrypt && plan.cipher->Authenticates()) {
        record.crcEnabled = 1;
        record.originalCrc = strong::DecoyChecksum();
    }
    record.compressed = plan.compress ? 1 : 0;
    record.reservedByte = 0;
    if (plan.selfJoining && !ApplySfxSettings(record, c.sfx)) {
        ShowJobError(c.prompter, msg::kExtractPathTooLong);
        return false;
    }
    // Said now rather than when the record cannot be written at the end.
    for (const CountedText* text : {&record.licenseTitle, &record.licenseText, &record.commentTitle,
                                    &record.commentText, &record.autorunCommand}) {
        if (text->length > kMaxRecordTextBytes) {
            ShowJobError(c.prompter, msg::kSfxTextTooLong);
            return false;
        }
    }
    return true;
}

// The executable piece starts as the stub image.
JobOutcome WriteStub(SplitContext& c, const SplitPlan& plan, FileInfoRecord& record, WrittenFiles& files) {
    bool written = false;
    WriteSfxStub(plan.exePath, c.stub, written);
    if (!written || !files.AddFile(plan.exePath)) {
        bool created = platform::QueryPathKind(plan.exePath) == platform::PathKind::File;
        return ShowJobError(c.prompter, created ? msg::kWriteFailed : msg::kPieceNotCreated,
                            JobOutcome::WriteFailed);
    }
    ReplaceStubIcon(plan.exePath, c.sfx);
    record.dataStart = GetFileSizeByName(plan.exePath);
    return JobOutcome::Succeeded;
}

// The file opened is the one planned by, with the size planned.
bool IsPlannedSource(platform::File& source, const SplitPlan& plan) {
    platform::FileIdentity identity;
    uint64_t size = 0;
    return plan.sourceExists && platform::QueryFileKind(source) == platform::FileKind::Regular &&
           platform::QueryFileIdentity(source, identity) && identity == plan.sourceIdentity &&
           source.QuerySize(size) && size == plan.sourceSize;
}

// Only the file that was split: the name may have been given to another
// file meanwhile.
void DeleteSource(const SplitPlan& plan, platform::IFileEvents* events) {
    platform::FileIdentity identity;
    if (platform::QueryFileIdentity(plan.source, identity) && identity == plan.sourceIdentity) {
        platform::RemoveFile(plan.source, events);
    }
}

// Every piece of the finished set, first piece first.
std::vector<std::string> PiecesWritten(const SplitPlan& plan, int32_t lastIndex) {
    std::vector<std::string> pieces;
    for (int32_t k = 0; k <= lastIndex; ++k) {
        if (k == 0 && plan.selfJoining) {
            pieces.push_back(plan.exePath);
        } else if (std::optional<std::string> name = BuildPieceName(plan.basePath, k, plan.selfJoining)) {
            pieces.push_back(*name);
        }
    }
    return pieces;
}

class CopyLoop {
public:
    // `beforeEnd` runs once the source is read, before the last piece
    // closes: the record's final numbers, the strong cipher's end chunk.
    CopyLoop(SplitContext& c, const SplitPlan& plan, SplitBuffers& buffers, platform::File& source,
             PieceWriter& writer, unsigned workers, CipherKey* key,
             std::function<PieceStep(const CopyLoop&)> beforeEnd)
        : m_c(c), m_plan(plan), m_buffers(buffers), m_source(source), m_writer(writer), m_workers(workers),
          m_key(key), m_seal(key ? key->Chunks() : nullptr), m_beforeEnd(std::move(beforeEnd)), m_throttle(plan.bufferBytes, plan.rate, c.sleep) {}

    JobOutcome Run() {
        if (m_plan.fromStream) {
            PrepareStreamProgress(m_c.progress, m_progress);
        } else {
            PrepareProgress(m_c.progress, m_progress, m_plan.sourceSize);
        }
        const JobOutcome copied = CopiesInKernel() ? CopyInKernel() : CopyThroughBuffers();
        if (copied != JobOutcome::Succeeded) return copied;
        PieceStep ended = m_beforeEnd(*this);
        if (ended != PieceStep::Ok) return OutcomeOf(ended);
        PieceStep closed = m_writer.Finish();
        if (closed != PieceStep::Ok) return OutcomeOf(closed);
        return JobOutcome::Succeeded;
    }

    void ShowComplete() {
        const uint64_t total = m_plan.fromStream ? m_done : m_plan.sourceSize;
        if (m_plan.fromStream) PrepareProgress(m_c.progress, m_progress, total);
        ReportProgress(m_c.progress, m_progress, total, total);
    }
    // The checksum made during the copy, once Run() has succeeded.
    uint32_t Crc() const { return m_crc; }
    // A stream's length, once it has ended.
    uint64_t StreamLength() const { return m_done; }
    // The chunks the strong cipher sealed, once the source is read.
    uint64_t ChunksSealed() const { return m_chunks; }

private:
    // A plain file's bytes need not pass through our buffers.
    bool CopiesInKernel() const {
        return platform::kCopiesInKernel && !m_plan.fromStream && !m_plan.compress && !m_seal && !m_plan.encrypt;
    }

    void Counted(size_t n) {
        m_done += n;
        m_throttle.Account(m_done);
        // "Complete" waits until the last piece is closed and whole.
        if (m_plan.fromStream) {
            ReportStreamProgress(m_c.progress, m_progress, m_done);
        } else if (m_done < m_plan.sourceSize) {
            ReportProgress(m_c.progress, m_progress, m_done, m_plan.sourceSize);
        }
    }

    JobOutcome CopyThroughBuffers() {
        const JobState& job = m_c.page.Job();
        // Reading the next buffers overlaps writing this one, and the
        // workers compress the blocks of the buffers read ahead.
        SplitSource stream(m_source, m_plan, m_buffers, m_workers, m_key);
        for (;;) {
            if (!job.Running()) return JobOutcome::Stopped;
            size_t n = 0;
            PieceStep step = NextBuffer(stream, n);
            if (step != PieceStep::Ok) return OutcomeOf(step);
            if (n == 0) break;
            Counted(n);
        }
        m_crc = stream.Crc();
        m_chunks = stream.ChunksSealed();
        return JobOutcome::Succeeded;
    }

    // A buffer's worth at a time, as if read so (the stop check, the pacing
    // and the progress as for any set); the checksum, when made during the
    // copy, comes from workers reading the same bytes on a handle of their own.
    JobOutcome CopyInKernel() {
        const JobState& job = m_c.page.Job();
        platform::File sums;
        std::unique_ptr<WorkerPool> pool;
        std::unique_ptr<RangeChecksum> checksum;
        if (m_plan.crcDuringCopy) {
            if (!sums.Open(m_plan.source, platform::OpenMode::Read)) return SourceFault(msg::kSourceReadFailed);
            if (!IsPlannedSource(sums, m_plan)) return SourceFault(msg::kSourceChanged);
            pool = std::make_unique<WorkerPool>(m_workers);
            checksum = std::make_unique<RangeChecksum>(sums, *pool);
        }
        for (;;) {
            if (!job.Running()) return JobOutcome::Stopped;
            const uint64_t want = std::min<uint64_t>(m_plan.sourceSize - m_done, m_plan.bufferBytes);
            if (want == 0) break;
            uint64_t copied = 0;
            const PieceStep step = m_writer.CopyStream(m_source, want, copied, m_buffers.Read(0), m_plan.readBytes);
            if (step != PieceStep::Ok) return OutcomeOf(step);
            if (copied < want) return SourceFault(m_source.ReadFailed() ? msg::kSourceReadFailed : msg::kSourceChanged);
            if (checksum) checksum->Add(m_done, copied);
            Counted(static_cast<size_t>(copied));
        }
        // Exactly the planned size: a byte more means the file has grown.
        uint8_t more = 0;
        const size_t beyond = m_source.Read(&more, 1);
        if (m_source.ReadFailed()) return SourceFault(msg::kSourceReadFailed);
        if (beyond != 0) return SourceFault(msg::kSourceChanged);
        if (checksum && !checksum->Finish(m_crc)) return SourceFault(msg::kSourceReadFailed);
        return JobOutcome::Succeeded;
    }

    JobOutcome SourceFault(const char* text) { return ShowJobError(m_c.prompter, text, JobOutcome::ReadFailed); }

    // One buffer of up to B source bytes into the pieces; n = 0 at the end
    // of the source.
    PieceStep NextBuffer(SplitSource& stream, size_t& n) {
        SourceReader::Buffer buffer = stream.Next();
        n = buffer.n;
        if (buffer.readFailed) {
            ShowJobError(m_c.prompter, msg::kSourceReadFailed);
            return PieceStep::ReadFailed;
        }
        // Exactly the planned size: a set cut from anything else would
        // rebuild other bytes than its record says. A stream ends where it
        // ends.
        const uint64_t left = m_plan.sourceSize - m_done;
        if (!m_plan.fromStream && (n > left || (n == 0 && left != 0))) {
            ShowJobError(m_c.prompter, msg::kSourceChanged);
            return PieceStep::ReadFailed;
        }
        if (n == 0) return PieceStep::Ok;
        return m_plan.compress || m_seal ? WriteBlocks(stream) : m_writer.WriteStream(buffer.data, n);
    }

    PieceStep WriteBlocks(SplitSource& stream) {
        if (m_seal) return WriteChunks(stream);
        for (size_t i = 0; i < stream.BlockCount(); ++i) {
            const SplitSource::Block block = stream.TakeBlock(i);
            PieceStep step = m_writer.WriteBlock(block.bytes, block.packedLength, block.unpackedLength);
            if (step != PieceStep::Ok) return step;
        }
        return PieceStep::Ok;
    }

    // A buffer's strong chunks lie end to end where they are full: those
    // that fit in the piece go out in one write, as a plain buffer does,
    // rather than one write each.
    PieceStep WriteChunks(SplitSource& stream) {
        const uint8_t* run = nullptr;
        size_t runBytes = 0;
        for (size_t i = 0; i < stream.BlockCount(); ++i) {
            const SplitSource::Block block = stream.TakeBlock(i);
            const bool joins = run && run + runBytes == block.bytes;
            if (joins && runBytes + block.packedLength <= m_writer.Room()) {
                runBytes += block.packedLength;
                continue;
            }
            if (run) {
                const PieceStep step = m_writer.WriteUnit(run, runBytes);
                if (step != PieceStep::Ok) return step;
            }
            run = block.bytes;
            runBytes = block.packedLength;
        }
        return run ? m_writer.WriteUnit(run, runBytes) : PieceStep::Ok;
    }

    SplitContext& m_c;
    const SplitPlan& m_plan;
    SplitBuffers& m_buffers;
    platform::File& m_source;
    PieceWriter& m_writer;
    const unsigned m_workers;
    CipherKey* m_key;
    const StreamSeal* m_seal;
    std::function<PieceStep(const CopyLoop&)> m_beforeEnd;
    Throttle m_throttle;
    ProgressState m_progress;
    uint64_t m_done = 0;
    uint32_t m_crc = 0;
    uint64_t m_chunks = 0;
};

// The numbers of a stream's set, known now that it has ended, as a split of
// a file of that length would have recorded them.
PieceStep CompleteStreamNumbers(SplitContext& c, const SplitPlan& plan, const CopyLoop& loop,
                                FileInfoRecord& record) {
    const uint64_t length = loop.StreamLength();
    const uint64_t count = std::max<uint64_t>(PieceCountForSize(length, plan.pieceSize), 1);
    if (count > INT32_MAX) {
        ShowJobError(c.prompter, msg::kTooManyPieces);
        return PieceStep::Refused;
    }
    record.originalSize = length;
    record.pieceCount = static_cast<int32_t>(count);
    return PieceStep::Ok;
}

// What the record learns only from the copy (a stream's numbers, already
// set by CompleteStreamNumbers, and a checksum made on the way), written
// into the first piece before anything is synced.
JobOutcome CompleteRecord(const SplitPlan& plan, const CopyLoop& loop, FileInfoRecord& record, PieceWriter& writer) {
    if (plan.crcDuringCopy) record.originalCrc = loop.Crc();
    return OutcomeOf(writer.CompleteRecord());
}

// The cipher's key (and a strong set's header), made before any piece: a
// split that cannot have the derivation's memory leaves nothing behind.
JobOutcome PrepareKey(SplitContext& c, const SplitPlan& plan, const FileInfoRecord& record,
                      std::unique_ptr<CipherKey>& key) {
    if (!plan.encrypt) return JobOutcome::Succeeded;
    if (plan.OwnChunks()) c.progress.SetStatus(msg::kStatusInitializing);
    key = plan.cipher->SplitKey(plan.password, record);
    return key ? JobOutcome::Succeeded : ShowJobError(c.prompter, msg::kSplitNoMemory, JobOutcome::Failed);
}

JobOutcome RunSplit(SplitContext& c, FileInfoRecord& record, WrittenFiles& written) {
    JobOutcome refusal = JobOutcome::RefusedInput;
    std::optional<SplitPlan> plan = ReadSplitPlan(c, refusal);
    if (!plan) return refusal;
    const std::optional<unsigned> recoveryPercent = ReadRecoveryPercent(c.options, c.prompter);
    if (!recoveryPercent) return JobOutcome::RefusedInput;
    // Before anything is written, so a refusal leaves nothing behind.
    const unsigned workers = WorkerCount(c.threads);
    const StreamLayout layout{plan->compress, plan->OwnChunks()};
    std::optional<SplitBuffers> buffers =
        AllocateSplitBuffers(plan->readBytes, layout, SplitSlots(plan->readBytes, layout, workers),
                             c.bufferLimitBytes);
    if (!buffers) return ShowJobError(c.prompter, msg::kSplitNoMemory, JobOutcome::Failed);

    // A split that has nothing to read creates no folder.
    const bool haveSource = plan->fromStream ? c.stream->IsOpen() : plan->sourceExists;
    if (!haveSource) return ShowJobError(c.prompter, msg::kSourceNotOpened);

    JobOutcome destination = PrepareDestination(c, *plan, written);
    if (destination != JobOutcome::Succeeded) return destination;
    PlanChecksum(*plan);

    c.progress.SetPosition(0);
    uint32_t crc = 0;
    unsigned long crcStatus = ChecksumSource(c, *plan, crc);

    platform::File source;
    if (plan->fromStream) {
        source = std::move(*c.stream);
    } else if (!source.Open(plan->source, platform::OpenMode::Read)) {
        return ShowJobError(c.prompter, msg::kSourceNotOpened);
    }
    if (!plan->fromStream && !IsPlannedSource(source, *plan))
        return ShowJobError(c.prompter, msg::kSourceChanged, JobOutcome::ReadFailed);
    // A recorded CRC over part of the file would fail every join.
    if (crcStatus != 0) return ShowJobError(c.prompter, msg::kSourceReadFailed, JobOutcome::ReadFailed);

    InitFileInfo(record);
    if (!FillRecord(c, *plan, crc, record)) return JobOutcome::RefusedInput;
    std::unique_ptr<CipherKey> key;
    const JobOutcome keyed = PrepareKey(c, *plan, record, key);
    if (keyed != JobOutcome::Succeeded) return keyed;
    const StreamSeal* seal = key ? key->Chunks() : nullptr;
    if (plan->selfJoining) {
        JobOutcome stub = WriteStub(c, *plan, record, written);
        if (stub != JobOutcome::Succeeded) return stub;
    }

    PieceWriter writer(*plan, record, c.prompter, written, c.fileEvents);
    PieceStep first = writer.OpenFirstPiece();
    if (first == PieceStep::Ok && seal) first = writer.WriteUnit(seal->header.data(), seal->header.size());
    if (first != PieceStep::Ok) return OutcomeOf(first);

    const auto beforeEnd = [&](const CopyLoop& copy) {
        if (plan->fromStream) {
            const PieceStep numbers = CompleteStreamNumbers(c, *plan, copy, record);
            if (numbers != PieceStep::Ok) return numbers;
        }
        if (!seal) return PieceStep::Ok;
        const std::vector<uint8_t> end = SealEndChunk(*seal, copy.ChunksSealed(), record);
        return writer.WriteUnit(end.data(), end.size());
    };
    CopyLoop loop(c, *plan, *buffers, source, writer, workers, key.get(), beforeEnd);
    JobOutcome copied = loop.Run();
    if (copied != JobOutcome::Succeeded) return copied;
    // Stop pressed during the last buffer: the set is complete, but the
    // user asked to stop, so no message.
    if (!c.page.Job().Running()) return JobOutcome::Stopped;
    if (plan->RecordCompletedAtEnd()) {
        const JobOutcome completed = CompleteRecord(*plan, loop, record, writer);
        if (completed != JobOutcome::Succeeded) return completed;
    }

    source.Close();
    const std::vector<std::string> pieces = PiecesWritten(*plan, writer.PieceIndex());
    if (!pieces.empty()) RemoveStaleRecoveryData(pieces.front());
    if (*recoveryPercent > 0) {
        const JobOutcome recovery = WriteRecoveryData({c.progress, c.page.Job(), c.threads}, c.prompter, plan->basePath,
                                                      pieces, plan->pieceSize,
                                                      *recoveryPercent);
        if (recovery != JobOutcome::Succeeded) return recovery;
        ProgressState bar;  // the copy's scale again, for its full bar
        PrepareProgress(c.progress, bar, plan->sourceSize);
    }
    // "Complete" means on the disk, and the source goes only after that.
    if (!written.SyncAll()) return ShowJobError(c.prompter, msg::kSplitSyncFailed, JobOutcome::WriteFailed);
    loop.ShowComplete();
    // A stream has no file of its own to delete.
    if (!plan->fromStream && c.options.DeleteSourceAfterSplit()) DeleteSource(*plan, c.fileEvents);
    c.prompter.Message(msg::kSplitComplete, msg::kSuccess, kStyleOk);
    return JobOutcome::Succeeded;
}

}  // namespace

JobOutcome SplitWorker(SplitContext& context) {
    FileInfoRecord record;
    WrittenFiles written(context.fileEvents);
    JobOutcome outcome = RunSplit(context, record, written);
    FreeFileInfo(record);
    // Standard input cannot be read again: the pieces of a split of it
    // that failed can never be finished, and go. A stop is the user's own,
    // and keeps them, as a stopped split of a file does.
    const bool failed = outcome != JobOutcome::Succeeded && outcome != JobOutcome::Stopped;
    if (context.stream != nullptr && failed) written.RemoveAll();
    return outcome;
}

JobOutcome SplitThreadEntry(SplitContext& context) {
    return RunJobEntry(context.page, context.prompter, msg::kSplitButton, [&] { return SplitWorker(context); });
}

std::string DefaultBaseName(const std::string& path) {
    const std::string name = paths::FileName(path);
    return "S_" + name.substr(0, name.find('.'));
}

const std::vector<SizePreset>& SizePresets() {
    static const std::vector<SizePreset> presets = {
        {"1.44 MB Floppy", "floppy", "1350", true}, {"100 MB ZIP", "zip100", "98", false},
        {"250 MB ZIP", "zip250", "245", false},      {"4.7 GB DVD", "dvd", "4800", false},
        {"650 MB CD-R", "cd650", "648", false},      {"700 MB CD-R", "cd700", "699", false},
    };
    return presets;
}
