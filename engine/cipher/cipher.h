// The ciphers a piece set can be written with, one unit each behind this
// interface (blowfish.cpp, read only; simple.cpp; strong.cpp), chosen from
// one table (cipher_table.cpp) by the kind the record names. The jobs ask
// the unit, never the kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/ciphers.h"
#include "common/file_info.h"
#include "common/secret_string.h"
#include "common/strong_cipher.h"
#include "engine/job.h"
#include "platform/platform.h"

// How the cipher frames the stream.
enum class Framing {
    InPlace,    // bytes changed where they stand: buffers and blocks as without a cipher
    OwnChunks,  // a header, then authenticated chunks of its own (a compressed set's blocks inside)
};

// One job's key, made from the password: it encodes and decodes the stream.
class CipherKey {
public:
    virtual ~CipherKey() = default;
    // An in-place cipher's next `n` bytes of the stream, in place; decoding
    // may write up to kDecodeSpare bytes behind them. A cipher whose chunks
    // decode alone does it on any thread, else in stream order.
    virtual void Encode(uint8_t* bytes, size_t n) = 0;
    virtual void Decode(uint8_t* bytes, size_t n) = 0;
    // A chunked cipher's own: its key, header and associated data.
    virtual strong::SetCipher* Chunks() { return nullptr; }
    static constexpr uint32_t kDecodeSpare = 7;  // Blowfish pads to a whole block
};

// What a reader needs of the stream's start to make a key: the first piece
// at the stream's first byte, and the bytes of the stream there (counted
// down by what the key takes, such as a header).
struct StreamStart {
    platform::File& piece;
    const std::string& pieceName;
    uint64_t& available;
};

class Cipher {
public:
    virtual ~Cipher() = default;
    virtual CipherKind Kind() const = 0;
    // As the command line and the docs call it.
    virtual const char* Name() const = 0;
    // A split can write it (Blowfish sets are only read).
    virtual bool Writes() const = 0;
    virtual Framing StreamFraming() const = 0;
    // Each chunk decodes without the others, so workers may do it.
    virtual bool DecodesChunksAlone() const = 0;
    // Its chunks authenticate the content: the recorded checksum is a decoy
    // for older readers, neither made nor checked (the file information
    // view says so), and a wrong key is told by the key itself, so the
    // password's other form gets no second pass.
    virtual bool Authenticates() const { return false; }
    // The join pauses after each chunk it decoded (Blowfish joins always have).
    virtual bool PausesAfterChunk() const { return false; }

    // A join's key from the password's stored form (`record` as read);
    // Succeeded, or the outcome with `refusal` the text to show.
    virtual JobOutcome JoinKey(const SecretString& password, const FileInfoRecord& record, StreamStart& start,
                               std::unique_ptr<CipherKey>& key, std::string& refusal) const = 0;
    // A split's new key (`record` as filled so far); none when it cannot
    // have its memory.
    virtual std::unique_ptr<CipherKey> SplitKey(const SecretString& password, const FileInfoRecord& record) const = 0;
};

// The set's cipher: the strong one whenever the record names it (the
// encrypted flag is bound into its chunks), else the named kind of an
// encrypted set; none for a set that is not encrypted, or one of a kind no
// unit knows (its bytes are taken as they are).
const Cipher* CipherOf(const FileInfoRecord& record);
// The unit of `kind`, none for an unknown one.
const Cipher* CipherOfKind(uint8_t kind);
// The cipher a split writes for the Options page's choice: the chosen one
// when it can be written, else the simple one.
const Cipher& CipherForSplit(uint8_t chosen);
// Whether the set asks for a password: encrypted, or strong.
bool AsksPassword(const FileInfoRecord& record);
// Whether the joiners check the recorded checksum.
bool ChecksumChecked(const FileInfoRecord& record);
