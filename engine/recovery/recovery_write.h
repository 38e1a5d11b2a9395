// Writing a set's recovery files after its split.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/job.h"
#include "engine/recovery/recovery_run.h"

// Removes the recovery files named for the set of `firstPiece` that
// describe a set with a piece of that name: after a split has written new
// pieces under those names, they would rebuild the pieces of the old set.
void RemoveStaleRecoveryData(const std::string& firstPiece);

// Writes BASE.par2 and its volumes for `pieces` (the set's files, first
// piece first), each created new: a name already taken is a failed write.
// Shows its failure; never touches the pieces.
JobOutcome WriteRecoveryData(RecoveryRun run, IPrompter& prompter, const std::string& basePath,
                             const std::vector<std::string>& pieces, uint64_t pieceSize, unsigned percent);
