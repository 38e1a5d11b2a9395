// The option table is the one list of options: every synopsis (the help's,
// and natively the man page's and the README's) and every option entry of
// the man page names exactly the options the table gives each command.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/option_table.h"
#include "cli/usage.h"

namespace {

using Names = std::set<std::string>;

Names TableOptions(Command command) {
    Names names;
    for (const OptionDef& option : KnownOptions())
        if (option.commands & MaskOf(command)) names.insert(option.name);
    return names;
}

// The "--word" options named in `text`; the man page's "\-" is a '-'.
Names OptionsIn(std::string text) {
    for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    Names names;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(OptionTable, EachCommandsHelpSynopsisNamesItsOptions) {
    for (const CommandDef& def : KnownCommands()) {
        const std::string help = HelpText(def.command);
        const std::string synopsis = help.substr(0, help.find("\n\n"));
        EXPECT_EQ(OptionsIn(synopsis), TableOptions(def.command)) << def.name;
    }
}

TEST(OptionTable, TheGeneralHelpShowsEveryCommandsSynopsis) {
    const std::string help = HelpText(std::nullopt);
    for (const CommandDef& def : KnownCommands()) {
        const std::string line = std::string("kelmora ") + def.name + " ";
        const size_t at = help.find(line);
        ASSERT_NE(at, std::string::npos) << def.name;
        // Up to the next command's line.
        const size_t end = help.find("\n  kelmora ", at);
        EXPECT_EQ(OptionsIn(help.substr(at, end - at)), TableOptions(def.command)) << def.name;
    }
}

TEST(OptionTable, EveryOptionHasHelpForEachOfItsCommands) {
    for (const CommandDef& def : KnownCommands()) {
        Names described;
        for (const OptionDef& option : KnownOptions())
            for (const OptionHelp& help : option.help)
                if (help.commands & MaskOf(def.command)) {
                    EXPECT_TRUE(option.commands & MaskOf(def.command)) << help.label << " for " << def.name;
                    for (const std::string& name : OptionsIn(help.label)) described.insert(name);
                }
        EXPECT_EQ(described, TableOptions(def.command)) << def.name;
    }
}

#ifdef KMR_SOURCE_DIR
std::string SourceText(const std::string& path) {
    std::ifstream file(std::string(KMR_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(OptionTable, TheManPageNamesEachCommandsOptions) {
    const std::vector<std::string> page = Lines(SourceText("cli/kelmora.1"));
    ASSERT_FALSE(page.empty());
    for (const CommandDef& def : KnownCommands()) {
        // The synopsis: from ".B kelmora NAME" to its ".br".
        std::string synopsis;
        bool in = false;
        for (const std::string& line : page) {
            if (line == std::string(".B kelmora ") + def.name) in = true;
            else if (in && (line == ".br" || line.rfind(".SH", 0) == 0)) break;
            if (in) synopsis += line + "\n";
        }
        EXPECT_EQ(OptionsIn(synopsis), TableOptions(def.command)) << "man page synopsis of " << def.name;

        // The entries of its OPTIONS section: the line after each ".TP".
        std::string section = std::string(".SH ") + def.name + " OPTIONS";
        for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Names entries;
        in = false;
        for (size_t i = 0; i < page.size(); ++i) {
            if (page[i] == section) in = true;
            else if (in && page[i].rfind(".SH", 0) == 0) break;
            if (in && page[i] == ".TP" && i + 1 < page.size())
                for (const std::string& name : OptionsIn(page[i + 1])) entries.insert(name);
        }
        EXPECT_EQ(entries, TableOptions(def.command)) << "man page section " << section;
    }
}

TEST(OptionTable, TheReadmeSynopsisNamesEachCommandsOptions) {
    const std::vector<std::string> readme = Lines(SourceText("README.md"));
    for (const CommandDef& def : KnownCommands()) {
        // "kelmora NAME ..." and its indented continuation lines.
        std::string synopsis;
        bool in = false;
        for (const std::string& line : readme) {
            if (line.rfind(std::string("kelmora ") + def.name + " ", 0) == 0) in = true;
            else if (in && line.rfind("  ", 0) != 0) break;
            if (in) synopsis += line + "\n";
        }
        EXPECT_EQ(OptionsIn(synopsis), TableOptions(def.command)) << "README synopsis of " << def.name;
    }
}
#endif

}  // namespace
