#include "cli/usage.h"

#include <algorithm>
#include <vector>

#include "cli/option_table.h"

#ifndef KMR_VERSION
#define KMR_VERSION "unknown"
#endif

namespace {

// A command's synopsis: its words and the lines of options that follow.
struct Synopsis {
    const char* command;
    std::vector<const char*> lines;
};

const Synopsis kSplit = {"kelmora split ",
                         {"SOURCE [--size N[K|M] | --count N | --preset NAME]",
                          "[--name NAME] [--dest DIR] [--base NAME] [--encrypt]",
                          "[--cipher strong|simple] [--password-file FILE]",
                          "[--compress] [--keep-ext]",
                          "[--sfx [--sfx-comment FILE] [--sfx-comment-title TEXT]",
                          " [--sfx-license FILE] [--sfx-license-title TEXT]",
                          " [--sfx-silent] [--sfx-extract-path PATH] [--sfx-overwrite]",
                          " [--sfx-autorun COMMAND] [--sfx-icon FILE.ico]]",
                          "[--crc | --no-crc] [--buffer-kb N] [--rate N]",
                          "[--delete-source] [--recovery N] [--threads N]",
                          "[--codepage N] [--yes]"}};
const Synopsis kJoin = {"kelmora join ",
                        {"FIRST_PIECE [--dest DIR | --stdout] [--password-file FILE]",
                         "[--delete-pieces] [--resume] [--buffer-kb N] [--rate N]",
                         "[--threads N] [--codepage N] [--yes]"}};
const Synopsis kVerify = {"kelmora verify ", {"FIRST_PIECE [--password-file FILE] [--threads N]",
                                             "[--codepage N] [--json]"}};
const Synopsis kRepair = {"kelmora repair ", {"FIRST_PIECE [--threads N]"}};
const Synopsis kInfo = {"kelmora info ", {"FIRST_PIECE [--codepage N] [--json]"}};

// What a command does, before its options.
const char kSplitIntro[] =
    "Cuts SOURCE into numbered pieces: S_name.000, S_name.001, ...\n"
    "SOURCE - reads standard input to its end (with --name, by size only).\n";
const char kJoinIntro[] =
    "Joins the pieces of a set, given its first piece, and verifies the result\n"
    "when the set carries a checksum. The joined file is written under a hidden\n"
    "name beside it (.NAME.XXXXXXXX.partial) and takes its own name only once it\n"
    "is complete and on the disk; an interrupted join leaves only that file.\n"
    "With PAR2 recovery data beside the set, a missing or damaged piece they can\n"
    "rebuild is rebuilt in place first. A\n"
    "recorded name that this system cannot use (a device name, a character it\n"
    "forbids) is written under a stand-in, which a warning names.\n";
const char kVerifyIntro[] =
    "Reads the whole set as a join would, asking for missing pieces and for the\n"
    "password, decompressing and decrypting, but writes nothing: the checksum of\n"
    "the rebuilt file is compared with the one recorded in the set. Says \"Set\n"
    "verified\", or what is wrong: a damaged block by its piece and offset, a\n"
    "missing piece, a checksum that differs (a damaged piece or a wrong password).\n"
    "A set without a recorded checksum is still read to its end, and the result\n"
    "says that no checksum was recorded (exit status 5). With PAR2 recovery data\n"
    "beside the set, each piece is also checked against them (good, damaged,\n"
    "missing) and the result says whether the set can be repaired; \"Set\n"
    "verified\" is still the set's own verdict.\n";
const char kRepairIntro[] =
    "Rebuilds the missing pieces of a set from its PAR2 recovery files, and those\n"
    "they call damaged when the set fails its own checks, without joining; then\n"
    "names what it rebuilt. Recovery files that disagree with a set that holds\n"
    "rewrite nothing.\n";
const char kInfoIntro[] = "Shows what the set whose first piece is FIRST_PIECE holds.\n";

const char kExitStatus[] =
    "Exit status: 0 done, 1 error, 2 wrong usage, 3 aborted, declined or stopped,\n"
    "4 verification failed, 5 verify read the set to its end, but it has no\n"
    "checksum to compare.\n";

constexpr size_t kWidth = 79;
constexpr size_t kLabelColumn = 2;
constexpr size_t kTextColumn = 21;

// `text` in lines of at most `width` characters (`firstWidth` for the
// first), broken between words; '\n' breaks where it stands, and the
// table's no-break mark keeps words together.
std::vector<std::string> Wrapped(const std::string& text, size_t firstWidth, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    auto limit = [&] { return lines.empty() ? firstWidth : width; };
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t next = paragraph.find(' ', at);
            if (next == std::string::npos) next = paragraph.size();
            const std::string word = paragraph.substr(at, next - at);
            if (!line.empty() && line.size() + 1 + word.size() > limit()) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            at = next + 1;
        }
        lines.push_back(line);
        line.clear();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (std::string& l : lines) std::replace(l.begin(), l.end(), kNoBreakSpace, ' ');
    return lines;
}

// The option entries of one command, from the option table.
std::string OptionsHelp(Command command) {
    std::string text;
    for (const OptionDef& option : KnownOptions()) {
        for (const OptionHelp& help : option.help) {
            if (!(help.commands & MaskOf(command))) continue;
            std::string line = std::string(kLabelColumn, ' ') + help.label + "  ";
            if (line.size() < kTextColumn) line.resize(kTextColumn, ' ');
            const std::vector<std::string> lines =
                Wrapped(help.text, kWidth - line.size(), kWidth - kTextColumn);
            for (size_t i = 0; i < lines.size(); ++i) {
                text += (i == 0 ? line : std::string(kTextColumn, ' ')) + lines[i] + "\n";
            }
        }
    }
    return text;
}

// `indent` before the command, and the option lines lined up after it.
std::string Format(const Synopsis& synopsis, const std::string& indent) {
    std::string text = indent + synopsis.command;
    std::string continuation(text.size(), ' ');
    for (size_t i = 0; i < synopsis.lines.size(); ++i) text += (i ? continuation : "") + synopsis.lines[i] + "\n";
    return text;
}

std::string CommandHelp(const Synopsis& synopsis, Command command, const char* intro) {
    std::string text = Format(synopsis, "Usage: ") + "\n" + intro;
    const std::string options = OptionsHelp(command);
    return options.empty() ? text : text + "\n" + options;
}

}  // namespace

std::string HelpText(std::optional<Command> command) {
    if (command == Command::Split) return CommandHelp(kSplit, *command, kSplitIntro);
    if (command == Command::Join) return CommandHelp(kJoin, *command, kJoinIntro);
    if (command == Command::Info) return CommandHelp(kInfo, *command, kInfoIntro);
    if (command == Command::Verify) return CommandHelp(kVerify, *command, kVerifyIntro);
    if (command == Command::Repair) return CommandHelp(kRepair, *command, kRepairIntro);
    return "Usage:\n" + Format(kSplit, "  ") + Format(kJoin, "  ") + Format(kVerify, "  ") + Format(kRepair, "  ") + Format(kInfo, "  ") +
           "  kelmora --help | --version | COMMAND --help\n"
           "\n"
           "Cuts large files into numbered pieces and joins them back, verified.\n"
           "\n" +
           kExitStatus;
}

std::string ShortUsage() {
    return "Usage: kelmora split SOURCE [options]\n"
           "       kelmora join FIRST_PIECE [options]\n"
           "       kelmora verify FIRST_PIECE [options]\n"
           "       kelmora info FIRST_PIECE [--json]\n"
           "Try 'kelmora --help' or 'kelmora COMMAND --help' for more.\n";
}

std::string VersionText() { return std::string("kelmora ") + KMR_VERSION + "\n"; }

std::string ProgramNameFromPath(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name.empty() ? "kelmora" : name;
}
