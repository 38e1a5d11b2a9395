#include "common/password_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

std::string Times(const std::string& character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += character;
    return text;
}

// Characters as typed, not bytes: é and ж take two bytes in UTF-8, a
// character beyond the first plane four.
TEST(PasswordRule, OneToNinetyNineCharactersAreAccepted) {
    struct Case {
        std::string typed;
        const char* refusal;
    } cases[] = {
        {"", kIncorrectPassword},
        {"a", nullptr},
        {"   ", nullptr},  // spaces count
        {std::string(99, 'p'), nullptr},
        {std::string(100, 'p'), kPasswordTooLong},
        {std::string(4096, 'p'), kPasswordTooLong},
        {Times("\xC3\xA9", 99), nullptr},
        {Times("\xC3\xA9", 100), kPasswordTooLong},
        {Times("\xD0\xB6", 99), nullptr},
        {Times("\xD0\xB6", 100), kPasswordTooLong},
        {Times("\xF0\x9F\x94\x91", 99), nullptr},
        {"pass" + std::string(1, '\0') + "word", kPasswordHasZeroByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const char* refusal = PromptRefusal(SecretString(c.typed));
        if (c.refusal) {
            ASSERT_NE(refusal, nullptr);
            EXPECT_STREQ(refusal, c.refusal);
        } else {
            EXPECT_EQ(refusal, nullptr);
        }
    }
    EXPECT_STREQ(kIncorrectPassword, "Incorrect Password!");
    EXPECT_STREQ(kPasswordTooLong, "Password too long!");
}

TEST(SecretString, CopiesKeepTheTextAndMovesLeaveNothingBehind) {
    SecretString typed;
    const std::string long_text(300, 'k');  // grows past the reserved room
    for (char c : long_text) typed.Append(c);
    EXPECT_TRUE(typed == long_text.c_str());

    SecretString copy(typed);
    EXPECT_TRUE(copy == long_text.c_str());
    SecretString moved(std::move(typed));
    EXPECT_TRUE(moved == long_text.c_str());
    EXPECT_TRUE(typed.empty());

    SecretString assigned("other");
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == long_text.c_str());
    EXPECT_TRUE(moved.empty());
    assigned.Wipe();
    EXPECT_TRUE(assigned.empty());
    EXPECT_STREQ(assigned.c_str(), "");
}

}  // namespace
