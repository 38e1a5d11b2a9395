#include "engine/join/join_output.h"

#include <algorithm>
#include <cstring>

#include "common/crc32.h"
#include "common/little_endian.h"
#include "common/paths.h"
#include "common/piece_names.h"
#include "engine/job_report.h"
#include "engine/messages.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

namespace {

// One folder however it is spelt, or when the file system says so (links,
// "..", relative to the working folder).
bool SameFolder(const std::string& a, const std::string& b) {
    if (paths::SameSpelling(a, b)) return true;
    platform::FileIdentity ia;
    platform::FileIdentity ib;
    return platform::QueryFileIdentity(a.empty() ? "." : a, ia) &&
           platform::QueryFileIdentity(b.empty() ? "." : b, ib) && ia == ib;
}

}  // namespace

SetPieces PiecesNamedFrom(const std::string& firstPiece, int32_t pieceCount) {
    return {firstPiece, pieceCount, [firstPiece](int index) { return DerivePieceName(firstPiece, index); }};
}

bool OutputIsAPiece(const std::string& output, const SetPieces& set) {
    const std::string outFolder = paths::Folder(output);
    const std::string outName = paths::FileName(output);
    if (paths::CaseFolded(outName) == paths::CaseFolded(paths::FileName(set.firstPiece)) &&
        SameFolder(outFolder, paths::Folder(set.firstPiece)))
        return true;
    if (platform::SameExistingFile(output, set.firstPiece)) return true;

    const auto zero = set.pieceName(0);
    const auto one = set.pieceName(1);
    if (!zero || !one) return false;
    const auto pattern = PatternOfPieceNames(*zero, *one);
    if (!pattern) return false;
    // Only the set's own pieces: a name past its last index is any file.
    const auto index = PieceIndexInName(*pattern, outName);
    return index && *index < static_cast<uint64_t>(std::max<int32_t>(set.pieceCount, 1)) &&
           SameFolder(outFolder, pattern->folder);
}

std::vector<platform::FileIdentity> PiecesPresent(const SetPieces& set) {
    std::vector<platform::FileIdentity> present;
    platform::FileIdentity identity;
    if (platform::QueryFileIdentity(set.firstPiece, identity)) present.push_back(identity);
    for (int32_t i = 1; i < set.pieceCount; ++i) {
        const auto name = set.pieceName(i);
        if (!name || !platform::QueryFileIdentity(*name, identity)) break;
        present.push_back(identity);
    }
    return present;
}

namespace {

// Names longer than this are refused by the usual file systems.
constexpr size_t kLongestFileName = 255;

// What a set is, as far as its joined file goes: two sets alike in all of
// it rebuild the same bytes, or their check fails at the end.
uint32_t SetIdentity(const FileInfoRecord& record) {
    uint32_t crc = 0xFFFFFFFFu;
    const auto add = [&crc](const void* data, size_t n) { crc = Crc32Update(crc, data, n); };
    add(record.originalName, strnlen(record.originalName, kFixedTextBytes));
    add(record.baseName, strnlen(record.baseName, kFixedTextBytes));
    uint8_t numbers[8 + 4 + 4 + 4] = {};
    StoreLittleEndian(numbers, record.originalSize);
    StoreLe32(numbers + 8, record.originalCrc);
    StoreLe32(numbers + 12, static_cast<uint32_t>(record.pieceCount));
    numbers[16] = static_cast<uint8_t>(record.crcEnabled);
    numbers[17] = record.compressed;
    numbers[18] = record.encrypted;
    numbers[19] = record.cipherKind;
    add(numbers, sizeof numbers);
    return crc ^ 0xFFFFFFFFu;
}

// Cut to `limit` bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, size_t limit) {
    if (name.size() <= limit) return name;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

bool Kept(const std::vector<platform::FileIdentity>& keep, const platform::FileIdentity& identity) {
    return std::find(keep.begin(), keep.end(), identity) != keep.end();
}

JobOutcome NotCreated(JoinFiles& files, std::string& refusal, const std::string& reason) {
    refusal = PathMessage(msg::kJoinOutputNotCreatedFormat, files.outputPath);
    files.refusalDetail = PathMessage(msg::kJoinOutputNotCreatedDetailFormat, files.outputPath) + ": " + reason;
    return JobOutcome::WriteFailed;
}

// Right after the call that failed: the system says why.
JobOutcome NotCreated(JoinFiles& files, std::string& refusal) {
    return NotCreated(files, refusal, platform::ErrorText(platform::LastError()));
}

JobOutcome Refuse(const char* text, std::string& refusal) {
    refusal = text;
    return JobOutcome::RefusedInput;
}

JobOutcome RefusePartial(const char* format, const JoinFiles& files, std::string& refusal) {
    refusal = PathMessage(format, files.partialPath);
    return JobOutcome::RefusedInput;
}

// A new partial output, locked before a byte goes in.
JobOutcome CreatePartial(JoinFiles& files, std::string& refusal) {
    if (!files.output.Open(files.partialPath, platform::OpenMode::CreateNew)) return NotCreated(files, refusal);
    // Hidden as the leading dot hides it elsewhere; a file that shows is
    // no failure.
    platform::SetFileHidden(files.partialPath, true);
    switch (files.lock.Acquire(files.partialPath)) {
        case platform::FileLock::Result::Locked: break;
        // Another join took the new file between its creation and the lock.
        case platform::FileLock::Result::Busy:
            files.output.Close();
            return RefusePartial(msg::kJoinPartialBusyFormat, files, refusal);
        case platform::FileLock::Result::Failed:
            files.output.Close();
            return NotCreated(files, refusal);
    }
    return JobOutcome::Succeeded;
}

// What to do with the partial output an earlier join left: resumed,
// removed for a fresh start (the window's question), or refused.
enum class LeftOver { Resume, Afresh, Cancelled, Refused };

LeftOver ChooseForLeftOver(bool resume, IPrompter* ask, const JoinFiles& files) {
    if (resume) return LeftOver::Resume;
    if (ask == nullptr) return LeftOver::Refused;
    switch (ask->Message(PathMessage(msg::kJoinPartialQuestionFormat, files.partialPath), msg::kQuestion,
                         kStyleYesNoCancel | kIconQuestion)) {
        case Answer::Yes: return LeftOver::Resume;
        case Answer::No: return LeftOver::Afresh;
        default: return LeftOver::Cancelled;
    }
}

// The partial output: a new file, or (resuming) the one left there, locked
// for the job's life. A link at its name is a stale temporary of ours: it
// goes (its target is not touched) and a new file takes its place.
JobOutcome OpenPartial(JoinFiles& files, bool resume, IPrompter* ask, platform::IFileEvents* events,
                       std::string& refusal) {
    switch (platform::QueryFileKind(files.partialPath, false)) {
        case platform::FileKind::Missing: return CreatePartial(files, refusal);
        case platform::FileKind::Link:
            if (!platform::RemoveFile(files.partialPath, events)) return NotCreated(files, refusal);
            return CreatePartial(files, refusal);
        case platform::FileKind::Regular: break;
        default: return NotCreated(files, refusal, "another kind of file has its partial name");
    }
    // Nothing is decided about a partial output that another join writes.
    switch (files.lock.Acquire(files.partialPath)) {
        case platform::FileLock::Result::Locked: break;
        case platform::FileLock::Result::Busy: return RefusePartial(msg::kJoinPartialBusyFormat, files, refusal);
        case platform::FileLock::Result::Failed: return NotCreated(files, refusal);
    }
    // Another name of the same file would be written through.
    if (files.lock.LinkCount() != 1) {
        files.lock.Release();
        return RefusePartial(msg::kJoinPartialLinkedFormat, files, refusal);
    }
    switch (ChooseForLeftOver(resume, ask, files)) {
        case LeftOver::Resume: break;
        case LeftOver::Cancelled: files.lock.Release(); return JobOutcome::Declined;
        case LeftOver::Refused:
            files.lock.Release();
            return RefusePartial(msg::kJoinPartialFoundFormat, files, refusal);
        case LeftOver::Afresh:
            // Let go first: a name whose file is still open elsewhere
            // cannot be created anew on Windows.
            files.lock.Release();
            if (!platform::RemoveFile(files.partialPath, events)) return NotCreated(files, refusal);
            return CreatePartial(files, refusal);
    }
    uint64_t length = 0;
    platform::FileIdentity locked;
    platform::FileIdentity opened;
    if (!files.output.Open(files.partialPath, platform::OpenMode::Update)) return NotCreated(files, refusal);
    // The file opened is the file locked and checked, not one put in its
    // place since.
    if (platform::QueryFileKind(files.output) != platform::FileKind::Regular || !files.output.QuerySize(length) ||
        !files.lock.QueryIdentity(locked) || !platform::QueryFileIdentity(files.output, opened) || locked != opened) {
        files.output.Close();
        files.lock.Release();
        return NotCreated(files, refusal, "its partial file changed while it was opened");
    }
    platform::SetFileHidden(files.partialPath, true);
    files.partial = std::make_unique<PartialOutput>(files.output, length);
    return JobOutcome::Succeeded;
}

}  // namespace

std::string PartialOutputPath(const std::string& outputPath, const FileInfoRecord& record) {
    // The identity as eight hex digits, without the printf family, which
    // the self-joining program would carry for this alone.
    std::string identity(8, '0');
    uint32_t value = SetIdentity(record);
    for (size_t i = identity.size(); i-- > 0; value >>= 4) identity[i] = "0123456789abcdef"[value & 15];
    const std::string suffix = "." + identity + ".partial";
    const std::string name = "." + CutName(paths::FileName(outputPath), kLongestFileName - 1 - suffix.size()) + suffix;
    const std::string folder = paths::Folder(outputPath);
    return folder.empty() ? name : paths::Join(folder, name);
}

JobOutcome CheckFinalName(JoinFiles& files, const std::vector<platform::FileIdentity>& keep,
                          std::string& refusal) {
    platform::FileIdentity identity;
    switch (platform::QueryFileKind(files.outputPath, false)) {
        case platform::FileKind::Missing: return JobOutcome::Succeeded;
        case platform::FileKind::Link: return Refuse(msg::kJoinOutputIsLink, refusal);
        case platform::FileKind::Regular: break;
        default: return NotCreated(files, refusal, "a folder or a device has that name");
    }
    if (platform::QueryFileIdentity(files.outputPath, identity) && Kept(keep, identity))
        return Refuse(msg::kJoinOutputIsPiece, refusal);
    // A stand-in was free when it was chosen, and takes no file's place.
    if (!files.replaceExisting) {
        refusal = PathMessage(msg::kJoinStandInTakenFormat, files.outputPath);
        return JobOutcome::RefusedInput;
    }
    return JobOutcome::Succeeded;
}

JobOutcome OpenJoinOutput(JoinFiles& files, const FileInfoRecord& record,
                          const std::vector<platform::FileIdentity>& keep, bool resume,
                          platform::IFileEvents* events, std::string& refusal, IPrompter* ask) {
    const JobOutcome final = CheckFinalName(files, keep, refusal);
    if (final != JobOutcome::Succeeded) return final;
    files.partialPath = PartialOutputPath(files.outputPath, record);
    files.output.ReportTo(events);
    files.partial.reset();
    const JobOutcome opened = OpenPartial(files, resume, ask, events, refusal);
    if (opened != JobOutcome::Succeeded) return opened;
    if (!platform::QueryFileIdentity(files.output, files.outputIdentity) || Kept(keep, files.outputIdentity)) {
        const bool kept = Kept(keep, files.outputIdentity);
        files.output.Close();
        files.lock.Release();
        files.partial.reset();
        return kept ? Refuse(msg::kJoinOutputIsPiece, refusal) : NotCreated(files, refusal);
    }
    return JobOutcome::Succeeded;
}

JobOutcome NameJoinOutput(JoinFiles& files, const std::vector<platform::FileIdentity>& keep,
                          platform::IFileEvents* events, std::string& refusal) {
    const JobOutcome final = CheckFinalName(files, keep, refusal);
    if (final != JobOutcome::Succeeded) return final;
    // The joined file shows under its name (the attribute goes with it).
    platform::SetFileHidden(files.partialPath, false);
    if (!platform::RenameReplacing(files.partialPath, files.outputPath, events)) {
        refusal = PathMessage(msg::kJoinRenameFailedFormat, files.partialPath);
        return JobOutcome::WriteFailed;
    }
    if (!platform::SyncFolder(paths::FolderOrCurrent(files.outputPath), events)) {
        refusal = msg::kJoinSyncFailed;
        return JobOutcome::WriteFailed;
    }
    return JobOutcome::Succeeded;
}

bool ReopenEmptyOutput(JoinFiles& files) {
    files.partial.reset();
    return files.output.Open(files.partialPath, platform::OpenMode::Update) && files.output.Truncate();
}
