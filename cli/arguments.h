// The command line of `kelmora`: what a run is asked to do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/sfx_options.h"
#include "common/ciphers.h"
#include "engine/split_job.h"

enum class Command { Split, Join, Info, Verify, Repair };

// SOURCE "-": standard input.
inline constexpr const char* kStandardStreamName = "-";
// The buffer size of the jobs when --buffer-kb is not given.
inline constexpr const char* kDefaultBufferKb = "500";

// Everything the pages and the options would hold, as given on the command
// line. Texts go to the jobs unchecked: the jobs do their own checks.
struct CliArguments {
    Command command = Command::Split;
    std::string source;  // SOURCE of a split, FIRST_PIECE of a join, info or verify
    // split -: the name recorded for what standard input brings.
    std::optional<std::string> streamName;

    // Split style: by size (number text and unit) or by number of pieces.
    bool bySize = true;
    std::string sizeOrCountText = "1350";
    bool unitKb = true;

    std::optional<std::string> destination;
    std::optional<std::string> baseName;
    std::optional<std::string> passwordFile;
    bool encrypt = false;
    uint8_t cipher = kCipherStrong;  // --cipher strong (the default) or simple
    bool compress = false;
    bool keepExtension = false;
    bool selfJoining = false;
    SfxOptions sfx;  // --sfx-*: only with --sfx
    bool crc = true;
    // None: the default, which a split makes smaller than small pieces.
    std::optional<std::string> bufferKbText;
    std::string rateText = "25";
    bool deleteSource = false;
    bool deletePieces = false;
    bool toStdout = false;  // join --stdout
    bool json = false;      // info / verify --json
    bool resume = false;  // join: continue the partial output of an interrupted join
    bool yes = false;
    unsigned threads = 0;  // workers; 0: one per core, at most 16
    std::string recoveryText = "0";  // --recovery: percent of recovery data
    // --codepage: the ANSI code page older sets' names and passwords are in,
    // where the system has none; 0: Windows-1252.
    unsigned codePage = 0;

    // split -: the source is standard input.
    bool FromStandardInput() const { return command == Command::Split && source == kStandardStreamName; }
};

struct ParseResult {
    enum class Kind { Run, Help, Version, UsageError };
    Kind kind = Kind::UsageError;
    // For Help: the command whose help was asked for, if any.
    std::optional<Command> helpFor;
    std::string error;  // UsageError: what was wrong
    CliArguments arguments;
};

// `args` without the program name.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The destination the jobs get: the one given, or the source's folder.
std::string DestinationFor(const CliArguments& arguments);
std::string BaseNameFor(const CliArguments& arguments);

// "K", "KB", "M" or "MB" in any case: sets `unitKb`.
bool ParseUnitWord(const std::string& word, bool& unitKb);

// Windows accepts '/' in paths, but the record takes the file name after
// the platform's own separator, so every path is written with it.
std::string NativePath(std::string path);
