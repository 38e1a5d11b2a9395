#include "engine/recovery/recovery_write.h"

#include "common/file_info.h"
#include "common/par2/creator.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "engine/recovery/recovery_files.h"
#include "platform/platform.h"

namespace {
constexpr const char* kCreatorText = "Created by Kelmora";
}  // namespace

void RemoveStaleRecoveryData(const std::string& firstPiece) {
    for (const std::string& path : RecoveryFilesOf(firstPiece)) {
        par2::PacketReader reader;
        reader.AddFile(path);
        if (!SetsProtecting(reader, firstPiece).empty()) platform::RemoveFile(path);
    }
}

JobOutcome WriteRecoveryData(RecoveryRun run, IPrompter& prompter, const std::string& basePath,
                             const std::vector<std::string>& pieces, uint64_t pieceSize, unsigned percent) {
    uint64_t total = 0;
    for (const std::string& piece : pieces) total += GetFileSizeByName(piece);
    BarReporter bar(run.progress, msg::kStatusWritingRecovery);
    par2::CreateRequest request;
    request.paths = pieces;
    request.basePath = basePath;
    request.sliceSize = par2::ChooseSliceSize(pieceSize, total);
    uint64_t slices = 0;
    for (const std::string& piece : pieces) slices += par2::SlicesFor(GetFileSizeByName(piece), request.sliceSize);
    request.recoveryCount = par2::RecoveryCountFor(slices, percent);
    request.creator = kCreatorText;
    const par2::CreateResult result =
        par2::CreateRecoveryFiles(request, LimitsFor(run), [&](uint64_t done, uint64_t all) { bar.Report(done, all); });
    switch (result.status) {
        case par2::CreateStatus::Done: return JobOutcome::Succeeded;
        case par2::CreateStatus::Stopped: return JobOutcome::Stopped;
        case par2::CreateStatus::ReadFailed:
            return ShowJobError(prompter, PathMessage(msg::kRecoveryNotWrittenFormat, basePath + ".par2"), JobOutcome::ReadFailed);
        default:
            return ShowJobError(prompter,
                                PathMessage(msg::kRecoveryNotWrittenFormat, result.path.empty() ? basePath + ".par2" : result.path),
                                JobOutcome::WriteFailed);
    }
}
