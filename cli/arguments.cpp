#include "cli/arguments.h"

#include <algorithm>
#include <functional>
#include <map>

#include "cli/option_table.h"
#include "common/paths.h"
#include "platform/platform.h"

namespace {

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
            return ApplyValue(*option, std::string(), false);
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
        if (option.group != nullptr) {
            const auto other = m_groups.find(option.group);
            if (other != m_groups.end())
                return Fail("'" + other->second + "' and '" + option.name + "' exclude each other");
            m_groups[option.group] = option.name;
        }
        if (const std::optional<std::string> refusal = option.apply(m_result.arguments, value)) return Fail(*refusal);
        // "--size 700 M": the unit as a word of its own.
        if (option.unitWordMayFollow && !inlineValue && m_result.arguments.sizeOrCountText == value &&
            m_index + 1 < m_args.size() && ParseUnitWord(m_args[m_index + 1], m_result.arguments.unitKb))
            ++m_index;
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
    std::map<std::string, std::string> m_groups;  // the option of each group seen first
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
    const std::string w = paths::AsciiLower(word);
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
