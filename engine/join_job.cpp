// The join job's start: the page's fields, the Options page's numbers, the
// destination, the first piece and its record, the password and the output.
#include "engine/join_job.h"

#include <memory>
#include <new>
#include <optional>

#include "common/file_info.h"
#include "common/piece_names.h"
#include "engine/destination.h"
#include "engine/join_output.h"
#include "engine/join_run.h"
#include "engine/join_stream.h"
#include "engine/messages.h"
#include "engine/record_checks.h"
#include "engine/settings.h"
#include "engine/worker_pool.h"
#include "platform/platform.h"

namespace {

struct PasswordScope {
    std::string text;
    ~PasswordScope() { WipeText(text); }
};

JobOutcome CheckDestination(IPrompter& prompter, const std::string& folder) {
    // The check may append a separator; that stays with its copy.
    std::string copy = folder;
    return DestinationOutcome(CheckDestinationFolder(prompter, copy));
}

JobOutcome FieldError(JoinContext& context, const char* text, Field field) {
    ShowJoinError(context.prompter, text);
    context.page.FocusField(field);
    return JobOutcome::Failed;
}

JobOutcome Refuse(JoinContext& context, const char* text) {
    ShowJoinError(context.prompter, text);
    return JobOutcome::Failed;
}

// The output's full path, or the refusal to show: the recorded name may
// only name a file in the destination folder, and never a piece of the set.
std::optional<std::string> OutputPath(const std::string& folderWithSeparator, const FileInfoRecord& record,
                                      const std::string& firstPiece, const char*& refusal) {
    const auto name = PlainOutputName(FixedText(record.originalName));
    if (!name) {
        refusal = msg::kJoinBadOutputName;
        return std::nullopt;
    }
    const std::string path = folderWithSeparator + *name;
    if (path.size() > kMaxPathChars) {
        refusal = msg::kJoinOutputPathTooLong;
        return std::nullopt;
    }
    if (OutputIsAPiece(path, firstPiece)) {
        refusal = msg::kJoinOutputIsPiece;
        return std::nullopt;
    }
    return path;
}

// The join, or its verification (which has no destination and no output).
JobOutcome RunJoin(JoinContext& context, bool verifyOnly) {
    const std::string source = context.page.SourcePath();
    std::string folder = verifyOnly ? std::string() : context.page.DestinationFolder();
    if (source.empty()) return FieldError(context, msg::kNoJoinSource, Field::Source);
    if (source.size() > kMaxPathChars) return FieldError(context, msg::kJoinSourceTooLong, Field::Source);
    if (!verifyOnly && folder.empty()) return FieldError(context, msg::kNoJoinDestination, Field::Destination);
    if (folder.size() > kMaxPathChars)
        return FieldError(context, msg::kJoinDestinationTooLong, Field::Destination);

    const auto buffer = ReadBufferSizeAndRate(context.options, context.prompter);
    if (!buffer) return JobOutcome::Failed;
    if (!verifyOnly) {
        const JobOutcome destination = CheckDestination(context.prompter, folder);
        if (destination != JobOutcome::Succeeded) return destination;
        folder += platform::kPathSeparator;
    }

    if (!WaitForPiece(source, context.prompter)) {
        context.prompter.Message(msg::kAborted, msg::kWarning, kStyleOk | kIconWarning);
        return JobOutcome::Aborted;
    }
    JoinFiles files;
    files.firstPiecePath = source;
    if (!files.piece.Open(source, platform::OpenMode::Read)) return Refuse(context, msg::kSourceFilesNotFound);

    RecordScope scope;
    FileInfoRecord& record = scope.record;
    const bool readOk = SerializeFileInfo(&files.piece, source, record, false);
    if (!RecordIsValid(readOk, record)) return Refuse(context, msg::kIncorrectInputFile);

    PasswordScope password;
    if (record.encrypted) {
        password.text = context.prompter.AskPassword();
        // Cancelled: nothing to say, nothing created.
        if (password.text.empty()) return JobOutcome::Aborted;
    }

    files.verifyOnly = verifyOnly;
    if (!verifyOnly) {
        const char* refusal = nullptr;
        const auto outputPath = OutputPath(folder, record, source, refusal);
        if (!outputPath) return Refuse(context, refusal);
        files.outputPath = *outputPath;
    }

    // Buffers before the output, so that a refusal leaves no file behind.
    std::unique_ptr<StreamDecoder> decoder;
    try {
        decoder = std::make_unique<StreamDecoder>(buffer->bufferBytes, StreamFormatOf(record), password.text,
                                                  WorkerCount(context.threads));
    } catch (const std::bad_alloc&) {
        return Refuse(context, msg::kJoinNoMemory);
    }

    if (!verifyOnly && !files.output.Open(files.outputPath, platform::OpenMode::WriteTruncate))
        return Refuse(context, msg::kOutputNotCreated);
    return RunPieceLoop(context, record, *buffer, *decoder, files);
}

}  // namespace

JobOutcome JoinWorker(JoinContext& context) { return RunJoin(context, false); }
JobOutcome VerifyWorker(JoinContext& context) { return RunJoin(context, true); }

JobOutcome VerifyThreadEntry(JoinContext& context) {
    context.page.Running().store(true);
    const JobOutcome outcome = VerifyWorker(context);
    context.page.Running().store(false);
    return outcome;
}

JobOutcome JoinThreadEntry(JoinContext& context) {
    context.page.Running().store(true);
    const JobOutcome outcome = JoinWorker(context);
    context.page.Running().store(false);
    context.page.SetButtonText(msg::kJoinButton);
    return outcome;
}
