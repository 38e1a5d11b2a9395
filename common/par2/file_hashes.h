// The hashes recovery data keep of each file, and the checks against them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/par2/recovery_set.h"

namespace par2 {

enum class HashStatus { Done, Stopped, ReadFailed };

struct HashControl {
    const std::atomic<bool>* running = nullptr;
    // Bytes hashed since the last call; may be called from several threads.
    std::function<void(uint64_t)> hashed;
};

// Length, whole-file and first-16-KiB hashes and every slice's checksums of
// `path`; `file.name` is left as it was.
HashStatus HashFile(const std::string& path, uint64_t sliceSize, ProtectedFile& file, const HashControl& control);

// The whole-file hash and length alone: a good file is found by these.
HashStatus HashWhole(const std::string& path, Hash16& md5, uint64_t& length, const HashControl& control);

// The same for two files at once, their hashes side by side on the calling
// thread; each file's own status.
void HashWholeTwo(const std::string paths[2], Hash16 md5[2], uint64_t length[2], HashStatus status[2],
                  const HashControl& control);

// Which slices of `file` the bytes at their places in `path` still match.
HashStatus CheckSlices(const std::string& path, const ProtectedFile& file, uint64_t sliceSize,
                       std::vector<bool>& good, const HashControl& control);

}  // namespace par2
