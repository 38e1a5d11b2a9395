// Path spelling on the platform's rules: its separator ('\' on Windows,
// which also takes '/'; '/' on POSIX) and its case rule (Windows names
// ignore letter case). Every path the programs take apart or compare goes
// through here. Whether two paths are one file on disk is the file system's
// answer, not a spelling question: see platform.h.
#pragma once

#include <string>

namespace paths {

bool IsSeparator(char c);

// The file name: everything after the last separator.
std::string FileName(const std::string& path);

// The folder: everything before the last separator, "" when there is none.
// A root keeps its separator ("/", "\", "C:\").
std::string Folder(const std::string& path);

// The folder a file name resolves against: Folder(), or "." for a bare name.
std::string FolderOrCurrent(const std::string& path);

// The file name's extension without its '.'; empty when the name has no
// '.' or ends with one.
std::string Extension(const std::string& path);

// `name` inside `folder`, with one separator between them.
std::string Join(const std::string& folder, const std::string& name);

// `folder` ending with one separator (the platform's when one is added).
std::string WithTrailingSeparator(const std::string& folder);

// Trailing separators dropped; a root keeps its own. A file queried with a
// trailing separator would look missing.
std::string WithoutTrailingSeparator(const std::string& path);

// ASCII letters upper-cased (Windows' device names, on every platform).
std::string AsciiUpper(std::string text);
// ASCII letters lower-cased (the command line's words).
std::string AsciiLower(std::string text);

// The text in the form the platform's case rule compares: ASCII letters
// upper-cased where names ignore case, unchanged elsewhere.
std::string CaseFolded(std::string text);

// One spelling per name: separators unified and collapsed, "." parts and
// trailing separators dropped, case folded as above. ".." stays: only the
// file system knows what it leads to.
std::string Normalized(const std::string& path);

// The same name however it is spelt (by Normalized).
bool SameSpelling(const std::string& a, const std::string& b);

}  // namespace paths
