// The split job: set-up from the pages, the CRC pass, the stub of a
// self-joining set, the copy loop and its end.
#include "engine/split_job.h"

#include <algorithm>
#include <optional>

#include "common/crc32.h"
#include "common/file_info.h"
#include "engine/destination.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/settings.h"
#include "engine/split_source.h"
#include "engine/split_buffers.h"
#include "engine/split_names.h"
#include "engine/split_pieces.h"
#include "engine/split_plan.h"
#include "engine/throttle.h"
#include "engine/worker_pool.h"
#include "platform/platform.h"

namespace {

JobOutcome ShowError(IPrompter& prompter, const char* text) {
    prompter.Message(text, msg::kError, kStyleOk | kIconError);
    return JobOutcome::Failed;
}

JobOutcome OutcomeOf(PieceStep step) {
    return step == PieceStep::Aborted ? JobOutcome::Aborted : JobOutcome::Failed;
}

JobOutcome PrepareDestination(SplitContext& c, SplitPlan& plan) {
    return DestinationOutcome(CheckDestinationFolder(c.prompter, plan.folder));
}

// The whole-file CRC, stopped early by the page's Stop like the copy. Read
// by a few threads at once: one alone reads a cached file far slower than
// the memory could deliver it.
unsigned long ChecksumSource(SplitContext& c, const SplitPlan& plan, uint32_t& crc) {
    crc = 0;
    if (plan.sourceSize == 0 || plan.crcDisabled) return 0;
    c.progress.SetStatus(msg::kStatusInitializing);
    CCrcChecker checker;
    checker.SetRunningFlag(&c.page.Running());
    checker.BuildTable();
    unsigned long status = checker.ChecksumFileParallel(plan.source, crc, kCrcReadThreads);
    checker.FreeTable();
    return status;
}

bool FillRecord(SplitContext& c, const SplitPlan& plan, uint32_t crc, FileInfoRecord& record) {
    record.encrypted = plan.encrypt ? 1 : 0;
    SetFixedText(record.baseName, plan.recordBaseName);
    SetRecordSignature(record);
    record.originalSize = plan.sourceSize;
    record.pieceCount = plan.pieceCount;
    record.originalCrc = crc;
    record.cipherKind = ReadCipherKind(c.options);
    SetFixedText(record.originalName, FileNameOf(plan.source));
    record.dataStart = 0;
    record.crcEnabled = plan.crcDisabled ? 0 : 1;
    record.compressed = plan.compress ? 1 : 0;
    record.reservedByte = 0;
    if (plan.selfJoining && !ApplySfxSettings(record, c.sfx)) {
        ShowError(c.prompter, msg::kExtractPathTooLong);
        return false;
    }
    return true;
}

// The executable piece starts as the stub image.
JobOutcome WriteStub(SplitContext& c, const SplitPlan& plan, FileInfoRecord& record) {
    bool written = false;
    WriteSfxStub(plan.exePath, c.stub, written);
    if (!written) {
        bool created = platform::QueryPathKind(plan.exePath) == platform::PathKind::File;
        return ShowError(c.prompter, created ? msg::kWriteFailed : msg::kPieceNotCreated);
    }
    ReplaceStubIcon(plan.exePath, c.sfx);
    record.dataStart = GetFileSizeByName(plan.exePath);
    return JobOutcome::Succeeded;
}

class CopyLoop {
public:
    CopyLoop(SplitContext& c, const SplitPlan& plan, SplitBuffers& buffers, platform::File& source,
             PieceWriter& writer, unsigned workers)
        : m_c(c), m_plan(plan), m_buffers(buffers), m_source(source), m_writer(writer), m_workers(workers),
          m_throttle(plan.bufferBytes, plan.rate) {}

    JobOutcome Run() {
        PrepareProgress(m_c.progress, m_progress, m_plan.sourceSize);
        std::atomic<bool>& running = m_c.page.Running();
        // Reading the next buffers overlaps writing this one, and the
        // workers compress the blocks of the buffers read ahead.
        SplitSource stream(m_source, m_plan, m_buffers, m_workers);
        for (;;) {
            if (!running.load()) return JobOutcome::Stopped;
            size_t n = 0;
            PieceStep step = NextBuffer(stream, n);
            if (step != PieceStep::Ok) return OutcomeOf(step);
            if (n == 0) break;
            m_done += n;
            m_throttle.Account(m_done);
            // "Complete" waits until the last piece is closed and whole.
            if (m_done < m_plan.sourceSize) ReportProgress(m_c.progress, m_progress, m_done, m_plan.sourceSize);
        }
        PieceStep closed = m_writer.Finish();
        if (closed != PieceStep::Ok) return OutcomeOf(closed);
        return JobOutcome::Succeeded;
    }

    void ShowComplete() { ReportProgress(m_c.progress, m_progress, m_plan.sourceSize, m_plan.sourceSize); }

private:
    // One buffer of up to B source bytes into the pieces; n = 0 at the end
    // of the source.
    PieceStep NextBuffer(SplitSource& stream, size_t& n) {
        SourceReader::Buffer buffer = stream.Next();
        n = buffer.n;
        if (buffer.readFailed) {
            ShowError(m_c.prompter, msg::kSourceReadFailed);
            return PieceStep::Failed;
        }
        if (n == 0) return PieceStep::Ok;
        return m_plan.compress ? WriteBlocks(stream) : m_writer.WriteStream(buffer.data, n);
    }

    PieceStep WriteBlocks(SplitSource& stream) {
        for (size_t i = 0; i < stream.BlockCount(); ++i) {
            const SplitSource::Block block = stream.TakeBlock(i);
            PieceStep step = m_writer.WriteBlock(block.bytes, block.packedLength, block.unpackedLength);
            if (step != PieceStep::Ok) return step;
        }
        return PieceStep::Ok;
    }

    SplitContext& m_c;
    const SplitPlan& m_plan;
    SplitBuffers& m_buffers;
    platform::File& m_source;
    PieceWriter& m_writer;
    const unsigned m_workers;
    Throttle m_throttle;
    ProgressState m_progress;
    uint64_t m_done = 0;
};

JobOutcome RunSplit(SplitContext& c, FileInfoRecord& record) {
    std::optional<SplitPlan> plan = ReadSplitPlan(c);
    if (!plan) return JobOutcome::Failed;
    // Before anything is written, so a refusal leaves nothing behind.
    const unsigned workers = WorkerCount(c.threads);
    std::optional<SplitBuffers> buffers =
        AllocateSplitBuffers(plan->bufferBytes, plan->compress, SplitSlots(plan->bufferBytes, plan->compress, workers));
    if (!buffers) return ShowError(c.prompter, msg::kSplitNoMemory);

    JobOutcome destination = PrepareDestination(c, *plan);
    if (destination != JobOutcome::Succeeded) return destination;

    c.progress.SetPosition(0);
    uint32_t crc = 0;
    unsigned long crcStatus = ChecksumSource(c, *plan, crc);

    platform::File source;
    if (!source.Open(plan->source, platform::OpenMode::Read)) return ShowError(c.prompter, msg::kSourceNotOpened);
    // A recorded CRC over part of the file would fail every join.
    if (crcStatus != 0) return ShowError(c.prompter, msg::kSourceReadFailed);

    InitFileInfo(record);
    if (!FillRecord(c, *plan, crc, record)) return JobOutcome::Failed;
    if (plan->selfJoining) {
        JobOutcome stub = WriteStub(c, *plan, record);
        if (stub != JobOutcome::Succeeded) return stub;
    }

    PieceWriter writer(*plan, record, c.prompter);
    PieceStep first = writer.OpenFirstPiece();
    if (first != PieceStep::Ok) return OutcomeOf(first);

    CopyLoop loop(c, *plan, *buffers, source, writer, workers);
    JobOutcome copied = loop.Run();
    if (copied != JobOutcome::Succeeded) return copied;
    // Stop pressed during the last buffer: the set is complete, but the
    // user asked to stop, so no message.
    if (!c.page.Running().load()) return JobOutcome::Stopped;

    source.Close();
    loop.ShowComplete();
    if (c.options.DeleteSourceAfterSplit()) platform::RemoveFile(plan->source);
    c.prompter.Message(msg::kSplitComplete, msg::kSuccess, kStyleOk);
    return JobOutcome::Succeeded;
}

}  // namespace

JobOutcome SplitWorker(SplitContext& context) {
    FileInfoRecord record;
    JobOutcome outcome = RunSplit(context, record);
    FreeFileInfo(record);
    return outcome;
}

JobOutcome SplitThreadEntry(SplitContext& context) {
    context.page.Running().store(true);
    JobOutcome outcome = SplitWorker(context);
    context.page.Running().store(false);
    context.page.SetButtonText(msg::kSplitButton);
    return outcome;
}
