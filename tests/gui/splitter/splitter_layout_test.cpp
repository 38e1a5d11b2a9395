// Every window of Splitter.exe as it runs, against one table: each
// control's id, class, text, kind and rectangle (dialog units mapped with
// the dialogs' font "MS Shell Dlg" 8); and every label's text fits its
// control in that font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "kelmora_version.h"
#include "tests/gui/driver/label_fit.h"
#include "tests/gui/splitter/splitter_driver.h"
#include "tests/support/temp_dir.h"

#include <commctrl.h>

namespace {

using splitter::Program;

// Set in the run at another resolution (below): that run's windows and its
// measures are at the resolution Wine was told, as the program's are (the
// program declares itself aware of it).
const char* const kDpiVariable = "KMR_LAYOUT_DPI";
const bool g_dpiAware = std::getenv(kDpiVariable) != nullptr && ::SetProcessDPIAware() != FALSE;

constexpr int S = -1;  // a control without an id of its own
constexpr DWORD kAnyKind = 0xFFFFFFFF;

// Kinds: the class's own style bits that say what a control is.
constexpr DWORD kPush = BS_PUSHBUTTON, kDefPush = BS_DEFPUSHBUTTON, kCheck = BS_AUTOCHECKBOX,
                kRadio = BS_AUTORADIOBUTTON, kGroup = BS_GROUPBOX, kLeft = SS_LEFT, kRight = SS_RIGHT, kCentre = SS_CENTER,
                kIcon = SS_ICON, kOwnerDrawn = SS_OWNERDRAW, kEdit = ES_LEFT | ES_AUTOHSCROLL, kPassword = ES_PASSWORD | ES_AUTOHSCROLL,
                kMultiLine = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                kDropList = CBS_DROPDOWNLIST | CBS_SORT;

struct Control {
    int id;
    const char* className;
    const char* text;  // nullptr: not compared (an icon)
    DWORD kind;
    int x, y, cx, cy;  // dialog units; cy < 0: height not compared
};

struct Window {
    const char* name;
    std::vector<Control> controls;
};

// The windows as the program shows them at start (texts included).
const std::map<std::string, Window>& Layouts() {
    static const std::map<std::string, Window> layouts = {
        {"main", {"Kelmora (102)",
                  {{IDCANCEL, "Button", "E&xit", kPush, 239, 243, 50, 16},
                   {1011, "Button", "&About", kPush, 3, 243, 50, 16},
                   {1003, "Button", "Help", kPush, 122, 243, 50, 16},
                   {1016, "msctls_progress32", "", kAnyKind, 3, 214, 286, 14},
                   {1048, "Static", "Ready", kLeft, 10, 231, 275, 8}}}},
        {"split", {"Split (134)",
                   {{1005, "Button", "&Split", kAnyKind, 120, 170, 50, 16},
                    {1024, "Static", "Source file:", kLeft, 11, 14, 82, 8},
                    {S, "Static", "Destination folder:", kLeft, 11, 33, 80, 8},
                    {1022, "Static", "Destination base name:", kLeft, 11, 54, 84, 8},
                    {1000, "Edit", "", kEdit, 96, 13, 121, 12},
                    {1001, "Edit", "", kEdit, 96, 32, 121, 12},
                    {1002, "Edit", "", kEdit, 96, 52, 62, 12},
                    {1003, "Button", "Browse", kPush, 225, 12, 48, 14},
                    {1004, "Button", "Choose", kPush, 225, 31, 48, 14},
                    {1006, "Button", "By Size", kRadio, 10, 76, 43, 15},
                    {1007, "Button", "By Files Number", kRadio, 59, 76, 63, 15},
                    {1009, "Static", "Files size:", kLeft, 12, 95, 47, 10},
                    {1008, "Edit", "1350", kEdit, 65, 93, 40, 12},
                    {1014, "Button", "Encrypt?", kCheck, 11, 137, 44, 10},
                    {1015, "Edit", "", kPassword, 162, 135, 84, 12},
                    {1017, "Static", "Encryption password:", kLeft, 78, 137, 82, 8},
                    {1013, "Button", "Create a self extracting file?", kCheck, 11, 121, 105, 10},
                    {1031, "Button", "KB", kRadio, 108, 94, 24, 10},
                    {1020, "Button", "MB", kRadio, 140, 94, 25, 10},
                    {S, "Button", "Source and Destination Files", kGroup, 7, 3, 271, 64},
                    {S, "Button", "Splitting Style", kGroup, 7, 68, 271, 40},
                    {S, "Button", "Splitting Options", kGroup, 7, 110, 272, 55},
                    {1011, "Button", "SFX Options", kPush, 225, 118, 50, 14},
                    {S, "Static", "Removable media quick select:", kCentre, 187, 74, 84, 17},
                    {1043, "ComboBox", "1.44 MB Floppy", kDropList, 194, 91, 70, -1},
                    {1049, "Button", "Maintain original file extension", kCheck, 162, 53, 112, 10},
                    {1050, "Button", "Compress (SLOW - but produces smaller file sizes)", kCheck, 11, 152, 175, 10}}}},
        {"join", {"Join (135)",
                  {{1024, "Static", "Source file:", kLeft, 11, 19, 82, 8},
                   {S, "Static", "Destination folder:", kLeft, 11, 38, 80, 8},
                   {1000, "Edit", "", kEdit, 96, 18, 121, 12},
                   {1001, "Edit", "", kEdit, 96, 37, 121, 12},
                   {1003, "Button", "Browse", kPush, 225, 17, 48, 14},
                   {1004, "Button", "Choose", kPush, 225, 36, 48, 14},
                   {1012, "Button", "&Join", kPush, 210, 58, 50, 16},
                   {S, "Button", "Merge Files", kGroup, 6, 3, 271, 168},
                   {1011, "Button", "View File Information", kPush, 25, 58, 80, 14},
                   {S, "Button", "File information", kGroup, 16, 79, 252, 84},
                   {1044, "Static", "", kOwnerDrawn, 23, 92, 234, 63}}}},
        {"options", {"Options (136)",
                     {{S, "Button", "General Options", kGroup, 7, 3, 267, 43},
                      {1013, "Button", "Delete original file after split has finished", kCheck, 21, 17, 145, 10},
                      {1014, "Button", "Delete all split files after merge has finished", kCheck, 21, 31, 155, 10},
                      {S, "Static", "Recovery Data (%):", kRight, 170, 18, 74, 8},
                      {1060, "Edit", "0", kEdit, 248, 16, 20, 12},
                      {S, "Button", "Optimization Options", kGroup, 7, 53, 267, 67},
                      {S, "Static", "Note: Don't change this value if you don't know what they represent", kLeft, 20,
                       64, 250, 8},
                      {1015, "Button", "Disable crc file checks (speeds up the splitting and joining process)", kCheck,
                       19, 76, 227, 10},
                      {S, "Static", "Buffer Size (KB):", kLeft, 19, 91, 60, 8},
                      {1000, "Edit", "500", kEdit, 79, 89, 26, 14},
                      {S, "Static", "Average Disk Transfer Rate:", kLeft, 109, 91, 100, 8},
                      {1001, "Edit", "25", kEdit, 209, 89, 22, 14},
                      {S, "Static", "MB/Second", kLeft, 233, 91, 40, 8},
                      {S, "Static", "Process Priority:", kLeft, 19, 105, 60, 8},
                      {1045, "msctls_trackbar32", "", TBS_AUTOTICKS | TBS_TOP, 80, 102, 100, 15},
                      {S, "Button", "Encryption Options", kGroup, 7, 124, 267, 48},
                      {1007, "Button", "Use Blowfish encryption (SLOW - but hard to crack)", kRadio, 15, 135, 180, 10},
                      {1006, "Button", "Use a simple encryption (FAST - but easier to crack)", kRadio, 15, 147, 181,
                       10},
                      {1061, "Button", "Use strong encryption (SLOW to start - very hard to crack)", kRadio, 15, 159,
                       205, 10}}}},
        {"about", {"About Splitter (100)",
                   {{S, "Static", nullptr, kIcon, 11, 17, -1, -1},
                    {1042, "Static", "Kelmora Version " KMR_VERSION_TEXT, kLeft, 40, 10, 119, 8},
                    {IDOK, "Button", "OK", kAnyKind, 178, 7, 50, 16},
                    {1030, "Static", "www.kelmora.example", kLeft, 39, 80, 94, 8},
                    {1041, "Static", "E-mail support", kLeft, 39, 91, 69, 8}}}},
        {"sfx", {"SFX Options (137)",
                 {{IDOK, "Button", "OK", kAnyKind, 148, 198, 50, 14},
                  {IDCANCEL, "Button", "Cancel", kPush, 289, 198, 50, 14}}}},
        {"license", {"License (138)",
                     {{1013, "Button", "Add a license to the file", kCheck, 7, 7, 150, 10},
                      {S, "Static", "License Title:", kLeft, 7, 23, 60, 8},
                      {1000, "Edit", "", kEdit, 7, 33, 309, 12},
                      {S, "Static", "License Text:", kLeft, 7, 51, 60, 8},
                      {1001, "Edit", "", kMultiLine, 7, 61, 309, 102},
                      {IDOK, "Button", "OK", kAnyKind, 212, 7, 50, 14},
                      {IDCANCEL, "Button", "Cancel", kPush, 266, 7, 50, 14}}}},
        {"comment", {"Comment (139)",
                     {{1013, "Button", "Add a comment to the file", kCheck, 7, 7, 150, 10},
                      {S, "Static", "Comment Title:", kLeft, 7, 23, 60, 8},
                      {1000, "Edit", "", kEdit, 7, 33, 309, 12},
                      {S, "Static", "Comment Text:", kLeft, 7, 51, 60, 8},
                      {1001, "Edit", "", kMultiLine, 7, 61, 309, 86},
                      {S, "Static", "Note: This comment text will be shown before the license text if a license is chosen",
                       kLeft, 7, 153, 309, 8},
                      {IDOK, "Button", "OK", kAnyKind, 212, 7, 50, 14},
                      {IDCANCEL, "Button", "Cancel", kPush, 266, 7, 50, 14}}}},
        {"general", {"General (140)",
                     {{S, "Button", "Extract Options", kGroup, 7, 7, 311, 72},
                      {1013, "Button", "Silent Join?", kCheck | BS_LEFTTEXT, 15, 20, 124, 10},
                      {S, "Static", "Full path of where to extract file: (leave blank for default)", kLeft, 15, 36, 295,
                       8},
                      {1000, "Edit", "", kEdit, 15, 46, 295, 12},
                      {1014, "Button", "Overwite file if already present?", kCheck | BS_LEFTTEXT, 15, 63, 124, 10},
                      {S, "Button", "Autorun Options", kGroup, 7, 86, 311, 76},
                      {1049, "Button", "Autorun command?", kCheck | BS_LEFTTEXT, 15, 99, 124, 10},
                      {S, "Static", "Command:", kLeft, 15, 117, 36, 8},
                      {1001, "Edit", "", kEdit, 53, 115, 257, 12},
                      {S, "Static", "Use %1 to donate the extracted file. example: \nnotepad %1", kLeft, 15, 135, 295,
                       18}}}},
        {"icon", {"Icon (142)",
                  {{1013, "Button", "Change default splitter Icon?", kCheck, 7, 7, 120, 10},
                   {S, "Static", "Icon file:", kLeft, 7, 26, 32, 8},
                   {1000, "Edit", "", kEdit, 42, 24, 220, 12},
                   {1003, "Button", "Browse", kPush, 268, 23, 48, 14},
                   {S, "Static", "Please note that this options does not work in Windows 95, 98 and ME", kLeft, 7, 46,
                    309, 8}}}},
    };
    return layouts;
}

struct Found {
    HWND handle = nullptr;
    bool used = false;
};

void CompareWith(HWND window, const Window& layout) {
    SCOPED_TRACE(layout.name);
    const guidriver::DialogFont font;
    const SIZE base = font.BaseUnits();
    EXPECT_EQ(guidriver::ClippedLabels(window, font), std::vector<std::string>{});
    std::vector<Found> children;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (guidriver::ClassName(child) == "#32770") continue;  // a property sheet: its own table
        children.push_back({child, false});
    }
    for (const Control& c : layout.controls) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + (c.text != nullptr ? c.text : "") + "\"");
        Found* match = nullptr;
        for (Found& f : children) {
            const int id = ::GetDlgCtrlID(f.handle);
            if (f.used || (c.id == S ? (id != -1 && id != 0xFFFF) : id != c.id)) continue;
            if (c.id == S && c.text != nullptr && guidriver::Text(f.handle) != c.text) continue;
            if (c.id == S && c.text == nullptr &&
                (static_cast<DWORD>(::GetWindowLongA(f.handle, GWL_STYLE)) & SS_TYPEMASK) != c.kind)
                continue;
            match = &f;
            break;
        }
        ASSERT_NE(match, nullptr) << "missing";
        match->used = true;
        EXPECT_EQ(guidriver::ClassName(match->handle), c.className);
        if (c.text != nullptr) {
            EXPECT_EQ(guidriver::Text(match->handle), c.text);
        }
        const DWORD style = static_cast<DWORD>(::GetWindowLongA(match->handle, GWL_STYLE));
        if (c.kind != kAnyKind) {
            const std::string cls = c.className;
            const DWORD mask = cls == "Button"   ? (BS_TYPEMASK | BS_LEFTTEXT)
                               : cls == "Static" ? SS_TYPEMASK
                               : cls == "Edit"   ? (ES_PASSWORD | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL |
                                                  ES_WANTRETURN | ES_CENTER | ES_RIGHT)
                               : cls == "ComboBox" ? (CBS_DROPDOWNLIST | CBS_SORT)
                                                   : (TBS_AUTOTICKS | TBS_TOP | TBS_VERT);
            EXPECT_EQ(style & mask, c.kind) << std::hex << style;
        }
        RECT rect = guidriver::WindowRect(match->handle);
        POINT corner = {rect.left, rect.top};
        ::ScreenToClient(window, &corner);
        EXPECT_NEAR(corner.x, ::MulDiv(c.x, base.cx, 4), 1);
        EXPECT_NEAR(corner.y, ::MulDiv(c.y, base.cy, 8), 1);
        if (c.cx >= 0) {
            EXPECT_NEAR(rect.right - rect.left, ::MulDiv(c.cx, base.cx, 4), 1);
        }
        if (c.cy >= 0) {
            EXPECT_NEAR(rect.bottom - rect.top, ::MulDiv(c.cy, base.cy, 8), 1);
        }
    }
    for (const Found& f : children) {
        EXPECT_TRUE(f.used) << "not in the table: " << ::GetDlgCtrlID(f.handle) << " \"" << guidriver::Text(f.handle)
                            << "\"";
    }
}

HWND SheetIn(HWND window) { return ::FindWindowExA(window, nullptr, "#32770", nullptr); }

HWND PageOf(HWND sheet, int index) {
    DWORD_PTR page = 0;
    ::SendMessageTimeoutA(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 5000, &page);
    return reinterpret_cast<HWND>(page);
}

TEST(Layout, EveryWindowMatchesItsTable) {
    if (const char* dpi = std::getenv(kDpiVariable)) {
        ASSERT_TRUE(g_dpiAware);
        HDC screen = ::GetDC(nullptr);
        const int shown = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        ASSERT_EQ(shown, std::atoi(dpi)) << "Wine did not take the resolution";
    }
    Program program;
    ASSERT_TRUE(program.Start("", ""));
    CompareWith(program.Main(), Layouts().at("main"));
    CompareWith(program.Split(), Layouts().at("split"));
    CompareWith(program.Join(), Layouts().at("join"));
    CompareWith(program.Options(), Layouts().at("options"));
    // The sheet sits at the top-left corner, above the progress bar.
    RECT sheet = guidriver::WindowRect(program.Windows().sheet);
    RECT bar = guidriver::WindowRect(::GetDlgItem(program.Main(), 1016));
    POINT corner = {sheet.left, sheet.top};
    ::ScreenToClient(program.Main(), &corner);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    EXPECT_LE(sheet.bottom, bar.top);
    EXPECT_TRUE(::GetWindowLongA(program.Windows().sheet, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_TRUE(::GetWindowLongA(program.Windows().sheet, GWL_STYLE) & WS_TABSTOP);
    const LONG mainStyle = ::GetWindowLongA(program.Main(), GWL_STYLE);
    EXPECT_TRUE(mainStyle & WS_SYSMENU);
    EXPECT_FALSE(mainStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(::GetWindowLongA(program.Main(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

    guidriver::PressButton(program.Main(), 1011);
    HWND about = program.WaitForDialog("About Splitter");
    ASSERT_NE(about, nullptr);
    CompareWith(about, Layouts().at("about"));
    guidriver::PressButton(about, IDOK);
    ASSERT_TRUE(guidriver::WaitForWindowGone(about, splitter::kWaitMs));

    guidriver::PressButton(program.Split(), 1011);
    HWND sfx = program.WaitForDialog("SFX Options");
    ASSERT_NE(sfx, nullptr);
    CompareWith(sfx, Layouts().at("sfx"));
    HWND sfxSheet = SheetIn(sfx);
    ASSERT_NE(sfxSheet, nullptr);
    const char* pages[] = {"license", "comment", "general", "icon"};
    for (int i = 0; i < 4; ++i) CompareWith(PageOf(sfxSheet, i), Layouts().at(pages[i]));
    ::PostMessageA(sfx, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(guidriver::WaitForWindowGone(sfx, splitter::kWaitMs));
    EXPECT_TRUE(program.Quit());
}

// A DWORD value of the prefix's registry for the test's life, as it was
// afterwards.
class RegistryNumber {
public:
    RegistryNumber(HKEY root, const char* key, const char* name, DWORD value) : m_name(name) {
        ::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        DWORD size = sizeof m_old;
        m_had = ::RegQueryValueExA(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&m_old), &size) ==
                ERROR_SUCCESS;
        ::RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    ~RegistryNumber() {
        if (m_had) {
            ::RegSetValueExA(m_key, m_name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old), sizeof m_old);
        } else {
            ::RegDeleteValueA(m_key, m_name);
        }
        ::RegCloseKey(m_key);
    }
    RegistryNumber(const RegistryNumber&) = delete;
    RegistryNumber& operator=(const RegistryNumber&) = delete;

private:
    HKEY m_key = nullptr;
    const char* m_name;
    DWORD m_old = 0;
    bool m_had = false;
};

// The environment variable `name` set (or removed, for null) for the
// test's life.
class Variable {
public:
    Variable(const char* name, const char* value) : m_name(name) {
        char old[256] = {};
        m_had = ::GetEnvironmentVariableA(name, old, sizeof old) > 0;
        m_old = old;
        ::SetEnvironmentVariableA(name, value);
    }
    ~Variable() { ::SetEnvironmentVariableA(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// The same table at 144 DPI: Wine reads the resolution when a program
// starts, so the table runs again in a process of its own (this program,
// that one test), with the program it starts, both at 144.
TEST(Layout, EveryWindowMatchesItsTableAt144Dpi) {
    if (std::getenv(kDpiVariable) != nullptr) GTEST_SKIP() << "this is the run at another resolution";
    const RegistryNumber desktop(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", 144);
    const RegistryNumber fonts(HKEY_CURRENT_CONFIG, "Software\\Fonts", "LogPixels", 144);
    const Variable dpi(kDpiVariable, "144");
    // The whole run, whichever shard this is.
    const Variable shards("GTEST_TOTAL_SHARDS", nullptr), shard("GTEST_SHARD_INDEX", nullptr);
    char self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    guidriver::Process run;
    ASSERT_TRUE(run.Start(self, "--gtest_filter=Layout.EveryWindowMatchesItsTable", ""));
    ASSERT_TRUE(run.WaitForExit(120000)) << "the run at 144 DPI did not end";
    EXPECT_EQ(run.ExitCode(), 0u) << "the run at 144 DPI failed: its output is above";
}

}  // namespace
