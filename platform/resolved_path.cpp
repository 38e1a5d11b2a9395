// What the file system makes of a path: std::filesystem, the same on every
// OS, kept here so that nothing above this layer asks the OS directly.
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace platform {

std::optional<std::string> ResolvedPath(const std::string& path) {
    try {
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
        if (ec) return std::nullopt;
        return resolved.lexically_normal().string();
    } catch (...) {
        return std::nullopt;  // a name the conversion refuses
    }
}

}  // namespace platform
