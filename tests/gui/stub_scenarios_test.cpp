// The self-joining program as its recipient meets it: the real JoinStub.exe
// at the head of sets written here, started from a chosen working folder,
// every window it opens read and answered in turn (each label's text whole),
// then the files checked. Each scenario lists the windows expected, in
// order, with their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/gui/driver/gui_driver.h"
#include "tests/gui/driver/label_fit.h"
#include "tests/support/piece_set_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using guidriver::MessageBoxInfo;
using Icon = MessageBoxInfo::Icon;

constexpr DWORD kWaitMs = 30000;
constexpr int kEscape = -1;  // "press" Esc instead of a button

const std::string kFailedEncrypted =
    "Failure joining files, either one or more split files is corrupt, or you entered an incorrect password\n"
    "Joined file is not identical to original file!";
const std::string kFailedPlain =
    "Failure joining files, one or more split files is corrupt\n"
    "Joined file is not identical to original file!";
// Added only when the set's recovery index lies beside it.
const std::string kRepairHint =
    "\n\nIf the set came with PAR2 recovery files (.par2), repair it with Kelmora or any PAR2 tool, then run this "
    "program again.";

enum class Kind { Comments, License, Password, Box };

struct Scenario;
struct Trial;

// One window the recipient sees, and what they do in it.
struct Step {
    Kind kind;
    std::string caption;  // Box: its caption
    std::string text;     // Box: its text; Comments/License: the title shown
    std::string body;     // Comments/License: the text in the box
    Icon icon = Icon::None;
    std::vector<int> buttons;
    std::string typed;    // Password: what is typed
    int press = IDOK;     // button pressed, or kEscape
    std::function<void(Trial&)> before;  // done before answering
};

Step Box(std::string caption, std::string text, Icon icon, int press = IDOK,
         std::vector<int> buttons = {IDOK}) {
    Step step{Kind::Box};
    step.caption = std::move(caption);
    step.text = std::move(text);
    step.icon = icon;
    step.buttons = std::move(buttons);
    step.press = press;
    return step;
}
Step Joined() { return Box("Success", "Files joined", Icon::Information); }
Step Password(std::string typed, int press = IDOK) {
    Step step{Kind::Password};
    step.typed = std::move(typed);
    step.press = press;
    return step;
}
Step Comments(std::string title, std::string body, int press = IDOK) {
    Step step{Kind::Comments};
    step.text = std::move(title);
    step.body = std::move(body);
    step.press = press;
    return step;
}
Step License(std::string title, std::string body, int press) {
    Step step{Kind::License};
    step.text = std::move(title);
    step.body = std::move(body);
    step.press = press;
    return step;
}
Step Refusal(std::string text) { return Box("set", std::move(text), Icon::None); }
Step MissingPiece(const std::string& name, int press) {
    return Box("Error", "File: " + name + " not found, please enter disk having this file", Icon::None, press,
               {IDYES, IDNO});
}

enum class Output { Original, Absent, Untouched, Partial, Different, InCheck };

struct Scenario {
    const char* name;
    std::function<void(PieceSetPlan&, SelfJoiningPlan&)> plan;
    std::vector<Step> steps;
    Output output = Output::Original;
    // After the set is written, before the program starts.
    std::function<void(Trial&)> prepare;
    // After the program has ended.
    std::function<void(Trial&)> check;
    bool runFromOtherFolder = false;
    bool pressEscapeWhileJoining = false;
    bool progressOnScreen = true;
};

// The partial output of an unfinished join beside `output`; "" when none.
std::string PartialBeside(const std::string& output) {
    const std::filesystem::path file(output);
    const std::string prefix = "." + file.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0)
            return entry.path().string();
    }
    return std::string();
}

std::vector<uint8_t> StubImage() { return ReadWholeFile(guidriver::WindowsPath(KMR_JOIN_STUB_EXE)); }

// Fast filler for the large sets: no need for sample-like bytes there.
std::vector<uint8_t> Filler(size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

struct Trial {
    TempDir dir;
    std::string setFolder;
    std::string workFolder;
    PieceSetPlan plan;
    SelfJoiningPlan sfx;
    PieceSet set;
    std::vector<uint8_t> existing;  // what the output held before, if anything

    std::string InSet(const std::string& name) const { return setFolder + "\\" + name; }
    std::string InWork(const std::string& name) const { return workFolder + "\\" + name; }
};

bool IsProgressWindow(HWND window) {
    return ::GetDlgItem(window, IDC_PROGRESS_TEXT) != nullptr && guidriver::Text(window).empty() &&
           !guidriver::IsMessageBox(window);
}

std::string Describe(HWND window) {
    if (guidriver::IsMessageBox(window)) {
        const MessageBoxInfo box = guidriver::ReadMessageBox(window);
        return "message box \"" + box.caption + "\": \"" + box.text + "\"";
    }
    return "window \"" + guidriver::Text(window) + "\" (" + guidriver::ClassName(window) + ")";
}

class StubScenarioTest : public ::testing::TestWithParam<Scenario> {
protected:
    // The next window other than the progress window, which is noted (and
    // its place) whenever it is seen.
    HWND NextWindow(const guidriver::Process& stub, std::vector<HWND>& known) {
        const DWORD start = ::GetTickCount();
        for (;;) {
            HWND next = nullptr;
            for (const guidriver::WindowInfo& window : guidriver::TopLevelWindows(stub.Id())) {
                if (std::find(known.begin(), known.end(), window.handle) != known.end()) continue;
                if (IsProgressWindow(window.handle)) {
                    m_progress = window.handle;
                    known.push_back(window.handle);
                    EXPECT_EQ(guidriver::ClippedLabels(m_progress, m_font), std::vector<std::string>{});
                } else if (next == nullptr) {
                    next = window.handle;
                }
            }
            NoteProgressPlace();
            if (next != nullptr) {
                known.push_back(next);
                return next;
            }
            if (!stub.Running() || ::GetTickCount() - start > kWaitMs) return nullptr;
            ::Sleep(25);
        }
    }

    // Where the progress window is now (it is placed after it appears).
    void NoteProgressPlace() {
        RECT rect;
        // A window being destroyed has no place left to report.
        if (m_progress != nullptr && ::IsWindowVisible(m_progress) && ::GetWindowRect(m_progress, &rect) &&
            rect.right > rect.left)
            m_progressRect = rect;
    }

    // A prompt that stays open after its refusal box is answered again.
    static HWND OpenPrompt(const std::vector<HWND>& known) {
        for (HWND window : known)
            if (::IsWindow(window) && ::IsWindowVisible(window) &&
                guidriver::Text(window) == "Enter Encryption Password")
                return window;
        return nullptr;
    }

    void Answer(HWND window, const Step& step, Trial& run, bool promptStillOpen) {
        switch (step.kind) {
            case Kind::Box: {
                ASSERT_TRUE(guidriver::IsMessageBox(window)) << Describe(window);
                ::Sleep(200);  // painted, so that its icon can be seen
                const MessageBoxInfo box = guidriver::ReadMessageBox(window);
                EXPECT_EQ(box.caption, step.caption);
                std::string text = step.text;
                const size_t at = text.find("%EXTRACT%");
                if (at != std::string::npos) text.replace(at, 9, run.sfx.extractPath);
                EXPECT_EQ(box.text, text);
                EXPECT_EQ(box.icon, step.icon) << guidriver::IconName(box.icon);
                EXPECT_EQ(box.buttons, step.buttons);
                break;
            }
            case Kind::Password:
                ASSERT_EQ(guidriver::Text(window), "Enter Encryption Password") << Describe(window);
                // A new prompt is empty; one left open after a refusal keeps
                // what was typed.
                EXPECT_EQ(guidriver::ItemText(window, IDC_PASSWORD), promptStillOpen ? m_lastTyped : std::string());
                guidriver::SetItemText(window, IDC_PASSWORD, step.typed);
                m_lastTyped = step.typed;
                break;
            case Kind::Comments:
            case Kind::License:
                ASSERT_EQ(guidriver::Text(window), step.kind == Kind::Comments ? "Comments" : "License Agreement")
                    << Describe(window);
                EXPECT_EQ(guidriver::ItemText(window, IDC_TITLE), step.text);
                EXPECT_EQ(guidriver::ItemText(window, IDC_TEXT), step.body);
                break;
        }
        if (step.kind != Kind::Box) {
            EXPECT_EQ(guidriver::ClippedLabels(window, m_font), std::vector<std::string>{});
        }
        if (step.before) step.before(run);
        if (step.press == kEscape) {
            guidriver::PressKey(window, VK_ESCAPE);
        } else {
            guidriver::PressButton(window, step.press);
        }
    }

    const guidriver::DialogFont m_font;  // the program's dialogs' font
    HWND m_progress = nullptr;
    RECT m_progressRect = {};
    std::string m_lastTyped;
};

TEST_P(StubScenarioTest, WindowsInOrderThenTheFiles) {
    const Scenario& s = GetParam();
    Trial run;
    run.setFolder = run.dir.File("set folder");
    run.workFolder = s.runFromOtherFolder ? run.dir.File("work") : run.setFolder;
    std::filesystem::create_directories(run.setFolder);
    std::filesystem::create_directories(run.workFolder);
    run.plan.data = SampleBytes(2500000, 21);
    run.plan.crc = true;
    run.plan.baseName = "set";
    run.plan.originalName = "original.bin";
    run.sfx.stub = StubImage();
    ASSERT_GT(run.sfx.stub.size(), 1000u);
    if (s.plan) s.plan(run.plan, run.sfx);
    run.set = WriteSelfJoiningSet(run.setFolder, run.plan, run.sfx);
    if (s.runFromOtherFolder) {
        // The numbered pieces are looked for in the working folder.
        for (size_t k = 1; k < run.set.pieces.size(); ++k)
            std::filesystem::rename(run.set.pieces[k],
                                    run.InWork(std::filesystem::path(run.set.pieces[k]).filename().string()));
    }
    if (s.prepare) s.prepare(run);
    const std::string output =
        run.sfx.extractPath.empty() ? run.InWork(run.plan.originalName) : run.sfx.extractPath;

    guidriver::Process stub;
    ASSERT_TRUE(stub.Start(run.set.First(), "", run.workFolder));
    std::vector<HWND> known;
    for (size_t i = 0; i < s.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        HWND window = s.steps[i].kind == Kind::Password ? OpenPrompt(known) : nullptr;
        const bool promptStillOpen = window != nullptr;
        if (window == nullptr) window = NextWindow(stub, known);
        ASSERT_NE(window, nullptr) << "the program showed nothing more (running: " << stub.Running() << ")";
        Answer(window, s.steps[i], run, promptStillOpen);
        if (HasFatalFailure()) return;
    }
    if (s.pressEscapeWhileJoining) {
        const DWORD waited = ::GetTickCount();
        while (m_progress == nullptr && stub.Running() && ::GetTickCount() - waited < kWaitMs) {
            for (const guidriver::WindowInfo& window : guidriver::TopLevelWindows(stub.Id()))
                if (IsProgressWindow(window.handle)) m_progress = window.handle;
            ::Sleep(20);
        }
        ASSERT_NE(m_progress, nullptr);
        known.push_back(m_progress);
        ::Sleep(100);
        NoteProgressPlace();
        guidriver::PressKey(m_progress, VK_ESCAPE);
    }
    // Nothing else appears; the program ends on its own.
    const DWORD start = ::GetTickCount();
    while (stub.Running() && ::GetTickCount() - start < kWaitMs) {
        HWND extra = NextWindow(stub, known);
        if (extra != nullptr) {
            ADD_FAILURE() << "unexpected " << Describe(extra);
            guidriver::PressButton(extra, IDCANCEL);
            guidriver::PressButton(extra, IDOK);
        }
    }
    ASSERT_TRUE(stub.WaitForExit(kWaitMs)) << "still running";

    if (!s.progressOnScreen) {
        // Silent: moved far off the screen, 1 x 1. The silent scenarios join
        // long enough for the window to be measured.
        ASSERT_GT(m_progressRect.right, m_progressRect.left) << "the progress window was never seen in place";
        EXPECT_GE(m_progressRect.left, 9000) << m_progressRect.left << "," << m_progressRect.top << " "
                                             << m_progressRect.right << "," << m_progressRect.bottom;
        EXPECT_LE(m_progressRect.right - m_progressRect.left, 1);
    } else if (m_progressRect.right > m_progressRect.left) {
        EXPECT_LT(m_progressRect.left, 1280);
        EXPECT_GT(m_progressRect.right - m_progressRect.left, 50);
    }

    const bool present = std::filesystem::exists(output);
    switch (s.output) {
        case Output::Original:
            EXPECT_EQ(ReadWholeFile(output), run.plan.data);
            break;
        case Output::Absent:
            EXPECT_FALSE(present);
            break;
        case Output::Untouched:
            EXPECT_EQ(ReadWholeFile(output), run.existing);
            break;
        case Output::Partial: {
            // Only under the hidden name it is written under until complete.
            EXPECT_FALSE(present);
            const std::string partial = PartialBeside(output);
            ASSERT_FALSE(partial.empty());
            const std::vector<uint8_t> got = ReadWholeFile(partial);
            EXPECT_LT(got.size(), run.plan.data.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), run.plan.data.begin()));
            break;
        }
        case Output::InCheck:
            break;
        case Output::Different: {
            const std::vector<uint8_t> got = ReadWholeFile(output);
            EXPECT_EQ(got.size(), run.plan.data.size());
            EXPECT_NE(got, run.plan.data);
            break;
        }
    }
    if (s.check) s.check(run);
}

void Encrypt(PieceSetPlan& p, const std::string& password, uint8_t kind = 1) {
    p.encrypted = true;
    p.cipherKind = kind;
    p.password = password;
}

void KeepPieceAside(Trial& run, int k) {
    std::filesystem::rename(run.set.pieces[static_cast<size_t>(k)], run.InSet("kept"));
}

void PutPieceBack(Trial& run, int k) {
    std::filesystem::rename(run.InSet("kept"), run.set.pieces[static_cast<size_t>(k)]);
}

void Existing(Trial& run, size_t bytes) {
    run.existing.assign(bytes, 'e');
    WriteWholeFile(run.InWork(run.plan.originalName), run.existing);
}

// Copies the argument recorder to `folder` and returns its path there.
std::string Recorder(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "\\record args.exe";
    std::filesystem::copy_file(guidriver::WindowsPath(KMR_ARGS_RECORDER), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

// A folder in the trial's own whose path is `length` bytes.
std::string ToolFolderOfLength(const Trial& run, size_t length) {
    const std::string parent = run.dir.Path() + "\\";
    return parent + std::string(length - parent.size(), 't');
}

// Enough data for the progress window to live a while: one piece passes the
// 50 MiB mark where the program pauses.
void LongJoin(PieceSetPlan& p) {
    p.data = Filler(60u << 20);
    p.pieceBytes = 55u << 20;
}

std::string RecordedArguments(const std::string& folder) {
    const std::string path = folder + "\\args.txt";
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) ::Sleep(50);
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

const std::string k99(99, 'k');
const std::string k100(100, 'k');

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> all;
    all.push_back({"PlainSetJoins", nullptr, {Joined()}});
    all.push_back({"CompressedXorSetJoins", [](PieceSetPlan& p, SelfJoiningPlan&) {
                       p.compressed = true;
                       p.pieceBytes = 700000;
                       p.blockBytes = 300000;
                       Encrypt(p, "secret");
                   },
                   {Password("secret"), Joined()}});
    all.push_back({"BlowfishSetJoins",
                   [](PieceSetPlan& p, SelfJoiningPlan&) {
                       p.data = SampleBytes(2500003, 5);
                       Encrypt(p, "fish", 0);
                   },
                   {Password("fish"), Joined()}});
    all.push_back({"ExecutableHoldsEverything",
                   [](PieceSetPlan& p, SelfJoiningPlan&) { p.pieceBytes = 8 << 20; },
                   {Joined()}});
    all.push_back({"RenamedExecutable", [](PieceSetPlan&, SelfJoiningPlan& x) { x.exeName = "any name.exe"; },
                   {Joined()}});
    all.push_back({"CommentThenLicenceThenPassword",
                   [](PieceSetPlan& p, SelfJoiningPlan& x) {
                       Encrypt(p, "pw");
                       x.comment = true;
                       x.commentTitle = "Read me";
                       x.commentText = "Line one\r\nLine two";
                       x.license = true;
                       x.licenseTitle = "Terms";
                       x.licenseText = "You may.\r\nYou may not.";
                   },
                   {Comments("Read me", "Line one\r\nLine two"), License("Terms", "You may.\r\nYou may not.", IDYES),
                    Password("pw"), Joined()}});
    all.push_back({"LicenceRefused",
                   [](PieceSetPlan&, SelfJoiningPlan& x) {
                       x.comment = true;
                       x.commentTitle = "Hello";
                       x.license = true;
                       x.licenseTitle = "Terms";
                   },
                   {Comments("Hello", "", kEscape), License("Terms", "", IDNO),
                    Box("Aborting", "You didn't agree with the License Agreement, Aborting", Icon::None)},
                   Output::Absent});
    all.push_back({"LicenceClosedByEsc", [](PieceSetPlan&, SelfJoiningPlan& x) { x.license = true; },
                   {License("", "", kEscape),
                    Box("Aborting", "You didn't agree with the License Agreement, Aborting", Icon::None)},
                   Output::Absent});
    all.push_back({"PasswordOf99Characters", [](PieceSetPlan& p, SelfJoiningPlan&) { Encrypt(p, k99); },
                   {Password(k99), Joined()}});
    all.push_back({"PasswordOf100CharactersRefused", [](PieceSetPlan& p, SelfJoiningPlan&) { Encrypt(p, k99); },
                   {Password(k100), Refusal("Password too long!"), Password(k99), Joined()}});
    // Characters, not bytes: each ж takes two in the key's UTF-8.
    const std::string cyrillic99 = [] {
        std::string text;
        for (int i = 0; i < 99; ++i) text += "\xD0\xB6";
        return text;
    }();
    all.push_back({"PasswordOf99CyrillicCharacters",
                   [cyrillic99](PieceSetPlan& p, SelfJoiningPlan&) { Encrypt(p, cyrillic99); },
                   {Password(cyrillic99), Joined()}});
    all.push_back({"EmptyPasswordRefused", [](PieceSetPlan& p, SelfJoiningPlan&) { Encrypt(p, "x"); },
                   {Password(""), Refusal("Incorrect Password!"), Password("x"), Joined()}});
    all.push_back({"SpacesOnlyPassword", [](PieceSetPlan& p, SelfJoiningPlan&) { Encrypt(p, "   "); },
                   {Password("   "), Joined()}});
    all.push_back({"PasswordCancelledWritesNothing", [](PieceSetPlan& p, SelfJoiningPlan&) { Encrypt(p, "x"); },
                   {Password("typed", IDCANCEL)},
                   Output::Absent});
    all.push_back({"WrongPasswordWithCrc", [](PieceSetPlan& p, SelfJoiningPlan&) { Encrypt(p, "right"); },
                   {Password("wrong"), Box("Failure", kFailedEncrypted, Icon::Error)},
                   Output::Different});
    {
        // A changed byte that only the checksum finds, with and without the
        // set's recovery index beside it (in the set's folder).
        for (const bool recovery : {false, true}) {
            Scenario s{recovery ? "CorruptPieceWithRecoveryIndex" : "CorruptPieceWithoutRecoveryIndex", nullptr,
                       {Box("Failure", kFailedPlain + (recovery ? kRepairHint : ""), Icon::Error)},
                       Output::Different};
            s.prepare = [recovery](Trial& run) {
                std::vector<uint8_t> bytes = ReadWholeFile(run.set.pieces[1]);
                bytes[1000] ^= 0x55;
                WriteWholeFile(run.set.pieces[1], bytes);
                if (recovery) WriteWholeFile(run.InSet("set.par2"), std::vector<uint8_t>(64, 'p'));
            };
            all.push_back(s);
        }
    }
    all.push_back({"WrongPasswordWithoutCrc",
                   [](PieceSetPlan& p, SelfJoiningPlan&) {
                       Encrypt(p, "right");
                       p.crc = false;
                   },
                   {Password("wrong"), Joined()},
                   Output::Different});
    {
        Scenario s{"MissingPieceCopiedInThenYes", nullptr, {}};
        Step ask = MissingPiece("set.002", IDYES);
        ask.before = [](Trial& run) { PutPieceBack(run, 2); };
        s.steps = {ask, Joined()};
        s.prepare = [](Trial& run) { KeepPieceAside(run, 2); };
        all.push_back(s);
    }
    {
        Scenario s{"MissingPieceAnsweredNo", nullptr,
                   {MissingPiece("set.001", IDNO), Box("Warning", "Aborted", Icon::Warning)}};
        s.output = Output::Partial;
        s.prepare = [](Trial& run) { KeepPieceAside(run, 1); };
        all.push_back(s);
    }
    {
        Scenario s{"OutputPresentNotOverwritten", nullptr,
                   {Box("Error", "File: original.bin already found, can not overwrite", Icon::Error)}};
        s.output = Output::Untouched;
        s.prepare = [](Trial& run) { Existing(run, 100); };
        all.push_back(s);
    }
    {
        Scenario s{"OutputPresentOverwritten", [](PieceSetPlan&, SelfJoiningPlan& x) { x.overwrite = true; },
                   {Joined()}};
        s.prepare = [](Trial& run) { Existing(run, 100); };
        all.push_back(s);
    }
    {
        Scenario s{"EmptyOutputOverwrittenSilently", nullptr, {Joined()}};
        s.prepare = [](Trial& run) { Existing(run, 0); };
        all.push_back(s);
    }
    {
        Scenario s{"SilentShowsNothing",
                   [](PieceSetPlan& p, SelfJoiningPlan& x) {
                       LongJoin(p);
                       x.silent = true;
                   },
                   {}};
        s.progressOnScreen = false;
        all.push_back(s);
    }
    {
        // A bare name is written in the working folder; %1 names the
        // program's own folder.
        Scenario s{"AutorunBareNameFromAnotherFolder", nullptr, {Joined()}};
        s.runFromOtherFolder = true;
        s.plan = [](PieceSetPlan& p, SelfJoiningPlan& x) {
            p.originalName = "report.txt";
            x.autorun = true;
        };
        s.prepare = [](Trial& run) {
            const std::string tool = Recorder(run.dir.File("tool folder"));
            // The command is recorded in the set; rewrite it with the tool's place.
            run.sfx.autorunCommand = "\"" + tool + "\" %1";
            run.set = WriteSelfJoiningSet(run.setFolder, run.plan, run.sfx);
            for (size_t k = 1; k < run.set.pieces.size(); ++k)
                std::filesystem::rename(run.set.pieces[k],
                                        run.InWork(std::filesystem::path(run.set.pieces[k]).filename().string()));
        };
        s.check = [](Trial& run) {
            EXPECT_EQ(RecordedArguments(run.dir.File("tool folder")),
                      "\"" + run.dir.File("tool folder") + "\\record args.exe\" " + run.InSet("report.txt"));
        };
        all.push_back(s);
    }
    {
        // An expansion beyond 1,000 bytes keeps the "%1"s that do not fit;
        // it runs also in silent mode and after a failed check.
        Scenario s{"AutorunLongExpansionSilentAfterFailure",
                   [](PieceSetPlan& p, SelfJoiningPlan& x) {
                       LongJoin(p);
                       Encrypt(p, "right");
                       x.silent = true;
                       x.autorun = true;
                   },
                   {Password("wrong")},
                   Output::Different};
        s.progressOnScreen = false;
        // The command's program is 100 bytes with its quotes, the path 200:
        // the text grows by 198 bytes a "%1", so four fit the 1,000 bytes
        // with the terminator (916), a fifth would not (1,114).
        s.prepare = [](Trial& run) {
            const std::string tool = Recorder(ToolFolderOfLength(run, 100 - 2 - 16));
            ASSERT_EQ(tool.size() + 2, 100u);
            const std::string folder = run.dir.Path() + "\\";
            run.sfx.extractPath = folder + std::string(200 - folder.size() - 4, 'n') + ".bin";
            run.sfx.autorunCommand = "\"" + tool + "\" %1 %1 %1 %1 %1 %1 %1 %1";
            run.set = WriteSelfJoiningSet(run.setFolder, run.plan, run.sfx);
        };
        s.check = [](Trial& run) {
            const std::string folder = ToolFolderOfLength(run, 100 - 2 - 16);
            const std::string& path = run.sfx.extractPath;
            ASSERT_EQ(path.size(), 200u);
            EXPECT_EQ(RecordedArguments(folder), "\"" + folder + "\\record args.exe\" " + path + " " + path + " " +
                                                     path + " " + path + " %1 %1 %1 %1");
        };
        all.push_back(s);
    }
    {
        Scenario s{"EscDuringTheJoin",
                   [](PieceSetPlan& p, SelfJoiningPlan&) {
                       // Two pieces past the 50 MiB mark: at least 1.5 s of pauses.
                       p.data = Filler(110u << 20);
                       p.pieceBytes = 55u << 20;
                   },
                   {}};
        s.pressEscapeWhileJoining = true;
        s.output = Output::Partial;
        all.push_back(s);
    }
    {
        Scenario s{"DamagedBlock",
                   [](PieceSetPlan& p, SelfJoiningPlan&) {
                       p.compressed = true;
                       p.pieceBytes = 700000;
                       p.blockBytes = 300000;
                   },
                   {Box("Error", "One or more split files are damaged! Aborting", Icon::Error)},
                   Output::Partial};
        s.prepare = [](Trial& run) {
            std::vector<uint8_t> bytes = ReadWholeFile(run.set.pieces[1]);
            bytes[3] = 0x7F;  // a packed length no block can have
            WriteWholeFile(run.set.pieces[1], bytes);
        };
        all.push_back(s);
    }
    {
        Scenario s{"TruncatedPiece", nullptr, {MissingPiece("set.003", IDNO), Box("Warning", "Aborted", Icon::Warning)},
                   Output::Partial};
        s.prepare = [](Trial& run) {
            std::vector<uint8_t> bytes = ReadWholeFile(run.set.pieces[2]);
            bytes.resize(1000);
            WriteWholeFile(run.set.pieces[2], bytes);
        };
        all.push_back(s);
    }
    {
        Scenario s{"TruncatedExecutable", nullptr,
                   {Box("Error", "Incorrect self extracting file found! Aborting", Icon::Error)},
                   Output::Absent};
        s.prepare = [](Trial& run) {
            std::vector<uint8_t> bytes = ReadWholeFile(run.set.First());
            bytes.resize(bytes.size() - 20);
            WriteWholeFile(run.set.First(), bytes);
        };
        all.push_back(s);
    }
    {
        Scenario s{"ExtractPathFolderMissing", nullptr,
                   {Box("Error", "File: %EXTRACT% could not be created! Aborting", Icon::Error)}, Output::Absent};
        s.prepare = [](Trial& run) {
            run.sfx.extractPath = run.dir.File("no such folder") + "\\out.bin";
            run.set = WriteSelfJoiningSet(run.setFolder, run.plan, run.sfx);
        };
        all.push_back(s);
    }
    // A recorded name that is neither a bare name nor a plain absolute
    // path is an invalid record, with the overwrite flag set too: the file
    // it points at stays as it was.
    struct Refused {
        const char* name;
        const char* recorded;  // %DIR%: the trial's folder
    };
    for (const Refused& r : {Refused{"RecordNameClimbsOut", "..\\victim.bin"},
                             Refused{"RecordNameParentInAbsolute", "%DIR%\\sub\\..\\victim.bin"},
                             Refused{"RecordNameLongPathPrefix", "\\\\?\\%DIR%\\victim.bin"}}) {
        // Some of them name the victim itself: the check looks at it.
        Scenario s{r.name, nullptr, {Box("Error", "Incorrect self extracting file found! Aborting", Icon::Error)},
                   Output::InCheck};
        const std::string recorded = r.recorded;
        s.prepare = [recorded](Trial& run) {
            std::string path = recorded;
            const size_t at = path.find("%DIR%");
            if (at != std::string::npos) path.replace(at, 5, guidriver::WindowsPath(run.dir.Path()));
            WriteWholeFile(run.dir.File("victim.bin"), std::vector<uint8_t>(40, 'v'));
            run.sfx.overwrite = true;
            run.sfx.extractPath = path;
            run.set = WriteSelfJoiningSet(run.setFolder, run.plan, run.sfx);
        };
        s.check = [](Trial& run) {
            EXPECT_EQ(ReadWholeFile(run.dir.File("victim.bin")), std::vector<uint8_t>(40, 'v'));
            EXPECT_FALSE(std::filesystem::exists(run.InWork(run.plan.originalName)));
        };
        all.push_back(s);
    }
    // A name with a colon (a set split on Linux, a drive-relative or a
    // stream's spelling) is a name: written under the join's stand-in,
    // with the join's warning, never as a stream or on another drive.
    struct StandIn {
        const char* name;
        const char* recorded;
        const char* written;
    };
    for (const StandIn& n : {StandIn{"RecordNameWithAColon", "backup 12:30.tar", "backup 12_30.tar"},
                             StandIn{"RecordNameDriveRelative", "Z:victim.bin", "Z_victim.bin"},
                             StandIn{"RecordNameStream", "victim.bin:evil", "victim.bin_evil"}}) {
        const std::string recorded = n.recorded;
        const std::string written = n.written;
        Scenario s{n.name, [recorded](PieceSetPlan& p, SelfJoiningPlan&) { p.originalName = recorded; },
                   {Box("Warning",
                        "The file name stored in the split files can not be used here; the joined file is written "
                        "as: " + written,
                        Icon::Warning),
                    Joined()},
                   Output::InCheck};
        s.prepare = [](Trial& run) { WriteWholeFile(run.dir.File("victim.bin"), std::vector<uint8_t>(40, 'v')); };
        s.check = [written](Trial& run) {
            EXPECT_EQ(ReadWholeFile(run.InWork(written)), run.plan.data);
            EXPECT_EQ(ReadWholeFile(run.dir.File("victim.bin")), std::vector<uint8_t>(40, 'v'));
        };
        all.push_back(s);
    }
    {
        // The program declares UTF-8 as its code page: a recorded UTF-8 name
        // is the file's name, not bytes read in some other code page.
        Scenario s{"Utf8OutputName", [](PieceSetPlan& p, SelfJoiningPlan&) { p.originalName = "caf\xc3\xa9 \xe2\x82\xac.bin"; },
                   {Joined()}, Output::InCheck};
        s.check = [](Trial& run) {
            const auto path = std::filesystem::u8path(run.workFolder) / std::filesystem::u8path(run.plan.originalName);
            ASSERT_TRUE(std::filesystem::exists(path));
            EXPECT_EQ(std::filesystem::file_size(path), run.plan.data.size());
        };
        all.push_back(s);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Stub, StubScenarioTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
