// The commands and options of `kelmora`: one table that the parser, the
// help texts and the shell completions all read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"

// The commands an option belongs to.
enum CommandMask : unsigned {
    kSplitCommand = 1,
    kJoinCommand = 2,
    kVerifyCommand = 4,
    kInfoCommand = 8,
    kRepairCommand = 16,
};
unsigned MaskOf(Command command);

// What a value is, for the completions: a file or folder name to complete,
// a word of a list, or anything typed.
enum class ValueKind { None, Number, Text, File, Folder, Preset };

// One entry of a command's help: the option as typed and what it does. The
// text is wrapped to the terminal's usual width; '\n' starts a new line, and
// kNoBreakSpace is a space where no line may break.
inline constexpr char kNoBreakSpace = '\x1f';
struct OptionHelp {
    unsigned commands;
    const char* label;
    std::string text;
};

// Checks the option's value and stores it (or sets the flag); the text of
// the refusal when the value is not one the option takes.
using ApplyOption = std::function<std::optional<std::string>(CliArguments&, const std::string&)>;

// Everything the program knows of an option is its row: a new option is one
// row here and one field of CliArguments (the help, the completions and the
// parser read the rows; tests hold the synopses and the man page to them).
struct OptionDef {
    const char* name;
    ValueKind value;  // None: a flag
    unsigned commands;
    // One short line for the completions' descriptions.
    const char* summary;
    // Empty: another option's entry describes it too (--no-crc with --crc).
    std::vector<OptionHelp> help;
    ApplyOption apply;
    // Options of one group exclude each other (the three ways to give the
    // piece size); null: none.
    const char* group = nullptr;
    // The value may be followed by a unit word of its own ("--size 700 M").
    bool unitWordMayFollow = false;

    bool TakesValue() const { return value != ValueKind::None; }
};

// In the order the help lists them.
const std::vector<OptionDef>& KnownOptions();

// The option `name` of `command`; nullptr when it has none of that name.
const OptionDef* FindOption(const std::string& name, Command command);

struct CommandDef {
    Command command;
    const char* name;
    const char* summary;
    const char* operand;  // SOURCE, FIRST_PIECE
};
const std::vector<CommandDef>& KnownCommands();
const CommandDef& DefinitionOf(Command command);
