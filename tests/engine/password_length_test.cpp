// One password rule in every program: 1 to 99 characters as typed,
// whatever bytes a set stores for them. A password the split takes, the
// prompts (the join's, the self-joining program's, the command line's and
// its password files) take too, and the set joins with it; one character
// more is refused by all of them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "common/password_rule.h"
#include "engine/join/stub_join.h"
#include "tests/engine/join/stub_fixture.h"
#include "tests/engine/split_and_join.h"

namespace {

struct Script {
    const char* name;
    const char* character;  // UTF-8; the western code page spells é in one byte, ж not at all
};

struct LengthCase {
    const char* name;
    size_t count;
    bool strong;
    bool selfJoining;
};

const Script kScripts[] = {{"Ascii", "p"}, {"Latin1", "\xC3\xA9"}, {"Cyrillic", "\xD0\xB6"}};

const LengthCase kCases[] = {
    {"99Simple", 99, false, false},          {"100Simple", 100, false, false},
    {"99Strong", 99, true, false},           {"100Strong", 100, true, false},
    {"99SelfJoiningSimple", 99, false, true}, {"99SelfJoiningStrong", 99, true, true},
};

std::string Repeated(const char* character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += character;
    return text;
}

class PasswordLength : public SplitAndJoin, public ::testing::WithParamInterface<std::tuple<Script, LengthCase>> {};

TEST_P(PasswordLength, EveryProgramTakesWhatTheSplitTakes) {
    const LengthCase& c = std::get<1>(GetParam());
    password = Repeated(std::get<0>(GetParam()).character, c.count);
    const bool acceptable = c.count <= kMaxPasswordChars;
    const std::string source = dir.File("clip.bin");
    const std::vector<uint8_t> data = SampleBytes(700000, 21);
    WriteWholeFile(source, data);
    options.crcChecksEnabled = true;

    const char* prompt = PromptRefusal(SecretString(password));
    const JobOutcome split = Split(source, {"Encrypted", false, true, false, c.selfJoining, c.strong});
    if (!acceptable) {
        ASSERT_NE(prompt, nullptr);
        EXPECT_STREQ(prompt, kPasswordTooLong);
        EXPECT_EQ(split, JobOutcome::RefusedInput);
        EXPECT_EQ(splitSaid, kPasswordTooLong);
        return;
    }
    EXPECT_EQ(prompt, nullptr);
    ASSERT_EQ(split, JobOutcome::Succeeded) << splitSaid;

    if (c.selfJoining) {
        const std::string exe = In(pieces, "part.exe");
        Loaded loaded;
        Load(exe, loaded);
        ASSERT_TRUE(loaded.accepted);
        TextLog view;
        StubPauses pauses;
        pauses.sleep = [](unsigned) {};
        WorkingFolder here(pieces);
        const StubJoinResult result =
            StubJoinWorker(loaded.record, exe, SecretString(password), prompter, view, pauses);
        EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
        EXPECT_TRUE(result.checksumMatches);
        EXPECT_TRUE(ReadWholeFile(In(pieces, "clip.bin")) == data);
        return;
    }
    page.source = In(pieces, "part.000");
    prompter.passwords = {password};
    ASSERT_EQ(Join(), JobOutcome::Succeeded);
    ExpectJoined();
    EXPECT_TRUE(ReadWholeFile(Output("clip.bin")) == data);
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordLength,
                         ::testing::Combine(::testing::ValuesIn(kScripts), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
