// Piece sets written by hand, the way the split lays them out, so the join
// can be tested against known streams and against chosen damage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ciphers.h"
#include "common/lzo_block.h"

struct PieceSetPlan {
    std::vector<uint8_t> data;  // the original file
    std::string originalName = "original.bin";
    std::string baseName = "set";
    std::string firstPieceName = "set.000";  // the others follow by name
    bool compressed = false;
    bool encrypted = false;
    uint8_t cipherKind = kCipherXor;
    std::string password;
    bool crc = false;
    // Stream bytes per piece (compressed: packed bytes, whole blocks only,
    // at least one block per piece).
    uint64_t pieceBytes = 1 << 20;
    uint32_t blockBytes = kBlockBytes;  // unpacked bytes per block
    std::optional<int32_t> pieceCount;    // default: the pieces written
    std::optional<uint64_t> originalSize; // default: data.size()
    std::optional<uint32_t> originalCrc;  // default: the data's CRC-32
    // Bytes the first piece's stream starts with, as they are, whatever the
    // record says (another kind's header, for a record that lies).
    std::vector<uint8_t> streamStart;
};

struct PieceSet {
    std::vector<std::string> pieces;  // paths, in index order
    uint32_t recordLength = 0;        // bytes in front of the stream in piece 0
    const std::string& First() const { return pieces.front(); }
};

// The encoded stream, cut into the parts that go into each piece.
std::vector<std::vector<uint8_t>> EncodePieces(const PieceSetPlan& plan);

// Writes the set into `folder`; the pieces are named from firstPieceName.
PieceSet WritePieceSet(const std::string& folder, const PieceSetPlan& plan);

// What a self-joining set adds: the program image in front of the first
// piece's stream, and the self-joining fields of its record.
struct SelfJoiningPlan {
    std::vector<uint8_t> stub;
    std::string exeName = "set.exe";
    bool comment = false;
    std::string commentTitle;
    std::string commentText;
    bool license = false;
    std::string licenseTitle;
    std::string licenseText;
    bool silent = false;
    bool overwrite = false;
    bool autorun = false;
    std::string autorunCommand;
    std::string extractPath;  // stored in place of originalName when set
};

// Writes exeName (stub, the first part of the stream, then the record at
// the end) and "<baseName>.001", ... into `folder`.
PieceSet WriteSelfJoiningSet(const std::string& folder, const PieceSetPlan& plan, const SelfJoiningPlan& sfx);

uint32_t Crc32Of(const std::vector<uint8_t>& bytes);

// The stream cipher applied as the split would (XOR), or as a Blowfish
// writer would (zero-padded to whole blocks).
std::vector<uint8_t> EncryptStream(const std::vector<uint8_t>& plain, uint8_t cipherKind,
                                   const std::string& password);

// One compressed block with its header.
std::vector<uint8_t> CompressedBlockBytes(const uint8_t* data, uint32_t length);
