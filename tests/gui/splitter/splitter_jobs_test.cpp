// Whole jobs through Splitter.exe's pages, each scenario the steps a user
// takes and what the program shows at each, then the files: splits of each
// kind, byte-identical to the command line's sets and joined back through
// the Join page (with the password prompt); a wrong password, a missing
// piece, Stop, a join started by -j, closing while a job runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "resources/splitter_ids.h"
#include "tests/gui/splitter/splitter_driver.h"
#include "tests/support/temp_dir.h"

namespace {

using guidriver::MessageBoxInfo;
using Icon = MessageBoxInfo::Icon;
using splitter::Program;

constexpr DWORD kJobMs = 60000;  // a whole split or join of a few MB under Wine

enum class On { Main, Split, Join, Options };

struct Trial {
    TempDir dir;
    Program program;  // after dir: the program ends before its files go
    std::map<std::string, std::string> names;  // "{source}" and the like, as the scenario made them
    HWND prompt = nullptr;                     // a password prompt seen and left open

    HWND Window(On on) const {
        switch (on) {
            case On::Main: return program.Main();
            case On::Split: return program.Split();
            case On::Join: return program.Join();
            case On::Options: return program.Options();
        }
        return nullptr;
    }
    std::string Expand(std::string text) const {
        for (const auto& [key, value] : names)
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        return text;
    }
    std::string Name(const std::string& key) const { return names.at("{" + key + "}"); }
};

// One thing the user does, or one thing the program must show by then.
struct Step {
    enum class Kind {
        Start,     // text: the command line
        ShowPage,  // id: the page's index
        Type,      // text into control id of `on`
        Tick,      // a click on check box or radio button id
        Press,     // push button id
        Box,       // a message box: caption, text, icon, buttons; `press` answers it
        Prompt,    // the password prompt is open (and stays so)
        Password,  // text typed into the password prompt, then OK
        Reads,     // control id reads text (within waitMs)
        Shown,     // the sheet shows page `on`
        Status,    // the status line reads text
        Enabled,   // control id is enabled or not (`yes`), within waitMs
        Windows,   // the program has `count` visible top-level windows
        Pause,     // waitMs
        Do,        // action
        Ends,      // the program ends within waitMs (`yes`), or stays
        Quit,      // closed from outside with Alt+X
    };
    explicit Step(Kind kind_, On on_ = On::Main, int id_ = 0) : kind(kind_), on(on_), id(id_) {}

    Kind kind;
    On on;
    int id;
    std::string text;
    std::string caption;
    Icon icon = Icon::None;
    std::vector<int> buttons = {IDOK};
    int press = IDOK;
    DWORD waitMs = splitter::kWaitMs;
    bool yes = true;
    size_t count = 0;
    std::function<void(Trial&)> action;  // Do; Box: done before the answer
};

Step Start(std::string arguments = "") {
    Step s(Step::Kind::Start);
    s.text = std::move(arguments);
    return s;
}
Step ShowPage(int index) {
    Step s(Step::Kind::ShowPage);
    s.id = index;
    return s;
}
Step Type(On on, int id, std::string text) {
    Step s(Step::Kind::Type, on, id);
    s.text = std::move(text);
    return s;
}
Step Tick(On on, int id) { return Step(Step::Kind::Tick, on, id); }
Step Press(On on, int id) { return Step(Step::Kind::Press, on, id); }
Step Box(std::string caption, std::string text, Icon icon, DWORD waitMs = splitter::kWaitMs, int press = IDOK,
         std::vector<int> buttons = {IDOK}) {
    Step s(Step::Kind::Box);
    s.caption = std::move(caption);
    s.text = std::move(text);
    s.icon = icon;
    s.waitMs = waitMs;
    s.press = press;
    s.buttons = std::move(buttons);
    return s;
}
Step Split() { return Box("Success", "Splitting complete.", Icon::None, kJobMs); }
Step Joined() { return Box("Success", "Files joined", Icon::Information, kJobMs); }
Step Prompt() { return Step(Step::Kind::Prompt); }
Step Password(std::string typed) {
    Step s(Step::Kind::Password);
    s.text = std::move(typed);
    return s;
}
Step Reads(On on, int id, std::string text, DWORD waitMs = splitter::kWaitMs) {
    Step s(Step::Kind::Reads, on, id);
    s.text = std::move(text);
    s.waitMs = waitMs;
    return s;
}
Step Shown(On on) { return Step(Step::Kind::Shown, on); }
Step Status(std::string text) {
    Step s(Step::Kind::Status);
    s.text = std::move(text);
    return s;
}
// waitMs 0: at once.
Step Enabled(On on, int id, bool yes, DWORD waitMs) {
    Step s(Step::Kind::Enabled, on, id);
    s.yes = yes;
    s.waitMs = waitMs;
    return s;
}
Step Windows(size_t count) {
    Step s(Step::Kind::Windows);
    s.count = count;
    return s;
}
Step Pause(DWORD ms) {
    Step s(Step::Kind::Pause);
    s.waitMs = ms;
    return s;
}
Step Do(std::function<void(Trial&)> action) {
    Step s(Step::Kind::Do);
    s.action = std::move(action);
    return s;
}
Step Ends(bool yes, DWORD waitMs) {
    Step s(Step::Kind::Ends);
    s.yes = yes;
    s.waitMs = waitMs;
    return s;
}
Step Quit() { return Step(Step::Kind::Quit); }

struct Scenario {
    explicit Scenario(std::string name_, std::function<void(Trial&)> prepare_ = nullptr)
        : name(std::move(name_)), prepare(std::move(prepare_)) {}

    std::string name;
    std::function<void(Trial&)> prepare;  // the files, before the program starts
    std::vector<Step> steps;
    std::function<void(Trial&)> check;  // the files, after the last step
};

// Polls `done` until it holds or `waitMs` has passed.
bool Within(DWORD waitMs, const std::function<bool()>& done) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start >= waitMs) return false;
        ::Sleep(25);
    }
    return true;
}

std::string Describe(const Step& step) {
    const char* kinds[] = {"Start",  "ShowPage", "Type",    "Tick",    "Press", "Box", "Prompt", "Password", "Reads",
                           "Shown", "Status",   "Enabled", "Windows", "Pause", "Do",  "Ends",   "Quit"};
    return std::string(kinds[static_cast<int>(step.kind)]) + " " + std::to_string(step.id) + " \"" + step.text + "\"";
}

void Take(Trial& run, const Step& step) {
    Program& program = run.program;
    HWND window = run.Window(step.on);
    const std::string text = run.Expand(step.text);
    switch (step.kind) {
        case Step::Kind::Start:
            ASSERT_TRUE(program.Start(text, run.dir.Path()));
            break;
        case Step::Kind::ShowPage:
            program.ShowPage(step.id);
            break;
        case Step::Kind::Type:
            guidriver::SetItemText(window, step.id, text);
            break;
        case Step::Kind::Tick:
            splitter::Click(window, step.id);
            break;
        case Step::Kind::Press:
            guidriver::PressButton(window, step.id);
            break;
        case Step::Kind::Box: {
            HWND box = program.WaitForDialog(step.caption, step.waitMs);
            ASSERT_NE(box, nullptr) << "no box \"" << step.caption << "\"";
            ASSERT_TRUE(guidriver::IsMessageBox(box));
            ::Sleep(150);  // painted, so that its icon can be read
            const MessageBoxInfo info = guidriver::ReadMessageBox(box);
            EXPECT_EQ(info.text, text);
            EXPECT_EQ(info.icon, step.icon) << guidriver::IconName(info.icon);
            EXPECT_EQ(info.buttons, step.buttons);
            if (step.action) step.action(run);
            guidriver::PressButton(box, step.press);
            EXPECT_TRUE(guidriver::WaitForWindowGone(box, splitter::kWaitMs));
            break;
        }
        case Step::Kind::Prompt:
            run.prompt = program.WaitForDialog("Enter Encryption Password");
            ASSERT_NE(run.prompt, nullptr);
            break;
        case Step::Kind::Password:
            if (run.prompt != nullptr) {
                guidriver::SetItemText(run.prompt, IDC_PASSWORD, text);
                guidriver::PressButton(run.prompt, IDOK);
                ASSERT_TRUE(guidriver::WaitForWindowGone(run.prompt, splitter::kWaitMs));
                run.prompt = nullptr;
            } else {
                ASSERT_TRUE(program.EnterPassword(text));
            }
            break;
        case Step::Kind::Reads:
            EXPECT_TRUE(program.WaitForText(window, step.id, text, step.waitMs))
                << "reads \"" << guidriver::ItemText(window, step.id) << "\"";
            break;
        case Step::Kind::Shown:
            EXPECT_EQ(program.ShownPage(), window);
            break;
        case Step::Kind::Status:
            EXPECT_EQ(program.Status(), text);
            break;
        case Step::Kind::Enabled:
            EXPECT_TRUE(Within(step.waitMs, [&] { return splitter::Enabled(window, step.id) == step.yes; }))
                << "enabled: " << splitter::Enabled(window, step.id);
            break;
        case Step::Kind::Windows:
            EXPECT_EQ(guidriver::TopLevelWindows(program.Process().Id()).size(), step.count);
            break;
        case Step::Kind::Pause:
            ::Sleep(step.waitMs);
            break;
        case Step::Kind::Do:
            step.action(run);
            break;
        case Step::Kind::Ends:
            EXPECT_EQ(program.Process().WaitForExit(step.waitMs), step.yes);
            if (!step.yes) {
                EXPECT_TRUE(::IsWindowVisible(program.Main()));
                program.Process().Kill();
            }
            break;
        case Step::Kind::Quit:
            EXPECT_TRUE(program.Quit());
            break;
    }
}

class SplitterJobTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(SplitterJobTest, StepsThenTheFiles) {
    const Scenario& s = GetParam();
    Trial run;
    run.names["{dir}"] = run.dir.Path();
    if (s.prepare) s.prepare(run);
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < s.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + Describe(s.steps[i]));
        Take(run, s.steps[i]);
        if (HasFatalFailure()) return;
    }
    if (s.check) s.check(run);
}

// Files the scenarios start from.

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

bool RunKelmora(const std::string& arguments, const std::string& folder) {
    guidriver::Process kelmora;
    if (!kelmora.Start(KMR_KELMORA, arguments, folder)) return false;
    return kelmora.WaitForExit(120000) && kelmora.ExitCode() == 0;
}

std::string PasswordFile(Trial& run, const std::string& password) {
    const std::string path = run.dir.File("password.txt");
    const std::string text = password + "\n";
    WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

std::string Folder(Trial& run, const std::string& name) {
    const std::string path = run.dir.File(name);
    EXPECT_TRUE(platform::MakeFolder(path));
    run.names["{" + name + "}"] = path;
    return path;
}

// A small encrypted set with a checksum, written by the command line with
// the simple cipher (or the strong one): {source} (2,500,000 bytes),
// {pieces}, {first} and {second}, and {out}.
std::function<void(Trial&)> EncryptedSet(const std::string& password, const char* cipher = "simple") {
    return [password, cipher](Trial& run) {
        const std::string source = run.dir.File("data.bin");
        run.names["{source}"] = source;
        WriteWholeFile(source, SampleBytes(2500000, 3));
        const std::string pieces = Folder(run, "pieces");
        Folder(run, "out");
        ASSERT_TRUE(RunKelmora("split " + Quoted(source) + " --dest " + Quoted(pieces) +
                                   " --base set --size 1000K --crc --encrypt --cipher " + cipher +
                                   " --password-file " + Quoted(PasswordFile(run, password)),
                               run.dir.Path()));
        run.names["{first}"] = pieces + "\\set.000";
        run.names["{second}"] = pieces + "\\set.001";
    };
}

// A long split: a sparse source of 3 GiB of zeros, {source}, and {pieces}.
void LargeSource(Trial& run) {
    const std::string path = run.dir.File("large.bin");
    run.names["{source}"] = path;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 3LL << 30;
    ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::CloseHandle(file);
    Folder(run, "pieces");
}

// Steps the scenarios share.

void Append(std::vector<Step>& steps, const std::vector<Step>& more) { steps.insert(steps.end(), more.begin(), more.end()); }

// The large source split compressed and checksummed, in 100 MB pieces.
std::vector<Step> StartLongSplit() {
    return {Type(On::Split, IDC_SOURCE, "{source}"),  Type(On::Split, IDC_DESTINATION, "{pieces}"),
            Type(On::Split, IDC_BASE_NAME, "large"),  Type(On::Split, IDC_SIZE_OR_COUNT, "100"),
            Tick(On::Split, IDC_UNIT_MB),             Tick(On::Split, IDC_COMPRESS),
            Press(On::Split, IDC_SPLIT_BUTTON),
            Reads(On::Split, IDC_SPLIT_BUTTON, "&Stop")};
}

std::vector<Step> StartJoin(const std::string& first, const std::string& destination) {
    return {ShowPage(1), Type(On::Join, IDC_SOURCE, first), Type(On::Join, IDC_DESTINATION, destination),
            Press(On::Join, IDC_JOIN_BUTTON)};
}

// Splits of every kind, each against the command line's set of the same
// entries, then joined back unless self-joining.
struct SplitCase {
    const char* name;
    size_t sourceBytes;
    const char* sourceName;
    bool byNumber;
    const char* sizeOrCount;
    bool unitMb;
    const char* password;  // nullptr: not encrypted
    bool compress;
    bool crc;
    bool keepExtension;
    bool selfJoining;
    const char* kelmoraOptions;
    std::vector<std::string> pieces;
    bool strong = false;  // with a password: the strong cipher (the page's default), else the simple one
};

Scenario SplitAndJoin(const SplitCase& c) {
    Scenario s(c.name);
    s.prepare = [c](Trial& run) {
        const std::string source = run.dir.File(c.sourceName);
        run.names["{source}"] = source;
        WriteWholeFile(source, SampleBytes(c.sourceBytes, 7));
        Folder(run, "gui");
        Folder(run, "cli");
        Folder(run, "joined");
    };
    s.steps = {Start(), Type(On::Split, IDC_SOURCE, "{source}"), Type(On::Split, IDC_DESTINATION, "{gui}"),
               Type(On::Split, IDC_BASE_NAME, "S_clip")};
    if (c.byNumber) s.steps.push_back(Tick(On::Split, IDC_BY_NUMBER));
    s.steps.push_back(Type(On::Split, IDC_SIZE_OR_COUNT, c.sizeOrCount));
    if (c.unitMb) s.steps.push_back(Tick(On::Split, IDC_UNIT_MB));
    if (c.password != nullptr)
        Append(s.steps, {Tick(On::Split, IDC_ENCRYPT), Type(On::Split, IDC_SPLIT_PASSWORD, c.password)});
    if (c.compress) s.steps.push_back(Tick(On::Split, IDC_COMPRESS));
    if (c.keepExtension) s.steps.push_back(Tick(On::Split, IDC_KEEP_EXTENSION));
    if (c.selfJoining) s.steps.push_back(Tick(On::Split, IDC_SELF_JOINING));
    if (!c.crc) s.steps.push_back(Tick(On::Options, IDC_DISABLE_CRC));  // the checksum is on by default
    if (c.password != nullptr && !c.strong) s.steps.push_back(Tick(On::Options, IDC_SIMPLE_CIPHER));
    Append(s.steps, {Press(On::Split, IDC_SPLIT_BUTTON), Split(), Reads(On::Split, IDC_SPLIT_BUTTON, "&Split"),
                     Status("Complete")});
    // The self-joining program joins those.
    if (!c.selfJoining) {
        Append(s.steps, StartJoin("{gui}\\" + c.pieces.front(), "{joined}"));
        if (c.password != nullptr) s.steps.push_back(Password(c.password));
        Append(s.steps, {Joined(), Reads(On::Join, IDC_JOIN_BUTTON, "&Join")});
    }
    s.steps.push_back(Quit());
    s.check = [c](Trial& run) {
        const std::string gui = run.Name("gui"), cli = run.Name("cli");
        EXPECT_EQ(splitter::FilesIn(gui), c.pieces);
        // The same set as the command line writes for the same entries.
        std::string passwordOption;
        if (c.password != nullptr)
            passwordOption = std::string(" --encrypt --cipher ") + (c.strong ? "strong" : "simple") +
                             " --password-file " + Quoted(PasswordFile(run, c.password));
        ASSERT_TRUE(RunKelmora("split " + Quoted(run.Name("source")) + " --dest " + Quoted(cli) +
                                   " --base S_clip --yes " + c.kelmoraOptions + passwordOption,
                               run.dir.Path()));
        EXPECT_EQ(splitter::FilesIn(cli), c.pieces);
        // A strong set's salt is its own: the two sets differ in every byte
        // but lie out alike.
        for (const std::string& piece : c.pieces) {
            if (c.strong) {
                EXPECT_EQ(ReadWholeFile(gui + "\\" + piece).size(), ReadWholeFile(cli + "\\" + piece).size()) << piece;
            } else {
                EXPECT_TRUE(splitter::SameBytes(gui + "\\" + piece, cli + "\\" + piece)) << piece;
            }
        }
        if (!c.selfJoining) {
            EXPECT_TRUE(splitter::SameBytes(run.Name("source"), run.Name("joined") + "\\" + c.sourceName));
        }
    };
    return s;
}

// 99 characters, 198 bytes of UTF-8: the Split page, the Join page's
// prompt and the command line take it alike.
const std::string kCyrillic99 = [] {
    std::string text;
    for (int i = 0; i < 99; ++i) text += "\xD0\xB6";
    return text;
}();

const std::vector<SplitCase> kSplitCases = {
    {"BySizeInKb", 2500000, "clip.avi", false, "1000", false, nullptr, false, false, false, false,
     "--size 1000K --no-crc", {"S_clip.000", "S_clip.001", "S_clip.002"}},
    {"BySizeInMb", 2500000, "clip.avi", false, "1", true, nullptr, false, false, false, false,
     "--size 1M --no-crc", {"S_clip.000", "S_clip.001", "S_clip.002"}},
    {"ByNumber", 5000000, "clip.avi", true, "3", false, nullptr, false, false, false, false,
     "--count 3 --no-crc", {"S_clip.000", "S_clip.001", "S_clip.002"}},
    {"EncryptedWithCrc", 2500000, "clip.avi", false, "1000", false, "open sesame", false, true, false, false,
     "--size 1000K --crc", {"S_clip.000", "S_clip.001", "S_clip.002"}},
    {"EncryptedWith99CyrillicCharacters", 2500000, "clip.avi", false, "1000", false, kCyrillic99.c_str(), false, true,
     false, false, "--size 1000K --crc", {"S_clip.000", "S_clip.001", "S_clip.002"}},
    {"StrongEncrypted", 2500000, "clip.avi", false, "1000", false, "open sesame", false, false, false, false,
     "--size 1000K", {"S_clip.000", "S_clip.001", "S_clip.002"}, true},
    {"StrongEncryptedCompressed", 2500000, "clip.avi", false, "1000", false, "open sesame", true, false, false,
     false, "--size 1000K --compress", {"S_clip.000", "S_clip.001", "S_clip.002"}, true},
    {"Compressed", 2500000, "clip.avi", false, "1000", false, nullptr, true, false, false, false,
     "--size 1000K --compress --no-crc", {"S_clip.000", "S_clip.001", "S_clip.002"}},
    {"KeepingTheExtension", 1500000, "clip.avi", false, "1000", false, nullptr, false, false, true, false,
     "--size 1000K --keep-ext --no-crc", {"S_clip-000.avi", "S_clip-001.avi"}},
    {"SelfJoining", 2500000, "clip.avi", false, "1000", false, nullptr, false, false, false, true,
     "--size 1000K --sfx --no-crc", {"S_clip.001", "S_clip.002", "S_clip.exe"}},
};

const char* const kWrongPasswordFailure =
    "Failure joining files, either one or more split files is corrupt, or you entered an incorrect password\n"
    "Joined file is not identical to original file!";

// Closing while a job runs asks first; the answers, in order.
Scenario QuitWhileRunning(const char* name, bool join, std::vector<int> answers, bool closes) {
    Scenario s(name);
    s.steps = {Start()};
    if (join) {
        s.prepare = EncryptedSet("pw");
        Append(s.steps, StartJoin("{first}", "{dir}"));
        s.steps.push_back(Prompt());
    } else {
        s.prepare = LargeSource;
        Append(s.steps, StartLongSplit());
    }
    const std::string question = join ? "You are currently joining a file\nAre you sure you want to quit?"
                                      : "You are currently splitting a file\nAre you sure you want to quit?";
    for (int answer : answers) {
        Append(s.steps, {Press(On::Main, IDCANCEL),
                         Box("Warning", question, Icon::Warning, splitter::kWaitMs, answer, {IDYES, IDNO})});
    }
    s.steps.push_back(Ends(closes, 5000));
    return s;
}

// A join aborted at a missing piece leaves its partial output, hidden;
// the next join of the set asks what to do with it: Yes continues it, No
// removes it and joins afresh, Cancel leaves it. No text names an option.
Scenario UnfinishedJoin(const char* name, int answer) {
    Scenario s(name);
    s.prepare = [](Trial& run) {
        EncryptedSet("pw")(run);
        run.names["{aside}"] = run.dir.File("set.001.aside");
        ASSERT_TRUE(::MoveFileA(run.Name("second").c_str(), run.Name("aside").c_str()));
    };
    const Step missing = Box("Error", "File: {second} not found, please enter disk having this file", Icon::None,
                             kJobMs, IDNO, {IDYES, IDNO});
    const Step findPartial = Do([](Trial& run) {
        const std::vector<std::string> files = splitter::FilesIn(run.Name("out"));
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(files[0].rfind(".data.bin.", 0), 0u) << files[0];
        run.names["{partial}"] = run.Name("out") + "\\" + files[0];
        const DWORD attributes = ::GetFileAttributesA(run.Name("partial").c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)) << attributes;
        ASSERT_TRUE(::MoveFileA(run.Name("aside").c_str(), run.Name("second").c_str()));
    });
    s.steps = {Start()};
    Append(s.steps, StartJoin("{first}", "{out}"));
    Append(s.steps, {Password("pw"), missing, Box("Warning", "Aborted", Icon::Warning), findPartial,
                     Reads(On::Join, IDC_JOIN_BUTTON, "&Join"), Press(On::Join, IDC_JOIN_BUTTON), Password("pw"),
                     Box("Question",
                         "File: {partial} holds an unfinished join of these split files.\nContinue that join? Yes "
                         "continues it, No removes it and joins afresh, Cancel stops here.",
                         Icon::Question, kJobMs, answer, {IDCANCEL, IDYES, IDNO})});
    if (answer == IDCANCEL) {
        Append(s.steps, {Reads(On::Join, IDC_JOIN_BUTTON, "&Join"), Windows(1), Quit()});
    } else {
        Append(s.steps, {Joined(), Quit()});
    }
    s.check = [answer](Trial& run) {
        const std::string joined = run.Name("out") + "\\data.bin";
        if (answer == IDCANCEL) {
            EXPECT_EQ(::GetFileAttributesA(joined.c_str()), INVALID_FILE_ATTRIBUTES);
            EXPECT_NE(::GetFileAttributesA(run.Name("partial").c_str()), INVALID_FILE_ATTRIBUTES);
            return;
        }
        EXPECT_TRUE(splitter::SameBytes(run.Name("source"), joined));
        EXPECT_EQ(splitter::FilesIn(run.Name("out")), std::vector<std::string>{"data.bin"});
        // The joined file shows; only its partial name was hidden.
        EXPECT_EQ(::GetFileAttributesA(joined.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    };
    return s;
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> all;
    for (const SplitCase& c : kSplitCases) all.push_back(SplitAndJoin(c));

    {
        Scenario s("WrongPasswordIsAFailure", EncryptedSet("right one"));
        s.steps = {Start()};
        Append(s.steps, StartJoin("{first}", "{out}"));
        Append(s.steps, {Password("wrong one"), Box("Failure", kWrongPasswordFailure, Icon::Error, kJobMs),
                         Reads(On::Join, IDC_JOIN_BUTTON, "&Join"), Quit()});
        // The pieces stay.
        s.check = [](Trial& run) { EXPECT_EQ(splitter::FilesIn(run.Name("pieces")).size(), 3u); };
        all.push_back(s);
    }
    {
        // The strong cipher says so at once, and writes nothing.
        Scenario s("StrongWrongPasswordWritesNothing", EncryptedSet("right one", "strong"));
        s.steps = {Start()};
        Append(s.steps, StartJoin("{first}", "{out}"));
        Append(s.steps, {Password("wrong one"), Box("Error", "Wrong password! Nothing was joined", Icon::Error, kJobMs),
                         Reads(On::Join, IDC_JOIN_BUTTON, "&Join"), Quit()});
        s.check = [](Trial& run) {
            EXPECT_TRUE(splitter::FilesIn(run.Name("out")).empty());
            EXPECT_EQ(splitter::FilesIn(run.Name("pieces")).size(), 3u);
        };
        all.push_back(s);
    }
    {
        Scenario s("AsksForAMissingPieceAndGoesOn");
        s.prepare = [](Trial& run) {
            EncryptedSet("pw")(run);
            run.names["{aside}"] = run.dir.File("set.001.aside");
            ASSERT_TRUE(::MoveFileA(run.Name("second").c_str(), run.Name("aside").c_str()));
        };
        Step ask = Box("Error", "File: {second} not found, please enter disk having this file", Icon::None, kJobMs,
                       IDYES, {IDYES, IDNO});
        ask.action = [](Trial& run) {
            ASSERT_TRUE(::MoveFileA(run.Name("aside").c_str(), run.Name("second").c_str()));
        };
        s.steps = {Start()};
        Append(s.steps, StartJoin("{first}", "{out}"));
        Append(s.steps, {Password("pw"), ask, Joined(), Quit()});
        s.check = [](Trial& run) {
            EXPECT_TRUE(splitter::SameBytes(run.Name("source"), run.Name("out") + "\\data.bin"));
        };
        all.push_back(s);
    }
    {
        // The join starts from the command line once the window is up and
        // waits in its password prompt.
        Scenario s("JoinSwitchJoinsAtStart");
        s.prepare = [](Trial& run) {
            EncryptedSet("pw")(run);
            ASSERT_EQ(::DeleteFileA(run.Name("source").c_str()), TRUE);
        };
        s.steps = {Start("-j \"{first}\""),
                   Shown(On::Join),
                   Reads(On::Join, IDC_JOIN_BUTTON, "&Stop"),
                   Reads(On::Join, IDC_SOURCE, "{first}"),
                   Reads(On::Join, IDC_DESTINATION, "{pieces}"),
                   Password("pw"),
                   Joined(),
                   Quit()};
        s.check = [](Trial& run) {
            EXPECT_EQ(ReadWholeFile(run.Name("pieces") + "\\data.bin"), SampleBytes(2500000, 3));
        };
        all.push_back(s);
    }
    {
        // A job held in a question: Stop relabels at once and says
        // "Stopped!"; the page is busy until the held worker returns, so a
        // press starts nothing.
        Scenario s("StopWhileTheWorkerIsHeldStartsNoSecondWorker", EncryptedSet("pw"));
        s.steps = {Start()};
        Append(s.steps, StartJoin("{first}", "{out}"));
        Append(s.steps, {Prompt(), Reads(On::Join, IDC_JOIN_BUTTON, "&Stop", 0),
                         Press(On::Join, IDC_JOIN_BUTTON),  // Stop
                         Reads(On::Join, IDC_JOIN_BUTTON, "&Join", 5000), Status("Stopped!"),
                         Enabled(On::Join, IDC_JOIN_BUTTON, false, 0),
                         Press(On::Join, IDC_JOIN_BUTTON),  // a press while busy
                         Pause(500), Reads(On::Join, IDC_JOIN_BUTTON, "&Join", 0),
                         Windows(2),  // the main window and the one prompt
                         Password("pw"),
                         // The stopped worker ends without a message; the button comes back.
                         Enabled(On::Join, IDC_JOIN_BUTTON, true, splitter::kWaitMs), Windows(1), Quit()});
        s.check = [](Trial& run) {
            EXPECT_FALSE(splitter::SameBytes(run.Name("out") + "\\data.bin", run.Name("source")));
        };
        all.push_back(s);
    }
    {
        Scenario s("StopDuringASplitKeepsWhatWasWritten", LargeSource);
        s.steps = {Start()};
        Append(s.steps, StartLongSplit());
        Append(s.steps, {Pause(1500), Press(On::Split, IDC_SPLIT_BUTTON),
                         Reads(On::Split, IDC_SPLIT_BUTTON, "&Split", 2000), Status("Stopped!"),
                         Enabled(On::Split, IDC_SPLIT_BUTTON, true, kJobMs),
                         Windows(1),  // no completion message
                         Quit()});
        // A set cut short.
        s.check = [](Trial& run) {
            const std::vector<std::string> pieces = splitter::FilesIn(run.Name("pieces"));
            EXPECT_FALSE(pieces.empty());
            EXPECT_LT(pieces.size(), 31u);
        };
        all.push_back(s);
    }
    all.push_back(UnfinishedJoin("UnfinishedJoinYesContinues", IDYES));
    all.push_back(UnfinishedJoin("UnfinishedJoinNoStartsAfresh", IDNO));
    all.push_back(UnfinishedJoin("UnfinishedJoinCancelLeavesIt", IDCANCEL));
    all.push_back(QuitWhileRunning("QuitDuringSplitNo", false, {IDNO}, false));
    all.push_back(QuitWhileRunning("QuitDuringSplitNoThenYes", false, {IDNO, IDYES}, true));
    all.push_back(QuitWhileRunning("QuitDuringJoinNo", true, {IDNO}, false));
    all.push_back(QuitWhileRunning("QuitDuringJoinYes", true, {IDYES}, true));
    {
        Scenario s("AltXEndsAtOnceWhileASplitRuns", LargeSource);
        s.steps = {Start()};
        Append(s.steps, StartLongSplit());
        Append(s.steps, {Do([](Trial& run) { splitter::PressAlt(run.program.Main(), 'X'); }), Ends(true, 5000),
                         Windows(0)});
        all.push_back(s);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Jobs, SplitterJobTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
