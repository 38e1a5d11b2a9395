// Recognising the source among a set's piece names, however it is spelt.
#include <gtest/gtest.h>

#include "engine/split_names.h"
#include "platform/platform.h"

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A path from '/'-separated parts, in the platform's own form.
std::string P(std::string path) {
    for (char& c : path) {
        if (c == '/') c = platform::kPathSeparator;
    }
    return path;
}

TEST(NormalizedPath, OneSpellingPerName) {
    EXPECT_EQ(NormalizedPath(P("out//part.000")), P("out/part.000"));
    EXPECT_EQ(NormalizedPath(P("out/./part.000")), P("out/part.000"));
    EXPECT_EQ(NormalizedPath(P("./out/part.000/")), P("out/part.000"));
    EXPECT_EQ(NormalizedPath(P("/out/part.000")), P("/out/part.000"));
    EXPECT_TRUE(SamePath(P("out/./x//y"), P("out/x/y")));
    EXPECT_FALSE(SamePath(P("out/x"), P("out/x.000")));
    // Windows names ignore case and accept both separators; POSIX names do not.
    EXPECT_EQ(SamePath("OUT" + std::string(1, platform::kPathSeparator) + "Part.000", P("out/part.000")), kWindows);
    EXPECT_EQ(SamePath("C:/out/part.000", "C:\\out\\part.000"), kWindows);
}

TEST(PieceIndexOf, FindsTheIndexInEitherNamingScheme) {
    struct Case {
        std::string path;
        std::string basePath;
        bool selfJoining;
        long long index;  // -1: not a piece of this set
    } cases[] = {
        {P("d/movie.000"), P("d/movie"), false, 0},
        {P("d/movie.042"), P("d/movie"), false, 42},
        {P("d/movie.1000"), P("d/movie"), false, 1000},
        {P("d/movie-007.avi"), P("d/movie.avi"), false, 7},
        {P("d/./movie-007.avi"), P("d/movie.avi"), false, 7},
        {P("d/movie.001"), P("d/movie.avi"), true, -1},
        {P("d/movie.avi.001"), P("d/movie.avi"), true, 1},
        {P("d/movie.00"), P("d/movie"), false, -1},
        {P("d/movie.0042"), P("d/movie"), false, -1},
        {P("d/movie.12a"), P("d/movie"), false, -1},
        {P("d/movie-007.mpg"), P("d/movie.avi"), false, -1},
        {P("e/movie.000"), P("d/movie"), false, -1},
        {P("d/movie"), P("d/movie"), false, -1},
        {P("d/movie.99999999999"), P("d/movie"), false, -1},
    };
    for (const Case& c : cases) {
        std::optional<uint64_t> index = PieceIndexOf(c.path, c.basePath, c.selfJoining);
        if (c.index < 0) {
            EXPECT_FALSE(index.has_value()) << c.path;
        } else {
            ASSERT_TRUE(index.has_value()) << c.path;
            EXPECT_EQ(*index, static_cast<uint64_t>(c.index)) << c.path;
        }
    }
    EXPECT_EQ(PieceIndexOf(P("D/MOVIE.003"), P("d/movie"), false).has_value(), kWindows);
}

TEST(FileNameOf, TakesThePartAfterTheLastSeparator) {
    EXPECT_EQ(FileNameOf(P("in/film.mpg")), "film.mpg");
    EXPECT_EQ(FileNameOf("film.mpg"), "film.mpg");
    EXPECT_EQ(FileExtensionOf(P("in/film.mpg")), "mpg");
    EXPECT_EQ(FileExtensionOf(P("my.dir/film")), "");
    EXPECT_EQ(FileExtensionOf(P("in/film.")), "");
    if (kWindows) {
        EXPECT_EQ(FileNameOf("C:/in/film.mpg"), "film.mpg");
        EXPECT_EQ(FileExtensionOf("C:/my.dir/film"), "");
    }
}

}  // namespace
