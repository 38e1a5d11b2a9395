#include "common/piece_names.h"

#include <algorithm>

#include "common/paths.h"

namespace {

// "%03d": at least three digits, more from 1000 on. Written out by hand:
// the printf family would be the largest part of the small stub program.
std::string IndexText(int index) {
    const bool negative = index < 0;
    std::string digits = std::to_string(negative ? -static_cast<long long>(index) : index);
    const size_t width = negative ? 2 : 3;
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return negative ? "-" + digits : digits;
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

std::optional<std::string> BuildPieceName(const std::string& basePath, int index, bool selfJoining) {
    if (!selfJoining && !paths::Extension(basePath).empty()) {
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

bool IsSelfJoiningFirstPiece(const std::string& firstPiece) {
    return !IsFirstPieceFileName(firstPiece) && paths::AsciiUpper(paths::Extension(firstPiece)) == "EXE";
}

std::string BasePathOfSet(const std::string& firstPiece) {
    const std::string name = paths::FileName(firstPiece);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return firstPiece;
    const std::string folder = firstPiece.substr(0, firstPiece.size() - name.size());
    // movie-000.avi: the base path was movie.avi.
    if (IsFirstPieceFileName(firstPiece) && name.compare(dot + 1, std::string::npos, "000") != 0)
        return folder + name.substr(0, dot - 4) + name.substr(dot);
    return folder + name.substr(0, dot);
}

std::optional<std::string> PieceNameInSet(const std::string& firstPiece, int index) {
    if (index == 0) return Checked(firstPiece);
    if (IsSelfJoiningFirstPiece(firstPiece)) return BuildPieceName(BasePathOfSet(firstPiece), index, true);
    return DerivePieceName(firstPiece, index);
}

std::optional<PieceNamePattern> PatternOfPieceNames(const std::string& zero, const std::string& one) {
    // Pieces 0 and 1 differ only in the last of their three digits.
    if (zero.size() != one.size()) return std::nullopt;
    const size_t at = static_cast<size_t>(std::mismatch(zero.begin(), zero.end(), one.begin()).first - zero.begin());
    if (at < 2 || at >= zero.size() || zero.compare(at - 2, 3, "000") != 0) return std::nullopt;
    PieceNamePattern pattern;
    pattern.suffix = zero.substr(at + 1);
    if (std::any_of(pattern.suffix.begin(), pattern.suffix.end(), paths::IsSeparator)) return std::nullopt;
    const std::string front = zero.substr(0, at - 2);
    pattern.folder = paths::Folder(front);
    pattern.namePrefix = paths::FileName(front);
    return pattern;
}

std::optional<uint64_t> PieceIndexInName(const PieceNamePattern& pattern, const std::string& name) {
    const std::string n = paths::CaseFolded(name);
    const std::string front = paths::CaseFolded(pattern.namePrefix);
    const std::string back = paths::CaseFolded(pattern.suffix);
    if (n.size() < front.size() + 3 + back.size()) return std::nullopt;
    if (n.compare(0, front.size(), front) != 0) return std::nullopt;
    if (n.compare(n.size() - back.size(), back.size(), back) != 0) return std::nullopt;
    const std::string digits = n.substr(front.size(), n.size() - front.size() - back.size());
    if (digits.size() > 10) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // "%03d": exactly three digits below 1000, no leading zero above.
    if (digits.size() > 3 && digits[0] == '0') return std::nullopt;
    return std::stoull(digits);
}

std::optional<uint64_t> PieceIndexOf(const std::string& path, const std::string& basePath, bool selfJoining) {
    const auto zero = BuildPieceName(basePath, 0, selfJoining);
    const auto one = BuildPieceName(basePath, 1, selfJoining);
    if (!zero || !one) return std::nullopt;
    const auto pattern = PatternOfPieceNames(*zero, *one);
    if (!pattern || !paths::SameSpelling(paths::Folder(path), pattern->folder)) return std::nullopt;
    return PieceIndexInName(*pattern, paths::FileName(path));
}

bool PathContainsPieceZeroMark(const std::string& path) {
    return path.find("-000") != std::string::npos || path.find(".000") != std::string::npos;
}

bool IsFirstPieceFileName(const std::string& path) {
    const std::string name = paths::FileName(path);
    auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith(name, ".000")) return true;
    // The "-000" sits just before an extension of at least one character.
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot + 1 < name.size() && endsWith(name.substr(0, dot), "-000");
}
