#include "common/paths.h"

#include <utility>
#include <vector>

#include "platform/platform.h"

namespace paths {

namespace {

size_t LastSeparator(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return i - 1;
    return std::string::npos;
}

// A separator at `at` that is the whole root: the first character, or on
// Windows the one after a drive's ':'.
bool IsRootSeparator(const std::string& path, size_t at) {
    return at == 0 || (platform::kPathSeparator == '\\' && path[at - 1] == ':');
}

}  // namespace

bool IsSeparator(char c) { return platform::IsPathSeparator(c); }

std::string FileName(const std::string& path) {
    const size_t cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Folder(const std::string& path) {
    const size_t cut = LastSeparator(path);
    if (cut == std::string::npos) return std::string();
    return path.substr(0, IsRootSeparator(path, cut) ? cut + 1 : cut);
}

std::string FolderOrCurrent(const std::string& path) {
    std::string folder = Folder(path);
    return folder.empty() ? std::string(".") : folder;
}

std::string Extension(const std::string& path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return std::string();
    return name.substr(dot + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + platform::kPathSeparator + name;
}

std::string WithTrailingSeparator(const std::string& folder) {
    if (!folder.empty() && IsSeparator(folder.back())) return folder;
    return folder + platform::kPathSeparator;
}

std::string WithoutTrailingSeparator(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && IsSeparator(p.back()) && !IsRootSeparator(p, p.size() - 1)) p.pop_back();
    return p;
}

std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string CaseFolded(std::string text) { return platform::kPathsIgnoreCase ? AsciiUpper(std::move(text)) : text; }

std::string Normalized(const std::string& path) {
    const char separator = platform::kPathSeparator;
    std::string out;
    size_t i = 0;
    // A leading "\\" (a network path) keeps both separators.
    const size_t keepLeading = separator == '\\' ? 2 : 1;
    while (i < path.size() && IsSeparator(path[i])) {
        if (out.size() < keepLeading) out += separator;
        ++i;
    }
    std::vector<std::string> parts;
    std::string part;
    for (; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += separator;
        out += parts[k];
    }
    return CaseFolded(out);
}

bool SameSpelling(const std::string& a, const std::string& b) { return Normalized(a) == Normalized(b); }

}  // namespace paths
