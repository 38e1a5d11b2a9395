// Path spelling on the platform's rules; the same cases run natively and
// under Wine, each with what POSIX and what Windows make of it.
#include "common/paths.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

struct Parts {
    const char* fileName;
    const char* folder;
    const char* extension;
};

struct PartsCase {
    const char* path;
    Parts posix;
    Parts windows;
};

class PathParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PathParts, SplitOnThePlatformsSeparators) {
    const PartsCase& c = GetParam();
    const Parts& want = kWindows ? c.windows : c.posix;
    EXPECT_EQ(paths::FileName(c.path), want.fileName);
    EXPECT_EQ(paths::Folder(c.path), want.folder);
    EXPECT_EQ(paths::Extension(c.path), want.extension);
    EXPECT_EQ(paths::FolderOrCurrent(c.path), *want.folder ? want.folder : ".");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathParts,
    ::testing::Values(PartsCase{"in/film.mpg", {"film.mpg", "in", "mpg"}, {"film.mpg", "in", "mpg"}},
                      PartsCase{"film.mpg", {"film.mpg", "", "mpg"}, {"film.mpg", "", "mpg"}},
                      PartsCase{"a/my.dir/notes", {"notes", "a/my.dir", ""}, {"notes", "a/my.dir", ""}},
                      PartsCase{"out/movie.", {"movie.", "out", ""}, {"movie.", "out", ""}},
                      PartsCase{"out/a.b.c", {"a.b.c", "out", "c"}, {"a.b.c", "out", "c"}},
                      PartsCase{"a/.profile", {".profile", "a", "profile"}, {".profile", "a", "profile"}},
                      PartsCase{"/setup.exe", {"setup.exe", "/", "exe"}, {"setup.exe", "/", "exe"}},
                      PartsCase{"out/", {"", "out", ""}, {"", "out", ""}},
                      PartsCase{"clip", {"clip", "", ""}, {"clip", "", ""}},
                      PartsCase{"", {"", "", ""}, {"", "", ""}},
                      // '\' separates only on Windows, where '/' does too.
                      PartsCase{R"(C:\data\clip.mpg)", {R"(C:\data\clip.mpg)", "", "mpg"},
                                {"clip.mpg", R"(C:\data)", "mpg"}},
                      PartsCase{R"(D:\my.dir\movie)", {R"(D:\my.dir\movie)", "", R"(dir\movie)"},
                                {"movie", R"(D:\my.dir)", ""}},
                      PartsCase{R"(C:\file)", {R"(C:\file)", "", ""}, {"file", R"(C:\)", ""}},
                      PartsCase{R"(C:/my.dir\film)", {R"(my.dir\film)", "C:", R"(dir\film)"},
                                {"film", "C:/my.dir", ""}}));

struct SpellingCase {
    const char* a;
    const char* b;
    bool samePosix;
    bool sameWindows;
};

class PathSpelling : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(PathSpelling, OneSpellingPerName) {
    const SpellingCase& c = GetParam();
    EXPECT_EQ(paths::SameSpelling(c.a, c.b), kWindows ? c.sameWindows : c.samePosix);
    EXPECT_EQ(paths::SameSpelling(c.b, c.a), kWindows ? c.sameWindows : c.samePosix);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathSpelling,
    ::testing::Values(SpellingCase{"out//part.000", "out/part.000", true, true},
                      SpellingCase{"out/./part.000", "out/part.000", true, true},
                      SpellingCase{"./out/part.000/", "out/part.000", true, true},
                      SpellingCase{".", "", true, true},
                      SpellingCase{"/out/part.000", "out/part.000", false, false},
                      SpellingCase{"out/x", "out/x.000", false, false},
                      SpellingCase{"a/../b", "b", false, false},  // only the file system knows
                      SpellingCase{"OUT/Part.000", "out/part.000", false, true},
                      SpellingCase{R"(C:\out\part.000)", "C:/out/part.000", false, true},
                      SpellingCase{R"(\\server\share)", R"(\server\share)", false, false}));

TEST(PathEdits, JoinAndTrailingSeparators) {
    const std::string sep(1, kWindows ? '\\' : '/');
    EXPECT_EQ(paths::Join("out", "part"), "out" + sep + "part");
    EXPECT_EQ(paths::Join("out/", "part"), "out/part");
    EXPECT_EQ(paths::Join("", "part"), "part");
    EXPECT_EQ(paths::Join(R"(out\)", "part"), kWindows ? R"(out\part)" : R"(out\/part)");

    EXPECT_EQ(paths::WithTrailingSeparator("out"), "out" + sep);
    EXPECT_EQ(paths::WithTrailingSeparator("out/"), "out/");
    EXPECT_EQ(paths::WithTrailingSeparator(""), sep);
    EXPECT_EQ(paths::WithoutTrailingSeparator("out//"), "out");
    EXPECT_EQ(paths::WithoutTrailingSeparator("/"), "/");
    EXPECT_EQ(paths::WithoutTrailingSeparator("C:/"), kWindows ? "C:/" : "C:");
    EXPECT_EQ(paths::WithoutTrailingSeparator(R"(out\)"), kWindows ? "out" : R"(out\)");
}

TEST(PathCase, FoldedOnlyWhereNamesIgnoreCase) {
    EXPECT_EQ(paths::CaseFolded("Movie-000.Avi"), kWindows ? "MOVIE-000.AVI" : "Movie-000.Avi");
    EXPECT_EQ(paths::AsciiUpper("con.txt\xe9"), "CON.TXT\xe9");
}

}  // namespace
