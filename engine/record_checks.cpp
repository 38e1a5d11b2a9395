#include "engine/record_checks.h"

#include <algorithm>
#include <cstring>

bool RecordIsValid(bool readOk, const FileInfoRecord& record) {
    return readOk && std::memcmp(record.signature, RECORD_SIGNATURE, kSignatureCompareBytes) == 0 &&
           record.pieceCount >= 1;
}

std::string FixedText(const char (&field)[kFixedTextBytes]) {
    return std::string(field, std::find(field, field + kFixedTextBytes, '\0'));
}
