// The text rule and its code pages: what a set stores for a name or a
// password, and what a reader makes of stored bytes.
#include <gtest/gtest.h>

#include <string>

#include "common/code_page.h"
#include "common/text_rule.h"
#include "common/utf8.h"
#include "platform/platform.h"

namespace {

const char kCafe[] = "caf\xC3\xA9-\xE2\x82\xAC";                  // café-€
const char kCafe1252[] = "caf\xE9-\x80";
const char kCjk[] = "\xE6\x96\x87\xE4\xBB\xB6.bin";                 // 文件.bin
const char kOmega[] = "\xCE\xA9mega";                              // Ωmega: no western page has Ω
const char kPassword[] = "p\xC3\xA4sswo\xCC\x88rd\xE2\x82\xAC";    // combining mark: no single byte
// Texts whose page bytes are UTF-8 of another: "Ã©.txt" is c3 a9 in
// Windows-1252, é's UTF-8; "Рѕ.txt" is d0 be in Windows-1251, о's.
const char kMojibake[] = "\xC3\x83\xC2\xA9.txt";
const char kMojibake1251[] = "\xD0\xA0\xD1\x95.txt";

const CodePage& Page(unsigned number) { return *TableCodePage(number); }

TEST(CodePageTable, EveryByteWithACharacterComesBackAsItself) {
    for (unsigned number : TableCodePageNumbers()) {
        const CodePage& page = Page(number);
        int holes = 0;
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const auto utf8 = page.ToUtf8(byte);
            if (!utf8) {
                ++holes;
                continue;
            }
            EXPECT_TRUE(IsValidUtf8(*utf8) && !IsAscii(*utf8)) << number << " byte " << b;
            EXPECT_EQ(page.FromUtf8(*utf8), byte) << number << " byte " << b;
        }
        // Windows-1252 leaves five bytes undefined, 1250 five, 1251 one.
        EXPECT_LE(holes, 5) << number;
    }
}

TEST(CodePageTable, KnownCharactersAndNoBestFit) {
    struct Case {
        unsigned page;
        const char* utf8;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {1252, "\xE2\x82\xAC", std::string("\x80")},      // €
        {1252, "\xC3\xA9", std::string("\xE9")},          // é
        {1252, "\xC5\x91", std::nullopt},                 // ő: never "o"
        {1250, "\xC5\x91", std::string("\xF5")},
        {1250, "\xC5\xA0", std::string("\x8A")},          // Š
        {1251, "\xD0\x90", std::string("\xC0")},          // Cyrillic А
        {1251, "\xC3\xA9", std::nullopt},
        {1252, kCjk, std::nullopt},
        {1252, "\xC2\x81", std::nullopt},                 // a C1 control is no character of the page
    };
    for (const Case& c : cases) EXPECT_EQ(Page(c.page).FromUtf8(c.utf8), c.bytes) << c.page << " " << c.utf8;
    EXPECT_EQ(Page(1252).ToUtf8("\x81"), std::nullopt);
    EXPECT_EQ(TableCodePage(437), nullptr);
}

TEST(TextRule, StoresTheAnsiFormOnlyWhereThePageSpellsTheTextExactly) {
    const CodePage& western = Page(1252);
    EXPECT_EQ(StoredText("plain.bin", western), "plain.bin");
    EXPECT_EQ(StoredText(kCafe, western), kCafe1252);
    EXPECT_EQ(StoredText(kCjk, western), kCjk);
    EXPECT_EQ(StoredText(kOmega, western), kOmega);
    // One character the page lacks: all of it in UTF-8, never half and half.
    EXPECT_EQ(StoredText(std::string(kCafe) + kCjk, western), std::string(kCafe) + kCjk);
    EXPECT_EQ(StoredText(kOmega, Page(1251)), kOmega);
    // Page bytes that would read back as another text: UTF-8 instead.
    EXPECT_EQ(StoredText(kMojibake, western), kMojibake);
    EXPECT_EQ(StoredText(kMojibake1251, Page(1251)), kMojibake1251);
}

TEST(TextRule, ReadsUtf8AsUtf8AndAnythingElseInThePage) {
    const CodePage& western = Page(1252);
    struct Case {
        const char* stored;
        const char* text;
        bool exact;
    };
    const Case cases[] = {
        {"plain.bin", "plain.bin", true},
        {kCafe, kCafe, true},
        {kCafe1252, kCafe, true},
        {kCjk, kCjk, true},
        // Half a sequence, an overlong form: no UTF-8, so the page's letters.
        {"\xC3", "\xC3\x83", true},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF", true},
        // A byte with no character: the stand-in, and the reader is told.
        {"a\x81z\xE9", "a_z\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        const ReadText read = TextFromStored(c.stored, western);
        EXPECT_EQ(read.text, c.text) << c.stored;
        EXPECT_EQ(read.exact, c.exact) << c.stored;
    }
    EXPECT_EQ(TextFromStored("\xC0\xC1", Page(1251)).text, "\xD0\x90\xD0\x91");
}

// Whatever the page, a name comes back as it went, in the tables and in
// the page of the system these tests run on.
TEST(TextRule, EveryNameComesBackAsItWent) {
    for (const std::string& name : {std::string("plain.bin"), std::string(kCafe), std::string(kCjk), std::string(kOmega),
                                   std::string("\xC5\x91z.txt"), std::string(kMojibake), std::string(kMojibake1251)}) {
        for (unsigned number : TableCodePageNumbers()) {
            const ReadText read = TextFromStored(StoredText(name, Page(number)), Page(number));
            EXPECT_EQ(read.text, name) << number;
            EXPECT_TRUE(read.exact) << number;
        }
        const ReadText read = TextFromStored(StoredText(name));
        EXPECT_EQ(read.text, name) << "system page " << SystemCodePage().Number();
        EXPECT_TRUE(read.exact);
    }
}

TEST(TextRule, PasswordHasAnOtherFormOnlyWhereItsBytesDiffer) {
    const CodePage& western = Page(1252);
    const SecretString ascii("pass word");
    EXPECT_EQ(StoredPassword(ascii, western), "pass word");
    EXPECT_FALSE(OtherPasswordForm(ascii, western));

    const SecretString umlauts("p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC");
    EXPECT_EQ(StoredPassword(umlauts, western), "p\xE4ssw\xF6rd\x80");
    const auto other = OtherPasswordForm(umlauts, western);
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, "p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC");

    // Stored as UTF-8, as its page bytes read as é: those bytes, which
    // older programs keyed it with, are the other form.
    const SecretString mojibake("\xC3\x83\xC2\xA9");
    EXPECT_EQ(StoredPassword(mojibake, western), "\xC3\x83\xC2\xA9");
    const auto older = OtherPasswordForm(mojibake, western);
    ASSERT_TRUE(older);
    EXPECT_EQ(*older, "\xC3\xA9");

    // Neither page spells it: the UTF-8 is the one form.
    const SecretString combining(kPassword);
    EXPECT_EQ(StoredPassword(combining, western), kPassword);
    EXPECT_FALSE(OtherPasswordForm(combining, western));
}

TEST(TextRule, ThePageIsTheSystemsOrTheChosenTable) {
    if (platform::AnsiCodePage() != 0) {
        // Windows: its own page, whatever a program asks.
        EXPECT_EQ(SystemCodePage().Number(), platform::AnsiCodePage());
        EXPECT_FALSE(ChooseCodePage(1250));
        EXPECT_EQ(SystemCodePage().Number(), platform::AnsiCodePage());
        return;
    }
    EXPECT_EQ(SystemCodePage().Number(), 1252u);
    EXPECT_FALSE(ChooseCodePage(437));
    EXPECT_EQ(SystemCodePage().Number(), 1252u);
    ASSERT_TRUE(ChooseCodePage(1250));
    EXPECT_EQ(StoredText("\xC5\x91"), "\xF5");
    ASSERT_TRUE(ChooseCodePage(1252));
    EXPECT_EQ(StoredText("\xC5\x91"), "\xC5\x91");
}

}  // namespace
