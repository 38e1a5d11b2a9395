#include "engine/file_info_view.h"

#include "common/file_info.h"
#include "common/piece_names.h"
#include "common/printable.h"
#include "common/text_rule.h"
#include "engine/cipher/cipher.h"
#include "engine/job_report.h"
#include "common/output_name.h"
#include "engine/join/stub_join.h"
#include "engine/messages.h"
#include "platform/platform.h"

namespace {

const char* YesNo(uint8_t flag) { return flag ? "Yes" : "No"; }

// A strong set's recorded checksum is a decoy for older readers; its chunks
// are what protect it.
bool ChunksAuthenticate(const FileInfoRecord& record) {
    const Cipher* cipher = CipherOf(record);
    return record.encrypted != 0 && cipher && cipher->Authenticates();
}

// Whole MiB as the box has always shown them: a signed 32-bit number.
int32_t MegabytesShown(uint64_t bytes) {
    const uint32_t low = static_cast<uint32_t>(bytes / 1048576);
    return low <= INT32_MAX ? static_cast<int32_t>(low) : static_cast<int32_t>(int64_t{low} - 4294967296LL);
}

FileInfoResult Refuse(IPrompter& prompter, const char* text) {
    ShowJobError(prompter, text);
    return FileInfoResult::Refused;
}

}  // namespace

std::string BuildFileInfoText(const FileInfoRecord& record) {
    std::string text;
    // The names as recorded, but no control character of theirs reaches the box.
    text += "Base filename:\t\t" + EscapeControlCharacters(TextFromStored(FixedText(record.baseName)).text) + "\n";
    text += "Output filename:\t" + EscapeControlCharacters(TextFromStored(FixedText(record.originalName)).text) + "\n";
    // Where this system cannot use the name, the join writes a stand-in: said
    // before anyone joins.
    const OutputName output = OutputNameForStored(FixedText(record.originalName));
    if (output.replaced) text += "Joined as:\t\t" + output.name + "\n";
    text += "Total size:\t\t" + std::to_string(MegabytesShown(record.originalSize)) + " MBs\n";
    text += std::string("Encrypted?\t\t") + YesNo(record.encrypted) + "\n";
    text += std::string("Compressed?\t\t") + YesNo(record.compressed) + "\n";
    text += std::string("CRC check?\t\t") + ContentCheckShown(record) + "\n";
    return text;
}

ContentCheck ContentCheckOf(const FileInfoRecord& record) {
    if (ChunksAuthenticate(record)) return ContentCheck::Authenticated;
    return record.crcEnabled ? ContentCheck::Crc32 : ContentCheck::None;
}

const char* ContentCheckShown(const FileInfoRecord& record) {
    switch (ContentCheckOf(record)) {
        case ContentCheck::Authenticated: return "Yes (authenticated)";
        case ContentCheck::Crc32: return "Yes";
        case ContentCheck::None: break;
    }
    return "No";
}

FileInfoResult ReadViewedRecord(const std::string& path, FileInfoRecord& record, const char*& refusal,
                                bool programs) {
    refusal = nullptr;
    if (path.size() > kMaxPathChars) refusal = msg::kJoinSourceTooLong;
    else if (GetFileSizeByName(path) == 0) refusal = msg::kSourceFilesNotFound;
    if (refusal) return FileInfoResult::Refused;

    platform::File file;
    if (!file.Open(path, platform::OpenMode::Read)) {
        refusal = msg::kSourceFilesNotFound;
        return FileInfoResult::Refused;
    }
    const bool readOk = SerializeFileInfo(&file, path, record, false, RecordTexts::Skip);
    file.Close();
    if (!RecordIsValid(readOk, record)) {
        uint64_t start = 0;
        uint64_t bytes = 0;
        if (programs && OpenSelfJoiningProgram(path, file, record, start, bytes)) return FileInfoResult::Shown;
        return FileInfoResult::Unavailable;
    }
    // Only a name that looks like a first piece is described.
    if (!PathContainsPieceZeroMark(path)) return FileInfoResult::NotAFirstPiece;
    return FileInfoResult::Shown;
}

FileInfoResult ViewFileInformation(IJoinPageView& page, IPrompter& prompter) {
    RecordScope scope;
    const char* refusal = nullptr;
    const FileInfoResult result =
        ReadViewedRecord(page.SourcePath(), scope.record, refusal, page.TakesSelfJoiningPrograms());
    switch (result) {
        case FileInfoResult::Refused: return Refuse(prompter, refusal);
        case FileInfoResult::Unavailable: page.SetFileInformation(msg::kFileInfoUnavailable); break;
        case FileInfoResult::Shown: page.SetFileInformation(BuildFileInfoText(scope.record)); break;
        case FileInfoResult::NotAFirstPiece: break;
    }
    return result;
}
