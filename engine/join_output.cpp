#include "engine/join_output.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/piece_names.h"
#include "platform/platform.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Comparable(std::string text) { return platform::kPathsIgnoreCase ? Upper(std::move(text)) : text; }

// Splits at the last separator: folder ("" for a bare name) and file name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (platform::IsPathSeparator(path[i - 1])) return {path.substr(0, i - 1), path.substr(i)};
    return {std::string(), path};
}

// A lexical form of a folder for comparison: one separator, no empty or "."
// parts, ".." applied to the part before it.
std::string LexicalFolder(const std::string& folder) {
    std::vector<std::string> parts;
    std::string part;
    const bool rooted = !folder.empty() && platform::IsPathSeparator(folder[0]);
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : folder) {
        if (platform::IsPathSeparator(c)) flush();
        else part += c;
    }
    flush();
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return Comparable(out);
}

// The folder as the file system resolves it (links, relative parts); empty
// when it cannot be resolved or the name does not convert.
std::string ResolvedFolder(const std::string& folder) {
    try {
        std::error_code ec;
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(std::filesystem::path(folder.empty() ? "." : folder), ec);
        if (ec) return std::string();
        return Comparable(resolved.lexically_normal().generic_string());
    } catch (...) {
        return std::string();
    }
}

bool SameFolder(const std::string& a, const std::string& b) {
    if (LexicalFolder(a) == LexicalFolder(b)) return true;
    const std::string ra = ResolvedFolder(a);
    return !ra.empty() && ra == ResolvedFolder(b);
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    try {
        std::error_code ec;
        return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) && !ec;
    } catch (...) {
        return false;
    }
}

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Piece names are prefix + index (at least three digits) + suffix. Both
// are found by comparing the names of pieces 0 and 1.
struct PiecePattern {
    std::string folder;
    std::string namePrefix;
    std::string suffix;
};

std::optional<PiecePattern> PatternOf(const std::string& firstPiece) {
    const auto zero = DerivePieceName(firstPiece, 0);
    const auto one = DerivePieceName(firstPiece, 1);
    if (!zero || !one || zero->size() != one->size()) return std::nullopt;
    const auto diff = std::mismatch(zero->begin(), zero->end(), one->begin());
    const size_t at = static_cast<size_t>(diff.first - zero->begin());
    if (at < 2 || at >= zero->size() || zero->compare(at - 2, 3, "000") != 0) return std::nullopt;
    const std::string prefix = zero->substr(0, at - 2);
    PiecePattern pattern;
    pattern.suffix = zero->substr(at + 1);
    if (std::any_of(pattern.suffix.begin(), pattern.suffix.end(), platform::IsPathSeparator)) return std::nullopt;
    auto [folder, namePrefix] = SplitPath(prefix);
    pattern.folder = folder;
    pattern.namePrefix = namePrefix;
    return pattern;
}

bool NameMatches(const std::string& name, const PiecePattern& pattern) {
    const std::string n = Comparable(name);
    const std::string p = Comparable(pattern.namePrefix);
    const std::string s = Comparable(pattern.suffix);
    if (n.size() < p.size() + s.size() + 3) return false;
    if (n.compare(0, p.size(), p) != 0 || n.compare(n.size() - s.size(), s.size(), s) != 0) return false;
    return AllDigits(n.substr(p.size(), n.size() - p.size() - s.size()));
}

}  // namespace

bool OutputIsAPiece(const std::string& output, const std::string& firstPiece) {
    const auto [outFolder, outName] = SplitPath(output);
    const auto [firstFolder, firstName] = SplitPath(firstPiece);
    if (Comparable(outName) == Comparable(firstName) && SameFolder(outFolder, firstFolder)) return true;
    if (SameExistingFile(output, firstPiece)) return true;

    const auto pattern = PatternOf(firstPiece);
    return pattern && NameMatches(outName, *pattern) && SameFolder(outFolder, pattern->folder);
}
