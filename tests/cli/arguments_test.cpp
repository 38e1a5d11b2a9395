#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

std::string P(const std::string& slashed) {
    std::string path = slashed;
    for (char& c : path)
        if (c == '/') c = platform::kPathSeparator;
    return path;
}

CliArguments Parsed(const std::vector<std::string>& args) {
    ParseResult result = ParseArguments(args);
    EXPECT_EQ(result.kind, ParseResult::Kind::Run) << result.error;
    return result.arguments;
}

struct UsageCase {
    std::vector<std::string> args;
    const char* why;
};

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, AreRefused) {
    ParseResult result = ParseArguments(GetParam().args);
    EXPECT_EQ(result.kind, ParseResult::Kind::UsageError);
    EXPECT_NE(result.error.find(GetParam().why), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    testing::Values(
        UsageCase{{}, "no command"},
        UsageCase{{"merge", "a"}, "unknown command"},
        UsageCase{{"--frobnicate"}, "unknown option"},
        UsageCase{{"split"}, "missing SOURCE"},
        UsageCase{{"join"}, "missing FIRST_PIECE"},
        UsageCase{{"info"}, "missing FIRST_PIECE"},
        UsageCase{{"split", "f", "--bogus"}, "unknown option '--bogus'"},
        UsageCase{{"split", "f", "--size"}, "needs a value"},
        UsageCase{{"split", "f", "--size", "10", "--count", "3"}, "exclude each other"},
        UsageCase{{"split", "f", "--preset", "floppy", "--size", "10"}, "exclude each other"},
        UsageCase{{"split", "f", "--count", "3", "--preset", "dvd"}, "exclude each other"},
        UsageCase{{"split", "f", "--size", "1", "--size", "2"}, "given twice"},
        UsageCase{{"split", "f", "--dest", "a", "--dest", "b"}, "given twice"},
        UsageCase{{"split", "f", "--crc", "--no-crc"}, "exclude each other"},
        UsageCase{{"split", "f", "--preset", "tape"}, "unknown preset"},
        UsageCase{{"split", "f", "g"}, "unexpected argument 'g'"},
        UsageCase{{"split", "f", "--compress=yes"}, "takes no value"},
        UsageCase{{"split", "f", "--password-file", "pw"}, "needs '--encrypt'"},
        UsageCase{{"split", "f", "--cipher", "simple"}, "'--cipher' needs '--encrypt'"},
        UsageCase{{"split", "f", "--encrypt", "--cipher", "blowfish"}, "takes strong or simple, not 'blowfish'"},
        UsageCase{{"join", "f", "--cipher", "strong"}, "unknown option"},
        UsageCase{{"split", "f", "--delete-pieces"}, "unknown option"},
        UsageCase{{"join", "f", "--encrypt"}, "unknown option"},
        UsageCase{{"join", "f", "--crc"}, "unknown option"},
        UsageCase{{"verify", "f", "--resume"}, "unknown option"},
        UsageCase{{"split", "f", "--resume"}, "unknown option"},
        UsageCase{{"join", "f", "--size", "10"}, "unknown option"},
        UsageCase{{"info", "f", "--dest", "d"}, "unknown option"},
        UsageCase{{"split", "f", "-s"}, "unknown option"},
        UsageCase{{"split", "-"}, "needs '--name NAME'"},
        UsageCase{{"split", "f", "--name", "x"}, "'--name' is for SOURCE -"},
        UsageCase{{"split", "-", "--name", "x", "--count", "3"}, "'--count' exclude each other"},
        UsageCase{{"split", "-", "--name", "x", "--sfx"}, "'--sfx' exclude each other"},
        UsageCase{{"split", "-", "--name", "x", "--delete-source"}, "'--delete-source' exclude each other"},
        UsageCase{{"split", "-", "--name", "x", "--encrypt"}, "needs '--password-file'"},
        UsageCase{{"join", "f", "--stdout", "--dest", "d"}, "'--stdout' and '--dest' exclude each other"},
        UsageCase{{"join", "f", "--delete-pieces", "--stdout"}, "'--stdout' and '--delete-pieces'"},
        UsageCase{{"join", "f", "--json"}, "unknown option"},
        UsageCase{{"info", "f", "--threads", "2"}, "unknown option"},
        UsageCase{{"verify", "f", "--stdout"}, "unknown option"},
        // The ranges of the numbers, from the engine's limits.
        UsageCase{{"split", "f", "--threads", "0"}, "'--threads' takes a number from 1 to 16, not '0'"},
        UsageCase{{"join", "f", "--threads", "17"}, "'--threads' takes a number from 1 to 16, not '17'"},
        UsageCase{{"repair", "f", "--threads", "016"}, "not '016'"},
        UsageCase{{"verify", "f", "--threads", "two"}, "not 'two'"},
        UsageCase{{"split", "f", "--recovery", "0"}, "'--recovery' takes a percentage from 1 to 100, not '0'"},
        UsageCase{{"split", "f", "--recovery", "101"}, "not '101'"},
        UsageCase{{"split", "f", "--recovery=-5"}, "not '-5'"}));

// Older sets' code page is the program's choice only where the system has
// none: on Windows the system's own page rules every program alike.
TEST(Arguments, CodePage) {
    if (platform::AnsiCodePage() != 0) {
        EXPECT_NE(ParseArguments({"join", "f", "--codepage", "1250"}).error.find("without an ANSI code page"),
                  std::string::npos);
        return;
    }
    EXPECT_EQ(Parsed({"join", "f", "--codepage", "1250"}).codePage, 1250u);
    EXPECT_EQ(Parsed({"info", "f", "--codepage", "1251"}).codePage, 1251u);
    EXPECT_EQ(Parsed({"split", "f"}).codePage, 0u);
    for (const char* refused : {"437", "65001", "x", ""}) {
        const ParseResult r = ParseArguments({"join", "f", "--codepage", refused});
        EXPECT_EQ(r.kind, ParseResult::Kind::UsageError) << refused;
        EXPECT_NE(r.error.find("takes one of 1250, 1251, 1252"), std::string::npos) << r.error;
    }
}

TEST(Arguments, StandardStreams) {
    CliArguments in = Parsed({"split", "-", "--name", "photos.tar", "--size", "4000M", "--encrypt",
                              "--password-file", "pw"});
    EXPECT_TRUE(in.FromStandardInput());
    EXPECT_EQ(in.streamName.value_or(""), "photos.tar");
    EXPECT_EQ(DestinationFor(in), ".");
    EXPECT_EQ(BaseNameFor(in), "S_photos");
    EXPECT_FALSE(Parsed({"split", "./-"}).FromStandardInput());
    // Only the split reads standard input: elsewhere "-" is a file name.
    EXPECT_FALSE(Parsed({"join", "-"}).FromStandardInput());

    CliArguments out = Parsed({"join", "photos.000", "--stdout"});
    EXPECT_TRUE(out.toStdout);
    EXPECT_TRUE(Parsed({"info", "photos.000", "--json"}).json);
    EXPECT_TRUE(Parsed({"verify", "photos.000", "--json", "--threads", "2"}).json);
    EXPECT_EQ(Parsed({"repair", "photos.000", "--threads", "16"}).threads, 16u);
    EXPECT_EQ(Parsed({"split", "photos", "--recovery", "100"}).recoveryText, "100");
    EXPECT_EQ(Parsed({"split", "photos", "--recovery", "7"}).recoveryText, "7");
}

TEST(Arguments, DefaultsOfASplit) {
    CliArguments a = Parsed({"split", P("data/movie.part1.avi")});
    EXPECT_EQ(a.command, Command::Split);
    EXPECT_TRUE(a.bySize);
    EXPECT_EQ(a.sizeOrCountText, "1350");
    EXPECT_TRUE(a.unitKb);
    EXPECT_TRUE(a.crc);
    EXPECT_FALSE(a.bufferKbText.has_value());
    EXPECT_EQ(a.rateText, "25");
    EXPECT_FALSE(a.encrypt || a.compress || a.selfJoining || a.keepExtension || a.deleteSource || a.yes);
    EXPECT_TRUE(a.strongCipher);
    EXPECT_FALSE(Parsed({"split", "f", "--encrypt", "--cipher", "Simple"}).strongCipher);
    EXPECT_EQ(DestinationFor(a), "data");
    EXPECT_EQ(BaseNameFor(a), "S_movie");
}

struct SizeCase {
    std::vector<std::string> args;  // after "split f"
    bool bySize;
    std::string text;
    bool unitKb;
};

class SizeArguments : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeArguments, GiveTheJobTextAndUnit) {
    std::vector<std::string> args = {"split", "f"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    CliArguments a = Parsed(args);
    EXPECT_EQ(a.bySize, GetParam().bySize);
    EXPECT_EQ(a.sizeOrCountText, GetParam().text);
    if (a.bySize) {
        EXPECT_EQ(a.unitKb, GetParam().unitKb);
    }
    EXPECT_EQ(a.source, "f");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeArguments,
    testing::Values(SizeCase{{"--size", "700"}, true, "700", true},
                    SizeCase{{"--size", "700K"}, true, "700", true},
                    SizeCase{{"--size", "700kb"}, true, "700", true},
                    SizeCase{{"--size", "700M"}, true, "700", false},
                    SizeCase{{"--size", "700MB"}, true, "700", false},
                    SizeCase{{"--size", "700", "M"}, true, "700", false},
                    SizeCase{{"--size", "700", "K"}, true, "700", true},
                    SizeCase{{"--size=4m"}, true, "4", false},
                    SizeCase{{"--size", "0"}, true, "0", true},     // the job refuses it
                    SizeCase{{"--size", "abc"}, true, "abc", true},  // likewise
                    SizeCase{{"--count", "3"}, false, "3", true},
                    SizeCase{{"--preset", "floppy"}, true, "1350", true},
                    SizeCase{{"--preset", "CD700"}, true, "699", false}));

TEST(Arguments, OptionsAnywhereAndAfterDoubleDash) {
    CliArguments a = Parsed({"split", "--compress", "--dest=out", "--", "--odd-name"});
    EXPECT_EQ(a.source, "--odd-name");
    EXPECT_TRUE(a.compress);
    EXPECT_EQ(DestinationFor(a), "out");

    CliArguments b = Parsed({"split", "--no-crc", "f", "--encrypt", "--password-file", "pw", "--sfx",
                             "--keep-ext", "--delete-source", "--yes", "--buffer-kb", "400abc", "--rate",
                             "7", "--base", "part"});
    EXPECT_FALSE(b.crc);
    EXPECT_TRUE(b.encrypt && b.selfJoining && b.keepExtension && b.deleteSource && b.yes);
    EXPECT_EQ(b.passwordFile.value_or(""), "pw");
    EXPECT_EQ(b.bufferKbText.value_or(""), "400abc");
    EXPECT_EQ(b.rateText, "7");
    EXPECT_EQ(BaseNameFor(b), "part");

    CliArguments j = Parsed({"join", "x.000", "--delete-pieces", "--password-file", "pw", "--yes", "--resume"});
    EXPECT_EQ(j.command, Command::Join);
    EXPECT_TRUE(j.deletePieces && j.yes && j.resume);
    EXPECT_FALSE(Parsed({"join", "x.000"}).resume);
    EXPECT_EQ(DestinationFor(j), ".");
}

TEST(Arguments, HelpAndVersion) {
    EXPECT_EQ(ParseArguments({"--help"}).kind, ParseResult::Kind::Help);
    EXPECT_FALSE(ParseArguments({"--help"}).helpFor.has_value());
    EXPECT_EQ(ParseArguments({"--version"}).kind, ParseResult::Kind::Version);
    ParseResult joinHelp = ParseArguments({"join", "--bogus", "--help"});
    EXPECT_EQ(joinHelp.kind, ParseResult::Kind::Help);
    EXPECT_EQ(joinHelp.helpFor, Command::Join);
    // After "--" it is a file name.
    EXPECT_EQ(ParseArguments({"info", "--", "--help"}).kind, ParseResult::Kind::Run);
}

struct PathCase {
    std::string path;
    std::string folder;
    std::string baseName;
};

class DefaultNames : public testing::TestWithParam<PathCase> {};

TEST_P(DefaultNames, FollowThePage) {
    EXPECT_EQ(DestinationFor(Parsed({"split", P(GetParam().path)})), P(GetParam().folder));
    EXPECT_EQ(DefaultBaseName(P(GetParam().path)), GetParam().baseName);
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultNames,
                         testing::Values(PathCase{"movie.part1.avi", ".", "S_movie"},
                                         PathCase{"data/movie.part1.avi", "data", "S_movie"},
                                         PathCase{"/setup.exe", "/", "S_setup"},
                                         PathCase{"a/my.dir/notes", "a/my.dir", "S_notes"},
                                         PathCase{"a/.profile", "a", "S_"},
                                         PathCase{"README", ".", "S_README"}));

}  // namespace
