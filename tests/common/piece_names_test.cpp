#include "common/piece_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// Test paths are written with '\'; on POSIX they use '/' instead.
std::string Native(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = platform::kPathSeparator;
    }
    return path;
}

struct BuildCase {
    const char* base;
    int index;
    bool selfJoining;
    const char* expected;
};

class BuildPieceNameCases : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildPieceNameCases, FormsTheName) {
    const BuildCase& c = GetParam();
    auto name = BuildPieceName(Native(c.base), c.index, c.selfJoining);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, Native(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildPieceNameCases,
    ::testing::Values(BuildCase{R"(D:\out\movie.avi)", 0, false, R"(D:\out\movie-000.avi)"},
                      BuildCase{R"(D:\out\movie.avi)", 1, false, R"(D:\out\movie-001.avi)"},
                      BuildCase{R"(D:\out\movie.avi)", 999, false, R"(D:\out\movie-999.avi)"},
                      BuildCase{R"(D:\out\movie.avi)", 1000, false, R"(D:\out\movie-1000.avi)"},
                      BuildCase{R"(D:\out\movie.avi)", 1001, false, R"(D:\out\movie-1001.avi)"},
                      BuildCase{R"(D:\out\movie)", 0, false, R"(D:\out\movie.000)"},
                      BuildCase{R"(D:\out\movie)", 999, false, R"(D:\out\movie.999)"},
                      BuildCase{R"(D:\out\movie)", 1000, false, R"(D:\out\movie.1000)"},
                      BuildCase{R"(D:\out\movie)", 1001, false, R"(D:\out\movie.1001)"},
                      // The kept extension of C:\data\clip.mpg, appended by the caller.
                      BuildCase{R"(D:\out\movie.mpg)", 0, false, R"(D:\out\movie-000.mpg)"},
                      BuildCase{R"(D:\out\movie.mpg)", 1, false, R"(D:\out\movie-001.mpg)"},
                      BuildCase{R"(D:\out\movie.cut)", 0, false, R"(D:\out\movie-000.cut)"},
                      BuildCase{R"(D:\out\movie)", 1, true, R"(D:\out\movie.001)"},
                      BuildCase{R"(D:\out\movie.cut)", 1, true, R"(D:\out\movie.cut.001)"},
                      BuildCase{R"(D:\out\movie.cut)", 2, true, R"(D:\out\movie.cut.002)"},
                      BuildCase{R"(D:\my.dir\movie)", 0, false, R"(D:\my.dir\movie.000)"},
                      BuildCase{R"(D:\out\movie.)", 0, false, R"(D:\out\movie..000)"},
                      BuildCase{R"(D:\out\part.000)", 0, false, R"(D:\out\part-000.000)"},
                      BuildCase{R"(D:\out\part.000)", 1, false, R"(D:\out\part-001.000)"},
                      BuildCase{R"(D:\out\a.b.c)", 7, false, R"(D:\out\a.b-007.c)"},
                      BuildCase{R"(movie)", 12, false, R"(movie.012)"}));

struct DeriveCase {
    const char* firstPiece;
    int index;
    const char* expected;
};

class DerivePieceNameCases : public ::testing::TestWithParam<DeriveCase> {};

TEST_P(DerivePieceNameCases, FormsTheName) {
    const DeriveCase& c = GetParam();
    auto name = DerivePieceName(Native(c.firstPiece), c.index);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, Native(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DerivePieceNameCases,
    ::testing::Values(DeriveCase{R"(D:\out\movie.000)", 1, R"(D:\out\movie.001)"},
                      DeriveCase{R"(D:\out\movie.000)", 999, R"(D:\out\movie.999)"},
                      DeriveCase{R"(D:\out\movie.000)", 1000, R"(D:\out\movie.1000)"},
                      DeriveCase{R"(D:\out\movie.000)", 1001, R"(D:\out\movie.1001)"},
                      DeriveCase{R"(D:\out\movie-000.avi)", 1, R"(D:\out\movie-001.avi)"},
                      DeriveCase{R"(D:\out\movie-000.avi)", 1000, R"(D:\out\movie-1000.avi)"},
                      DeriveCase{R"(D:\out\movie-000.mpg)", 1, R"(D:\out\movie-001.mpg)"},
                      DeriveCase{R"(D:\out\movie)", 1, R"(D:\out\movie.001)"},
                      DeriveCase{R"(D:\out\movie..000)", 1, R"(D:\out\movie..001)"},
                      DeriveCase{R"(D:\my.dir\movie.000)", 2, R"(D:\my.dir\movie.002)"},
                      // The '.' of the folder counts when the file name has none.
                      DeriveCase{R"(D:\my.dir\movie)", 1, R"(D-001.dir\movie)"},
                      // A set whose base ended in the extension 000 cannot be followed by name.
                      DeriveCase{R"(D:\out\part-000.000)", 1, R"(D:\out\part-000.001)"},
                      // The four removed characters are not checked.
                      DeriveCase{R"(D:\out\renamed.avi)", 3, R"(D:\out\ren-003.avi)"},
                      // Fewer than four characters before the '.': the stem is empty.
                      DeriveCase{"a.avi", 1, "-001.avi"},
                      DeriveCase{"abc.avi", 1, "-001.avi"},
                      DeriveCase{".avi", 1, "-001.avi"},
                      DeriveCase{"abcd.x", 1, "-001.x"},
                      DeriveCase{"abcde.x", 1, "a-001.x"},
                      DeriveCase{"a.", 2, "-002."},
                      DeriveCase{".", 2, "-002."}));

TEST(PieceNames, DeriveFollowsWhatBuildMade) {
    for (const char* base : {R"(D:\out\movie)", R"(D:\out\movie.avi)", R"(D:\out\movie.cut)", R"(D:\my.dir\movie)",
                             R"(D:\out\movie.)", R"(D:\my.dir\movie.mpg)", R"(x)"}) {
        const std::string basePath = Native(base);
        auto first = BuildPieceName(basePath, 0, false);
        ASSERT_TRUE(first.has_value()) << base;
        for (int k = 0; k <= 1100; ++k) {
            EXPECT_EQ(DerivePieceName(*first, k), BuildPieceName(basePath, k, false)) << base << " " << k;
        }
    }
}

TEST(PieceNames, NamesLongerThan259CharactersAreRefused) {
    const std::string folder = Native(R"(D:\out\)");
    // Scheme 2 adds ".000" (4), scheme 1 "-000" (4); index 1000 one more.
    const std::string fits(259 - 4 - folder.size(), 'a');
    const std::string plain = folder + fits;
    const std::string dotted = folder + fits.substr(4) + ".avi";

    for (const std::string& base : {plain, dotted}) {
        auto atLimit = BuildPieceName(base, 999, false);
        ASSERT_TRUE(atLimit.has_value()) << base;
        EXPECT_EQ(atLimit->size(), 259u);
        EXPECT_FALSE(BuildPieceName(base, 1000, false).has_value());
        EXPECT_FALSE(BuildPieceName(base + "a", 0, false).has_value());

        auto first = BuildPieceName(base, 0, false);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(DerivePieceName(*first, 999)->size(), 259u);
        EXPECT_FALSE(DerivePieceName(*first, 1000).has_value());
    }
    EXPECT_TRUE(BuildPieceName(plain, 1, true).has_value());
    EXPECT_FALSE(BuildPieceName(plain + "a", 1, true).has_value());
    EXPECT_FALSE(DerivePieceName(std::string(256, 'x'), 1).has_value());  // 256 + ".001"
    EXPECT_TRUE(DerivePieceName(std::string(255, 'x'), 1).has_value());
}

// The source among a set's piece names, however it is spelt.
TEST(PieceIndexOf, FindsTheIndexInEitherNamingScheme) {
    struct Case {
        const char* path;
        const char* basePath;
        bool selfJoining;
        long long index;  // -1: not a piece of this set
    } cases[] = {
        {R"(d\movie.000)", R"(d\movie)", false, 0},
        {R"(d\movie.042)", R"(d\movie)", false, 42},
        {R"(d\movie.1000)", R"(d\movie)", false, 1000},
        {R"(d\movie-007.avi)", R"(d\movie.avi)", false, 7},
        {R"(d\.\movie-007.avi)", R"(d\movie.avi)", false, 7},
        {R"(d\\movie.003)", R"(d\movie)", false, 3},
        {"movie.005", R"(.\movie)", false, 5},
        {R"(d\movie.001)", R"(d\movie.avi)", true, -1},
        {R"(d\movie.avi.001)", R"(d\movie.avi)", true, 1},
        {R"(d\movie.00)", R"(d\movie)", false, -1},
        {R"(d\movie.0042)", R"(d\movie)", false, -1},
        {R"(d\movie.12a)", R"(d\movie)", false, -1},
        {R"(d\movie-007.mpg)", R"(d\movie.avi)", false, -1},
        {R"(e\movie.000)", R"(d\movie)", false, -1},
        {R"(d\movie)", R"(d\movie)", false, -1},
        {R"(d\movie.99999999999)", R"(d\movie)", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<uint64_t> index = PieceIndexOf(Native(c.path), Native(c.basePath), c.selfJoining);
        if (c.index < 0) {
            EXPECT_FALSE(index.has_value());
        } else {
            ASSERT_TRUE(index.has_value());
            EXPECT_EQ(*index, static_cast<uint64_t>(c.index));
        }
    }
    // Windows names ignore case; POSIX names do not.
    EXPECT_EQ(PieceIndexOf(Native(R"(D\MOVIE.003)"), Native(R"(d\movie)"), false).has_value(),
              platform::kPathsIgnoreCase);
}

// The base a set was written to, and its pieces, from the first piece: a
// plain set of an .exe file is no self-joining set.
TEST(BasePathOfSet, FollowsTheNamingSchemes) {
    const char sep = platform::kPathSeparator;
    const std::string d = std::string("out") + sep;
    EXPECT_EQ(BasePathOfSet(d + "movie.000"), d + "movie");
    EXPECT_EQ(BasePathOfSet(d + "movie.exe"), d + "movie");
    EXPECT_EQ(BasePathOfSet(d + "movie-000.avi"), d + "movie.avi");
    EXPECT_EQ(BasePathOfSet(d + "a.b.000"), d + "a.b");
    EXPECT_EQ(BasePathOfSet(d + "prog-000.exe"), d + "prog.exe");
    EXPECT_EQ(PieceNameInSet(d + "movie.exe", 0), d + "movie.exe");
    EXPECT_EQ(PieceNameInSet(d + "movie.exe", 2), d + "movie.002");
    EXPECT_EQ(PieceNameInSet(d + "prog-000.exe", 2), d + "prog-002.exe");
    EXPECT_EQ(PieceNameInSet(d + "movie.000", 11), d + "movie.011");
}

TEST(PathContainsPieceZeroMark, AnyDashOrDotZeroZeroZeroInThePath) {
    for (const char* yes : {"set.000", "movie-000.avi", R"(old.000\renamed.bin)", "a.0001"})
        EXPECT_TRUE(PathContainsPieceZeroMark(Native(yes))) << yes;
    for (const char* no : {"set.001", "movie-00.avi", "renamed.bin", "set000", ""})
        EXPECT_FALSE(PathContainsPieceZeroMark(Native(no))) << no;
}

// What the split names the first piece of a plain set, and nothing else:
// the context menu offers "Join" on these names only. (A base path ending
// in ".000" gives every piece such a name; that set cannot be followed by
// name anyway.)
TEST(IsFirstPieceFileName, TheNameOfPieceZeroInEitherScheme) {
    for (const char* base : {R"(D:\out\movie)", R"(D:\out\movie.avi)", R"(D:\out\movie.cut)", R"(D:\out\my.movie.avi)",
                             R"(D:\my.dir\movie)", R"(D:\out\movie.)", R"(x)", R"(x.y)"}) {
        SCOPED_TRACE(base);
        const std::string basePath = Native(base);
        EXPECT_TRUE(IsFirstPieceFileName(*BuildPieceName(basePath, 0, false)));
        for (int k : {1, 10, 999, 1000}) EXPECT_FALSE(IsFirstPieceFileName(*BuildPieceName(basePath, k, false))) << k;
        // A self-joining set starts with its program, which joins itself.
        EXPECT_FALSE(IsFirstPieceFileName(basePath + ".exe"));
        EXPECT_FALSE(IsFirstPieceFileName(basePath));
    }
    for (const char* yes : {"MOVIE.000", "movie..000", "movie-000.AVI", "a-000.b", R"(d\movie.tar-000.gz)"})
        EXPECT_TRUE(IsFirstPieceFileName(Native(yes))) << yes;
    for (const char* no : {"data.0000", "data.000.bin", "movie-000", "movie-000.", "movie-0000.avi", "movie-00.avi",
                           "movie_000.avi", R"(old.000\renamed.bin)", R"(d-000.x\movie)", ""})
        EXPECT_FALSE(IsFirstPieceFileName(Native(no))) << no;
}

}  // namespace
