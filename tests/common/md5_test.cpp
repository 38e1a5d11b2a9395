#include "common/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const Md5Digest& d) {
    std::string out;
    char two[3];
    for (uint8_t b : d) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

struct DigestCase {
    std::string input;
    const char* digest;
};

std::vector<DigestCase> Cases() {
    return {
        // The RFC 1321 test suite.
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Around the padding boundaries: the length still fits the first
        // block (55), just not (56), a whole block (64) and one over.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {"Password", "dc647eb65e6711e155375218212b3964"},
        {"password", "5f4dcc3b5aa765d61d8327deb882cf99"},
    };
}

class Md5Digests : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Md5Digests, MatchTheKnownDigest) {
    const DigestCase& c = GetParam();
    EXPECT_EQ(Hex(Md5(c.input.data(), c.input.size())), c.digest);
    EXPECT_EQ(Hex(PasswordDigest(c.input.c_str())), c.digest);
    Md5Hasher hasher;
    hasher.Update(c.input.data(), c.input.size());
    EXPECT_EQ(Hex(hasher.Finish()), c.digest);
}

INSTANTIATE_TEST_SUITE_P(Published, Md5Digests, ::testing::ValuesIn(Cases()));

TEST(Md5, MillionTimesA) {
    const std::string input(1000000, 'a');
    EXPECT_EQ(Hex(Md5(input.data(), input.size())), "7707d6ae4e027c70eea2a935c2296f21");
}

// Parts that cut the input anywhere, the buffered block included, give the
// digest of the whole; the hasher starts over after Finish.
TEST(Md5, HasherInPartsMatchesTheWhole) {
    std::string input;
    for (int i = 0; i < 300; ++i) input += static_cast<char>(i * 37 + 11);
    const std::string whole = Hex(Md5(input.data(), input.size()));
    Md5Hasher hasher;
    for (size_t cut = 0; cut <= input.size(); cut += 7) {
        for (size_t second = cut; second <= input.size(); second += 61) {
            hasher.Update(input.data(), cut);
            hasher.Update(input.data() + cut, second - cut);
            hasher.Update(input.data() + second, input.size() - second);
            ASSERT_EQ(Hex(hasher.Finish()), whole) << cut << " " << second;
        }
    }
}

// Two hashers fed side by side, the same bytes or each its own, each from
// its own point in its block (and so each with its own earlier bytes), give
// what each gives alone, however the bytes are cut.
TEST(Md5, HashersUpdatedSideBySideMatchEachAlone) {
    std::string input;
    for (int i = 0; i < 1500; ++i) input += static_cast<char>(i * 131 + 7);
    for (size_t lead : {0u, 1u, 4u, 63u, 64u, 65u, 200u}) {
        const std::string shared = input.substr(lead);
        const std::string whole = Hex(Md5(input.data(), input.size()));
        const std::string alone = Hex(Md5(shared.data(), shared.size()));
        for (size_t cut : {0u, 3u, 64u, 100u, 777u, 1300u}) {
            cut = std::min(cut, shared.size());
            Md5Hasher first, second;
            first.Update(input.data(), lead);
            Md5Hasher::UpdateSideBySide(first, shared.data(), second, shared.data(), cut);
            Md5Hasher::UpdateSideBySide(first, shared.data() + cut, second, shared.data() + cut, shared.size() - cut);
            ASSERT_EQ(Hex(first.Finish()), whole) << lead << " " << cut;
            ASSERT_EQ(Hex(second.Finish()), alone) << lead << " " << cut;
            // Different bytes: the second hasher takes the input reversed.
            const std::string reversed(shared.rbegin(), shared.rend());
            first.Update(input.data(), lead);
            Md5Hasher::UpdateSideBySide(first, shared.data(), second, reversed.data(), cut);
            Md5Hasher::UpdateSideBySide(first, shared.data() + cut, second, reversed.data() + cut, shared.size() - cut);
            ASSERT_EQ(Hex(first.Finish()), whole) << lead << " " << cut;
            ASSERT_EQ(Hex(second.Finish()), Hex(Md5(reversed.data(), reversed.size()))) << lead << " " << cut;
        }
    }
}

TEST(Md5, PasswordDigestStopsAtTheTerminatingZero) {
    const char withTail[] = "abc\0def";
    EXPECT_EQ(Hex(PasswordDigest(withTail)), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
