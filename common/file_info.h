// The file information record: the one description of a piece set, stored
// at the start of a plain set's first piece or at the end of a self-joining
// executable. One field walk serves writing and reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

// "KMR-Splitter-Quil's-Tools": 25 characters; compared with its terminator.
extern const char RECORD_SIGNATURE[];
constexpr size_t kSignatureCompareBytes = 26;
constexpr size_t kFixedTextBytes = 261;
constexpr size_t kSignatureBytes = 50;
constexpr uint32_t kEmptyRecordLength = 644;

// An owned text of `length` bytes plus a terminating zero; absent (null,
// length 0) when empty.
struct CountedText {
    std::unique_ptr<char[]> data;
    uint32_t length = 0;

    void Assign(const char* bytes, uint32_t count);
    void Clear();
    std::string Str() const { return data ? std::string(data.get(), length) : std::string(); }
};

struct FileInfoRecord {
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    char baseName[kFixedTextBytes] = {};
    int32_t pieceCount = 0;
    uint64_t dataStart = 0;
    uint64_t originalSize = 0;
    uint8_t encrypted = 0;
    uint8_t overwriteExisting = 0;
    uint8_t compressed = 0;
    uint8_t crcEnabled = 0;
    char signature[kSignatureBytes] = {};
    char originalName[kFixedTextBytes] = {};
    uint32_t originalCrc = 0;
    uint8_t cipherKind = 0;
    int32_t licenseEnabled = 0;
    int32_t commentEnabled = 0;
    int32_t silentJoin = 0;
    CountedText licenseTitle;
    CountedText licenseText;
    CountedText commentTitle;
    CountedText commentText;
    uint32_t recordLength = 0;
    uint8_t reservedByte = 0;
    int32_t autorunEnabled = 0;
    CountedText autorunCommand;
};

void InitFileInfo(FileInfoRecord& record);
void FreeFileInfo(FileInfoRecord& record);

// Form 1: `file` open -> read or write at its current position (no seek);
//         the position is left just behind the record.
// Form 2: no file, writing -> append the record to the file at `path`.
// Form 3: no file, reading -> read the record from the end of `path`.
// Writing fails when the file cannot be opened, a write fails (form 1
// flushes the record at once so that the failure shows here) or the
// signature is not in place (then nothing is written). A failed read leaves
// pieceCount -1; texts read before the failure stay in the record.
bool SerializeFileInfo(platform::File* file, const std::string& path, FileInfoRecord& record,
                       bool writing);

// The longest self-joining text a record may hold: a reader that shows the
// texts refuses a record with a longer one, and none is written.
constexpr uint32_t kMaxRecordTextBytes = 16 * 1024 * 1024;

// Readers that show none of the texts (the join, the information view) skip
// them by their lengths, checked against the file's size, without holding
// them: memory never follows a length read from a file.
enum class RecordTexts { Keep, Skip };
bool SerializeFileInfo(platform::File* file, const std::string& path, FileInfoRecord& record, bool writing,
                       RecordTexts texts);

// 64-bit size from a directory search for `path`; 0 when nothing is found.
uint64_t GetFileSizeByName(const std::string& path);

// Sets the signature field to RECORD_SIGNATURE, zero-padded.
void SetRecordSignature(FileInfoRecord& record);
// Copies `text` into a fixed 261-byte field; false (field untouched) when it
// does not fit with its terminator.
bool SetFixedText(char (&field)[kFixedTextBytes], const std::string& text);

// The signature field holds RECORD_SIGNATURE with its terminator: the only
// proof that a file holds a record.
bool SignatureMatches(const FileInfoRecord& record);

// What the joiners accept of a record read from a first piece: a read that
// succeeded, the signature with its terminator, and at least one piece.
bool RecordIsValid(bool readOk, const FileInfoRecord& record);

// The bytes the walk stores for `record` (a signed record whose texts are
// held), its length word included: what a writer puts in recordLength.
uint64_t StoredRecordLength(const FileInfoRecord& record);

// A fixed text field as read from disk, which need not hold a terminator.
std::string FixedText(const char (&field)[kFixedTextBytes]);

// Releases the record's texts on every way out.
struct RecordScope {
    FileInfoRecord record;
    RecordScope() { InitFileInfo(record); }
    ~RecordScope() { FreeFileInfo(record); }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;
};
