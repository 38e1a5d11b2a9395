// Splitter.exe's start: the command line, the page shown and filled, the
// keys of the main window, the system menu, closing while a job runs, the
// About box.
#include <gtest/gtest.h>

#include "common/file_info.h"
#include "engine/file_info_view.h"
#include "kelmora_version.h"
#include "platform/platform.h"
#include "resources/splitter_ids.h"
#include "tests/gui/splitter/splitter_driver.h"

#include <commctrl.h>
#include "tests/support/piece_set_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using splitter::Program;

enum class Shown { Split, Join };

struct StartCase {
    const char* name;
    const char* arguments;  // {file}: a plain file; {piece}: a set's first piece
    Shown shown;
    bool splitFilled;
    bool joinFilled;
    bool informationShown;
};

class StartTest : public ::testing::TestWithParam<StartCase> {};

std::string Expand(std::string text, const std::string& file, const std::string& piece) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{file}", file}, {"{piece}", piece}}) {
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
}

std::string InformationOf(const std::string& piece) {
    platform::File file;
    EXPECT_TRUE(file.Open(piece, platform::OpenMode::Read));
    RecordScope scope;
    EXPECT_TRUE(SerializeFileInfo(&file, piece, scope.record, false));
    return BuildFileInfoText(scope.record);
}

TEST_P(StartTest, ShowsAndFillsThePageTheSwitchNames) {
    const StartCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.File("movie.part1.avi");
    WriteWholeFile(file, SampleBytes(1000, 1));
    PieceSetPlan plan;
    plan.data = SampleBytes(5000, 2);
    plan.firstPieceName = "film.000";
    const PieceSet set = WritePieceSet(dir.Path(), plan);

    Program program;
    ASSERT_TRUE(program.Start(Expand(c.arguments, file, set.First()), dir.Path()));
    EXPECT_EQ(program.ShownPage(), c.shown == Shown::Split ? program.Split() : program.Join());
    // The focus starts in the shown page's first field, and no button of the
    // main window carries the default frame.
    EXPECT_EQ(guidriver::FocusedControl(program.Main()), ::GetDlgItem(program.ShownPage(), IDC_SOURCE));
    for (int button : {IDCANCEL, IDC_MAIN_ABOUT, IDC_MAIN_HELP})
        EXPECT_EQ(::GetWindowLongA(::GetDlgItem(program.Main(), button), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON)
            << button;

    using guidriver::ItemText;
    EXPECT_EQ(ItemText(program.Split(), IDC_SOURCE), c.splitFilled ? file : "");
    EXPECT_EQ(ItemText(program.Split(), IDC_DESTINATION), c.splitFilled ? dir.Path() : "");
    EXPECT_EQ(ItemText(program.Split(), IDC_BASE_NAME), c.splitFilled ? "S_movie" : "");
    EXPECT_EQ(ItemText(program.Join(), IDC_SOURCE), c.joinFilled ? set.First() : "");
    EXPECT_EQ(ItemText(program.Join(), IDC_DESTINATION), c.joinFilled ? dir.Path() : "");
    // The command line's request runs once the window is up.
    const std::string expected = c.informationShown ? InformationOf(set.First()) : "";
    if (c.informationShown) {
        EXPECT_TRUE(program.WaitForText(program.Join(), IDC_FILE_INFO, expected));
        EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6) << expected;
    }
    EXPECT_EQ(ItemText(program.Join(), IDC_FILE_INFO), expected);
    // Nothing was joined: the set's original name is not in the folder.
    EXPECT_EQ(platform::QueryPathKind(dir.File(plan.originalName)), platform::PathKind::Missing);
    EXPECT_EQ(ItemText(program.Join(), IDC_JOIN_BUTTON), "&Join");
    EXPECT_EQ(ItemText(program.Split(), IDC_SPLIT_BUTTON), "&Split");
    EXPECT_TRUE(program.Quit());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartTest,
    ::testing::Values(StartCase{"NoArguments", "", Shown::Split, false, false, false},
                      StartCase{"SplitSwitchAndPath", "-s \"{file}\"", Shown::Split, true, false, false},
                      StartCase{"UpperCaseSplitSwitch", "-S \"{file}\"", Shown::Split, true, false, false},
                      StartCase{"SplitSwitchAlone", "-s", Shown::Split, false, false, false},
                      StartCase{"UnknownSwitch", "-x \"{file}\"", Shown::Split, false, false, false},
                      StartCase{"ViewSwitch", "-v \"{piece}\"", Shown::Join, false, true, true},
                      StartCase{"SlashUpperCaseView", "/V \"{piece}\"", Shown::Join, false, true, true},
                      StartCase{"JoinSwitchAlone", "-j", Shown::Join, false, false, false},
                      StartCase{"OnlyTheSecondCharacterCounts", "xs \"{file}\"", Shown::Split, true, false, false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST(StartTest, FileInARootProposesItsNameAndTheRoot) {
    Program program;
    ASSERT_TRUE(program.Start("-s C:\\setup.exe", ""));
    EXPECT_EQ(guidriver::ItemText(program.Split(), IDC_SOURCE), "C:\\setup.exe");
    EXPECT_EQ(guidriver::ItemText(program.Split(), IDC_DESTINATION), "C:\\");
    EXPECT_EQ(guidriver::ItemText(program.Split(), IDC_BASE_NAME), "S_setup");
    EXPECT_TRUE(program.Quit());
}

TEST(MainWindow, SystemMenuEndsWithTheAboutItem) {
    Program program;
    ASSERT_TRUE(program.Start("", ""));
    // Menus of another process cannot be read here; the last item of the
    // system menu is reached as a user reaches it: Alt+Space, Up, Enter.
    splitter::PressAlt(program.Main(), VK_SPACE);
    HWND menu = guidriver::WaitForWindow(program.Process(), "#32768", "", splitter::kWaitMs);
    ASSERT_NE(menu, nullptr);
    splitter::PressKeys({VK_UP, VK_RETURN});
    HWND about = program.WaitForDialog("About Splitter");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(guidriver::ItemText(about, IDC_VERSION), "Kelmora Version " KMR_VERSION_TEXT);
    guidriver::PressButton(about, IDOK);
    EXPECT_TRUE(guidriver::WaitForWindowGone(about, splitter::kWaitMs));

    // The item's command as the window handles it.
    ::PostMessageA(program.Main(), WM_SYSCOMMAND, 16, 0);
    about = program.WaitForDialog("About Splitter");
    ASSERT_NE(about, nullptr);
    guidriver::PressButton(about, IDOK);
    EXPECT_TRUE(guidriver::WaitForWindowGone(about, splitter::kWaitMs));
    EXPECT_TRUE(program.Quit());
}

TEST(MainWindow, AboutButtonOpensTheSameBox) {
    Program program;
    ASSERT_TRUE(program.Start("", ""));
    guidriver::PressButton(program.Main(), IDC_MAIN_ABOUT);
    HWND about = program.WaitForDialog("About Splitter");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(guidriver::ItemText(about, IDC_VERSION), "Kelmora Version " KMR_VERSION_TEXT);
    EXPECT_EQ(guidriver::ItemText(about, IDC_WEB_LINK), "www.kelmora.example");
    EXPECT_EQ(guidriver::ItemText(about, IDC_MAIL_LINK), "E-mail support");
    // Esc closes the box (its own dialog manager); the main window stays.
    guidriver::PressKey(::GetDlgItem(about, IDOK), VK_ESCAPE);
    EXPECT_TRUE(guidriver::WaitForWindowGone(about, splitter::kWaitMs));
    EXPECT_TRUE(program.Process().Running());
    EXPECT_TRUE(program.Quit());
}

TEST(MainWindow, EscapeDoesNothingAndEnterInAFieldDoesNotClose) {
    Program program;
    ASSERT_TRUE(program.Start("", ""));
    for (int id : {IDCANCEL, IDC_MAIN_ABOUT, IDC_MAIN_HELP}) {
        guidriver::PressKey(::GetDlgItem(program.Main(), id), VK_ESCAPE);
    }
    guidriver::PressKey(::GetDlgItem(program.Split(), IDC_SOURCE), VK_ESCAPE);
    guidriver::PressKey(::GetDlgItem(program.Split(), IDC_SOURCE), VK_RETURN);
    ::Sleep(500);
    EXPECT_TRUE(program.Process().Running());
    EXPECT_TRUE(::IsWindowVisible(program.Main()));
    EXPECT_EQ(guidriver::TopLevelWindows(program.Process().Id()).size(), 1u);
    EXPECT_TRUE(program.Quit());
}

TEST(MainWindow, ExitWithoutAJobClosesAtOnce) {
    Program program;
    ASSERT_TRUE(program.Start("", ""));
    guidriver::PressButton(program.Main(), IDCANCEL);
    EXPECT_TRUE(program.Process().WaitForExit(splitter::kWaitMs));
}

TEST(MainWindow, OneTopmostTooltipWindowCarriesEveryHoverText) {
    Program program;
    ASSERT_TRUE(program.Start("", ""));
    std::vector<HWND> tooltips;
    for (const guidriver::WindowInfo& window : guidriver::TopLevelWindows(program.Process().Id(), false)) {
        if (window.className == "tooltips_class32") tooltips.push_back(window.handle);
    }
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_TRUE(::GetWindowLongA(tooltips[0], GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(::GetWindow(tooltips[0], GW_OWNER), nullptr);
    DWORD_PTR count = 0;
    ::SendMessageTimeoutA(tooltips[0], TTM_GETTOOLCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    EXPECT_EQ(count, 13u);  // eleven on the Split page, two on the Join page
    EXPECT_TRUE(program.Quit());
}

TEST(MainWindow, AltJAndAltSDoNothing) {
    Program program;
    ASSERT_TRUE(program.Start("", ""));
    splitter::PressAlt(program.Main(), 'J');
    splitter::PressAlt(program.Main(), 'S');
    ::Sleep(300);
    EXPECT_EQ(program.ShownPage(), program.Split());
    EXPECT_EQ(guidriver::ItemText(program.Split(), IDC_SPLIT_BUTTON), "&Split");
    EXPECT_EQ(program.Status(), "Ready");
    EXPECT_TRUE(program.Process().Running());
    EXPECT_TRUE(program.Quit());
}

}  // namespace
