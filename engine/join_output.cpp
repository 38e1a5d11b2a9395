#include "engine/join_output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "common/piece_names.h"
#include "platform/file_identity.h"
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

// Two spellings of one folder (links, relative parts): the same folder
// when the file system says so.
bool SameFolder(const std::string& a, const std::string& b) {
    if (LexicalFolder(a) == LexicalFolder(b)) return true;
    platform::FileIdentity ia;
    platform::FileIdentity ib;
    return platform::QueryFileIdentity(a.empty() ? "." : a, ia) && platform::QueryFileIdentity(b.empty() ? "." : b, ib) &&
           ia == ib;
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

// The name of a piece below `pieceCount` ("%03d": no other spelling of the
// number names a piece).
bool NameMatches(const std::string& name, const PiecePattern& pattern, int32_t pieceCount) {
    const std::string n = Comparable(name);
    const std::string p = Comparable(pattern.namePrefix);
    const std::string s = Comparable(pattern.suffix);
    if (n.size() < p.size() + s.size() + 3) return false;
    if (n.compare(0, p.size(), p) != 0 || n.compare(n.size() - s.size(), s.size(), s) != 0) return false;
    const std::string digits = n.substr(p.size(), n.size() - p.size() - s.size());
    if (!AllDigits(digits) || digits.size() > 10) return false;
    const unsigned long long index = std::stoull(digits);
    if (index >= static_cast<unsigned long long>(std::max<int32_t>(pieceCount, 1))) return false;
    char shown[16];
    std::snprintf(shown, sizeof shown, "%03llu", index);
    return digits == shown;
}

bool DeviceStemMatches(const std::string& stem) {
    static const char* const kFixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kFixed)
        if (stem == device) return true;
    if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0))
        return false;
    const unsigned char digit = static_cast<unsigned char>(stem[3]);
    // Windows also reserves the superscript digits 1, 2 and 3 (code page 1252).
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

}  // namespace

bool IsReservedDeviceName(const std::string& name) {
    // Windows ignores everything from the first dot and trailing spaces.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    return DeviceStemMatches(Upper(stem));
}

std::optional<std::string> PlainOutputName(const std::string& recorded) {
    const size_t cut = recorded.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? recorded : recorded.substr(cut + 1);
    if (name.find_first_not_of(". ") == std::string::npos) return std::nullopt;
    if (IsReservedDeviceName(name)) return std::nullopt;
    return name;
}

bool OutputIsAPiece(const std::string& output, const std::string& firstPiece, int32_t pieceCount) {
    const auto [outFolder, outName] = SplitPath(output);
    const auto [firstFolder, firstName] = SplitPath(firstPiece);
    if (Comparable(outName) == Comparable(firstName) && SameFolder(outFolder, firstFolder)) return true;

    const auto pattern = PatternOf(firstPiece);
    return pattern && NameMatches(outName, *pattern, pieceCount) && SameFolder(outFolder, pattern->folder);
}
