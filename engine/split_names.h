// Comparing paths, and finding whether a path is one of a set's pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What the Split page proposes for a source path: its folder ("." for a bare
// name, the root for a file in a root) and "S_" with the file name cut before
// its first '.'.
std::string FolderOfPath(const std::string& path);
std::string DefaultBaseName(const std::string& path);

// The removable-media size presets, in list order: the Split page shows
// `label`, the command line takes `name`.
struct SizePreset {
    const char* label;
    const char* name;
    const char* sizeText;
    bool unitKb;
};
const std::vector<SizePreset>& SizePresets();
