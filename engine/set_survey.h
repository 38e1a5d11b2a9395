// Which pieces of a set are here and how much of the file they hold, from
// their sizes and block headers alone: nothing is decoded or decrypted, no
// password is needed, no piece is asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_info.h"

struct SurveyedPiece {
    int32_t index = 0;
    std::string path;
    // As the join counts it: a file of that name with at least one byte.
    bool present = false;
    uint64_t size = 0;
};

struct SetSurvey {
    // From the first piece on, every piece present, and every index below
    // the recorded count whether present or not.
    std::vector<SurveyedPiece> pieces;
    // Bytes of the file the pieces from the first up to the first gap hold
    // (for a compressed set the unpacked lengths of its block headers);
    // nothing when that cannot be told without the key, or a block header
    // is damaged.
    std::optional<uint64_t> bytesFound;
    // bytesFound reaches the recorded size: a join needs no other piece.
    std::optional<bool> complete;
};

// `record` is the valid record read from `firstPiece`.
SetSurvey SurveySet(const std::string& firstPiece, const FileInfoRecord& record);
