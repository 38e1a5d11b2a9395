// Saves a picture of every Splitter window, page and kind of message box,
// for a person to look at: splitter_screens FOLDER writes FOLDER\NAME.bmp,
// and FOLDER\missing.txt naming each window that did not appear.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/splitter_ids.h"
#include "tests/gui/splitter/splitter_driver.h"
#include "tests/support/piece_set_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using guidriver::SetItemText;
using splitter::Program;

std::string g_folder;

// A window expected and not seen: said here and in missing.txt, which the
// script turns into its failure.
void Missing(const std::string& what) {
    std::printf("missing: %s\n", what.c_str());
    if (std::FILE* out = std::fopen((g_folder + "\\missing.txt").c_str(), "a")) {
        std::fprintf(out, "%s\n", what.c_str());
        std::fclose(out);
    }
}

// The screen around `window` (and whatever lies on it), as a 24-bit BMP.
void Save(const std::string& name, HWND window) {
    ::Sleep(600);  // painted, tooltips and menus shown
    RECT rect = guidriver::WindowRect(window);
    const int margin = 12;
    const int left = std::max(0L, rect.left - margin), top = std::max(0L, rect.top - margin);
    const int width = std::min<int>(rect.right + margin, ::GetSystemMetrics(SM_CXSCREEN)) - left;
    const int height = std::min<int>(rect.bottom + margin, ::GetSystemMetrics(SM_CYSCREEN)) - top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
    ::GdiFlush();
    const DWORD stride = ((width * 3 + 3) / 4) * 4;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + stride * height;
    const std::string path = g_folder + "\\" + name + ".bmp";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
        std::fwrite(bits, 1, stride * height, out);
        std::fclose(out);
        std::printf("saved %s\n", name.c_str());
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

void SaveBox(Program& program, const std::string& name, const std::string& caption, int answer) {
    HWND box = program.WaitForDialog(caption, 60000);
    if (box == nullptr) {
        Missing(name + " (a box captioned \"" + caption + "\")");
        return;
    }
    Save(name, box);
    guidriver::PressButton(box, answer);
    guidriver::WaitForWindowGone(box, splitter::kWaitMs);
}

void MainWindowAndPages(const TempDir& dir) {
    Program program;
    if (!program.Start("", dir.Path())) return Missing("the main window");
    Save("main-split", program.Main());
    // A hover text over the source field.
    RECT field = guidriver::WindowRect(::GetDlgItem(program.Split(), IDC_SOURCE));
    ::SetCursorPos(field.left + 20, field.top + 6);
    ::Sleep(1500);
    Save("main-split-tooltip", program.Main());
    ::SetCursorPos(0, 0);
    splitter::Click(program.Split(), IDC_ENCRYPT);
    splitter::Click(program.Split(), IDC_SELF_JOINING);
    splitter::Click(program.Split(), IDC_BY_NUMBER);
    Save("main-split-by-number-encrypt-sfx", program.Main());
    program.ShowPage(1);
    Save("main-join", program.Main());
    program.ShowPage(2);
    Save("main-options", program.Main());
    program.ShowPage(0);

    guidriver::PressButton(program.Main(), IDC_MAIN_ABOUT);
    if (HWND about = program.WaitForDialog("About Splitter")) {
        Save("about", about);
        guidriver::PressButton(about, IDOK);
        guidriver::WaitForWindowGone(about, splitter::kWaitMs);
    } else {
        Missing("about");
    }
    guidriver::PressButton(program.Split(), IDC_SFX_OPTIONS);
    if (HWND sfx = program.WaitForDialog("SFX Options")) {
        HWND sheet = ::FindWindowExA(sfx, nullptr, "#32770", nullptr);
        const char* names[] = {"sfx-license", "sfx-comment", "sfx-general", "sfx-icon"};
        for (int i = 0; i < 4; ++i) {
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutA(sheet, PSM_SETCURSEL, i, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
            Save(names[i], sfx);
        }
        // A refusal on OK.
        DWORD_PTR page = 0;
        ::SendMessageTimeoutA(sheet, PSM_INDEXTOHWND, 3, 0, SMTO_ABORTIFHUNG, 5000, &page);
        splitter::Click(reinterpret_cast<HWND>(page), IDC_SFX_ICON_ENABLE);
        guidriver::PressButton(sfx, IDOK);
        SaveBox(program, "box-sfx-icon-refused", "Error", IDOK);
        ::PostMessageA(sfx, WM_SYSCOMMAND, SC_CLOSE, 0);
        guidriver::WaitForWindowGone(sfx, splitter::kWaitMs);
    } else {
        Missing("sfx-license");
    }
    program.Quit();
}

// Until the page's button can start a job again.
void WaitIdle(HWND page, int button) {
    const DWORD start = ::GetTickCount();
    while (!splitter::Enabled(page, button) && ::GetTickCount() - start < splitter::kWaitMs) ::Sleep(50);
}

void Jobs(const TempDir& dir) {
    const std::string source = dir.File("holiday.avi");
    WriteWholeFile(source, SampleBytes(3000000, 4));
    Program program;
    if (!program.Start("", dir.Path())) return Missing("the main window for the jobs");
    SetItemText(program.Split(), IDC_SOURCE, source);
    SetItemText(program.Split(), IDC_DESTINATION, dir.File("pieces"));
    SetItemText(program.Split(), IDC_BASE_NAME, "S_holiday");
    SetItemText(program.Split(), IDC_SIZE_OR_COUNT, "1000");
    splitter::Click(program.Split(), IDC_ENCRYPT);
    SetItemText(program.Split(), IDC_SPLIT_PASSWORD, "pw");
    // The folder is missing: the question, then success.
    guidriver::PressButton(program.Split(), IDC_SPLIT_BUTTON);
    SaveBox(program, "box-question-create-folder", "Error", IDYES);
    SaveBox(program, "box-success-split", "Success", IDOK);
    Save("main-after-split", program.Main());

    program.ShowPage(1);
    SetItemText(program.Join(), IDC_SOURCE, dir.File("pieces") + "\\S_holiday.000");
    SetItemText(program.Join(), IDC_DESTINATION, dir.File("joined"));
    guidriver::PressButton(program.Join(), IDC_VIEW_INFO);
    Save("main-join-information", program.Main());
    ::CreateDirectoryA(dir.File("joined").c_str(), nullptr);
    guidriver::PressButton(program.Join(), IDC_JOIN_BUTTON);
    if (HWND prompt = program.WaitForDialog("Enter Encryption Password")) {
        SetItemText(prompt, IDC_PASSWORD, "wrong");
        Save("password-prompt", prompt);
        guidriver::PressButton(prompt, IDOK);
    } else {
        Missing("password-prompt");
    }
    // The strong cipher (the default) knows a wrong password before it joins.
    SaveBox(program, "box-error-wrong-password", "Error", IDOK);
    WaitIdle(program.Join(), IDC_JOIN_BUTTON);

    SetItemText(program.Options(), IDC_BUFFER_SIZE, "399");
    guidriver::PressButton(program.Join(), IDC_JOIN_BUTTON);
    SaveBox(program, "box-error-buffer-size", "Error", IDOK);
    SetItemText(program.Options(), IDC_BUFFER_SIZE, "500");
    WaitIdle(program.Join(), IDC_JOIN_BUTTON);

    // A file dropped from the file manager on the Split page.
    program.ShowPage(0);
    SetItemText(program.Split(), IDC_SOURCE, "");
    RECT field = guidriver::WindowRect(::GetDlgItem(program.Split(), IDC_SOURCE));
    POINT at = {field.left + 5, field.top + 5};
    ::ScreenToClient(program.Split(), &at);
    if (guidriver::DropFiles(program.Split(), program.Process().Id(), {source}, at) &&
        program.WaitForText(program.Split(), IDC_SOURCE, source)) {
        Save("main-split-dropped", program.Main());
    } else {
        Missing("main-split-dropped (the field filled by a drop)");
    }
    program.Quit();
}

// A join aborted at a missing piece, then joined again: the question
// about the unfinished join it left.
void UnfinishedJoin(const TempDir& dir) {
    PieceSetPlan plan;
    plan.data = SampleBytes(900000, 5);
    plan.pieceBytes = 400000;
    plan.crc = true;
    const std::string folder = dir.File("unfinished");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const PieceSet set = WritePieceSet(folder, plan);
    const std::string aside = set.pieces[1] + ".aside";
    ::MoveFileA(set.pieces[1].c_str(), aside.c_str());
    Program program;
    if (!program.Start("", dir.Path())) return;
    program.ShowPage(1);
    SetItemText(program.Join(), IDC_SOURCE, set.First());
    SetItemText(program.Join(), IDC_DESTINATION, folder);
    guidriver::PressButton(program.Join(), IDC_JOIN_BUTTON);
    SaveBox(program, "box-question-missing-piece", "Error", IDNO);
    SaveBox(program, "box-warning-aborted", "Warning", IDOK);
    ::MoveFileA(aside.c_str(), set.pieces[1].c_str());
    program.WaitForText(program.Join(), IDC_JOIN_BUTTON, "&Join", splitter::kWaitMs);
    guidriver::PressButton(program.Join(), IDC_JOIN_BUTTON);
    SaveBox(program, "box-question-unfinished-join", "Question", IDCANCEL);
    program.Quit();
}

void QuitQuestion(const TempDir& dir) {
    const std::string large = dir.File("large.bin");
    HANDLE file = ::CreateFileA(large.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 3LL << 30;
    ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::CloseHandle(file);
    ::CreateDirectoryA(dir.File("big").c_str(), nullptr);
    Program program;
    if (!program.Start("", dir.Path())) return Missing("the main window for the quit question");
    SetItemText(program.Split(), IDC_SOURCE, large);
    SetItemText(program.Split(), IDC_DESTINATION, dir.File("big"));
    SetItemText(program.Split(), IDC_BASE_NAME, "large");
    SetItemText(program.Split(), IDC_SIZE_OR_COUNT, "100");
    splitter::Click(program.Split(), IDC_UNIT_MB);
    splitter::Click(program.Split(), IDC_COMPRESS);
    guidriver::PressButton(program.Split(), IDC_SPLIT_BUTTON);
    ::Sleep(1500);
    Save("main-splitting", program.Main());
    guidriver::PressButton(program.Main(), IDCANCEL);
    SaveBox(program, "box-warning-quit", "Warning", IDNO);
    program.Process().Kill();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: splitter_screens FOLDER\n");
        return 2;
    }
    g_folder = argv[1];
    TempDir dir;
    MainWindowAndPages(dir);
    Jobs(dir);
    UnfinishedJoin(dir);
    QuitQuestion(dir);
    return 0;
}
