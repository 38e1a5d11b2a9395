// The free-space test seam, the same on every OS.
#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace platform {
namespace {

std::mutex& OverrideLock() {
    static std::mutex lock;
    return lock;
}

FreeSpaceQuery& Override() {
    static FreeSpaceQuery query;
    return query;
}

}  // namespace

void SetFreeSpaceOverrideForTesting(FreeSpaceQuery query) {
    std::lock_guard<std::mutex> guard(OverrideLock());
    Override() = std::move(query);
}

bool ApplyFreeSpaceOverride(const std::string& folder, uint64_t& bytes, bool& result) {
    FreeSpaceQuery query;
    {
        std::lock_guard<std::mutex> guard(OverrideLock());
        query = Override();
    }
    if (!query) return false;
    bytes = 0;
    result = query(folder, bytes);
    return true;
}

}  // namespace platform
