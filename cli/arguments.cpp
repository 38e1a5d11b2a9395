#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "cli/option_table.h"
#include "common/code_page.h"
#include "common/paths.h"
#include "platform/platform.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* CommandName(Command command) { return DefinitionOf(command).name; }

std::optional<Command> CommandByName(const std::string& name) {
    for (const CommandDef& def : KnownCommands())
        if (name == def.name) return def.command;
    return std::nullopt;
}

ParseResult UsageError(std::string text) {
    ParseResult result;
    result.kind = ParseResult::Kind::UsageError;
    result.error = std::move(text);
    return result;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Walks the arguments of one command.
class CommandParser {
public:
    CommandParser(Command command, const std::vector<std::string>& args)
        : m_command(command), m_args(args) {
        m_result.kind = ParseResult::Kind::Run;
        m_result.arguments.command = command;
    }

    ParseResult Parse() {
        bool optionsEnded = false;
        for (m_index = 0; m_index < m_args.size(); ++m_index) {
            const std::string& arg = m_args[m_index];
            bool ok = true;
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                ok = TakeOption(arg);
            } else {
                ok = TakePositional(arg);
            }
            if (!ok) return UsageError(m_error);
        }
        if (!Check()) return UsageError(m_error);
        return m_result;
    }

private:
    bool Fail(std::string text) {
        m_error = std::move(text);
        return false;
    }

    bool TakeOption(const std::string& arg) {
        std::string name = arg;
        std::optional<std::string> inlineValue;
        size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const OptionDef* option = FindOption(name, m_command);
        if (!option) return Fail("unknown option '" + name + "' for " + CommandName(m_command));
        if (!option->TakesValue()) {
            if (inlineValue) return Fail("option '" + name + "' takes no value");
            m_seen.push_back(name);
            option->apply(m_result.arguments, std::string());
            return true;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (m_index + 1 < m_args.size()) {
            value = m_args[++m_index];
        } else {
            return Fail("option '" + name + "' needs a value");
        }
        if (Seen(name)) return Fail("option '" + name + "' given twice");
        m_seen.push_back(name);
        return ApplyValue(*option, value, inlineValue.has_value());
    }

    bool ApplyValue(const OptionDef& option, const std::string& value, bool inlineValue) {
        std::string name = option.name;
        if (name == "--size" || name == "--count" || name == "--preset") {
            if (!m_style.empty())
                return Fail("'" + m_style + "' and '" + name + "' exclude each other");
            m_style = name;
        }
        if (name == "--preset") return ApplyPreset(value);
        if (name == "--threads") return ApplyThreads(value);
        if (name == "--recovery") return ApplyRecovery(value);
        if (name == "--cipher") return ApplyCipher(value);
        if (name == "--codepage") return ApplyCodePage(value);
        option.apply(m_result.arguments, value);
        // "--size 700 M": the unit as a word of its own.
        if (name == "--size" && !inlineValue && m_result.arguments.sizeOrCountText == value &&
            m_index + 1 < m_args.size() && ParseUnitWord(m_args[m_index + 1], m_result.arguments.unitKb))
            ++m_index;
        return true;
    }

    bool ApplyPreset(const std::string& value) {
        for (const SizePreset& preset : SizePresets()) {
            if (Lower(value) != preset.name) continue;
            m_result.arguments.bySize = true;
            m_result.arguments.sizeOrCountText = preset.sizeText;
            m_result.arguments.unitKb = preset.unitKb;
            return true;
        }
        std::string names;
        for (const SizePreset& preset : SizePresets()) {
            if (!names.empty()) names += ", ";
            names += preset.name;
        }
        return Fail("unknown preset '" + value + "' (one of: " + names + ")");
    }

    bool ApplyRecovery(const std::string& value) {
        const bool digits = !value.empty() && value.size() <= 3 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const int percent = digits ? std::stoi(value) : 0;
        if (percent < 1 || percent > 100) return Fail("'--recovery' takes a percentage from 1 to 100, not '" + value + "'");
        m_result.arguments.recoveryText = std::to_string(percent);
        return true;
    }

    bool ApplyCipher(const std::string& value) {
        const std::string word = Lower(value);
        if (word != "strong" && word != "simple")
            return Fail("'--cipher' takes strong or simple, not '" + value + "'");
        m_result.arguments.cipher = word == "strong" ? kCipherStrong : kCipherXor;
        return true;
    }

    bool ApplyCodePage(const std::string& value) {
        // Windows' own page reads every set there alike: no program may differ.
        if (platform::AnsiCodePage() != 0) return Fail("'--codepage' is for systems without an ANSI code page");
        const bool digits = !value.empty() && value.size() <= 5 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const unsigned number = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
        if (TableCodePage(number) == nullptr) {
            std::string known;
            for (unsigned page : TableCodePageNumbers()) known += (known.empty() ? "" : ", ") + std::to_string(page);
            return Fail("'--codepage' takes one of " + known + ", not '" + value + "'");
        }
        m_result.arguments.codePage = number;
        return true;
    }

    bool ApplyThreads(const std::string& value) {
        const bool digits = !value.empty() && value.size() <= 2 &&
                            std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); });
        const int count = digits ? std::stoi(value) : 0;
        if (count < 1 || count > 16) return Fail("'--threads' takes a number from 1 to 16, not '" + value + "'");
        m_result.arguments.threads = static_cast<unsigned>(count);
        return true;
    }

    bool TakePositional(const std::string& arg) {
        if (m_haveSource) return Fail("unexpected argument '" + arg + "'");
        m_result.arguments.source = arg == kStandardStreamName ? arg : NativePath(arg);
        m_haveSource = true;
        return true;
    }

    bool Check() {
        const CliArguments& a = m_result.arguments;
        if (!m_haveSource) return Fail(std::string("missing ") + DefinitionOf(m_command).operand);
        if (Seen("--crc") && Seen("--no-crc")) return Fail("'--crc' and '--no-crc' exclude each other");
        // A password file without --encrypt would silently give a plain set.
        if (m_command == Command::Split && a.passwordFile && !a.encrypt)
            return Fail("'--password-file' needs '--encrypt'");
        if (Seen("--cipher") && !a.encrypt) return Fail("'--cipher' needs '--encrypt'");
        // The same for the self-joining options without a self-joining set.
        if (a.sfx.Any() && !a.selfJoining) return Fail("the '--sfx-' options need '--sfx'");
        if (m_command == Command::Split && !CheckStandardInput(a)) return false;
        if (a.toStdout) {
            // The joined file goes nowhere else, and the pieces stay: what
            // reads the stream may still fail.
            for (const char* other : {"--dest", "--delete-pieces", "--resume"})
                if (Seen(other)) return Fail(std::string("'--stdout' and '") + other + "' exclude each other");
        }
        return true;
    }

    // SOURCE - is a stream of unknown length that only this run sees.
    bool CheckStandardInput(const CliArguments& a) {
        if (!a.FromStandardInput()) {
            if (a.streamName) return Fail("'--name' is for SOURCE - (standard input) only");
            return true;
        }
        if (!a.streamName) return Fail("SOURCE - (standard input) needs '--name NAME'");
        // A piece size by number needs the length in advance; the
        // self-joining program's record goes out with its first piece.
        for (const char* other : {"--count", "--sfx", "--delete-source"})
            if (Seen(other)) return Fail(std::string("SOURCE - (standard input) and '") + other + "' exclude each other");
        // Standard input brings the data, not the password.
        if (a.encrypt && !a.passwordFile) return Fail("SOURCE - (standard input) with '--encrypt' needs '--password-file'");
        return true;
    }

    bool Seen(const std::string& name) const {
        return std::find(m_seen.begin(), m_seen.end(), name) != m_seen.end();
    }

    Command m_command;
    const std::vector<std::string>& m_args;
    size_t m_index = 0;
    ParseResult m_result;
    std::string m_error;
    std::string m_style;  // the first of --size / --count / --preset seen
    std::vector<std::string> m_seen;  // options given so far
    bool m_haveSource = false;
};

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("no command given");
    const std::string& first = args[0];
    if (IsHelp(first)) {
        ParseResult result;
        result.kind = ParseResult::Kind::Help;
        return result;
    }
    if (first == "--version") {
        ParseResult result;
        result.kind = ParseResult::Kind::Version;
        return result;
    }
    std::optional<Command> command = CommandByName(first);
    if (!command) {
        if (!first.empty() && first[0] == '-') return UsageError("unknown option '" + first + "'");
        return UsageError("unknown command '" + first + "'");
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& arg : rest) {
        if (arg == "--") break;
        if (IsHelp(arg)) {
            ParseResult result;
            result.kind = ParseResult::Kind::Help;
            result.helpFor = command;
            return result;
        }
    }
    return CommandParser(*command, rest).Parse();
}

std::string DestinationFor(const CliArguments& arguments) {
    if (arguments.destination) return *arguments.destination;
    // Standard input has no folder: the pieces go to the current one.
    return paths::FolderOrCurrent(arguments.FromStandardInput() ? std::string() : arguments.source);
}

std::string BaseNameFor(const CliArguments& arguments) {
    if (arguments.baseName) return *arguments.baseName;
    return DefaultBaseName(arguments.FromStandardInput() ? arguments.streamName.value_or("") : arguments.source);
}

bool ParseUnitWord(const std::string& word, bool& unitKb) {
    const std::string w = Lower(word);
    if (w == "k" || w == "kb") {
        unitKb = true;
        return true;
    }
    if (w == "m" || w == "mb") {
        unitKb = false;
        return true;
    }
    return false;
}

std::string NativePath(std::string path) {
    if (platform::kPathSeparator == '\\') std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
