#include "cli/option_table.h"

#include "common/code_page.h"
#include "common/paths.h"
#include "engine/split_job.h"
#include "engine/worker_pool.h"
#include "platform/platform.h"

namespace {

constexpr unsigned kSplitJoin = kSplitCommand | kJoinCommand;
constexpr unsigned kOverSets = kJoinCommand | kVerifyCommand;
constexpr unsigned kJobs = kSplitCommand | kJoinCommand | kVerifyCommand;

// Splits "700M" into "700" and MB; a text without a unit is KB.
std::optional<std::string> ApplySize(CliArguments& a, const std::string& value) {
    a.bySize = true;
    a.unitKb = true;
    a.sizeOrCountText = value;
    for (size_t unitLength : {2u, 1u}) {
        if (value.size() < unitLength) continue;
        bool unitKb = true;
        if (ParseUnitWord(value.substr(value.size() - unitLength), unitKb)) {
            a.unitKb = unitKb;
            a.sizeOrCountText = value.substr(0, value.size() - unitLength);
            break;
        }
    }
    return std::nullopt;
}

// "floppy (1350 KB), zip100 (98 MB), ..."
std::string PresetList() {
    std::string text;
    for (const SizePreset& preset : SizePresets()) {
        if (!text.empty()) text += ", ";
        text += std::string(preset.name) + kNoBreakSpace + "(" + preset.sizeText + kNoBreakSpace +
                (preset.unitKb ? "KB)" : "MB)");
    }
    return text;
}

std::optional<std::string> ApplyPreset(CliArguments& a, const std::string& value) {
    for (const SizePreset& preset : SizePresets()) {
        if (paths::AsciiLower(value) != preset.name) continue;
        a.bySize = true;
        a.sizeOrCountText = preset.sizeText;
        a.unitKb = preset.unitKb;
        return std::nullopt;
    }
    std::string names;
    for (const SizePreset& preset : SizePresets()) {
        if (!names.empty()) names += ", ";
        names += preset.name;
    }
    return "unknown preset '" + value + "' (one of: " + names + ")";
}

std::optional<std::string> ApplyCipher(CliArguments& a, const std::string& value) {
    const std::string word = paths::AsciiLower(value);
    if (word != "strong" && word != "simple") return "'--cipher' takes strong or simple, not '" + value + "'";
    a.strongCipher = word == "strong";
    return std::nullopt;
}

std::optional<std::string> ApplyCodePage(CliArguments& a, const std::string& value) {
    // Windows' own page reads every set there alike: no program may differ.
    if (platform::AnsiCodePage() != 0) return std::string("'--codepage' is for systems without an ANSI code page");
    const bool digits =
        !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
    const unsigned number = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
    if (TableCodePage(number) == nullptr) {
        std::string known;
        for (unsigned page : TableCodePageNumbers()) known += (known.empty() ? "" : ", ") + std::to_string(page);
        return "'--codepage' takes one of " + known + ", not '" + value + "'";
    }
    a.codePage = number;
    return std::nullopt;
}

// A whole number from `low` to `high`, written with no more digits than
// `high` has; `noun` names it in the refusal.
ApplyOption WholeNumber(const char* name, const char* noun, unsigned low, unsigned high,
                        std::function<void(CliArguments&, unsigned)> store) {
    return [=](CliArguments& a, const std::string& value) -> std::optional<std::string> {
        const bool digits = !value.empty() && value.size() <= std::to_string(high).size() &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const unsigned number = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
        if (number < low || number > high)
            return "'" + std::string(name) + "' takes " + noun + " from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not '" + value + "'";
        store(a, number);
        return std::nullopt;
    };
}

// "1-16 (default: one per core, at most 16)"
std::string ThreadRange() {
    const std::string most = std::to_string(kMaxWorkers);
    return "1-" + most + " (default: one per core, at most " + most + ")";
}

template <typename Member>
ApplyOption SetFlag(Member member) {
    return [member](CliArguments& a, const std::string&) -> std::optional<std::string> {
        a.*member = true;
        return std::nullopt;
    };
}

template <typename Member>
ApplyOption SetPath(Member member) {
    return [member](CliArguments& a, const std::string& v) -> std::optional<std::string> {
        a.*member = NativePath(v);
        return std::nullopt;
    };
}

template <typename Member>
ApplyOption SetText(Member member) {
    return [member](CliArguments& a, const std::string& v) -> std::optional<std::string> {
        a.*member = v;
        return std::nullopt;
    };
}

// The self-joining options' fields.
template <typename Member>
ApplyOption SetSfxPath(Member member) {
    return [member](CliArguments& a, const std::string& v) -> std::optional<std::string> {
        a.sfx.*member = NativePath(v);
        return std::nullopt;
    };
}

template <typename Member>
ApplyOption SetSfxText(Member member) {
    return [member](CliArguments& a, const std::string& v) -> std::optional<std::string> {
        a.sfx.*member = v;
        return std::nullopt;
    };
}

template <typename Member>
ApplyOption SetSfxFlag(Member member) {
    return [member](CliArguments& a, const std::string&) -> std::optional<std::string> {
        a.sfx.*member = true;
        return std::nullopt;
    };
}

}  // namespace

unsigned MaskOf(Command command) {
    switch (command) {
        case Command::Split: return kSplitCommand;
        case Command::Join: return kJoinCommand;
        case Command::Verify: return kVerifyCommand;
        case Command::Info: return kInfoCommand;
        case Command::Repair: return kRepairCommand;
    }
    return 0;
}

const std::vector<OptionDef>& KnownOptions() {
    using V = ValueKind;
    static const std::vector<OptionDef> options = {
        {"--size", V::Number, kSplitCommand, "piece size, in KB unless M follows",
         {{kSplitCommand, "--size N[K|M]", "piece size, in KB unless M follows (default 1350 KB)"}}, ApplySize,
         "size", true},
        {"--count", V::Number, kSplitCommand, "cut into N pieces",
         {{kSplitCommand, "--count N", "cut into N pieces instead (not with SOURCE -)"}},
         [](CliArguments& a, const std::string& v) -> std::optional<std::string> {
             a.bySize = false;
             a.sizeOrCountText = v;
             return std::nullopt;
         },
         "size"},
        {"--preset", V::Preset, kSplitCommand, "piece size for a medium",
         {{kSplitCommand, "--preset NAME", "piece size for a medium: " + PresetList()}}, ApplyPreset, "size"},
        {"--name", V::Text, kSplitCommand, "the name recorded for standard input",
         {{kSplitCommand, "--name NAME",
           "with SOURCE -: the file name the set records (and the join writes) for what standard input "
           "brings"}},
         SetText(&CliArguments::streamName)},
        {"--dest", V::Folder, kSplitJoin, "destination folder",
         {{kSplitCommand, "--dest DIR", "folder for the pieces (default: the folder of SOURCE)"},
          {kJoinCommand, "--dest DIR", "folder for the joined file (default: the folder of FIRST_PIECE)"}},
         SetPath(&CliArguments::destination)},
        {"--stdout", V::None, kJoinCommand, "write the joined file to standard output",
         {{kJoinCommand, "--stdout",
           "write the joined file to standard output instead, verified on the way when the set carries a "
           "checksum (exit status 4 when it differs); messages and progress stay on standard error"}},
         SetFlag(&CliArguments::toStdout)},
        {"--base", V::Text, kSplitCommand, "base name of the pieces",
         {{kSplitCommand, "--base NAME",
           "base name of the pieces (default: S_ and the name of SOURCE up to its first '.')"}},
         SetText(&CliArguments::baseName)},
        {"--encrypt", V::None, kSplitCommand, "encrypt the pieces with a password",
         {{kSplitCommand, "--encrypt",
           "encrypt the pieces with a password, asked for on the terminal, using the cipher --cipher "
           "names"}},
         SetFlag(&CliArguments::encrypt)},
        {"--cipher", V::Text, kSplitCommand, "strong (the default) or simple",
         {{kSplitCommand, "--cipher strong|simple",
           "strong (the default): a key made slowly from the password (Argon2id, 64 MiB) and authenticated "
           "encryption (XChaCha20-Poly1305), very hard to crack; a wrong password or any changed byte is "
           "found before anything wrong is written. simple: fast, but easy to crack: it hides the data "
           "from a casual look, it does not protect it from anyone who tries; where the file holds runs of "
           "zero bytes the password shows in the pieces as it is. Either way the set shows the file's name "
           "and size"}},
         ApplyCipher},
        {"--password-file", V::File, kJobs, "read the password from a file",
         {{kSplitCommand, "--password-file F", "... or read from the first line of file F"},
          {kOverSets, "--password-file F",
           "the password of an encrypted set, from the first line of file F (otherwise it is asked for on "
           "the terminal)"}},
         SetPath(&CliArguments::passwordFile)},
        {"--compress", V::None, kSplitCommand, "compress the pieces",
         {{kSplitCommand, "--compress", "compress the pieces"}}, SetFlag(&CliArguments::compress)},
        {"--keep-ext", V::None, kSplitCommand, "keep the extension of SOURCE",
         {{kSplitCommand, "--keep-ext", "keep the extension of SOURCE: S_name-000.ext, ..."}},
         SetFlag(&CliArguments::keepExtension)},
        {"--sfx", V::None, kSplitCommand, "make the first piece a self-joining program",
         {{kSplitCommand, "--sfx",
           "make the first piece a self-joining program, S_name.exe, that joins the set when it is run on "
           "Windows"}},
         SetFlag(&CliArguments::selfJoining)},
        {"--sfx-comment", V::File, kSplitCommand, "comment the program shows first",
         {{kSplitCommand, "--sfx-comment F", "... which first shows the text of file F"}},
         SetSfxPath(&SfxOptions::commentFile)},
        {"--sfx-comment-title", V::Text, kSplitCommand, "title of the comment",
         {{kSplitCommand, "--sfx-comment-title T", "... under the title T"}},
         SetSfxText(&SfxOptions::commentTitle)},
        {"--sfx-license", V::File, kSplitCommand, "licence to accept before the join",
         {{kSplitCommand, "--sfx-license F", "... then the licence in file F, to be accepted with Yes"}},
         SetSfxPath(&SfxOptions::licenseFile)},
        {"--sfx-license-title", V::Text, kSplitCommand, "title of the licence",
         {{kSplitCommand, "--sfx-license-title T", "... under the title T"}},
         SetSfxText(&SfxOptions::licenseTitle)},
        {"--sfx-silent", V::None, kSplitCommand, "no progress and no result",
         {{kSplitCommand, "--sfx-silent", "... which shows no progress and no result"}},
         SetSfxFlag(&SfxOptions::silent)},
        {"--sfx-extract-path", V::Text, kSplitCommand, "full path of the joined file",
         {{kSplitCommand, "--sfx-extract-path P",
           "... writing the joined file to the full path P (default: its own name in the folder it is run "
           "from)"}},
         SetSfxPath(&SfxOptions::extractPath)},
        {"--sfx-overwrite", V::None, kSplitCommand, "replace a file of that name",
         {{kSplitCommand, "--sfx-overwrite", "... replacing a file of that name (default: it stops)"}},
         SetSfxFlag(&SfxOptions::overwrite)},
        {"--sfx-autorun", V::Text, kSplitCommand, "command to run after the join",
         {{kSplitCommand, "--sfx-autorun CMD", "... then runs CMD; %1 in it is the joined file's path"}},
         SetSfxText(&SfxOptions::autorunCommand)},
        {"--sfx-icon", V::File, kSplitCommand, "icon of the program",
         {{kSplitCommand, "--sfx-icon F.ico",
           "... with the icon of F.ico (single image; Windows only)\nTexts are stored as given, line ends as "
           "CR LF."}},
         SetSfxPath(&SfxOptions::iconFile)},
        {"--crc", V::None, kSplitCommand, "record a checksum",
         {{kSplitCommand, "--crc, --no-crc", "record a checksum for the join to verify (default --crc)"}},
         [](CliArguments& a, const std::string&) -> std::optional<std::string> {
             a.crc = true;
             return std::nullopt;
         }},
        {"--no-crc", V::None, kSplitCommand, "record no checksum", {},
         [](CliArguments& a, const std::string&) -> std::optional<std::string> {
             a.crc = false;
             return std::nullopt;
         }},
        {"--buffer-kb", V::Number, kSplitJoin, "buffer size in KB",
         {{kSplitCommand, "--buffer-kb N",
           "buffer size in KB (at least 400; default 500, or less than the piece size when pieces are "
           "smaller)"},
          {kJoinCommand, "--buffer-kb N", "buffer size in KB (default 500, at least 400)"}},
         SetText(&CliArguments::bufferKbText)},
        {"--rate", V::Number, kSplitJoin, "disk transfer rate in MB/s",
         {{kSplitJoin, "--rate N", "disk transfer rate in MB/s for pacing (default 25, 2-199)"}},
         SetText(&CliArguments::rateText)},
        {"--delete-source", V::None, kSplitCommand, "delete SOURCE after the split",
         {{kSplitCommand, "--delete-source", "delete SOURCE after a successful split"}},
         SetFlag(&CliArguments::deleteSource)},
        {"--delete-pieces", V::None, kJoinCommand, "delete the pieces after the join",
         {{kJoinCommand, "--delete-pieces",
           "delete the pieces after a successful join (once the joined file is on the disk)"}},
         SetFlag(&CliArguments::deletePieces)},
        {"--resume", V::None, kJoinCommand, "continue an interrupted join",
         {{kJoinCommand, "--resume",
           "continue what an interrupted join of this set left: its bytes are checked against the pieces, "
           "and the join goes on from where they part (without it, such a file stops the join)"}},
         SetFlag(&CliArguments::resume)},
        {"--threads", V::Number, kJobs | kRepairCommand, "threads that compress, decompress or rebuild",
         {{kSplitCommand, "--threads N",
           "threads that compress, " + ThreadRange() + "; the pieces are the same for any number"},
          {kOverSets, "--threads N", "threads that decompress, " + ThreadRange()},
          {kRepairCommand, "--threads N", "threads that rebuild, " + ThreadRange()}},
         WholeNumber("--threads", "a number", 1, kMaxWorkers,
                     [](CliArguments& a, unsigned n) { a.threads = n; })},
        {"--recovery", V::Number, kSplitCommand, "also write PAR2 recovery data",
         {{kSplitCommand, "--recovery N",
           "also write PAR2 recovery data for N percent of the set (1-" + std::to_string(kMaxRecoveryPercent) +
               "): BASE.par2 and BASE.volNN+MM.par2 beside the pieces, which join and repair use, as any PAR2 "
               "tool can"}},
         WholeNumber("--recovery", "a percentage", 1, kMaxRecoveryPercent,
                     [](CliArguments& a, unsigned n) { a.recoveryText = std::to_string(n); })},
        {"--codepage", V::Number, kJobs | kInfoCommand, "ANSI code page of older sets' names",
         {{kJobs | kInfoCommand, "--codepage N",
           "the ANSI code page of names and passwords that older programs stored: 1252 (the default), 1250 "
           "or 1251; a name this page spells is also stored in it, other names in UTF-8 (not on Windows, "
           "whose own page rules)"}},
         ApplyCodePage},
        {"--yes", V::None, kSplitJoin, "create a missing destination folder",
         {{kSplitJoin, "--yes", "create a missing destination folder without asking"}},
         SetFlag(&CliArguments::yes)},
        {"--json", V::None, kVerifyCommand | kInfoCommand, "one JSON object on standard output",
         {{kInfoCommand, "--json",
           "print one JSON object instead of the lines: the record's fields and the set's state"},
          {kVerifyCommand, "--json",
           "print one JSON object on standard output: the record's fields, the set's state and the result "
           "with its exit status"}},
         SetFlag(&CliArguments::json)},
    };
    return options;
}

const OptionDef* FindOption(const std::string& name, Command command) {
    for (const OptionDef& option : KnownOptions()) {
        if (name == option.name) return (option.commands & MaskOf(command)) ? &option : nullptr;
    }
    return nullptr;
}

const std::vector<CommandDef>& KnownCommands() {
    static const std::vector<CommandDef> commands = {
        {Command::Split, "split", "cut a file into numbered pieces", "SOURCE"},
        {Command::Join, "join", "join the pieces of a set back into the file", "FIRST_PIECE"},
        {Command::Verify, "verify", "read a whole set and compare its checksum", "FIRST_PIECE"},
        {Command::Repair, "repair", "rebuild missing or damaged pieces from recovery data", "FIRST_PIECE"},
        {Command::Info, "info", "show what a set holds", "FIRST_PIECE"},
    };
    return commands;
}

const CommandDef& DefinitionOf(Command command) {
    for (const CommandDef& def : KnownCommands())
        if (def.command == command) return def;
    return KnownCommands().front();
}
