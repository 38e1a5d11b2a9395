#include "common/piece_names.h"

#include <cstdio>

#include "platform/platform.h"

namespace {

// "%03d": at least three digits, more from 1000 on.
std::string IndexText(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", index);
    return text;
}

std::optional<std::string> Checked(std::string name) {
    if (name.size() > kMaxPathChars) return std::nullopt;
    return name;
}

// "%s.%03d"
std::string DottedName(const std::string& stem, int index) { return stem + "." + IndexText(index); }

// "%s-%03d%s"
std::string DashedName(const std::string& stem, int index, const std::string& extension) {
    return stem + "-" + IndexText(index) + extension;
}

}  // namespace

std::string PathExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return std::string();
    size_t separator = path.rfind(platform::kPathSeparator);
    if (separator != std::string::npos && separator > dot) return std::string();
    return path.substr(dot + 1);
}

std::string FileNamePart(const std::string& path) {
    size_t separator = path.rfind(platform::kPathSeparator);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string FolderPart(const std::string& path) {
    size_t separator = path.rfind(platform::kPathSeparator);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::optional<std::string> BuildPieceName(const std::string& basePath, int index, bool selfJoining) {
    if (!selfJoining && !PathExtension(basePath).empty()) {
        size_t dot = basePath.rfind('.');
        return Checked(DashedName(basePath.substr(0, dot), index, basePath.substr(dot)));
    }
    return Checked(DottedName(basePath, index));
}

std::optional<std::string> DerivePieceName(const std::string& firstPiece, int index) {
    // The last '.' of the whole path, also one in a folder name.
    size_t dot = firstPiece.rfind('.');
    if (dot == std::string::npos) return Checked(DottedName(firstPiece, index));
    if (firstPiece.compare(dot + 1, std::string::npos, "000") == 0) {
        return Checked(DottedName(firstPiece.substr(0, dot), index));
    }
    // Drop the "-000" the split put before the extension, unchecked. With
    // fewer than four characters before the '.', everything before it goes
    // and the stem is empty ("a.avi" gives "-001.avi"): no real first piece
    // has such a name, and nothing outside the path is ever touched.
    constexpr size_t kIndexSuffixChars = 4;
    std::string stem = dot >= kIndexSuffixChars ? firstPiece.substr(0, dot - kIndexSuffixChars) : std::string();
    return Checked(DashedName(stem, index, firstPiece.substr(dot)));
}
