// The write-fault seam: lets tests make a named file "run out of disk".
#include <atomic>
#include <mutex>

#include "platform/native_io.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct WriteFault {
    std::atomic<bool> armed{false};  // spares every write the lock while unset
    std::mutex lock;
    std::string pathSuffix;
    uint64_t failAfterBytes = 0;
};

WriteFault& TheWriteFault() {
    static WriteFault fault;
    return fault;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void InjectWriteFaultForTesting(const std::string& pathSuffix, uint64_t failAfterBytes) {
    WriteFault& fault = TheWriteFault();
    std::lock_guard<std::mutex> guard(fault.lock);
    fault.pathSuffix = pathSuffix;
    fault.failAfterBytes = failAfterBytes;
    fault.armed.store(!pathSuffix.empty());
}

bool WriteFaultLimit(const std::string& path, uint64_t& limit) {
    WriteFault& fault = TheWriteFault();
    if (!fault.armed.load()) return false;
    std::lock_guard<std::mutex> guard(fault.lock);
    if (fault.pathSuffix.empty() || !EndsWith(path, fault.pathSuffix)) return false;
    limit = fault.failAfterBytes;
    return true;
}

}  // namespace platform
