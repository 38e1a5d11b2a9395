#include "engine/split/split_plan.h"

#include <algorithm>
#include <climits>

#include "common/file_info.h"
#include "common/lzo_block.h"
#include "common/password_rule.h"
#include "common/paths.h"
#include "common/piece_names.h"
#include "common/strong_cipher.h"
#include "common/text_rule.h"
#include "engine/job_report.h"
#include "common/output_name.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "platform/platform.h"

namespace {

constexpr uint64_t kKb = 1024;
constexpr uint64_t kMb = 1048576;

bool Refuse(SplitContext& c, const char* text, std::optional<Field> focus = std::nullopt) {
    ShowJobError(c.prompter, text);
    if (focus) c.page.FocusField(*focus);
    return false;
}

bool RefuseSizeOrCount(SplitContext& c, bool bySize) {
    c.page.ClearSizeOrCount();
    return Refuse(c, bySize ? msg::kBadFilesSize : msg::kBadFilesNumber, Field::SizeOrCount);
}

// The size or count edit, then the password (steps in the order the user
// is told about them).
bool ReadSizeAndPassword(SplitContext& c, SplitPlan& plan, JobOutcome& refusal) {
    plan.bySize = c.page.BySize();
    long long number = ParseLeadingInteger(c.page.SizeOrCountText());
    if (number <= 0 || (!plan.bySize && number > INT32_MAX)) return RefuseSizeOrCount(c, plan.bySize);

    if (c.page.Encrypt()) {
        plan.encrypt = true;
        const SecretString typed = c.page.Password();
        switch (CheckPassword(typed)) {
        case PasswordCheck::Empty:
            refusal = JobOutcome::NoPassword;
            return Refuse(c, msg::kNoPassword, Field::Password);
        case PasswordCheck::TooLong: return Refuse(c, msg::kPasswordTooLong, Field::Password);
        case PasswordCheck::ZeroByte: return Refuse(c, kPasswordHasZeroByte, Field::Password);
        case PasswordCheck::Acceptable: break;
        }
        // The key is made of the bytes every reader tries first.
        plan.password = StoredPassword(typed);
    }

    if (plan.bySize) {
        uint64_t unit = c.page.UnitKb() ? kKb : kMb;
        if (static_cast<uint64_t>(number) > UINT64_MAX / unit) return RefuseSizeOrCount(c, plan.bySize);
        plan.pieceSize = static_cast<uint64_t>(number) * unit;
    } else {
        plan.pieceCount = static_cast<int32_t>(number);
    }
    return true;
}

bool ReadPaths(SplitContext& c, SplitPlan& plan, std::string& baseName) {
    plan.source = c.page.SourcePath();
    plan.folder = c.page.DestinationFolder();
    baseName = c.page.BaseName();
    if (plan.source.empty()) return Refuse(c, msg::kNoSourceFile, Field::Source);
    if (plan.folder.empty()) return Refuse(c, msg::kNoDestinationFolder, Field::Destination);
    if (baseName.empty()) return Refuse(c, msg::kNoBaseName, Field::BaseName);
    plan.recordedName = plan.fromStream ? c.streamName : paths::FileName(plan.source);
    // A set whose name no join anywhere could write is refused before a
    // byte is written or the source deleted. Names only some systems can
    // use are recorded: a join elsewhere writes a stand-in.
    if (NoSystemCouldUse(plan.recordedName)) return Refuse(c, msg::kSourceNameUnusable, Field::Source);
    return true;
}

// A missing source is reported when it is opened; anything that is there
// but is not a file with a fixed size (a pipe, a device, a folder) would
// never end, or end anywhere, and is refused before it is opened.
bool CheckSourceKind(SplitContext& c, SplitPlan& plan) {
    // A stream has no kind to plan by; a file behind it is still kept safe
    // from the pieces by its identity.
    if (plan.fromStream) {
        plan.sourceExists = platform::QueryFileKind(*c.stream) == platform::FileKind::Regular &&
                            platform::QueryFileIdentity(*c.stream, plan.sourceIdentity);
        return true;
    }
    switch (platform::QueryFileKind(plan.source, true)) {
        case platform::FileKind::Missing:
            return true;
        case platform::FileKind::Regular:
            plan.sourceExists = platform::QueryFileIdentity(plan.source, plan.sourceIdentity);
            return true;
        default:
            return Refuse(c, msg::kSourceNotRegular, Field::Source);
    }
}

// P and N for `total` stream bytes (the source, plus the stub when there is one).
bool ApplyArithmetic(SplitContext& c, SplitPlan& plan, uint64_t total) {
    if (!plan.bySize) {
        plan.pieceSize = PieceSizeForCount(total, static_cast<uint64_t>(plan.pieceCount));
        return true;
    }
    // An empty source still gets its first piece, which holds the record.
    uint64_t count = std::max<uint64_t>(PieceCountForSize(total, plan.pieceSize), 1);
    if (count > INT32_MAX) return Refuse(c, msg::kTooManyPieces, Field::SizeOrCount);
    plan.pieceCount = static_cast<int32_t>(count);
    return true;
}

bool ReadOptions(SplitContext& c, SplitPlan& plan) {
    plan.cipher = &CipherForSplit(c.options.CipherChosen());
    plan.crcEnabled = c.options.CrcChecksEnabled();
    // Chunks that authenticate need no checksum beside them.
    if (plan.encrypt && plan.cipher->Authenticates()) plan.crcEnabled = false;
    std::optional<BufferAndRate> io = ReadBufferSizeAndRate(c.options, c.prompter);
    if (!io) return false;
    plan.bufferBytes = io->bufferBytes;
    plan.rate = io->rate;
    // A buffer never spans more than one change of piece. Where the front
    // end lets it, a buffer nobody chose becomes smaller than the piece.
    if (plan.bufferBytes >= plan.pieceSize) {
        if (!c.options.BufferFollowsPieceSize()) return Refuse(c, msg::kBufferNotSmaller);
        plan.bufferBytes = static_cast<uint32_t>(plan.pieceSize - 1);
    }
    // No read can bring more than the source holds, and one byte more shows
    // a source that grew. A stream's length is known at its end only.
    plan.readBytes = plan.fromStream
                         ? plan.bufferBytes
                         : static_cast<uint32_t>(std::min<uint64_t>(plan.bufferBytes, plan.sourceSize + 1));
    return true;
}

// By number, a strong set's stream is longer than its source (the header,
// each chunk's length and tag, the end chunk), and no chunk straddles two
// pieces: each piece gets room for that, so the count asked is the count
// made. Chunks end at every buffer's end too.
void RoomForSealing(SplitPlan& plan, uint64_t total) {
    if (plan.bySize || !plan.OwnChunks() || plan.compress || plan.bufferBytes == 0) return;
    const uint64_t chunks = total / strong::kChunkBytes + total / plan.bufferBytes + 2;
    const uint64_t stream = total + strong::kHeaderBytes + chunks * strong::kChunkOverhead;
    plan.pieceSize = PieceSizeForCount(stream, static_cast<uint64_t>(plan.pieceCount)) + strong::kChunkBytes +
                     strong::kChunkOverhead;
}

// The stub's share of the executable piece, and the arithmetic redone with it.
bool PlanSelfJoining(SplitContext& c, SplitPlan& plan) {
    plan.stubSize = c.stub.Size();
    plan.exePath = plan.basePath + ".exe";
    if (!ApplyArithmetic(c, plan, plan.sourceSize + plan.stubSize)) return false;
    // The executable must have room for stream bytes, or the set is broken.
    if (plan.pieceSize <= plan.stubSize) {
        return Refuse(c, plan.bySize ? msg::kSfxNoRoomBySize : msg::kSfxNoRoomByNumber, Field::SizeOrCount);
    }
    return true;
}

// The source would be piece `index` of the set: the same file name in the
// same folder, the folders compared by identity, however they are spelled.
bool SourceIsNamedAsPiece(const SplitPlan& plan, uint64_t first, uint64_t last) {
    platform::FileIdentity sourceFolder;
    platform::FileIdentity pieceFolder;
    if (!platform::QueryFileIdentity(paths::FolderOrCurrent(plan.source), sourceFolder) ||
        !platform::QueryFileIdentity(paths::FolderOrCurrent(plan.basePath), pieceFolder) ||
        sourceFolder != pieceFolder) {
        return false;
    }
    const std::string name = paths::FileName(plan.source);
    if (plan.selfJoining && paths::SameSpelling(paths::FileName(plan.exePath), name)) return true;
    std::optional<uint64_t> index = PieceIndexOf(name, paths::FileName(plan.basePath), plan.selfJoining);
    return index && *index >= first && *index <= last;
}

// No name may be too long for the readers' buffers, and none may be the
// source itself: creating it would truncate the file being read. A link at
// a name, or a name that is the source by another spelling, shows only in
// the file system; each piece is checked again when it is created.
bool CheckPieceNames(SplitContext& c, const SplitPlan& plan) {
    const uint64_t first = plan.selfJoining ? 1 : 0;
    const uint64_t last = std::max<uint64_t>(std::min<uint64_t>(LargestPieceIndex(plan), INT32_MAX), first);
    if (plan.selfJoining && plan.exePath.size() > kMaxPathChars) {
        return Refuse(c, msg::kPieceNameTooLong, Field::BaseName);
    }
    if (!BuildPieceName(plan.basePath, static_cast<int>(last), plan.selfJoining)) {
        return Refuse(c, msg::kPieceNameTooLong, Field::BaseName);
    }
    if (StoredText(plan.recordedName).size() >= kFixedTextBytes) return Refuse(c, msg::kSourceNameTooLong);

    bool hitsSource = plan.selfJoining && paths::SameSpelling(plan.exePath, plan.source);
    std::optional<uint64_t> index = PieceIndexOf(plan.source, plan.basePath, plan.selfJoining);
    if (index && *index >= first && *index <= last) hitsSource = true;
    if (plan.sourceExists) {
        if (SourceIsNamedAsPiece(plan, first, last)) hitsSource = true;
        platform::FileIdentity exe;
        if (plan.selfJoining && platform::QueryFileIdentity(plan.exePath, exe) && exe == plan.sourceIdentity) {
            hitsSource = true;
        }
    }
    if (hitsSource) return Refuse(c, msg::kPieceIsSource, Field::BaseName);
    // The stub is written before the executable is opened as a piece.
    if (plan.selfJoining && platform::QueryFileKind(plan.exePath, false) == platform::FileKind::Link) {
        return Refuse(c, msg::kPieceIsLink, Field::BaseName);
    }
    return true;
}

}  // namespace

uint64_t PieceSizeForCount(uint64_t total, uint64_t count) {
    uint64_t size = total / count + 1;
    if (size % 8 != 0) size += 8 - size % 8;
    return size;
}

uint64_t PieceCountForSize(uint64_t total, uint64_t pieceSize) {
    return total / pieceSize + (total % pieceSize != 0 ? 1 : 0);
}

uint64_t LargestPieceIndex(const SplitPlan& plan) {
    uint64_t last = static_cast<uint64_t>(plan.pieceCount);
    if ((!plan.compress && !plan.OwnChunks()) || plan.bufferBytes == 0 || plan.pieceSize == 0) return last;
    // Every piece but an empty first one holds at least one block (or
    // strong chunk: neither straddles two pieces).
    const uint64_t unit = plan.compress ? kBlockBytes : strong::kChunkBytes;
    const uint64_t buffer = plan.bufferBytes;
    const uint64_t blocksPerBuffer = (buffer + unit - 1) / unit;
    const uint64_t rest = plan.sourceSize % buffer;
    const uint64_t blocks = plan.sourceSize / buffer * blocksPerBuffer + (rest + unit - 1) / unit + 1;
    // A piece is only left for the next when the next block does not fit,
    // so any two neighbours hold at least a piece size between them (the
    // stub counted in): the pieces number at most 2 x packed / P + 1, the
    // packed bytes at most the source plus the codec's worst growth.
    const uint64_t growth = (plan.compress ? kMaxPackedBytes - kBlockBytes : 0) +
                            (plan.OwnChunks() ? kBlockHeaderBytes + strong::kChunkOverhead : 0);
    const uint64_t packed = plan.sourceSize + blocks * growth + plan.stubSize + strong::kHeaderBytes;
    const uint64_t byFill = 2 * (packed / plan.pieceSize);
    return std::max(last, std::min(blocks, byFill));
}

void PlanChecksum(SplitPlan& plan) {
    plan.crcDuringCopy = plan.crcEnabled &&
                         (plan.fromStream || !platform::IsRemovableMedia(paths::FolderOrCurrent(plan.basePath)));
}

std::optional<SplitPlan> ReadSplitPlan(SplitContext& c, JobOutcome& refusal) {
    refusal = JobOutcome::RefusedInput;
    SplitPlan plan;
    plan.fromStream = c.stream != nullptr;
    std::string baseName;
    if (!ReadSizeAndPassword(c, plan, refusal)) return std::nullopt;
    // A piece size by number needs the length in advance, and the
    // executable piece's record goes out before the stream has ended.
    if (plan.fromStream && !plan.bySize) {
        Refuse(c, msg::kStreamBySizeOnly, Field::SizeOrCount);
        return std::nullopt;
    }
    if (!ReadPaths(c, plan, baseName)) return std::nullopt;
    if (!CheckSourceKind(c, plan)) return std::nullopt;

    // A stream is planned as empty; its record gets the real numbers at its end.
    plan.sourceSize = plan.fromStream ? 0 : GetFileSizeByName(plan.source);
    if (!ApplyArithmetic(c, plan, plan.sourceSize)) return std::nullopt;

    plan.selfJoining = c.page.SelfJoining();
    if (plan.fromStream && plan.selfJoining) {
        Refuse(c, msg::kStreamNotSelfJoining);
        return std::nullopt;
    }
    if (plan.selfJoining && plan.pieceSize > kMaxSfxPieceBytes) {
        Refuse(c, plan.bySize ? msg::kSfxTooBigBySize : msg::kSfxTooBigByNumber);
        return std::nullopt;
    }
    if (!ReadOptions(c, plan)) return std::nullopt;

    plan.compress = c.page.Compress();
    plan.basePath = paths::Join(plan.folder, baseName);
    plan.recordBaseName = paths::FileName(plan.basePath);
    if (plan.selfJoining) {
        if (!PlanSelfJoining(c, plan)) return std::nullopt;
    } else if (c.page.KeepExtension()) {
        std::string extension = paths::Extension(plan.recordedName);
        if (!extension.empty()) plan.basePath += "." + extension;
    }
    RoomForSealing(plan, plan.sourceSize + plan.stubSize);
    if (!CheckPieceNames(c, plan)) return std::nullopt;
    return plan;
}
