#include "tests/support/piece_set_builder.h"

#include <algorithm>
#include <stdexcept>

#include "common/crc32.h"
#include "common/file_info.h"
#include "common/little_endian.h"
#include "common/md5.h"
#include "common/piece_names.h"
#include "platform/platform.h"

uint32_t Crc32Of(const std::vector<uint8_t>& bytes) {
    return ~Crc32UpdateTable(kCrc32Initial, bytes.data(), bytes.size());
}

std::vector<uint8_t> EncryptStream(const std::vector<uint8_t>& plain, uint8_t cipherKind,
                                   const std::string& password) {
    std::vector<uint8_t> out = plain;
    if (cipherKind == kCipherXor) {
        XorCipherApply(0, password.c_str(), out.data(), out.size());
    } else if (cipherKind == kCipherBlowfish) {
        out.resize((out.size() + 7) / 8 * 8, 0);
        const BlowfishKey key = BlowfishSetKey(PasswordDigest(password.c_str()).data(), 16);
        if (!out.empty()) BlowfishEncryptBlocks(key, out.data(), out.size());
    }
    return out;
}

std::vector<uint8_t> CompressedBlockBytes(const uint8_t* data, uint32_t length) {
    std::vector<uint8_t> block(kBlockHeaderBytes + kMaxPackedBytes);
    const uint32_t packed = CompressBlock(data, length, block.data() + kBlockHeaderBytes);
    StoreLe32(block.data(), packed);
    StoreLe32(block.data() + 4, length);
    block.resize(kBlockHeaderBytes + packed);
    return block;
}

namespace {

std::vector<std::vector<uint8_t>> CutPlain(const std::vector<uint8_t>& stream, uint64_t pieceBytes) {
    std::vector<std::vector<uint8_t>> pieces;
    for (size_t at = 0; at < stream.size(); at += pieceBytes) {
        const size_t end = static_cast<size_t>(std::min<uint64_t>(stream.size(), at + pieceBytes));
        pieces.emplace_back(stream.begin() + at, stream.begin() + end);
    }
    if (pieces.empty()) pieces.emplace_back();
    return pieces;
}

// Whole blocks per piece; packed bytes count towards the piece size.
std::vector<std::vector<uint8_t>> CutBlocks(const std::vector<uint8_t>& stream, const PieceSetPlan& plan) {
    std::vector<std::vector<uint8_t>> pieces(1);
    uint64_t fill = 0;
    for (size_t at = 0; at < stream.size(); at += plan.blockBytes) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(plan.blockBytes, stream.size() - at));
        const std::vector<uint8_t> block = CompressedBlockBytes(stream.data() + at, length);
        const uint64_t packed = block.size() - kBlockHeaderBytes;
        if (fill > 0 && fill + packed > plan.pieceBytes) {
            pieces.emplace_back();
            fill = 0;
        }
        pieces.back().insert(pieces.back().end(), block.begin(), block.end());
        fill += packed;
    }
    return pieces;
}

FileInfoRecord RecordOf(const PieceSetPlan& plan, int32_t piecesWritten) {
    FileInfoRecord record;
    InitFileInfo(record);
    SetRecordSignature(record);
    SetFixedText(record.baseName, plan.baseName);
    SetFixedText(record.originalName, plan.originalName);
    record.pieceCount = plan.pieceCount.value_or(piecesWritten);
    record.originalSize = plan.originalSize.value_or(plan.data.size());
    record.encrypted = plan.encrypted;
    record.compressed = plan.compressed;
    record.crcEnabled = plan.crc;
    record.originalCrc = plan.crc ? plan.originalCrc.value_or(Crc32Of(plan.data)) : 0;
    record.cipherKind = plan.cipherKind;
    return record;
}

void WriteFileOrThrow(const std::string& path, FileInfoRecord* record, const std::vector<uint8_t>& bytes) {
    platform::File file;
    bool ok = file.Open(path, platform::OpenMode::WriteTruncate);
    if (ok && record) ok = SerializeFileInfo(&file, path, *record, true);
    if (ok && !bytes.empty()) ok = file.Write(bytes.data(), bytes.size());
    if (!file.Close() || !ok) throw std::runtime_error("cannot write piece " + path);
}

}  // namespace

std::vector<std::vector<uint8_t>> EncodePieces(const PieceSetPlan& plan) {
    const std::vector<uint8_t> stream =
        plan.encrypted ? EncryptStream(plan.data, plan.cipherKind, plan.password) : plan.data;
    std::vector<std::vector<uint8_t>> pieces =
        plan.compressed ? CutBlocks(stream, plan) : CutPlain(stream, plan.pieceBytes);
    pieces.front().insert(pieces.front().begin(), plan.streamStart.begin(), plan.streamStart.end());
    return pieces;
}

PieceSet WritePieceSet(const std::string& folder, const PieceSetPlan& plan) {
    const std::vector<std::vector<uint8_t>> parts = EncodePieces(plan);
    FileInfoRecord record = RecordOf(plan, static_cast<int32_t>(parts.size()));
    PieceSet set;
    const std::string first = folder + platform::kPathSeparator + plan.firstPieceName;
    for (size_t k = 0; k < parts.size(); ++k) {
        const auto name = DerivePieceName(first, static_cast<int>(k));
        if (!name) throw std::runtime_error("piece name too long");
        set.pieces.push_back(k == 0 ? first : *name);
        WriteFileOrThrow(set.pieces.back(), k == 0 ? &record : nullptr, parts[k]);
    }
    set.recordLength = static_cast<uint32_t>(GetFileSizeByName(first) - parts[0].size());
    FreeFileInfo(record);
    return set;
}

namespace {

void AssignText(CountedText& field, const std::string& text) {
    if (text.empty()) {
        field.Clear();
    } else {
        field.Assign(text.data(), static_cast<uint32_t>(text.size()));
    }
}

}  // namespace

PieceSet WriteSelfJoiningSet(const std::string& folder, const PieceSetPlan& plan, const SelfJoiningPlan& sfx) {
    const std::vector<std::vector<uint8_t>> parts = EncodePieces(plan);
    FileInfoRecord record = RecordOf(plan, static_cast<int32_t>(parts.size()));
    record.dataStart = sfx.stub.size();
    record.commentEnabled = sfx.comment;
    AssignText(record.commentTitle, sfx.commentTitle);
    AssignText(record.commentText, sfx.commentText);
    record.licenseEnabled = sfx.license;
    AssignText(record.licenseTitle, sfx.licenseTitle);
    AssignText(record.licenseText, sfx.licenseText);
    record.silentJoin = sfx.silent;
    record.overwriteExisting = sfx.overwrite;
    record.autorunEnabled = sfx.autorun;
    AssignText(record.autorunCommand, sfx.autorunCommand);
    if (!sfx.extractPath.empty() && !SetFixedText(record.originalName, sfx.extractPath))
        throw std::runtime_error("extract path too long");

    PieceSet set;
    const std::string exe = folder + platform::kPathSeparator + sfx.exeName;
    std::vector<uint8_t> head = sfx.stub;
    head.insert(head.end(), parts[0].begin(), parts[0].end());
    WriteFileOrThrow(exe, nullptr, head);
    if (!SerializeFileInfo(nullptr, exe, record, true)) throw std::runtime_error("cannot append the record");
    set.pieces.push_back(exe);
    for (size_t k = 1; k < parts.size(); ++k) {
        const auto name = BuildPieceName(folder + platform::kPathSeparator + plan.baseName, static_cast<int>(k), true);
        if (!name) throw std::runtime_error("piece name too long");
        set.pieces.push_back(*name);
        WriteFileOrThrow(*name, nullptr, parts[k]);
    }
    set.recordLength = record.recordLength;
    FreeFileInfo(record);
    return set;
}
