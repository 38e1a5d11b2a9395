// The password prompt, shown by a small host program and answered from
// outside: the length rule, its two messages, OK / Enter / Cancel / Esc /
// close box, the outcome the caller gets, and a label that shows its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/gui/driver/gui_driver.h"
#include "tests/gui/driver/label_fit.h"
#include "tests/support/temp_dir.h"

namespace {

using guidriver::MessageBoxInfo;

constexpr DWORD kWaitMs = 20000;

enum class Press { OkButton, EnterKey, CancelButton, EscapeKey, CloseBox };

struct Step {
    std::string typed;         // put into the field first
    Press press;
    std::string expectedBox;   // "" when the prompt closes
};

struct PromptCase {
    const char* name;
    std::vector<std::vector<Step>> prompts;  // one list per prompt shown
    std::string outcome;                     // what the host wrote
};

void Do(HWND prompt, Press press) {
    switch (press) {
        case Press::OkButton: guidriver::PressButton(prompt, IDOK); break;
        case Press::EnterKey: guidriver::PressKey(::GetDlgItem(prompt, IDC_PASSWORD), VK_RETURN); break;
        case Press::CancelButton: guidriver::PressButton(prompt, IDCANCEL); break;
        case Press::EscapeKey: guidriver::PressKey(::GetDlgItem(prompt, IDC_PASSWORD), VK_ESCAPE); break;
        case Press::CloseBox: ::PostMessageA(prompt, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
}

class PasswordPromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PasswordPromptTest, AnswersAsTheUserSaw) {
    const PromptCase& c = GetParam();
    TempDir dir;
    const std::string outcomeFile = dir.File("outcome.txt");
    guidriver::Process host;
    ASSERT_TRUE(host.Start(KMR_PROMPT_HOST, "\"" + outcomeFile + "\"" + (c.prompts.size() > 1 ? " twice" : ""),
                           dir.Path()));

    const guidriver::DialogFont font;
    for (const std::vector<Step>& steps : c.prompts) {
        HWND prompt = guidriver::WaitForWindow(host, "#32770", "Enter Encryption Password", kWaitMs);
        ASSERT_NE(prompt, nullptr) << "no prompt";
        // Every prompt opens empty, with the focus in the field, its label
        // whole.
        EXPECT_EQ(guidriver::ClippedLabels(prompt, font), std::vector<std::string>{});
        EXPECT_EQ(guidriver::ItemText(prompt, IDC_PASSWORD), "");
        EXPECT_EQ(::GetDlgCtrlID(guidriver::FocusedControl(prompt)), IDC_PASSWORD);
        for (const Step& step : steps) {
            guidriver::SetItemText(prompt, IDC_PASSWORD, step.typed);
            Do(prompt, step.press);
            if (step.expectedBox.empty()) {
                EXPECT_TRUE(guidriver::WaitForWindowGone(prompt, kWaitMs));
                continue;
            }
            HWND box = guidriver::WaitForNewWindow(host, {prompt}, kWaitMs);
            ASSERT_NE(box, nullptr) << "no message box after " << step.typed.size() << " characters";
            ASSERT_TRUE(guidriver::IsMessageBox(box));
            const MessageBoxInfo info = guidriver::ReadMessageBox(box);
            EXPECT_EQ(info.text, step.expectedBox);
            EXPECT_EQ(info.caption, "prompt_host");  // the program's name
            EXPECT_EQ(info.buttons, std::vector<int>{IDOK});
            EXPECT_EQ(info.icon, MessageBoxInfo::Icon::None);
            guidriver::PressButton(box, IDOK);
            ASSERT_TRUE(guidriver::WaitForWindowGone(box, kWaitMs));
            // The prompt stays, with what was typed.
            EXPECT_TRUE(::IsWindowVisible(prompt));
            EXPECT_EQ(guidriver::ItemText(prompt, IDC_PASSWORD), step.typed);
        }
    }
    ASSERT_TRUE(host.WaitForExit(kWaitMs));
    EXPECT_EQ(host.ExitCode(), 0u);
    const std::vector<uint8_t> written = ReadWholeFile(outcomeFile);
    EXPECT_EQ(std::string(written.begin(), written.end()), c.outcome);
}

const std::string k99(99, 'p');
const std::string k100(100, 'p');

// Characters, not bytes: each of these takes two in UTF-8.
std::string Times(const char* character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += character;
    return text;
}
const std::string kLatin99 = Times("\xC3\xA9", 99);
const std::string kCyrillic99 = Times("\xD0\xB6", 99);
const std::string kCyrillic100 = Times("\xD0\xB6", 100);

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordPromptTest,
    ::testing::Values(
        PromptCase{"NinetyNineCharacters", {{{k99, Press::OkButton, ""}}}, "accepted " + k99 + "\n"},
        PromptCase{"HundredCharactersRefusedThenFixed",
                   {{{k100, Press::OkButton, "Password too long!"}, {k99, Press::OkButton, ""}}},
                   "accepted " + k99 + "\n"},
        PromptCase{"NinetyNineLatinCharacters", {{{kLatin99, Press::OkButton, ""}}}, "accepted " + kLatin99 + "\n"},
        PromptCase{"HundredCyrillicCharactersRefusedThenFixed",
                   {{{kCyrillic100, Press::OkButton, "Password too long!"}, {kCyrillic99, Press::OkButton, ""}}},
                   "accepted " + kCyrillic99 + "\n"},
        PromptCase{"EmptyRefusedThenEnter",
                   {{{"", Press::OkButton, "Incorrect Password!"}, {"x", Press::EnterKey, ""}}},
                   "accepted x\n"},
        PromptCase{"SpacesOnly", {{{"   ", Press::OkButton, ""}}}, "accepted    \n"},
        PromptCase{"CancelButton", {{{"secret", Press::CancelButton, ""}}}, "cancelled\n"},
        PromptCase{"EscapeKey", {{{"secret", Press::EscapeKey, ""}}}, "cancelled\n"},
        PromptCase{"CloseBox", {{{"secret", Press::CloseBox, ""}}}, "cancelled\n"},
        PromptCase{"CancelAfterAnAcceptedPrompt",
                   {{{"first", Press::OkButton, ""}}, {{"", Press::CancelButton, ""}}},
                   "accepted first\ncancelled\n"}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

}  // namespace

namespace {

// The driver reads message boxes as shown: text, caption, buttons, icon.
struct BoxCase {
    const char* name;
    unsigned style;
    std::vector<int> buttons;
    MessageBoxInfo::Icon icon;
    int press;
};

class MessageBoxReadingTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxReadingTest, SeesWhatIsShown) {
    const BoxCase& c = GetParam();
    TempDir dir;
    const std::string outcomeFile = dir.File("outcome.txt");
    guidriver::Process host;
    ASSERT_TRUE(host.Start(KMR_PROMPT_HOST, "\"" + outcomeFile + "\" box " + std::to_string(c.style), dir.Path()));
    HWND box = guidriver::WaitForWindow(host, "#32770", "Box caption", kWaitMs);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(guidriver::IsMessageBox(box));
    ::Sleep(300);  // painted before its icon is looked at
    const MessageBoxInfo info = guidriver::ReadMessageBox(box);
    EXPECT_EQ(info.text, "Box text\nsecond line");
    EXPECT_EQ(info.buttons, c.buttons);
    EXPECT_EQ(info.icon, c.icon) << guidriver::IconName(info.icon);
    guidriver::PressButton(box, c.press);
    ASSERT_TRUE(host.WaitForExit(kWaitMs));
    const std::vector<uint8_t> written = ReadWholeFile(outcomeFile);
    EXPECT_EQ(std::string(written.begin(), written.end()), "pressed " + std::to_string(c.press) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxReadingTest,
    ::testing::Values(BoxCase{"Plain", MB_OK, {IDOK}, MessageBoxInfo::Icon::None, IDOK},
                      BoxCase{"Error", MB_OK | MB_ICONERROR, {IDOK}, MessageBoxInfo::Icon::Error, IDOK},
                      BoxCase{"Warning", MB_OK | MB_ICONWARNING, {IDOK}, MessageBoxInfo::Icon::Warning, IDOK},
                      BoxCase{"Information", MB_OK | MB_ICONINFORMATION, {IDOK}, MessageBoxInfo::Icon::Information,
                              IDOK},
                      BoxCase{"YesNoAnsweredNo", MB_YESNO, {IDYES, IDNO}, MessageBoxInfo::Icon::None, IDNO},
                      BoxCase{"YesNoAnsweredYes", MB_YESNO, {IDYES, IDNO}, MessageBoxInfo::Icon::None, IDYES}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

}  // namespace
