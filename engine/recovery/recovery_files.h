// Which recovery files beside a set are its own, and which of their files
// are its pieces. A recovery set is taken only as far as the set can need
// it: one whose slices are larger than the files it protects (and were
// never written out in full) describes no set of ours.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/par2/packet_reader.h"
#include "common/par2/recovery_set.h"

// The files named BASE.par2 and BASE.volNN+MM.par2 beside the first piece.
std::vector<std::string> RecoveryFilesOf(const std::string& firstPiece);

// The complete recovery sets of `reader` that protect the first piece.
std::vector<par2::RecoverySet> SetsProtecting(const par2::PacketReader& reader, const std::string& firstPiece);

struct RecoveryData {
    par2::RecoverySet set;
    // Where each of the set's files lies: the set's own piece of that name,
    // or empty for a name that is none of the set's pieces (never written).
    std::vector<std::string> paths;
    // The set's pieces in piece order; the files that are none of them.
    std::vector<size_t> pieceOrder;
    std::vector<size_t> others;
};

// The recovery set that protects the set of `firstPiece`, if its files are
// there: the set of BASE.par2 first, else the one with the most recovery
// slices, among those that protect the first piece.
std::optional<RecoveryData> FindRecoveryData(const std::string& firstPiece);
