// Checking files against their recovery set, and rebuilding what the
// recovery slices cover.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/par2/recovery_set.h"
#include "common/par2/slice_coder.h"

namespace par2 {

enum class FileState { Good, Damaged, Missing };

struct FileCheck {
    FileState state = FileState::Missing;
    std::vector<bool> goodSlices;  // every slice true for a good file
    size_t LostSlices() const;
};

struct SetCheck {
    std::vector<FileCheck> files;  // as the set's files
    size_t lostSlices = 0;
    size_t recoverySlices = 0;
    bool AllGood() const;
    bool Repairable() const { return lostSlices <= recoverySlices; }
};

// `paths[i]` is where the set's file i lies (the caller decides which
// names it trusts); an empty path is a file that is not there and is not
// to be written. `progress(done, total)` counts bytes read.
SetCheck CheckSet(const RecoverySet& set, const std::vector<std::string>& paths, const CoderLimits& limits,
                  const std::function<void(uint64_t, uint64_t)>& progress, bool& stopped);

enum class RepairStatus { Done, NotEnoughRecovery, Stopped, ReadFailed, WriteFailed, VerifyFailed };

struct RepairResult {
    RepairStatus status = RepairStatus::Done;
    std::string path;                   // what failed
    std::vector<size_t> repaired;       // the set's files now good again
};

// Rebuilds every file `check` found damaged or missing: each whole into a
// temporary file beside it (created new), which takes the file's name only
// once its hash matches. A file that cannot be rebuilt is left as it was;
// one the check calls good is never written, though its slices that
// failed are solved for.
RepairResult RepairSet(const RecoverySet& set, const std::vector<std::string>& paths, const SetCheck& check,
                       const CoderLimits& limits, const std::function<void(uint64_t, uint64_t)>& progress);

// The temporary name a file is rebuilt under.
std::string RebuildPath(const std::string& path);

// Inverts the square matrix in place (row-major, n x n) on up to `threads`
// threads; false when it is singular.
bool InvertMatrix(std::vector<uint16_t>& matrix, size_t n, unsigned threads = 1);

}  // namespace par2
