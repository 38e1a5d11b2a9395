// Comparing paths, and finding whether a path is one of a set's pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A path in a form that compares equal for two spellings of one name:
// separators unified and collapsed, "." parts dropped, and on Windows case
// folded.
std::string NormalizedPath(const std::string& path);
bool SamePath(const std::string& a, const std::string& b);

// The file-name part of a path; on Windows after the last '\\' or '/'.
std::string FileNameOf(const std::string& path);
// The extension of the file-name part (without its '.'), or empty.
std::string FileExtensionOf(const std::string& path);

// The index of the piece named `path` in the set written to `basePath`,
// or nothing when no piece has that name.
std::optional<uint64_t> PieceIndexOf(const std::string& path, const std::string& basePath, bool selfJoining);
