#include "cli/usage.h"

#ifndef KMR_VERSION
#define KMR_VERSION "unknown"
#endif

namespace {

const char kSplitSynopsis[] =
    "kelmora split SOURCE [--size N[K|M] | --count N | --preset NAME] [--dest DIR] [--base NAME]\n"
    "              [--encrypt] [--password-file FILE] [--compress] [--keep-ext] [--sfx]\n"
    "              [--crc | --no-crc] [--buffer-kb N] [--rate N] [--delete-source] [--yes]\n";
const char kJoinSynopsis[] =
    "kelmora join FIRST_PIECE [--dest DIR] [--password-file FILE] [--delete-pieces]\n"
    "             [--buffer-kb N] [--rate N] [--yes]\n";
const char kInfoSynopsis[] = "kelmora info FIRST_PIECE\n";

const char kSplitHelp[] =
    "Cuts SOURCE into numbered pieces (S_name.000, S_name.001, ...).\n"
    "\n"
    "  --size N[K|M]       piece size, in KB unless M follows (default 1350 KB)\n"
    "  --count N           cut into N pieces instead\n"
    "  --preset NAME       piece size for a medium: floppy (1350 KB), zip100 (98 MB),\n"
    "                      zip250 (245 MB), cd650 (648 MB), cd700 (699 MB), dvd (4800 MB)\n"
    "  --dest DIR          folder for the pieces (default: the folder of SOURCE)\n"
    "  --base NAME         base name of the pieces (default: S_ and SOURCE's name up to its first '.')\n"
    "  --encrypt           encrypt; the password is read from the terminal without echo\n"
    "  --password-file F   ... or from the first line of file F\n"
    "  --compress          compress the pieces\n"
    "  --keep-ext          keep SOURCE's extension: S_name-000.ext, S_name-001.ext, ...\n"
    "  --sfx               make the first piece a self-joining program (S_name.exe)\n"
    "  --crc, --no-crc     record a checksum that the join verifies (default: --crc)\n"
    "  --buffer-kb N       buffer size in KB (default 500, at least 400)\n"
    "  --rate N            disk transfer rate in MB/s for pacing (default 25, 2 to 199)\n"
    "  --delete-source     delete SOURCE after a successful split\n"
    "  --yes               create a missing destination folder without asking\n";
const char kJoinHelp[] =
    "Joins the pieces of a set, starting from its first piece, and verifies the result\n"
    "when the set carries a checksum.\n"
    "\n"
    "  --dest DIR          folder for the joined file (default: the folder of FIRST_PIECE)\n"
    "  --password-file F   password of an encrypted set from the first line of file F\n"
    "                      (otherwise it is asked for on the terminal)\n"
    "  --delete-pieces     delete the pieces after a successful join\n"
    "  --buffer-kb N       buffer size in KB (default 500, at least 400)\n"
    "  --rate N            disk transfer rate in MB/s for pacing (default 25, 2 to 199)\n"
    "  --yes               create a missing destination folder without asking\n";
const char kInfoHelp[] = "Shows what the set whose first piece is FIRST_PIECE holds.\n";

const char kExitStatus[] =
    "Exit status: 0 done, 1 error, 2 wrong usage, 3 aborted, refused or stopped,\n"
    "4 verification failed.\n";

std::string Indented(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart) out += "  ";
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

}  // namespace

std::string HelpText(std::optional<Command> command) {
    if (command == Command::Split) return std::string("Usage: ") + kSplitSynopsis + "\n" + kSplitHelp;
    if (command == Command::Join) return std::string("Usage: ") + kJoinSynopsis + "\n" + kJoinHelp;
    if (command == Command::Info) return std::string("Usage: ") + kInfoSynopsis + "\n" + kInfoHelp;
    return "Usage:\n" + Indented(kSplitSynopsis) + Indented(kJoinSynopsis) + Indented(kInfoSynopsis) +
           "  kelmora --help | --version | COMMAND --help\n"
           "\n"
           "Cuts large files into numbered pieces and joins them back, verified.\n"
           "\n" +
           kExitStatus;
}

std::string ShortUsage() {
    return "Usage: kelmora split SOURCE [options] | join FIRST_PIECE [options] | info FIRST_PIECE\n"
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
