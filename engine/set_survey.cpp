#include "engine/set_survey.h"

#include "engine/cipher/cipher.h"
#include "common/little_endian.h"
#include "common/lzo_block.h"
#include "common/piece_names.h"
#include "platform/platform.h"

namespace {

SurveyedPiece Look(int32_t index, const std::string& path) {
    SurveyedPiece piece;
    piece.index = index;
    piece.path = path;
    uint64_t size = 0;
    piece.present = platform::FindFileSize(path, size) && size != 0 && size != UINT64_MAX;
    if (piece.present) piece.size = size;
    return piece;
}

// The unpacked bytes the block headers of one piece announce, from
// `start`; nothing when a header is cut short or out of range.
std::optional<uint64_t> UnpackedBytes(const std::string& path, uint64_t start, uint64_t size) {
    platform::File file;
    if (!file.Open(path, platform::OpenMode::Read)) return std::nullopt;
    uint64_t total = 0;
    for (uint64_t at = start; at < size;) {
        uint8_t header[kBlockHeaderBytes];
        if (!file.Seek(at) || file.Read(header, sizeof header) != sizeof header) return std::nullopt;
        const uint32_t packed = LoadLe32(header);
        const uint32_t unpacked = LoadLe32(header + 4);
        if (packed == 0 || packed > kMaxPackedBytes || unpacked > kBlockBytes) return std::nullopt;
        at += kBlockHeaderBytes + packed;
        if (at > size) return std::nullopt;
        total += unpacked;
    }
    return total;
}

// Whether the stream's own bytes (plain, or its block headers) can be read
// without the password: a cipher that works in place leaves them so.
bool StreamReadable(const FileInfoRecord& record) {
    if (!record.encrypted) return true;
    const Cipher* cipher = CipherOf(record);
    return cipher && cipher->StreamFraming() == Framing::InPlace;
}

}  // namespace

SetSurvey SurveySet(const std::string& firstPiece, const FileInfoRecord& record) {
    SetSurvey survey;
    std::optional<uint64_t> found = StreamReadable(record) ? std::optional<uint64_t>(0) : std::nullopt;
    bool gap = false;
    for (int32_t index = 0; index < INT32_MAX; ++index) {
        const auto name = index == 0 ? std::optional<std::string>(firstPiece) : DerivePieceName(firstPiece, index);
        if (!name) break;
        const SurveyedPiece piece = Look(index, *name);
        if (!piece.present && index >= record.pieceCount) break;
        survey.pieces.push_back(piece);
        if (!piece.present) gap = true;
        if (gap || !found) continue;
        // The first piece's stream starts behind its record.
        const uint64_t start = index == 0 ? record.recordLength : 0;
        if (piece.size < start) {
            found.reset();
            continue;
        }
        if (record.compressed) {
            const auto unpacked = UnpackedBytes(piece.path, start, piece.size);
            found = unpacked ? std::optional<uint64_t>(*found + *unpacked) : std::nullopt;
        } else {
            *found += piece.size - start;
        }
        // What follows is no longer this set's business.
        if (found && *found >= record.originalSize && index + 1 >= record.pieceCount) break;
    }
    survey.bytesFound = found;
    if (found) survey.complete = *found >= record.originalSize;
    return survey;
}
