#include "engine/join/join_end.h"

#include <utility>

#include "common/crc32.h"
#include "engine/join/join_output.h"
#include "engine/join/join_stream.h"
#include "engine/messages.h"
#include "platform/platform.h"

namespace {

void Tell(const std::function<void()>& hook) {
    if (hook) hook();
}

JoinEnd Ended(JobOutcome outcome, std::string refusal = std::string()) {
    JoinEnd end;
    end.outcome = outcome;
    end.refusal = std::move(refusal);
    return end;
}

}  // namespace

JoinEnd FinishJoinOutput(JoinFiles& files, const FileInfoRecord& record, uint32_t streamCrc,
                         const std::vector<platform::FileIdentity>& keep, const JoinEndSteps& steps) {
    // A resumed output longer than the stream loses its tail; the rest goes
    // to the disk before anything takes its name.
    const bool written = (!files.partial || files.partial->Finish()) && files.output.Flush();
    // A stream (a pipe, a terminal) has no disk of its own to sync.
    const bool synced = written && (files.toStream || files.output.Sync());
    const bool closed = files.output.Close();
    if (!written || (synced && !closed)) return Ended(JobOutcome::WriteFailed, msg::kJoinWriteFailed);
    if (!synced) return Ended(JobOutcome::WriteFailed, msg::kJoinSyncFailed);
    Tell(steps.onDisk);

    JoinEnd end;
    // A strong set's chunks were each authenticated; its recorded checksum
    // is there for older readers only.
    if (record.crcEnabled && !IsSealed(record)) {
        if (files.toStream) {
            // A stream cannot be read back: its checksum was taken on the way.
            end.matches = (streamCrc ^ 0xFFFFFFFFu) == record.originalCrc;
        } else {
            Tell(steps.verifying);
            CCrcChecker checker;
            checker.SetRunningFlag(steps.running);
            uint32_t checksum = 0;
            // Read back by a few threads at once: one alone reads a cached
            // file far slower than the memory could deliver it.
            checker.ChecksumFileParallel(files.partialPath, checksum, kCrcReadThreads);
            end.matches = checksum == record.originalCrc;
        }
        if (steps.running != nullptr && !steps.running->load()) return Ended(JobOutcome::Stopped);
        Tell(steps.verified);
    }
    if (!end.matches && files.holdMismatch) {
        // Unnamed, unreported: the other form's pass comes first.
        files.mismatchHeld = true;
        return Ended(JobOutcome::VerifyFailed);
    }
    if (!end.matches && !files.toStream &&
        platform::QueryFileKind(files.outputPath, false) != platform::FileKind::Missing) {
        // A failed join replaces nothing.
        platform::SetFileHidden(files.partialPath, false);
        end.keptAsPartial = true;
        return end;
    }
    // A stream has no name to take.
    if (!files.toStream) end.outcome = NameJoinOutput(files, keep, steps.events, end.refusal);
    return end;
}
