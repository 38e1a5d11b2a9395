// What the joiners accept of a record read from a first piece.
#pragma once

#include <string>

#include "common/file_info.h"

// A read that succeeded, the signature with its terminator, and at least
// one piece.
bool RecordIsValid(bool readOk, const FileInfoRecord& record);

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
