// Usage and help texts of `kelmora`.
#pragma once

#include <optional>
#include <string>

#include "cli/arguments.h"

// The full help: of one command, or of all.
std::string HelpText(std::optional<Command> command);
// The short form shown after a usage error.
std::string ShortUsage();
std::string VersionText();

// The program's name as its messages use it: the file name of `path`
// without folder and extension ("kelmora" when there is none).
std::string ProgramNameFromPath(const std::string& path);
