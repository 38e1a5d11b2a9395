// Names of the pieces of a set: "%s.%03d" or "%s-%03d%s".
#pragma once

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

// The text after the last '.' of `path` when that '.' lies in the file name
// and something follows it; empty otherwise.
std::string PathExtension(const std::string& path);
// The file-name part of a path (after the last separator).
std::string FileNamePart(const std::string& path);
// The folder part of a path (before the last separator), empty if none.
std::string FolderPart(const std::string& path);
