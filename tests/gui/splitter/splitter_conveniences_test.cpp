// What Splitter.exe takes from the shell and gives back to it: files
// dropped from the file manager on a page, and a job's progress on the
// taskbar button. The drop is posted as the shell posts it; the taskbar
// calls reach a stand-in for the shell's taskbar list that the scenarios
// register in their prefix (Wine's own draws nothing and says nothing).
#include <gtest/gtest.h>

#include <shobjidl.h>

#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "resources/splitter_ids.h"
#include "tests/gui/splitter/splitter_driver.h"
#include "tests/support/piece_set_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using guidriver::ItemText;
using guidriver::SetItemText;
using splitter::Program;
using splitter::WaitUntil;

// ---- Dropped files ----------------------------------------------------

enum class Where { OnTheField, ElsewhereOnThePage };

struct DropCase {
    const char* name;
    int page;  // 0 Split, 1 Join
    std::vector<std::string> files;  // dropped, in this order
    Where where;
    const char* baseName;  // what the Split page proposes (as Browse would)
};

class DropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropTest, FillsTheSourceFieldAsBrowseWould) {
    const DropCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> paths;
    for (const std::string& name : c.files) {
        paths.push_back(dir.File(name));
        WriteWholeFile(paths.back(), SampleBytes(100, 1));
    }
    Program program;
    ASSERT_TRUE(program.Start("", dir.Path()));
    program.ShowPage(c.page);
    HWND page = c.page == 0 ? program.Split() : program.Join();
    // What the shell looks for on the window under the cursor, and the
    // fields it would fill had another file been chosen before.
    EXPECT_TRUE(::GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    SetItemText(page, IDC_SOURCE, "before");
    RECT target = guidriver::WindowRect(c.where == Where::OnTheField ? ::GetDlgItem(page, IDC_SOURCE)
                                                                        : ::GetDlgItem(page, IDC_DESTINATION));
    POINT at = {target.left + 5, target.top + 5};
    if (c.where == Where::ElsewhereOnThePage) at.y += 30;  // below the fields
    ::ScreenToClient(page, &at);

    ASSERT_TRUE(guidriver::DropFiles(page, program.Process().Id(), paths, at));
    ASSERT_TRUE(program.WaitForText(page, IDC_SOURCE, paths.front(), 5000)) << ItemText(page, IDC_SOURCE);
    if (c.page == 0) {
        EXPECT_EQ(ItemText(page, IDC_BASE_NAME), c.baseName);
    }
    EXPECT_EQ(ItemText(page, IDC_DESTINATION), "");
    // Nothing else is said.
    ::Sleep(300);
    EXPECT_EQ(guidriver::TopLevelWindows(program.Process().Id()).size(), 1u);
    EXPECT_TRUE(program.Quit());
}

INSTANTIATE_TEST_SUITE_P(
    Drop, DropTest,
    ::testing::Values(DropCase{"SplitOneFileOnTheField", 0, {"movie.part1.avi"}, Where::OnTheField, "S_movie"},
                      DropCase{"SplitWideNameElsewhere", 0, {"caf\xc3\xa9 \xe2\x82\xac \xd0\xb6.bin"},
                               Where::ElsewhereOnThePage, "S_caf\xc3\xa9 \xe2\x82\xac \xd0\xb6"},
                      DropCase{"SplitSeveralTakesTheFirst", 0, {"first.bin", "second.bin", "third.bin"},
                               Where::OnTheField, "S_first"},
                      DropCase{"JoinOneFileOnTheField", 1, {"set.000"}, Where::OnTheField, ""},
                      DropCase{"JoinSeveralElsewhere", 1, {"\xe2\x82\xac.000", "other.001"},
                               Where::ElsewhereOnThePage, ""}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

// ---- The taskbar button ------------------------------------------------

// The shell's taskbar list class pointed at `server` for the test's life,
// Wine's own registration back afterwards.
class TaskbarListServer {
public:
    explicit TaskbarListServer(const std::string& server) {
        ::RegCreateKeyExA(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        m_had = Read(nullptr, m_server) && Read("ThreadingModel", m_model);
        Write(nullptr, guidriver::WindowsPath(server));
        Write("ThreadingModel", "Apartment");
    }
    ~TaskbarListServer() {
        if (m_had) {
            Write(nullptr, m_server);
            Write("ThreadingModel", m_model);
        }
        ::RegCloseKey(m_key);
    }
    TaskbarListServer(const TaskbarListServer&) = delete;
    TaskbarListServer& operator=(const TaskbarListServer&) = delete;

private:
    static constexpr const char* kKey = "CLSID\\{56FDF344-FD6D-11d0-958A-006097C9A090}\\InprocServer32";

    bool Read(const char* name, std::string& value) const {
        char text[MAX_PATH * 2] = {};
        DWORD size = sizeof text - 1;
        if (::RegQueryValueExA(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
            return false;
        value = text;
        return true;
    }
    void Write(const char* name, const std::string& value) const {
        ::RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
    }

    HKEY m_key = nullptr;
    bool m_had = false;
    std::string m_server, m_model;
};

std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> lines;
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return lines;
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::string text(bytes.begin(), bytes.end());
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

const std::string kNoProgress = "SetProgressState " + std::to_string(TBPF_NOPROGRESS);
const std::string kNormal = "SetProgressState " + std::to_string(TBPF_NORMAL);
const std::string kError = "SetProgressState " + std::to_string(TBPF_ERROR);

enum class Ending { Completed, Failed, Stopped };

struct TaskbarCase {
    const char* name;
    Ending ending;
    bool standIn;  // false: Wine's own taskbar list, which records nothing
};

class TaskbarTest : public ::testing::TestWithParam<TaskbarCase> {};

TEST_P(TaskbarTest, ShowsTheJobWhileItRunsAndNothingAfter) {
    const TaskbarCase& c = GetParam();
    TempDir dir;
    const std::string log = dir.File("taskbar.txt");
    ::SetEnvironmentVariableA("KMR_TASKBAR_LOG", guidriver::WindowsPath(log).c_str());
    std::unique_ptr<TaskbarListServer> server;
    if (c.standIn) server = std::make_unique<TaskbarListServer>(KMR_TASKBAR_RECORDER);

    Program program;
    ASSERT_TRUE(program.Start("", dir.Path()));
    // The shell's word that the button exists, as it sends it.
    ::SendMessageA(program.Main(), ::RegisterWindowMessageA("TaskbarButtonCreated"), 0, 0);
    if (c.standIn) {
        EXPECT_EQ(LogLines(log), std::vector<std::string>{"HrInit"});
    }
    SetItemText(program.Options(), IDC_BUFFER_SIZE, "1024");
    const std::string pieces = dir.File("pieces");
    ASSERT_TRUE(platform::MakeFolder(pieces));

    switch (c.ending) {
        case Ending::Completed: {
            const std::string source = dir.File("source.bin");
            WriteWholeFile(source, SampleBytes(12 << 20, 3));
            SetItemText(program.Split(), IDC_SOURCE, source);
            SetItemText(program.Split(), IDC_DESTINATION, pieces);
            SetItemText(program.Split(), IDC_BASE_NAME, "S_source");
            guidriver::PressButton(program.Split(), IDC_SPLIT_BUTTON);
            EXPECT_EQ(program.Answer("Success", IDOK).text, "Splitting complete.");
            break;
        }
        case Ending::Failed: {
            PieceSetPlan plan;
            plan.data = SampleBytes(3 << 20, 4);
            plan.compressed = true;
            plan.pieceBytes = 1 << 20;
            plan.blockBytes = 300000;
            const PieceSet set = WritePieceSet(pieces, plan);
            std::vector<uint8_t> bytes = ReadWholeFile(set.pieces[1]);
            bytes[3] = 0x7F;  // a packed length no block can have
            WriteWholeFile(set.pieces[1], bytes);
            program.ShowPage(1);
            SetItemText(program.Join(), IDC_SOURCE, set.First());
            SetItemText(program.Join(), IDC_DESTINATION, dir.File("out"));
            ASSERT_TRUE(platform::MakeFolder(dir.File("out")));
            guidriver::PressButton(program.Join(), IDC_JOIN_BUTTON);
            HWND box = program.WaitForDialog("Error");
            ASSERT_NE(box, nullptr);
            // Red while the failure is being told.
            if (c.standIn) {
                const std::vector<std::string> lines = LogLines(log);
                ASSERT_FALSE(lines.empty());
                EXPECT_EQ(lines.back(), kError);
            }
            guidriver::PressButton(box, IDOK);
            break;
        }
        case Ending::Stopped: {
            const std::string source = dir.File("large.bin");
            // Sparse: its split lasts until it is stopped.
            ASSERT_TRUE(splitter::MakeSparse(source, 4LL << 30));
            SetItemText(program.Split(), IDC_SOURCE, source);
            SetItemText(program.Split(), IDC_DESTINATION, pieces);
            SetItemText(program.Split(), IDC_BASE_NAME, "large");
            SetItemText(program.Split(), IDC_SIZE_OR_COUNT, "1048576");
            guidriver::PressButton(program.Split(), IDC_SPLIT_BUTTON);
            ASSERT_TRUE(WaitUntil([&] { return program.Status().rfind("Elapsed: ", 0) == 0; }, 30000))
                << program.Status();
            if (c.standIn) {
                ASSERT_TRUE(WaitUntil([&] { return LogLines(log).size() >= 3; }, 10000));
            }
            guidriver::PressButton(program.Split(), IDC_SPLIT_BUTTON);  // Stop
            EXPECT_TRUE(program.WaitForText(program.Split(), IDC_SPLIT_BUTTON, "&Split"));
            break;
        }
    }
    HWND button = ::GetDlgItem(c.ending == Ending::Failed ? program.Join() : program.Split(),
                               c.ending == Ending::Failed ? IDC_JOIN_BUTTON : IDC_SPLIT_BUTTON);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(button) != FALSE; }, 60000));
    // The worker says it has ended after its last box is answered.
    if (c.standIn) {
        WaitUntil([&] { return !LogLines(log).empty() && LogLines(log).back() == kNoProgress; }, 10000);
    } else {
        ::Sleep(500);
    }
    const std::vector<std::string> lines = LogLines(log);
    if (!c.standIn) {
        EXPECT_TRUE(lines.empty());
        EXPECT_TRUE(program.Quit());
        return;
    }
    // HrInit; NORMAL before any value; values within their total; the
    // error state only for the failure; a plain button at the end.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "HrInit");
    bool normal = false, error = false;
    size_t values = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == kNormal) normal = true;
        if (line == kError) error = true;
        unsigned long long done = 0, total = 0;
        if (std::sscanf(line.c_str(), "SetProgressValue %llu %llu", &done, &total) == 2) {
            EXPECT_TRUE(normal) << "a value before the state: " << line;
            EXPECT_GT(total, 0u);
            EXPECT_LE(done, total);
            ++values;
        }
    }
    // The failure may come before the first buffer has been reported.
    if (c.ending != Ending::Failed) {
        EXPECT_TRUE(normal);
        EXPECT_GT(values, 0u);
    }
    EXPECT_EQ(error, c.ending == Ending::Failed);
    EXPECT_EQ(lines.back(), kNoProgress);
    EXPECT_TRUE(program.Quit());
}

INSTANTIATE_TEST_SUITE_P(Taskbar, TaskbarTest,
                         ::testing::Values(TaskbarCase{"Completed", Ending::Completed, true},
                                           TaskbarCase{"Failed", Ending::Failed, true},
                                           TaskbarCase{"Stopped", Ending::Stopped, true},
                                           TaskbarCase{"WinesOwnList", Ending::Completed, false}),
                         [](const ::testing::TestParamInfo<TaskbarCase>& info) { return info.param.name; });

}  // namespace
