// Where the join writes: only a plain file name inside the destination
// folder, never over a piece of the set, never a path that does not fit.
#include <filesystem>

#include "engine/job_report.h"
#include "engine/join/join_output.h"
#include "common/output_name.h"
#include "tests/engine/join/join_fixture.h"

namespace {

// What each system writes for a recorded name: the name itself where the
// system can use it, else the stand-in the join names in its warning.
struct NameCase {
    const char* recorded;
    const char* posix;
    const char* windows;
};

const NameCase kNameCases[] = {
    {"report.txt", "report.txt", "report.txt"},
    {"name.with.dots", "name.with.dots", "name.with.dots"},
    {"CONSOLE.txt", "CONSOLE.txt", "CONSOLE.txt"},
    {"COM10", "COM10", "COM10"},
    {"caf\xc3\xa9 \xe2\x82\xac.txt", "caf\xc3\xa9 \xe2\x82\xac.txt", "caf\xc3\xa9 \xe2\x82\xac.txt"},
    // Only '/' separates on POSIX; Windows replaces every separator.
    {"../escape.bin", "escape.bin", ".._escape.bin"},
    {"sub/dir/inner.bin", "inner.bin", "sub_dir_inner.bin"},
    {"/etc/rooted.bin", "rooted.bin", "_etc_rooted.bin"},
    {"..\\..\\escape.bin", "..\\..\\escape.bin", ".._.._escape.bin"},
    {"C:\\Windows\\drive.bin", "C:\\Windows\\drive.bin", "C__Windows_drive.bin"},
    {"C:relative.bin", "C:relative.bin", "C_relative.bin"},
    {"\\\\server\\share\\unc.bin", "\\\\server\\share\\unc.bin", "__server_share_unc.bin"},
    {"backup 12:30.tar", "backup 12:30.tar", "backup 12_30.tar"},
    {"ends in colon:", "ends in colon:", "ends in colon_"},
    {"a?b*.txt", "a?b*.txt", "a_b_.txt"},
    {"<pipe|\"q\">", "<pipe|\"q\">", "_pipe__q__"},
    // Windows drops trailing dots and spaces; the stand-in keeps them in view.
    {"trailing.", "trailing.", "trailing_"},
    {"trailing. .", "trailing. .", "trailing___"},
    {"   ", "   ", "___"},
    {" leading", " leading", " leading"},
    // Device names are files on POSIX; Windows gets the stem with a '_'.
    {"CON", "CON", "CON_"},
    {"con", "con", "con_"},
    {"nul.txt", "nul.txt", "nul_.txt"},
    {"Aux.tar.gz", "Aux.tar.gz", "Aux_.tar.gz"},
    {"aux.c", "aux.c", "aux_.c"},
    {"COM1", "COM1", "COM1_"},
    {"com9.log", "com9.log", "com9_.log"},
    {"LPT1", "LPT1", "LPT1_"},
    {"lpt0.bin", "lpt0.bin", "lpt0_.bin"},
    {"COM\xC2\xB9", "COM\xC2\xB9", "COM\xC2\xB9_"},
    {"CONIN$", "CONIN$", "CONIN$_"},
    {"conout$.txt", "conout$.txt", "conout$_.txt"},
    {"CON .txt", "CON .txt", "CON_ .txt"},
    {"PRN ", "PRN ", "PRN_"},
    {"x\\..\\NUL", "x\\..\\NUL", "x_.._NUL"},
    // No system uses these: empty, dots only, control characters.
    {"", "unnamed", "unnamed"},
    {"folder/", "unnamed", "folder_"},
    {".", "_", "_"},
    {"..", "__", "__"},
    {"...", "___", "___"},
    {"dir/..", "__", "dir___"},
    {"\x1b]0;owned\x07name.bin", "_]0;owned_name.bin", "_]0;owned_name.bin"},
    {"two\nlines.bin", "two_lines.bin", "two_lines.bin"},
    {"tab\tname.bin", "tab_name.bin", "tab_name.bin"},
    {"del\x7f.bin", "del_.bin", "del_.bin"},
};

class RecordedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordedName, BecomesWhatEachSystemCanWrite) {
    const NameCase& c = GetParam();
    for (const auto& [rules, expected] : {std::make_pair(NameRules::Posix, c.posix),
                                          std::make_pair(NameRules::Windows, c.windows)}) {
        const OutputName name = OutputNameFor(c.recorded, rules);
        EXPECT_EQ(name.name, expected) << (rules == NameRules::Posix ? "POSIX" : "Windows");
        EXPECT_EQ(name.replaced, name.name != c.recorded);
        // A stand-in is always a name that system can use as it is.
        EXPECT_EQ(OutputNameFor(name.name, rules).name, name.name);
        EXPECT_FALSE(name.replaced && OutputNameFor(name.name, rules).replaced);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordedName, ::testing::ValuesIn(kNameCases));

// Stored bytes are read by the text rule first: older sets' ANSI names
// come back as the same characters, a byte with none as a stand-in that
// the join reports, never a replacement character.
TEST(StoredName, ReadByTheTextRuleBeforeTheNameRules) {
    struct Case {
        const char* stored;
        NameRules rules;
        const char* name;
        bool replaced;
    };
    const Case cases[] = {
        {"caf\xC3\xA9-\xE2\x82\xAC.bin", NameRules::Posix, "caf\xC3\xA9-\xE2\x82\xAC.bin", false},
        {"caf\xE9-\x80.bin", NameRules::Posix, "caf\xC3\xA9-\xE2\x82\xAC.bin", false},
        {"caf\xE9-\x80.bin", NameRules::Windows, "caf\xC3\xA9-\xE2\x82\xAC.bin", false},
        {"COM\xB9", NameRules::Windows, "COM\xC2\xB9_", true},
        {"hole\x81.bin", NameRules::Posix, "hole_.bin", true},
        // Half a UTF-8 sequence is no UTF-8: the page's characters, all of them.
        {"\xC3.bin", NameRules::Posix, "\xC3\x83.bin", false},
        {"caf\xC3\xA9 \xE9.txt", NameRules::Posix, "caf\xC3\x83\xC2\xA9 \xC3\xA9.txt", false},
    };
    for (const Case& c : cases) {
        const OutputName name = OutputNameForStored(c.stored, c.rules);
        EXPECT_EQ(name.name, c.name) << c.stored;
        EXPECT_EQ(name.replaced, c.replaced) << c.stored;
    }
}

// The split refuses only what no system could use.
TEST(RecordedNameRule, NoSystemCouldUse) {
    for (const char* name : {"", ".", "..", "....", "a\tb", "\x01", "x\x7f", "line\nbreak"})
        EXPECT_TRUE(NoSystemCouldUse(name)) << name;
    for (const char* name : {"aux.c", "con", "a:b", "a\\b", "a?b", "trailing.", "   ", ". .", ".profile", "..x"})
        EXPECT_FALSE(NoSystemCouldUse(name)) << name;
}

class JoinRecordedName : public JoinTest, public ::testing::WithParamInterface<NameCase> {};

// The join writes the name of this system's rule, in the destination,
// and says so when it is a stand-in; nothing outside the folder.
TEST_P(JoinRecordedName, WritesThisSystemsNameInTheDestination) {
    const NameCase& c = GetParam();
    const std::string written = platform::kPathSeparator == '\\' ? c.windows : c.posix;
    PieceSetPlan plan;
    plan.data = SampleBytes(2000, 41);
    plan.originalName = c.recorded;
    Write(plan);
    EXPECT_EQ(Join(), JobOutcome::Succeeded);
    if (written != c.recorded) {
        ExpectMessages({{PathMessage(msg::kJoinNameReplacedFormat, written), msg::kWarning, kStyleOk | kIconWarning},
                        {msg::kFilesJoined, msg::kSuccess, kStyleOk | kIconInformation}});
    } else {
        ExpectJoined();
    }
    EXPECT_EQ(ReadWholeFile(Output(written)), plan.data);
    EXPECT_FALSE(Exists(dir.File("escape.bin")));
    EXPECT_FALSE(Exists(In(pieces, "inner.bin")));
}

INSTANTIATE_TEST_SUITE_P(Table, JoinRecordedName, ::testing::ValuesIn(kNameCases));

// The recorded name, joined into the pieces' own folder, must not replace
// a piece: refused before anything is truncated.
struct PieceClashCase {
    const char* firstPiece;
    const char* recorded;
    bool refused;
};

class JoinOutputOverPiece : public JoinTest, public ::testing::WithParamInterface<PieceClashCase> {};

TEST_P(JoinOutputOverPiece, IsRefusedBeforeAnythingIsTruncated) {
    const PieceClashCase& c = GetParam();
    PieceSetPlan plan;
    plan.data = SampleBytes(3000, 42);
    plan.pieceBytes = 1000;
    plan.firstPieceName = c.firstPiece;
    plan.originalName = c.recorded;
    const PieceSet set = Write(plan);
    std::vector<std::vector<uint8_t>> before;
    for (const auto& piece : set.pieces) before.push_back(ReadWholeFile(piece));
    for (const std::string& destination : {pieces, pieces + platform::kPathSeparator + ".",
                                           In(In(pieces, "sub"), ".."), pieces + platform::kPathSeparator}) {
        SCOPED_TRACE(destination);
        platform::MakeFolder(In(pieces, "sub"));
        page.destination = destination;
        prompter.messages.clear();
        if (c.refused) {
            EXPECT_EQ(Join(), JobOutcome::RefusedInput);
            ExpectError(msg::kJoinOutputIsPiece);
            for (size_t k = 0; k < set.pieces.size(); ++k) EXPECT_EQ(ReadWholeFile(set.pieces[k]), before[k]);
        } else {
            EXPECT_EQ(Join(), JobOutcome::Succeeded);
            ExpectJoined();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JoinOutputOverPiece,
                         ::testing::Values(PieceClashCase{"set.000", "set.000", true},
                                           PieceClashCase{"set.000", "set.002", true},
                                           PieceClashCase{"set.000", "set.1000", false},
                                           PieceClashCase{"set.000", "set.003", false},
                                           PieceClashCase{"movie-000.avi", "movie-001.avi", true},
                                           PieceClashCase{"renamed.bin", "renamed.bin", true},
                                           PieceClashCase{"set.000", "set.000.bak", false},
                                           PieceClashCase{"set.000", "set.00x", false},
                                           PieceClashCase{"set.000", "set.0001", false}));

TEST(JoinOutputIsAPiece, IgnoresCaseOnlyWhereTheFileSystemDoes) {
    const std::string folder = std::string("f") + platform::kPathSeparator;
#ifdef _WIN32
    EXPECT_TRUE(OutputIsAPiece(folder + "SET.001", PiecesNamedFrom(folder + "set.000", 3)));
#else
    EXPECT_FALSE(OutputIsAPiece(folder + "SET.001", PiecesNamedFrom(folder + "set.000", 3)));
#endif
    EXPECT_TRUE(OutputIsAPiece(folder + "set.001", PiecesNamedFrom(folder + "set.000", 3)));
    EXPECT_FALSE(OutputIsAPiece(std::string("g") + platform::kPathSeparator + "set.001",
                                PiecesNamedFrom(folder + "set.000", 3)));
}

// The same folder named once relative to the working folder, once in full.
TEST_F(JoinTest, OutputOverPieceIsFoundWhateverTheSpellingOfTheFolder) {
    class WorkingFolder {
    public:
        explicit WorkingFolder(const std::string& path) : m_old(std::filesystem::current_path()) {
            std::filesystem::current_path(path);
        }
        ~WorkingFolder() { std::filesystem::current_path(m_old); }

    private:
        std::filesystem::path m_old;
    } cd(dir.Path());

    PieceSetPlan plan;
    plan.data = SampleBytes(3000, 44);
    plan.pieceBytes = 1000;
    plan.originalName = "set.001";
    const PieceSet set = Write(plan);
    const std::vector<uint8_t> before = ReadWholeFile(set.pieces[1]);
    const std::string relative = "pieces";
    for (const auto& [source, destination] : {std::pair{set.First(), relative},
                                              std::pair{In(relative, "set.000"), pieces}}) {
        SCOPED_TRACE(source + " into " + destination);
        page.source = source;
        page.destination = destination;
        prompter.messages.clear();
        EXPECT_EQ(Join(), JobOutcome::RefusedInput);
        ExpectError(msg::kJoinOutputIsPiece);
        EXPECT_EQ(ReadWholeFile(set.pieces[1]), before);
    }
}

TEST_F(JoinTest, OutputPathOver259IsRefusedWithoutCreatingIt) {
    // A destination that fits, with a recorded name that makes it too long.
    std::string deep = out;
    while (deep.size() < 230) {
        deep = In(deep, std::string(std::min<size_t>(40, 236 - deep.size()), 'd'));
        platform::MakeFolder(deep);
    }
    ASSERT_EQ(platform::QueryPathKind(deep), platform::PathKind::Folder);
    PieceSetPlan plan;
    plan.data = SampleBytes(2000, 43);
    plan.originalName = std::string(259 - deep.size(), 'n');  // one over with the separator
    Write(plan);
    page.destination = deep;

    EXPECT_EQ(Join(), JobOutcome::RefusedInput);
    ExpectError(msg::kJoinOutputPathTooLong);
    EXPECT_FALSE(Exists(In(deep, plan.originalName)));
}

}  // namespace
