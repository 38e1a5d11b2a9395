// What a split will do, read and checked from the pages before anything is
// written: piece size and count, names, buffer size, the flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/secret_string.h"
#include "engine/cipher/cipher.h"
#include "engine/job.h"
#include "engine/job_contexts.h"
#include "platform/file_identity.h"

struct SplitPlan {
    bool bySize = true;
    bool encrypt = false;
    const Cipher* cipher = nullptr;  // the one applied when encrypting
    SecretString password;
    std::string source;
    bool fromStream = false;     // the context's stream, not the file `source`
    std::string recordedName;    // the file name the record stores
    std::string folder;          // as typed; the destination check may add a separator
    std::string recordBaseName;  // the base name as the record stores it
    std::string basePath;        // folder, separator, base name (and a kept extension)
    std::string exePath;         // self-joining: the executable piece
    bool selfJoining = false;
    bool compress = false;
    bool crcEnabled = false;
    // The checksum is made from the bytes as they are copied and written
    // into the record at the end (see PlanChecksum); else the source is
    // read once before.
    bool crcDuringCopy = false;
    uint64_t sourceSize = 0;     // T
    bool sourceExists = false;
    platform::FileIdentity sourceIdentity;  // the file planned by, when it exists
    uint64_t pieceSize = 0;      // P, with the stub counted in for self-joining sets
    int32_t pieceCount = 0;      // N, as recorded
    uint64_t stubSize = 0;       // S: room the stub takes in the executable piece
    uint32_t bufferBytes = 0;    // B
    uint32_t readBytes = 0;      // each read: B, or less when the source is smaller
    int rate = 0;

    // The record is complete only once the copy has ended: a stream's
    // numbers, a checksum made on the way. The first piece, which holds
    // it, then stays open until then.
    bool RecordCompletedAtEnd() const { return fromStream || crcDuringCopy; }
    // The cipher seals the stream in chunks of its own.
    bool OwnChunks() const { return encrypt && cipher && cipher->StreamFraming() == Framing::OwnChunks; }
};

// Reads the Split and Options pages and checks every entry; shows the
// refusal, sets `refusal` to its reason and returns nothing when the split
// must not start.
std::optional<SplitPlan> ReadSplitPlan(SplitContext& context, JobOutcome& refusal);

// When the checksum is made, decided once the destination folder exists:
// during the copy wherever the first piece stays reachable to the end, so
// that the source is read once; before it on removable media, where a
// disk change can take the first piece away. A stream is read during the
// copy whatever the media, as it can be read once only.
void PlanChecksum(SplitPlan& plan);

// By number: T / N + 1, raised to a multiple of 8.
uint64_t PieceSizeForCount(uint64_t total, uint64_t count);
// By size: T / P, one more when a remainder is left.
uint64_t PieceCountForSize(uint64_t total, uint64_t pieceSize);

// The highest piece index the set can reach (the empty piece after an exact
// fit; with compression one piece per block at worst).
uint64_t LargestPieceIndex(const SplitPlan& plan);
