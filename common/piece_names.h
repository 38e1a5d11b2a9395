// Names of the pieces of a set: "%s.%03d" or "%s-%03d%s".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Longest path the piece names may have (the 260-byte buffers of the
// format's readers).
constexpr size_t kMaxPathChars = 259;

// The name of piece `index` of a set written to `basePath`. Empty when the
// name would be longer than kMaxPathChars.
std::optional<std::string> BuildPieceName(const std::string& basePath, int index, bool selfJoining);

// The name of piece `index` of the set whose first piece is `firstPiece`.
// Empty when the name would be longer than kMaxPathChars.
std::optional<std::string> DerivePieceName(const std::string& firstPiece, int index);

// The base path a set was written to, from its first piece: movie.000 and
// movie.exe (a self-joining set) give movie, movie-000.avi gives movie.avi.
std::string BasePathOfSet(const std::string& firstPiece);

// Whether `firstPiece` names a self-joining set's executable.
bool IsSelfJoiningFirstPiece(const std::string& firstPiece);

// The name of piece `index` of the set whose first piece is `firstPiece`,
// a self-joining set's too (its executable, then BASE.001, ...). Empty
// when the name would be longer than kMaxPathChars.
std::optional<std::string> PieceNameInSet(const std::string& firstPiece, int index);

// Where the index sits in a set's names, found from the names of its pieces
// 0 and 1: a folder, a file-name prefix, the index ("%03d"), a suffix.
struct PieceNamePattern {
    std::string folder;
    std::string namePrefix;
    std::string suffix;
};
std::optional<PieceNamePattern> PatternOfPieceNames(const std::string& zero, const std::string& one);

// The index that the file name `name` (no folder) has in the pattern, by
// the platform's case rule; nothing when no piece is named so.
std::optional<uint64_t> PieceIndexInName(const PieceNamePattern& pattern, const std::string& name);

// The index of the piece named `path` in the set written to `basePath`,
// however the path is spelt; nothing when no piece has that name.
std::optional<uint64_t> PieceIndexOf(const std::string& path, const std::string& basePath, bool selfJoining);

// Whether the file information view describes the file at `path`: a path
// with "-000" or ".000" in it (a folder so named counts too).
bool PathContainsPieceZeroMark(const std::string& path);

// Whether the file name of `path` is one the split gives the first piece
// of a plain set: NAME.000, or STEM-000.EXT (the source's extension kept,
// or a base name with a dot in it). The folder does not count.
bool IsFirstPieceFileName(const std::string& path);
