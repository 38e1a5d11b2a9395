// The join job's start: the page's fields, the Options page's numbers, the
// destination, the first piece and its record, the password and the output.
#include "engine/join_job.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "common/file_info.h"
#include "common/paths.h"
#include "common/piece_names.h"
#include "common/text_rule.h"
#include "engine/destination.h"
#include "engine/job_entry.h"
#include "engine/job_report.h"
#include "engine/join/join_output.h"
#include "engine/join/join_run.h"
#include "engine/join/join_stream.h"
#include "engine/join/sealed_start.h"
#include "engine/join/stub_join.h"
#include "engine/join/wait_for_piece.h"
#include "engine/messages.h"
#include "engine/recovery/recovery_steps.h"
#include "engine/settings.h"
#include "engine/worker_pool.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

namespace {

JobOutcome CheckDestination(IPrompter& prompter, const std::string& folder) {
    // The check may append a separator; that stays with its copy.
    std::string copy = folder;
    return DestinationOutcome(CheckDestinationFolder(prompter, copy));
}

JobOutcome FieldError(JoinContext& context, const char* text, Field field) {
    ShowJobError(context.prompter, text);
    context.page.FocusField(field);
    return JobOutcome::RefusedInput;
}

JobOutcome OutcomeOf(PasswordReply reply) {
    return reply == PasswordReply::Cancelled ? JobOutcome::PasswordCancelled : JobOutcome::NoPassword;
}

// The set's pieces as this join names them.
SetPieces PiecesOf(const JoinFiles& files, int32_t pieceCount) {
    return {files.firstPiecePath, pieceCount, [&files](int index) { return PieceNameOf(files, index); }};
}

// The output's full path, or the refusal to show: the recorded name (or
// the stand-in this system needs) names a file in the destination folder,
// never a piece of the set.
std::optional<std::string> OutputPath(const std::string& folderWithSeparator, const OutputName& name,
                                      const FileInfoRecord& record, const JoinFiles& files,
                                      const char*& refusal) {
    const std::string path = folderWithSeparator + name.name;
    if (path.size() > kMaxPathChars) {
        refusal = msg::kJoinOutputPathTooLong;
        return std::nullopt;
    }
    if (OutputIsAPiece(path, PiecesOf(files, record.pieceCount))) {
        refusal = msg::kJoinOutputIsPiece;
        return std::nullopt;
    }
    return path;
}

// A chunk as long as the buffer, but no longer than the whole stream can be
// (the original size and a cipher block's padding): beyond that the chunks
// come out the same, only the memory would follow the number typed.
uint32_t ChunkBytesFor(uint32_t bufferBytes, uint64_t originalSize) {
    if (originalSize >= bufferBytes) return bufferBytes;
    const uint64_t stream = originalSize + 8;
    return static_cast<uint32_t>(std::min<uint64_t>(bufferBytes, stream - stream % 8));
}

// Creates the output under its partial name (or takes up the one an
// interrupted join left); never through a link, never over a piece.
JobOutcome CreateOutput(JoinContext& context, JoinFiles& files, const FileInfoRecord& record) {
    std::string refusal;
    IPrompter* ask = context.page.AskAboutPartial() ? &context.prompter : nullptr;
    const JobOutcome outcome =
        OpenJoinOutput(files, record, PiecesPresent(PiecesOf(files, record.pieceCount)),
                       context.page.ResumeJoin(), context.fileEvents, refusal, ask);
    // Cancelled at the question: nothing more to say.
    if (outcome == JobOutcome::Succeeded || outcome == JobOutcome::Declined) return outcome;
    // The box keeps the join's own words; the name and the system's reason
    // go on a line of their own where a front end shows one.
    if (!files.refusalDetail.empty())
        return ShowJobError(context.prompter, msg::kFilesNotFound, files.refusalDetail, outcome);
    return ShowJobError(context.prompter, refusal, outcome);
}

// Takes the stream over as the output; never one of the pieces (standard
// output appending to a piece would feed the join its own output).
JobOutcome TakeStream(JoinContext& context, JoinFiles& files, int32_t pieceCount) {
    files.output = std::move(*context.stream);
    files.toStream = true;
    if (!files.output.IsOpen()) return ShowJobError(context.prompter, msg::kJoinStreamNotOpen, JobOutcome::WriteFailed);
    // A pipe or a terminal has an identity too; only a file can be a piece.
    if (!platform::QueryFileIdentity(files.output, files.outputIdentity)) return JobOutcome::Succeeded;
    const auto keep = PiecesPresent(PiecesOf(files, pieceCount));
    if (std::find(keep.begin(), keep.end(), files.outputIdentity) != keep.end()) {
        files.output.Close();
        return ShowJobError(context.prompter, msg::kJoinOutputIsPiece);
    }
    return JobOutcome::Succeeded;
}

std::unique_ptr<StreamDecoder> MakeDecoder(const BufferAndRate& chunk, const FileInfoRecord& record,
                                           const SecretString& key, unsigned threads,
                                           const strong::SetCipher* cipher = nullptr) {
    try {
        return MakeStreamDecoder(chunk.bufferBytes, StreamFormatOf(record), key, WorkerCount(threads), cipher);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Back to the stream's start for a second pass: the first piece past its
// record, the output (still under its partial name) empty, as if new.
bool StartOver(JoinFiles& files, const std::string& source) {
    RecordScope scope;
    if (!files.piece.Open(source, platform::OpenMode::Read)) return false;
    if (files.programStreamStart ? !files.piece.Seek(*files.programStreamStart)
                                 : !SerializeFileInfo(&files.piece, source, scope.record, false, RecordTexts::Skip))
        return false;
    files.read.resize(1);
    return files.verifyOnly || ReopenEmptyOutput(files);
}

enum class JoinMode { Join, Verify, OwnChecksOnly };

JobOutcome RunJoin(JoinContext& context, JoinMode mode);

// The set's own verification, told through `prompter`: what the recovery
// step asks before it rewrites a piece that is there.
SetVouch OwnChecksOf(JoinContext& context) {
    return [&context](IPrompter& prompter) {
        JoinContext quiet{context.page,    context.options,   prompter, context.progress,
                          context.threads, context.sleep, context.fileEvents, nullptr};
        return RunJoin(quiet, JoinMode::OwnChecksOnly);
    };
}

// The join, or its verification (which has no destination and no output).
// A join into a stream has no destination either.
JobOutcome RunJoin(JoinContext& context, JoinMode mode) {
    const bool verifyOnly = mode != JoinMode::Join;
    IPrompter& prompter = context.prompter;
    const bool toStream = !verifyOnly && context.stream != nullptr;
    const bool toFolder = !verifyOnly && !toStream;
    const std::string source = context.page.SourcePath();
    std::string folder = toFolder ? context.page.DestinationFolder() : std::string();
    if (source.empty()) return FieldError(context, msg::kNoJoinSource, Field::Source);
    if (source.size() > kMaxPathChars) return FieldError(context, msg::kJoinSourceTooLong, Field::Source);
    if (toFolder && folder.empty()) return FieldError(context, msg::kNoJoinDestination, Field::Destination);
    if (folder.size() > kMaxPathChars)
        return FieldError(context, msg::kJoinDestinationTooLong, Field::Destination);

    const auto buffer = ReadBufferSizeAndRate(context.options, context.prompter);
    if (!buffer) return JobOutcome::RefusedInput;
    if (toFolder) {
        const JobOutcome destination = CheckDestination(context.prompter, folder);
        if (destination != JobOutcome::Succeeded) return destination;
        folder = paths::WithTrailingSeparator(folder);
    }

    // Recovery data beside the set: what they rebuild is never asked for;
    // the verdict is the set's own.
    const RecoveryRun recovery{context.progress, context.page.Job(), context.threads};
    if (mode == JoinMode::Verify) {
        if (const std::optional<JobOutcome> verified =
                VerifyWithRecoveryData(recovery, prompter, source, OwnChecksOf(context)))
            return *verified;
    } else if (mode == JoinMode::Join &&
               RepairBeforeJoin(recovery, prompter, source, OwnChecksOf(context)) == RepairStep::Stopped) {
        return JobOutcome::Stopped;
    }

    if (!WaitForPiece(source, prompter)) return ShowAborted(prompter);
    JoinFiles files;
    files.firstPiecePath = source;
    if (!files.piece.Open(source, platform::OpenMode::Read))
        return ShowJobError(prompter, msg::kSourceFilesNotFound);
    ReadPiece first{source, {}};
    if (!platform::QueryFileIdentity(files.piece, first.identity))
        return ShowJobError(prompter, msg::kSourceFilesNotFound);
    files.read.push_back(first);

    RecordScope scope;
    FileInfoRecord& record = scope.record;
    const bool readOk = SerializeFileInfo(&files.piece, source, record, false, RecordTexts::Skip);
    if (!RecordIsValid(readOk, record)) {
        // A self-joining program: its record at its end, its stream before.
        uint64_t streamStart = 0;
        if (!context.page.TakesSelfJoiningPrograms() ||
            !OpenSelfJoiningProgram(source, files.piece, record, streamStart, files.firstPieceBytes))
            return ShowJobError(prompter, msg::kIncorrectInputFile);
        files.programStreamStart = streamStart;
        const std::string program = source;
        const FileInfoRecord& set = record;
        files.pieceName = [program, &set](int index) { return SelfJoiningPieceName(program, set, index); };
    }

    SecretString password;
    if (record.encrypted || IsSealed(record)) {
        // Cancelled: nothing to say, nothing created.
        const PasswordReply reply = prompter.AskPassword(password);
        if (reply != PasswordReply::Given) return OutcomeOf(reply);
    }

    files.verifyOnly = verifyOnly;
    if (toFolder) {
        // A self-joining set's name may be its extract path: the join
        // writes only into its destination, under the file name.
        std::string recorded = FixedText(record.originalName);
        if (files.programStreamStart) recorded = recorded.substr(recorded.find_last_of("/\\") + 1);
        const OutputName name = OutputNameForStored(recorded, SystemNameRules(), NamesTakenIn(folder));
        const char* refusal = nullptr;
        const auto outputPath = OutputPath(folder, name, record, files, refusal);
        if (!outputPath) return ShowJobError(prompter, refusal);
        files.outputPath = *outputPath;
        files.replaceExisting = !name.replaced;
        // The name written is the name said: never a surprise.
        if (name.replaced) {
            prompter.Message(PathMessage(msg::kJoinNameReplacedFormat, name.name), msg::kWarning,
                             kStyleOk | kIconWarning);
        }
    }

    // Buffers before the output, so that a refusal leaves no file behind;
    // never larger than the set can fill, whatever the buffer size asked.
    BufferAndRate chunk = *buffer;
    chunk.bufferBytes = ChunkBytesFor(buffer->bufferBytes, record.originalSize);
    // The key from the bytes the text rule stores; where the set can tell
    // a wrong key (its checksum), the password's other form gets one more
    // pass, for sets written before every program followed the rule. A
    // stream cannot take its bytes back, so it has the one pass, and so
    // has a strong set, whose chunks authenticate.
    const SecretString stored = StoredPassword(password);
    std::unique_ptr<strong::SetCipher> cipher;
    if (IsSealed(record)) {
        cipher = std::make_unique<strong::SetCipher>();
        context.progress.SetStatus(msg::kStatusInitializing);
        std::string refusal;
        const JobOutcome opened =
            OpenSealedSet(files.piece, source, files.firstPieceBytes, stored, record, *cipher, refusal);
        // A damaged header fails the verification as a damaged chunk does.
        const bool damaged = opened == JobOutcome::DamagedSet && verifyOnly;
        if (opened != JobOutcome::Succeeded)
            return ShowJobError(prompter, refusal, damaged ? JobOutcome::VerifyFailed : opened);
    }
    std::optional<SecretString> otherKey;
    if (record.encrypted && record.crcEnabled && !toStream && !cipher) otherKey = OtherPasswordForm(password);
    files.holdMismatch = otherKey.has_value();
    std::unique_ptr<StreamDecoder> decoder = MakeDecoder(chunk, record, stored, context.threads, cipher.get());
    if (!decoder) return ShowJobError(prompter, msg::kJoinNoMemory, JobOutcome::Failed);

    if (toFolder || toStream) {
        const JobOutcome created =
            toStream ? TakeStream(context, files, record.pieceCount) : CreateOutput(context, files, record);
        if (created != JobOutcome::Succeeded) return created;
    }
    const JobOutcome outcome = RunPieceLoop(context, record, chunk, *decoder, files);
    if (!files.mismatchHeld) return outcome;

    files.holdMismatch = files.mismatchHeld = false;
    decoder = MakeDecoder(chunk, record, *otherKey, context.threads);
    if (!decoder) return ShowJobError(prompter, msg::kJoinNoMemory, JobOutcome::Failed);
    if (!StartOver(files, source)) return ShowJobError(prompter, msg::kJoinWriteFailed, JobOutcome::WriteFailed);
    return RunPieceLoop(context, record, chunk, *decoder, files);
}

}  // namespace

JobOutcome JoinWorker(JoinContext& context) { return RunJoin(context, JoinMode::Join); }
JobOutcome VerifyWorker(JoinContext& context) { return RunJoin(context, JoinMode::Verify); }

JobOutcome RepairWorker(JoinContext& context) {
    const std::string source = context.page.SourcePath();
    if (source.empty()) return FieldError(context, msg::kNoJoinSource, Field::Source);
    return RepairWithRecoveryData({context.progress, context.page.Job(), context.threads}, context.prompter, source,
                                  OwnChecksOf(context));
}

JobOutcome RepairThreadEntry(JoinContext& context) {
    return RunJobEntry(context.page, context.prompter, msg::kJoinButton, [&] { return RepairWorker(context); });
}

JobOutcome JoinThreadEntry(JoinContext& context) {
    return RunJobEntry(context.page, context.prompter, msg::kJoinButton, [&] { return JoinWorker(context); });
}

JobOutcome VerifyThreadEntry(JoinContext& context) {
    return RunJobEntry(context.page, context.prompter, msg::kJoinButton, [&] { return VerifyWorker(context); });
}
