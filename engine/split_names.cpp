#include "engine/split_names.h"

#include <algorithm>
#include <vector>

#include "common/piece_names.h"
#include "platform/platform.h"

namespace {

char Folded(char c) {
    if (!platform::kPathsIgnoreCase) return c;
    if (c == '/') return '\\';
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string NormalizedPath(const std::string& path) {
    const char sep = platform::kPathSeparator;
    size_t i = 0;
    std::string out;
    // A leading "\\" (a network path) keeps both separators.
    size_t keepLeading = platform::kPathSeparator == '\\' ? 2 : 1;
    while (i < path.size() && platform::IsPathSeparator(path[i])) {
        if (out.size() < keepLeading) out += sep;
        ++i;
    }
    std::vector<std::string> parts;
    std::string part;
    for (; i <= path.size(); ++i) {
        if (i == path.size() || platform::IsPathSeparator(path[i])) {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += Folded(path[i]);
        }
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += sep;
        out += parts[k];
    }
    return out;
}

std::string FileNameOf(const std::string& path) {
    size_t i = path.size();
    while (i > 0 && !platform::IsPathSeparator(path[i - 1])) --i;
    return path.substr(i);
}

std::string FileExtensionOf(const std::string& path) { return PathExtension(FileNameOf(path)); }

bool SamePath(const std::string& a, const std::string& b) { return NormalizedPath(a) == NormalizedPath(b); }

std::optional<uint64_t> PieceIndexOf(const std::string& path, const std::string& basePath, bool selfJoining) {
    // Pieces 0 and 1 differ only in the last of their three digits, which
    // shows where the number sits between a fixed front and back.
    std::optional<std::string> zero = BuildPieceName(basePath, 0, selfJoining);
    std::optional<std::string> one = BuildPieceName(basePath, 1, selfJoining);
    if (!zero || !one) return std::nullopt;
    std::string a = NormalizedPath(*zero);
    std::string b = NormalizedPath(*one);
    if (a.size() != b.size()) return std::nullopt;
    size_t differ = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    if (differ < 2 || differ >= a.size()) return std::nullopt;
    const std::string front = a.substr(0, differ - 2);
    const std::string back = a.substr(differ + 1);

    std::string p = NormalizedPath(path);
    if (p.size() < front.size() + 3 + back.size()) return std::nullopt;
    if (p.compare(0, front.size(), front) != 0) return std::nullopt;
    if (p.compare(p.size() - back.size(), back.size(), back) != 0) return std::nullopt;
    std::string digits = p.substr(front.size(), p.size() - front.size() - back.size());
    if (digits.size() > 10) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // "%03d": exactly three digits below 1000, no leading zero above.
    if (digits.size() > 3 && digits[0] == '0') return std::nullopt;
    return std::stoull(digits);
}

std::string FolderOfPath(const std::string& path) {
    size_t last = path.find_last_of(platform::kPathSeparator);
    if (last == std::string::npos) return ".";
    if (last == 0) return path.substr(0, 1);  // a file in the root
    bool driveRoot = platform::kPathSeparator == '\\' && last == 2 && path[1] == ':';
    if (driveRoot) return path.substr(0, 3);  // C:\ for C:\file
    return path.substr(0, last);
}

std::string DefaultBaseName(const std::string& path) {
    size_t last = path.find_last_of(platform::kPathSeparator);
    std::string name = last == std::string::npos ? path : path.substr(last + 1);
    return "S_" + name.substr(0, name.find('.'));
}

const std::vector<SizePreset>& SizePresets() {
    static const std::vector<SizePreset> presets = {
        {"1.44 MB Floppy", "floppy", "1350", true}, {"100 MB ZIP", "zip100", "98", false},
        {"250 MB ZIP", "zip250", "245", false},      {"4.7 GB DVD", "dvd", "4800", false},
        {"650 MB CD-R", "cd650", "648", false},      {"700 MB CD-R", "cd700", "699", false},
    };
    return presets;
}
